// The simulator's numbered state variables (tokens) as the gauges read them,
// in their three value forms.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>

#include "gauge/records.h"
#include "core/catalogue.h"

namespace host {

class SimVariables {
 public:
  void set_number(std::uint32_t token, double value);
  void set_integer(std::uint32_t token, std::uint32_t value);
  void set_text(std::uint32_t token, std::optional<std::string> text);

  // The value a gauge sees for a number token (0 when never set).
  double number(std::uint32_t token) const;

  // Brings a variable record up to date: previous value kept in old_value,
  // the token's value in its form in value. Unknown tokens read 0.
  void refresh(gauge::MODULE_VAR& var) const;

  // From now on notes in `into` every token a refresh is asked for (nullptr
  // stops); shows which tokens the loaded gauges really read.
  void note_reads(std::set<std::uint32_t>* into) { reads_ = into; }

 private:
  std::unordered_map<std::uint32_t, double> numbers_;
  std::unordered_map<std::uint32_t, std::uint32_t> integers_;
  std::unordered_map<std::uint32_t, std::optional<std::string>> texts_;  // nodes stay put
  std::set<std::uint32_t>* reads_ = nullptr;
};

}  // namespace host
