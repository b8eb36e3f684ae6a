// Every gauge loaded and unloaded many times, alone and with the other
// nineteen loaded around it: each kill withdraws exactly the names the gauge
// owns, the shared sound module's reference count comes back to where it
// was, and the heap does not grow. Leaks are LeakSanitizer's in the
// sanitizer build (GAUGE_SOAK_CYCLES is 10000 there, less elsewhere).
#include <gtest/gtest.h>
#include <malloc.h>

#include <set>
#include <string>

#include "gauge_catalog.h"
#include "core/panel.h"
#include "kill_spy.h"

namespace {

using fuzz::CatalogEntry;

class Soak : public ::testing::TestWithParam<CatalogEntry> {
 protected:
  // Loads the gauge and checks that it owns (or waits in line for) its names.
  void load(host::Panel& panel, const CatalogEntry& e) {
    fuzz::KillSpy::attach(panel.load(e.gauge));
    for (const std::string& name : e.owned) ASSERT_NE(panel.names().storage(name), nullptr) << name;
  }

  // Unloads it and checks that it withdrew exactly what it owns, itself.
  void unload(host::Panel& panel, const CatalogEntry& e) {
    fuzz::KillSpy::take();
    panel.unload(e.gauge);
    const auto withdrawn = fuzz::KillSpy::take();
    ASSERT_EQ(std::multiset<std::string>(withdrawn.begin(), withdrawn.end()),
              std::multiset<std::string>(e.owned.begin(), e.owned.end()));
  }

  // Heap in use, where the allocator can tell (not under the sanitizers,
  // whose leak check runs at exit instead).
  static std::size_t heap_in_use() { return mallinfo2().uordblks; }
};

constexpr int kCycles = GAUGE_SOAK_CYCLES;
constexpr std::size_t kHeapSlack = 256 * 1024;

TEST_P(Soak, LoadedAndUnloadedAlone) {
  const CatalogEntry& e = GetParam();
  host::Panel panel({.modules_dir = GAUGE_MODULES_DIR});
  const int references = panel.sound_module().load_count;
  std::size_t heap_after_warm_up = 0;
  for (int i = 0; i < kCycles; ++i) {
    ASSERT_NO_FATAL_FAILURE(load(panel, e));
    if (i % 64 == 0) panel.frame();
    ASSERT_NO_FATAL_FAILURE(unload(panel, e)) << "cycle " << i;
    ASSERT_EQ(panel.sound_module().load_count, references) << "cycle " << i;
    ASSERT_TRUE(panel.names().snapshot().empty()) << "cycle " << i;
    if (i == 16) heap_after_warm_up = heap_in_use();
  }
  EXPECT_LE(heap_in_use(), heap_after_warm_up + kHeapSlack);
}

TEST_P(Soak, LoadedAndUnloadedAmongAllTwenty) {
  const CatalogEntry& e = GetParam();
  host::Panel panel({.modules_dir = GAUGE_MODULES_DIR});
  for (const char* outside : {"ilsbtn", "navgps", "abr"}) panel.add_outside_name(outside, 1);
  for (const auto& other : fuzz::gauge_catalog()) ASSERT_NO_FATAL_FAILURE(load(panel, other));
  panel.frames(2);
  const int references = panel.sound_module().load_count;
  const auto names = panel.names().snapshot();
  std::set<std::string> owned_names;
  for (const auto& [name, value] : names) owned_names.insert(name);
  std::size_t heap_after_warm_up = 0;
  for (int i = 0; i < kCycles; ++i) {
    ASSERT_NO_FATAL_FAILURE(unload(panel, e)) << "cycle " << i;
    ASSERT_NO_FATAL_FAILURE(load(panel, e));
    if (i % 64 == 0) panel.frame();
    ASSERT_EQ(panel.sound_module().load_count, references) << "cycle " << i;
    if (i == 16) heap_after_warm_up = heap_in_use();
  }
  // The same names are owned as before, by someone.
  std::set<std::string> now;
  for (const auto& [name, value] : panel.names().snapshot()) now.insert(name);
  EXPECT_EQ(now, owned_names);
  EXPECT_LE(heap_in_use(), heap_after_warm_up + kHeapSlack);
  // And the whole panel goes away cleanly.
  for (const auto& other : fuzz::gauge_catalog()) ASSERT_NO_FATAL_FAILURE(unload(panel, other));
  EXPECT_EQ(panel.sound_module().load_count, 0);
  std::set<std::string> left;
  for (const auto& [name, value] : panel.names().snapshot()) left.insert(name);
  EXPECT_EQ(left, (std::set<std::string>{"abr", "ilsbtn", "navgps"}));
}

// Without the sound module nobody holds or releases it, and nothing else
// changes.
TEST_P(Soak, LoadedAndUnloadedWithoutTheSoundModule) {
  const CatalogEntry& e = GetParam();
  host::Panel panel({.modules_dir = GAUGE_MODULES_DIR, .sound_module = false});
  for (int i = 0; i < kCycles / 10; ++i) {
    ASSERT_NO_FATAL_FAILURE(load(panel, e));
    panel.frame();
    ASSERT_NO_FATAL_FAILURE(unload(panel, e)) << "cycle " << i;
    ASSERT_EQ(panel.sound_module().load_count, 0);
    ASSERT_EQ(panel.sound_module().terminate_calls, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryGauge, Soak, ::testing::ValuesIn(fuzz::gauge_catalog()),
                         [](const auto& info) { return std::string(info.param.gauge); });

}  // namespace
