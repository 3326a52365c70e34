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

// Reads the date of a date-time text as a date-time's isoformat() writes it: YYYY-MM-DD, "T",
// HH:MM:SS, optionally a dot and six digits of microseconds, optionally a UTC offset (+HH:MM or
// -HH:MM, optionally followed by :SS and a dot and six digits); two-digit fields, ASCII digits,
// every field in its range and nothing left over. The date is the one written, whatever the
// offset. False when the text is not such a date-time.
bool parse_iso_date_time(std::string_view text, Date& out);

}  // namespace lumora::parametrization::algo
