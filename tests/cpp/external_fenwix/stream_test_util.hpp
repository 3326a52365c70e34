// Helpers shared by the streaming kernel tests.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "external/fenwix/algo/stream.hpp"

namespace stream_test {

// The kind of the StreamError that `f` throws; a test failure when it throws none.
inline lumora::fenwix::ErrorKind error_kind(const std::function<void()>& f) {
  try {
    f();
  } catch (const lumora::fenwix::StreamError& e) {
    return e.kind();
  }
  ADD_FAILURE() << "no StreamError";
  return lumora::fenwix::ErrorKind::Argument;
}

}  // namespace stream_test
