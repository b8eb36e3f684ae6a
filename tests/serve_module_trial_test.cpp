// A module's trial load in a process of its own (the workbench's check of a
// rebuilt module): what ends it, and what the workbench is told.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "files/error.h"
#include "serve/module_trial.h"

namespace {

using namespace std::chrono_literals;

struct Trial {
  const char* name;
  const char* fault_at;  // FIXTURE_FAULT_AT for the child; "" none
  const char* message;   // the refusal; "" loads
};

class TrialLoad : public ::testing::TestWithParam<Trial> {};

// The test program runs alone (no thread reads the environment meanwhile);
// the child inherits the setting.
TEST_P(TrialLoad, EndsInTheChildAndSaysHow) {
  const Trial& t = GetParam();
  if (*t.fault_at) ::setenv("FIXTURE_FAULT_AT", t.fault_at, 1);
  std::string refusal;
  const auto started = std::chrono::steady_clock::now();
  try {
    host::serve::trial_load(FIXTURE_MODULES_DIR, "FixtureFault", "built/FixtureFault.so", 3s);
  } catch (const host::Error& e) {
    refusal = e.what();
  }
  ::unsetenv("FIXTURE_FAULT_AT");
  EXPECT_EQ(refusal, t.message);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 60s) << "the child was not stopped at its limit";
}

const Trial kTrials[] = {
    {"clean", "", ""},
    {"constructor", "constructor", "built/FixtureFault.so: FixtureFault faulted in its load: SIGSEGV (invalid memory access)"},
    {"destructor", "destructor", "built/FixtureFault.so: FixtureFault faulted in its unload: SIGSEGV (invalid memory access)"},
    {"endless_constructor", "endless_constructor", "built/FixtureFault.so did not finish loading and unloading within 3 s"},
};

INSTANTIATE_TEST_SUITE_P(Serve, TrialLoad, ::testing::ValuesIn(kTrials),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TrialLoad, AMissingModuleIsRefusedInTheChildsWords) {
  std::string refusal;
  try {
    host::serve::trial_load(FIXTURE_MODULES_DIR, "FixtureNone", "built/FixtureNone.so");
  } catch (const host::Error& e) {
    refusal = e.what();
  }
  EXPECT_NE(refusal.find("built/FixtureNone.so"), std::string::npos) << refusal;
  EXPECT_EQ(refusal.find('\n'), std::string::npos) << refusal;
}

}  // namespace
