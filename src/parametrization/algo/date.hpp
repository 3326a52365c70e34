// Reading of stored dates written as year-month-day.
#pragma once

#include <string_view>

namespace lumora::parametrization::algo {

struct Date {
  int year = 0;
  int month = 0;
  int day = 0;
};

// Reads `text` the way strptime reads the format "%Y-%m-%d": exactly four digits for the year, a
// month of one or two digits (1 to 12), a day of one or two digits or a space and one digit, each
// part taking the first form that matches, and nothing left over; the parts must name a calendar
// date with a year from 1 to 9999. Only ASCII digits are recognised. False when the text is not
// such a date.
bool parse_iso_date(std::string_view text, Date& out);

// Reads the date of a date-time text exactly as a date-time's isoformat() writes it: YYYY-MM-DD,
// "T", HH:MM:SS, a dot and six digits of microseconds only where they are not zero, and a UTC
// offset where the value has one (+HH:MM or -HH:MM, then :SS only where the offset's seconds or
// microseconds are not zero, then a dot and six digits only where its microseconds are not zero;
// a zero offset is "+00:00"); two-digit fields, ASCII digits, every field in its range and nothing
// left over. The date is the one written, whatever the offset. False for every other text.
bool parse_iso_date_time(std::string_view text, Date& out);

}  // namespace lumora::parametrization::algo
