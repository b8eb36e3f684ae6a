#pragma once

#include <stdexcept>
#include <string>

namespace host {

// Every failure the host reports to its user: one line, naming what is wrong.
struct Error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace host
