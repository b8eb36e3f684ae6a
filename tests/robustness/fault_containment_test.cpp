// A gauge whose code faults is taken off the panel, named with the call and
// the signal, and the other gauges run on: the panel's side of it, in one
// process (tests/fixtures/FixtureFault.cpp is the faulting gauge).
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <optional>
#include <string>
#include <vector>

#include "core/panel.h"
#include "modules/module_call.h"

namespace {

using host::ModuleFault;
using host::Panel;

constexpr const char* kFaulting = "FixtureFault";
constexpr const char* kGood = "FixtureOlder";  // an older-generation gauge: its frames count element-list calls

// Runs `action`, which must throw ModuleFault; returns it.
template <class Action>
std::optional<ModuleFault> fault_of(Action&& action) {
  try {
    action();
  } catch (const ModuleFault& fault) {
    return fault;
  }
  return std::nullopt;
}

int update_calls(Panel& panel) { return panel.gauge(kGood).element_list_calls().at("update"); }

struct Kind {
  const char* name;
  int kind;  // the fixture's fault kind, set through its name "fxfault"
  int signal;
};

class FaultingCallback : public ::testing::TestWithParam<Kind> {};

TEST_P(FaultingCallback, StopsThatGaugeAloneAndTheRestOfTheFrameRuns) {
  Panel panel({.modules_dir = FIXTURE_MODULES_DIR});
  std::vector<std::string> told;
  panel.add_fault_observer([&](const ModuleFault& f) { told.push_back(f.what()); });
  panel.load(kFaulting);  // first in the frame, so the good gauge runs after it
  panel.load(kGood);
  panel.frame();
  const int updates = update_calls(panel);
  panel.write_named("fxfault", GetParam().kind);

  const auto fault = fault_of([&] { panel.frame(); });
  ASSERT_TRUE(fault) << "the frame did not fault";
  EXPECT_EQ(fault->gauge(), kFaulting);
  EXPECT_EQ(fault->call(), "element callback 1");
  EXPECT_EQ(fault->signal(), GetParam().signal);
  EXPECT_EQ(told, std::vector<std::string>{fault->what()});
  EXPECT_FALSE(panel.is_loaded(kFaulting));
  EXPECT_FALSE(panel.names().read("fxfault")) << "the faulted gauge's name is still registered";
  EXPECT_EQ(panel.frame_count(), 2);
  EXPECT_EQ(update_calls(panel), updates + 1) << "the good gauge missed the frame of the fault";

  panel.frames(3);
  EXPECT_EQ(update_calls(panel), updates + 4);
  // A fresh load has its own data again: it runs without fault.
  panel.load(kFaulting);
  panel.frames(2);
  EXPECT_EQ(panel.names().read("fxfault"), 0);
}

INSTANTIATE_TEST_SUITE_P(Fault, FaultingCallback,
                         ::testing::Values(Kind{"null_pointer", 1, SIGSEGV}, Kind{"division_by_zero", 2, SIGFPE},
                                           Kind{"abort", 3, SIGABRT}, Kind{"illegal_instruction", 4, SIGILL},
                                           Kind{"stack_overflow", 5, SIGSEGV}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Fault, InAMouseAreaStopsTheGaugeAndNamesTheArea) {
  Panel panel({.modules_dir = FIXTURE_MODULES_DIR});
  panel.load(kGood);
  panel.load(kFaulting);
  const auto fault = fault_of([&] { panel.click_area(kFaulting, 1); });
  ASSERT_TRUE(fault);
  EXPECT_EQ(fault->call(), "mouse area 1");
  EXPECT_EQ(fault->signal(), SIGSEGV);
  EXPECT_FALSE(panel.is_loaded(kFaulting));
  panel.frame();
  EXPECT_TRUE(panel.is_loaded(kGood));
}

// The steps of a gauge's life, each made to fault through the fixture's
// FIXTURE_FAULT_AT.
class FaultAt : public ::testing::Test {
 protected:
  void TearDown() override { ::unsetenv("FIXTURE_FAULT_AT"); }
  static void fault_at(const char* step) { ::setenv("FIXTURE_FAULT_AT", step, 1); }
  Panel panel{{.modules_dir = FIXTURE_MODULES_DIR}};
};

TEST_F(FaultAt, InstallLeavesNothingLoaded) {
  panel.load(kGood);
  fault_at("install");
  const auto fault = fault_of([&] { panel.load(kFaulting); });
  ASSERT_TRUE(fault);
  EXPECT_EQ(fault->call(), "pre-install service");
  EXPECT_FALSE(panel.is_loaded(kFaulting));
  EXPECT_EQ(panel.gauges().size(), 1u);
  panel.frame();
}

TEST_F(FaultAt, KillStillUnloadsAndTheOthersUnloadToo) {
  panel.load(kFaulting);
  panel.load(kGood);
  fault_at("kill");
  const auto fault = fault_of([&] { panel.unload_all(); });
  ASSERT_TRUE(fault);
  EXPECT_EQ(fault->call(), "pre-kill service");
  EXPECT_TRUE(panel.gauges().empty());
}

TEST_F(FaultAt, DestructorIsNamedAsTheUnload) {
  panel.load(kFaulting);
  fault_at("destructor");
  const auto fault = fault_of([&] { panel.unload(kFaulting); });
  ASSERT_TRUE(fault);
  EXPECT_EQ(fault->call(), "unload");
  EXPECT_FALSE(panel.is_loaded(kFaulting));
}

// The guard itself: the innermost call is named, faults after a fault are
// caught too (the signals are unblocked again), and a fault in the host's
// own code between guarded calls is not taken for a module's.
TEST(ModuleCall, NamesTheInnermostCallAndCatchesEveryFaultInTurn) {
  for (const int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSEGV}) {
    const auto fault = fault_of([&] {
      host::call_module({"Outer", "update routine"}, [&] {
        host::call_module({"Inner", "element callback", 3}, [&] { ::raise(signal); });
      });
    });
    ASSERT_TRUE(fault) << signal;
    EXPECT_EQ(fault->gauge(), "Inner");
    EXPECT_EQ(fault->call(), "element callback 3");
    EXPECT_EQ(fault->signal(), signal);
  }
  EXPECT_EQ(host::call_module({"Plain", "call"}, [] { return 7; }), 7);
}

TEST(ModuleCallDeathTest, HostCodeBetweenGuardedCallsStillEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto ended_badly = [](int status) { return !WIFEXITED(status) || WEXITSTATUS(status) != 0; };
  EXPECT_EXIT(host::land_module_faults([] {
                host::call_module({"Gauge", "call"}, [] {});
                ::raise(SIGSEGV);  // the host's own fault
              }),
              ended_badly, "");
}

}  // namespace
