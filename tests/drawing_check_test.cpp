// Every example scenario flown with all its gauges; at each of its states
// (the dump steps) the drawing is checked from its own geometry: each
// visible string's ink inside its box (cut to the gauge), no two visible
// strings' inks on top of each other, and no dial's needle beyond its scale.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "files/panel_config.h"
#include "drawing/renderer.h"
#include "scenario/scenario.h"

namespace {

namespace fs = std::filesystem;
using namespace gauge;

// Pairs of strings that the gauge's records themselves place on top of each
// other (chain indices, root = 0), so their inks touch whatever the size.
struct Together {
  // Compared with LoadedGauge::name(); first and second are indices in g.elements().
  const char* gauge;
  std::size_t first, second;
  const char* why;
};
// Each entry exempts one pair from the overlap check in check_strings.
constexpr Together kPlacedTogether[] = {
    {"Marrowick", 30, 31, "PUSH at 217,33 and TO at 221,35: boxes two rows apart"},
};

// Symmetric, so the pair (31,30) matches the Marrowick entry just as (30,31) does.
bool placed_together(const std::string& gauge, std::size_t a, std::size_t b) {
  return std::any_of(std::begin(kPlacedTogether), std::end(kPlacedTogether), [&](const Together& t) {
    return gauge == t.gauge && ((a == t.first && b == t.second) || (a == t.second && b == t.first));
  });
}

// Prints "(x,y wxh)" with four significant digits, for failure messages only.
std::string describe(const host::TextRect& r) {
  std::ostringstream s;
  s.precision(4);
  s << "(" << r.x << "," << r.y << " " << r.width << "x" << r.height << ")";
  return s.str();
}

// One Checker gathers results over every scenario: the "dump" step reaches it through the global
// active, and the test asserts gauges_seen and states after all files have run.
struct Checker {
  host::Renderer renderer;
  std::string scenario;
  std::set<std::string> gauges_seen;
  int states = 0;

  // Every dump checks every gauge the panel has loaded, each failure tagged "scenario / state /
  // gauge".
  void check(host::Panel& panel, const std::string& state) {
    ++states;
    for (const auto& loaded : panel.gauges()) {
      gauges_seen.insert(loaded->name());
      const std::string where = scenario + " / " + state + " / " + loaded->name();
      check_strings(*loaded, where);
      check_needles(*loaded, where);
    }
  }

  void check_strings(const host::LoadedGauge& g, const std::string& where) {
    const auto [w, h] = renderer.gauge_size(g);
    // Layouts and inks are computed within this gauge-sized rectangle, which cuts them to the
    // gauge.
    const host::TextRect bounds{0, 0, static_cast<double>(w), static_cast<double>(h)};
    host::TextLayouts& layouts = renderer.images(g).text_layouts();
    struct Shown {
      std::size_t index;
      std::string text;
      host::TextRect ink;
    };
    std::vector<Shown> shown;
    for (std::size_t i = 0; i < g.elements().size(); ++i) {
      const host::ElementState& s = g.elements()[i];
      // Only strings evaluated this frame and not hidden; null text and empty ink are skipped
      // below, so they take no part in the overlap check.
      if (s.element->element_type != kString || !s.evaluated || s.hidden()) continue;
      const auto& e = *reinterpret_cast<const ELEMENT_STRING*>(s.element);
      if (!e.text) continue;
      const std::string_view text = host::visible_text(e.text);
      const host::TextRect ink = layouts.ink(e, text, bounds);
      if (ink.empty()) continue;
      const host::TextRect box = layouts.layout(e, text, bounds).box;
      // 0.01 px absorbs rounding between the ink and box computations.
      constexpr double kSlack = 0.01;
      EXPECT_TRUE(ink.x >= box.x - kSlack && ink.y >= box.y - kSlack && ink.right() <= box.right() + kSlack &&
                  ink.bottom() <= box.bottom() + kSlack)
          << where << ": string " << i << " '" << text << "' ink " << describe(ink) << " leaves its box "
          << describe(box);
      shown.push_back({i, std::string(text), ink});
    }
    // Each unordered pair is compared once (b > a), so n shown strings give n(n−1)/2 checks.
    for (std::size_t a = 0; a < shown.size(); ++a)
      for (std::size_t b = a + 1; b < shown.size(); ++b) {
        if (placed_together(g.name(), shown[a].index, shown[b].index)) continue;
        EXPECT_FALSE(shown[a].ink.overlaps(shown[b].ink))
            << where << ": '" << shown[a].text << "' (" << shown[a].index << ") " << describe(shown[a].ink)
            << " and '" << shown[b].text << "' (" << shown[b].index << ") " << describe(shown[b].ink) << " overlap";
      }
  }

  void check_needles(const host::LoadedGauge& g, const std::string& where) {
    for (std::size_t i = 0; i < g.elements().size(); ++i) {
      const host::ElementState& s = g.elements()[i];
      // Needles with NaN or infinite values, or unevaluated or hidden, are skipped.
      if (s.element->element_type != kNeedle || !s.evaluated || s.hidden() || !std::isfinite(s.value)) continue;
      const auto& n = *reinterpret_cast<const ELEMENT_NEEDLE*>(s.element);
      const std::span table(n.nonlinearity_table, n.nonlinearity_count);
      // An empty table gives no ends, and a needle that goes all the way round has no scale edge
      // to pass, so both are skipped.
      if (table.empty() || host::needle_goes_round(table, n.header.position)) continue;
      // The extremes are taken by value, not by position, because the table's entries need not be
      // in value order.
      const auto [low, high] = std::minmax_element(table.begin(), table.end(),
                                                   [](const auto& a, const auto& b) { return a.value < b.value; });
      const double angle = host::needle_angle(table, n.header.position, s.value);
      const double from = host::needle_angle(table, n.header.position, low->value);
      const double to = host::needle_angle(table, n.header.position, high->value);
      // min/max because a scale may run either clockwise or anticlockwise with rising value; 1e-9
      // allows rounding at the very ends.
      EXPECT_TRUE(angle >= std::min(from, to) - 1e-9 && angle <= std::max(from, to) + 1e-9)
          << where << ": needle " << i << " at " << s.value << " points at " << angle << "°, beyond its scale "
          << from << "°.." << to << "°";
    }
  }
};

// The step callbacks capture nothing that points at the Checker, so they reach it here; it is set
// only while the test runs.
Checker* active = nullptr;

void install_steps() {
  // The static initialiser runs once per process, so the steps are registered only once however
  // often install_steps is called.
  static const bool installed = [] {
    host::add_scenario_step("dump", [](const nlohmann::json& label, const std::string&) {
      // A non-string label is written as its JSON text, so a numeric label 3 becomes "3".
      const std::string state = label.is_string() ? label.get<std::string>() : label.dump();
      return host::Step([state](host::ScenarioContext& ctx) { active->check(ctx.panel, state); });
    });
    // Pictures are not needed here.
    for (const char* key : {"render", "record"})
      host::add_scenario_step(key, [](const nlohmann::json&, const std::string&) {
        return host::Step([](host::ScenarioContext&) {});
      });
    return true;
  }();
  (void)installed;
}

TEST(DrawingCheck, EveryGaugeThroughTheExampleScenarios) {
  install_steps();
  Checker checker;
  active = &checker;
  std::vector<fs::path> files;
  // Files come from the examples directory and its airliner subdirectory; sorting fixes the run
  // order, which directory_iterator leaves unspecified.
  for (const auto& entry : fs::directory_iterator(EXAMPLES_DIR))
    if (entry.path().extension() == ".json") files.push_back(entry.path());
  for (const auto& entry : fs::directory_iterator(fs::path(EXAMPLES_DIR) / "airliner"))
    if (entry.path().extension() == ".json") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  // Read once; only scenarios from the airliner subdirectory get it, as a one-element span, and
  // the others get an empty span.
  const host::PanelWindow airliner = host::read_panel_config(fs::path(EXAMPLES_DIR) / "airliner" / "panel.cfg");
  for (const fs::path& file : files) {
    checker.scenario = file.filename().string();
    const host::Scenario scenario = host::read_scenario_file(file.string());
    // Collects the scenario's output, which this test does not read.
    std::ostringstream out;
    const bool on_airliner = file.parent_path().filename() == "airliner";
    host::run_scenario(scenario, GAUGE_MODULES_DIR, out,
                       on_airliner ? std::span(&airliner, 1) : std::span<const host::PanelWindow>());
  }
  // Cleared before checker goes out of scope, so the pointer never refers to a destroyed object.
  active = nullptr;
  // 20 distinct gauge names across all files, and more than 40 dump steps in all.
  EXPECT_EQ(checker.gauges_seen.size(), 20u) << "the scenarios fly every gauge";
  EXPECT_GT(checker.states, 40);
}

}  // namespace
