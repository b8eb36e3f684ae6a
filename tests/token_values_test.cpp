// Values as users type them, to what the gauges read.
#include <gtest/gtest.h>

#include <cstring>

#include "core/sim_variables.h"
#include "core/token_values.h"
#include "files/error.h"

namespace {

using nlohmann::json;

// What a gauge reading the first navigation receiver's frequency sees.
std::uint32_t nav1_frequency(const host::SimVariables& sim) {
  gauge::MODULE_VAR var{.id = 24};
  sim.refresh(var);
  std::uint32_t bits = 0;  // integers travel as the value field's first four bytes
  std::memcpy(&bits, &var.value, sizeof bits);
  return bits;
}

TEST(FrequencyValues, AFrequencyIsTypedAsPilotsSayIt) {
  struct Case {
    json typed;
    std::uint32_t bcd;
  };
  const Case cases[] = {
      {"110.95", 0x1095}, {110.95, 0x1095}, {"108.00", 0x0800}, {117.9, 0x1790},  // as a pilot says it
      {0x1095, 0x1095},   {"0x1030", 0x1030},                                      // the receiver's own digits
  };
  for (const Case& c : cases) {
    host::SimVariables sim;
    host::set_token(sim, "nav1_frequency", c.typed);
    EXPECT_EQ(nav1_frequency(sim), c.bcd) << c.typed.dump();
  }
}

TEST(FrequencyValues, WhatIsNoFrequencyIsRefusedWithTheFormInTheMessage) {
  for (const json& bad : {json("110.955"), json("99.50"), json(250.5), json("11o.95"), json(-1.5)}) {
    host::SimVariables sim;
    try {
      host::set_token(sim, "nav1_frequency", bad);
      ADD_FAILURE() << bad.dump() << " accepted";
    } catch (const host::Error& e) {
      EXPECT_NE(std::string(e.what()).find("110.95"), std::string::npos) << e.what();
    }
  }
}

}  // namespace
