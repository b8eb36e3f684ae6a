// Checks that an action is refused with a message naming what is wrong.
#pragma once

#include <gtest/gtest.h>

#include <string_view>

#include "files/error.h"

// Success when `action` throws a host::Error whose message holds `wanted`;
// a failure says what happened instead.
template <class Action>
testing::AssertionResult refused_naming(Action&& action, std::string_view wanted) {
  try {
    action();
  } catch (const host::Error& e) {
    const std::string_view what = e.what();
    if (what.find(wanted) != std::string_view::npos) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "refused with \"" << what << "\", which does not name \"" << wanted << '"';
  }
  return testing::AssertionFailure() << "accepted";
}
