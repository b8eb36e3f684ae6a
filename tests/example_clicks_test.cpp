// The examples that click controls show the clicks' effects through the
// systems stand-in, with no hand-set result after the click.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "scenario/scenario.h"

namespace {

using nlohmann::json;

std::vector<json> dumps_of(const std::string& example) {
  std::ostringstream out;
  const auto path = std::filesystem::path(EXAMPLES_DIR) / example;
  host::run_scenario(host::read_scenario_file(path.string()), GAUGE_MODULES_DIR, out);
  std::vector<json> dumps;
  std::istringstream lines(out.str());
  for (std::string line; std::getline(lines, line);) dumps.push_back(json::parse(line));
  return dumps;
}

struct Shown {
  const char* example;
  std::size_t dump;  // counted from 0
  const char* gauge;
  std::size_t element;
  const char* field;  // "text" or "value"
  json expected;
};

const Shown kShown[] = {
    {"older_parking_brake.json", 0, "Gorsemere", 1, "value", 0.0},  // set
    {"older_parking_brake.json", 1, "Gorsemere", 1, "value", 1.0},  // released by the click
    {"older_parking_brake.json", 2, "Gorsemere", 1, "value", 0.0},  // set again
    {"autopilot_course.json", 0, "Marrowick", 23, "text", "093"},
    {"autopilot_course.json", 1, "Marrowick", 23, "text", "096"},   // three steps right
    {"autopilot_mach.json", 1, "Marrowick", 18, "text", "0.78"},
    {"autopilot_mach.json", 2, "Marrowick", 18, "text", "0.80"},    // two steps up
    {"autopilot_mach.json", 3, "Marrowick", 18, "text", "0.78"},    // the push: the airspeed's Mach number
    {"autopilot_follow.json", 0, "Halvenor", 2, "x", 90.0},          // heading 090
    {"autopilot_follow.json", 2, "Halvenor", 2, "x", 120.0},         // on the selected heading
    {"autopilot_follow.json", 4, "Halvenor", 5, "y", 34000.0},       // level at the selected altitude
    {"secondary_nav_vor_intercept.json", 0, "Quennaby", 6, "value", 370.0},  // selected heading 070, heading 060
    {"secondary_nav_vor_intercept.json", 1, "Quennaby", 6, "value", 390.0},  // twenty steps right: 090
    {"secondary_nav_vor_intercept.json", 2, "Quennaby", 8, "text", " 88"},   // course two steps left
};

TEST(ExampleClicks, TheStandInCarriesOutWhatTheExamplesClick) {
  std::string loaded;
  std::vector<json> dumps;
  for (const Shown& s : kShown) {
    if (loaded != s.example) dumps = dumps_of(loaded = s.example);
    ASSERT_LT(s.dump, dumps.size()) << s.example;
    const json& element = dumps[s.dump]["gauges"][s.gauge]["elements"][s.element];
    EXPECT_EQ(element[s.field], s.expected) << s.example << " dump " << s.dump << ": " << element.dump();
  }
}

}  // namespace
