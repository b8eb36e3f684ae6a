// The older generation's module frame, common to every older gauge of the
// gauge list: the seven routines hand the root element to the host, the
// records say "older", scenarios run end to end; plus the lever quadrant
// (Eskavon).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "core/panel.h"
#include "gauge_list.h"

namespace {

using host::Panel;
using nlohmann::json;

// gauge_list order is kept; this list feeds the Older instantiation, so every gauge marked older
// runs each OlderFrame test.
std::vector<std::string> older_gauges() {
  std::vector<std::string> out;
  for (const gauge_list::Gauge& g : gauge_list::kGauges)
    if (g.generation == gauge_list::Generation::older) out.push_back(g.name);
  return out;
}

// A failed popen or a nonzero exit returns a null json, so is_object and the size checks fail
// instead of anything being parsed; output that is not valid JSON makes json::parse throw.
json inspect(const std::string& gauge) {
  const std::string cmd = std::string(PANEL_EXECUTABLE) + " inspect " + gauge + " --modules " GAUGE_MODULES_DIR;
  FILE* pipe = popen(cmd.c_str(), "r");
  if (!pipe) return {};
  std::string out;
  std::array<char, 4096> buf{};
  while (size_t n = fread(buf.data(), 1, buf.size(), pipe)) out.append(buf.data(), n);
  if (WEXITSTATUS(pclose(pipe)) != 0) return {};
  return json::parse(out);
}

class OlderFrame : public ::testing::TestWithParam<std::string> {};

TEST_P(OlderFrame, TheHostDrivesTheElementsThroughTheRoutines) {
  Panel panel({.modules_dir = GAUGE_MODULES_DIR});
  auto& g = panel.load(GetParam());
  using Calls = std::map<std::string, int>;
  // Loading alone runs query, install and initialize once each, and no per-frame service has run
  // yet.
  EXPECT_EQ(g.element_list_calls(), (Calls{{"query", 1}, {"install", 1}, {"initialize", 1}}));
  panel.frames(3);
  // Each of the three frames adds one update, generate and plot; kill does not appear while the
  // gauge stays loaded.
  EXPECT_EQ(g.element_list_calls(),
            (Calls{{"query", 1}, {"install", 1}, {"initialize", 1}, {"update", 3}, {"generate", 3}, {"plot", 3}}));
  // Every element of the module's chain, as inspect walks it from the records.
  ASSERT_EQ(g.elements().size(), inspect(GetParam())["elements"].size());
  ASSERT_FALSE(g.elements().empty());
  // The evaluated flag shows that the update service reached each element's callback.
  for (const auto& e : g.elements()) EXPECT_TRUE(e.evaluated);  // the update service reached every callback
}

// Each routine forwards the root element (the host counts a call only for
// the root it knows) and returns the host's result unchanged.
TEST_P(OlderFrame, EachRoutineForwardsTheRootAndReturnsTheHostsResult) {
  Panel panel({.modules_dir = GAUGE_MODULES_DIR});
  auto& g = panel.load(GetParam());
  // The routines are called straight through the module header, not through a panel frame, so only
  // these calls change the counters.
  gauge::GAUGEHDR* h = g.module().header();
  // A service that was never called has no map entry and reads as 0.
  auto calls = [&](const char* service) {
    auto it = g.element_list_calls().find(service);
    return it == g.element_list_calls().end() ? 0 : it->second;
  };
  struct Routine {
    const char* service;
    gauge::UINT32 (*call)(gauge::GAUGEHDR*);
  };
  // Kill comes last in the array, so the other six routines run before it.
  const Routine routines[] = {
      {"query", [](gauge::GAUGEHDR* h) { return h->query_routine(); }},
      {"install", [](gauge::GAUGEHDR* h) { return h->install_routine(7); }},
      {"initialize", [](gauge::GAUGEHDR* h) { return h->initialize_routine(); }},
      {"update", [](gauge::GAUGEHDR* h) { return h->update_routine(); }},
      {"generate", [](gauge::GAUGEHDR* h) { return h->generate_routine(2); }},
      {"plot", [](gauge::GAUGEHDR* h) { return h->draw_routine(); }},
      {"kill", [](gauge::GAUGEHDR* h) { return h->kill_routine(); }},
  };
  for (const Routine& r : routines) {
    const int before = calls(r.service);
    gauge::UINT32 result = 0;
    // The call runs inside run_as with g as the gauge, and the result is captured out of the
    // lambda.
    panel.run_as(g, [&] { result = r.call(h); });
    EXPECT_EQ(result, 1u) << r.service;
    // Each routine must raise its own counter by exactly one, on top of whatever loading already
    // counted.
    EXPECT_EQ(calls(r.service), before + 1) << r.service;
  }
}

TEST_P(OlderFrame, PanelInspectShowsTheOlderRecords) {
  const json j = inspect(GetParam());
  ASSERT_TRUE(j.is_object());
  EXPECT_EQ(j["generation"], "older");
  EXPECT_EQ(j["import_table_size"], 16);
  EXPECT_EQ(j["gauge"]["name"], GetParam());
  EXPECT_EQ(j["gauge"]["version"], 800);
  EXPECT_EQ(j["gauge"]["default_size"], 100);
  // Seven entries, one per routine, and each must be present.
  EXPECT_EQ(j["gauge"]["routines"], json::parse("[true,true,true,true,true,true,true]"));
  EXPECT_FALSE(j["elements"].empty());
}

TEST_P(OlderFrame, RecordsCarryNoTooltipAndStartWithStandardFlags) {
  Panel panel({.modules_dir = GAUGE_MODULES_DIR});
  auto& g = panel.load(GetParam());
  // The rule covers every mouse record, parents included; the cursor and click checks apply only
  // to child records.
  for (const gauge::MOUSERECT* r : g.module().mouse_records()) EXPECT_NE(r->kind, gauge::kMouseTooltip);
  for (const gauge::MOUSERECT* r : g.module().mouse_children()) {
    EXPECT_EQ(r->cursor, gauge::kCursorHand);
    EXPECT_EQ(r->mouse_flags, gauge::kMouseLeftSingle);
  }
  for (const auto& e : g.elements()) EXPECT_EQ(e.element->image_flags, 0x83u);
}

// Each test is named after its gauge, so gauge names must be valid test-name characters.
INSTANTIATE_TEST_SUITE_P(Older, OlderFrame, ::testing::ValuesIn(older_gauges()),
                         [](const auto& info) { return info.param; });

// A click before the first drawn frame is undone by the first-draw latch.
TEST(OlderFirstDraw, StateWordsStartAtZeroAtTheFirstDrawnFrame) {
  Panel panel({.modules_dir = GAUGE_MODULES_DIR});
  auto& master = panel.load("Fallowtine");
  auto& start = panel.load("Dunmarel");
  panel.load("Caddervin");
  // All three gauges are clicked before any frame has run.
  panel.click_area("Fallowtine", 1);
  panel.click_area("Dunmarel", 1);
  panel.click_area("Caddervin", 1);
  panel.frame();  // callbacks still see the clicks; the draw then zeroes
  // The second frame confirms that the zeroed words stay zero once the first-draw latch has fired.
  panel.frame();
  EXPECT_EQ(master.element(1).value, 0.0);
  EXPECT_EQ(start.element(1).value, 0.0);
  // seats is read through the names, so Caddervin's cleared word is visible here.
  EXPECT_EQ(panel.names().read("seats"), 0);
  panel.click_area("Fallowtine", 1);
  panel.frames(2);  // later draws leave the state alone
  EXPECT_EQ(master.element(1).value, 1.0);
}

// ---- Lever quadrant ----

TEST(LeverQuadrant, EachHandleFollowsItsOwnLever) {
  Panel panel({.modules_dir = GAUGE_MODULES_DIR});
  auto& g = panel.load("Eskavon");
  struct Lever {
    std::size_t element;
    unsigned token;
    int x;
    double value;
  };
  // Drawing order: lever 4, 1, 3, 2.
  const Lever levers[] = {{1, 233, 120, 16384}, {2, 128, 2, 4096}, {3, 198, 82, -512}, {4, 163, 44, 0}};
  for (const Lever& l : levers) panel.sim().set_number(l.token, l.value);
  panel.frame();
  for (const Lever& l : levers) {
    const auto* s = reinterpret_cast<const gauge::ELEMENT_SLIDER*>(g.element(l.element).element);
    EXPECT_EQ(s->header.position.x, l.x);
    EXPECT_EQ(s->header.position.y, 162);
    EXPECT_EQ(s->scale_x, 0.0);
    EXPECT_EQ(g.element(l.element).x, 0.0);
    // The handle's y is the raw lever value, and with scale_x 0 x stays 0.
    EXPECT_EQ(g.element(l.element).y, l.value) << l.token;
    // Because y equals the value, scale_y must be -132/16384: 16384 moves -132, the full travel,
    // and -512 moves 4.125.
    EXPECT_EQ(g.element(l.element).y * s->scale_y, -l.value * 132.0 / 16384.0) << l.token;
  }
}

// ---- Scenarios ----

TEST(OlderScenarios, EveryExampleRuns) {
  for (const char* file : {"older_altitude_alert.json", "older_cabin_signs.json", "older_apu_buttons.json",
                           "older_parking_brake.json", "older_lever_quadrant.json", "older_engine_display.json"}) {
    // 2>&1 merges stderr into the captured text, so a failure message shows the first 400
    // characters of both.
    const std::string cmd = std::string(PANEL_EXECUTABLE) + " run " + EXAMPLES_DIR + "/" + file +
                            " --modules " GAUGE_MODULES_DIR " 2>&1";
    FILE* pipe = popen(cmd.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    std::array<char, 4096> buf{};
    while (size_t n = fread(buf.data(), 1, buf.size(), pipe)) out.append(buf.data(), n);
    EXPECT_EQ(WEXITSTATUS(pclose(pipe)), 0) << file << ": " << out.substr(0, 400);
    // This only checks that a "dump" key appears somewhere in the output, not its contents.
    EXPECT_NE(out.find("\"dump\""), std::string::npos) << file;
  }
}

}  // namespace
