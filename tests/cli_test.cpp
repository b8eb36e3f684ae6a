// The panel command line as other tools drive it: inspect and run, and the
// one-line message with a non-zero exit for every kind of bad input.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Exit status and both output streams of one panel run.
struct Result {
  int status;
  std::string out;
  std::string err;
};

// Runs the panel executable through the shell with the given arguments and the gauge modules
// directory appended, reads stdout through the pipe, and sends stderr to a temporary file named
// with this process's id that is read after the child exits and then removed.
Result run_panel(const std::string& args) {
  const fs::path err_file = fs::temp_directory_path() / ("panel_err_" + std::to_string(::getpid()));
  // GAUGE_MODULES_DIR is a string literal, so the preprocessor joins it with ' --modules ' into
  // one literal before the std::string concatenation.
  const std::string cmd = std::string(PANEL_EXECUTABLE) + " " + args + " --modules " GAUGE_MODULES_DIR " 2>" +
                          err_file.string();
  Result r{};
  FILE* pipe = popen(cmd.c_str(), "r");
  std::array<char, 4096> buf{};
  while (size_t n = fread(buf.data(), 1, buf.size(), pipe)) r.out.append(buf.data(), n);
  // pclose returns the wait status of the shell, and WEXITSTATUS takes its exit code, so an exit
  // with 1 gives status 1.
  r.status = WEXITSTATUS(pclose(pipe));
  // stderr is read only after pclose, when the child has finished writing the file.
  std::ifstream in(err_file);
  r.err.assign(std::istreambuf_iterator<char>(in), {});
  fs::remove(err_file);
  return r;
}

fs::path write_scenario(const std::string& name, const std::string& text) {
  // One fixed path per name: a second write under the same name replaces the file.
  const fs::path p = fs::temp_directory_path() / ("panel_cli_" + name + ".json");
  // The temporary stream flushes and closes at the end of this statement, so the file is complete
  // before the path is returned.
  std::ofstream(p) << text;
  return p;
}

TEST(Inspect, DescribesTheStandbyIndicatorsRecords) {
  // inspect prints one JSON object for the module; these checks pin its fields for Orlenbay.
  const Result r = run_panel("inspect Orlenbay");
  ASSERT_EQ(r.status, 0) << r.err;
  const json j = json::parse(r.out);
  EXPECT_EQ(j["module"], "Orlenbay");
  EXPECT_EQ(j["generation"], "current");
  EXPECT_EQ(j["import_table_size"], 28);
  EXPECT_EQ(j["linkage"], json::parse(R"({"module_id":19,"flags":0,"priority":0,"version":2048,"gauge_count":1})"));
  EXPECT_EQ(j["gauge"]["name"], "Orlenbay");
  EXPECT_EQ(j["gauge"]["version"], 800);
  EXPECT_EQ(j["gauge"]["default_size"], 100);
  EXPECT_EQ(j["gauge"]["routines"], json::parse("[false,false,false,false,false,false,false]"));
  // Element, mouse and resource positions below are zero-based indexes into the report's arrays.
  ASSERT_EQ(j["elements"].size(), 10u);
  const json& ladder = j["elements"][1];
  EXPECT_EQ(ladder["kind"], "sprite");
  EXPECT_EQ(ladder["resource"], 0x1900);
  EXPECT_EQ(ladder["offset"], json::parse("[126,226]"));  // its texture reaches 100 px above the gauge
  EXPECT_EQ(ladder["sources"], json::parse("[0,78,80]"));
  // EXPECT_DOUBLE_EQ allows a few units of rounding in the last place, since the scale is not an
  // exact binary fraction.
  EXPECT_DOUBLE_EQ(ladder["scale_y"].get<double>(), 1.35555555555556);
  EXPECT_EQ(ladder["scale_0"], -1.0);
  EXPECT_EQ(ladder["flags"], 0x4083);
  const json& slider = j["elements"][7];
  EXPECT_EQ(slider["kind"], "slider");
  EXPECT_EQ(slider["scale_y"], 0.25);
  EXPECT_EQ(j["elements"][9]["image_count"], 2);
  const json& mouse = j["mouse"];
  ASSERT_EQ(mouse.size(), 5u);
  EXPECT_EQ(mouse[1]["kind"], "tooltip");
  EXPECT_EQ(mouse[1]["text"], "StandBy Attitude");
  EXPECT_EQ(mouse[2]["box"], json::parse("[1,215,44,41]"));
  EXPECT_EQ(mouse[2]["cursor"], 5);
  EXPECT_EQ(mouse[2]["flags"], 0x20000000);
  EXPECT_EQ(mouse[4]["kind"], "end");
  // Fifteen bitmaps: the icons 0x1600, 0x1700 and 0x2000 declare a second image that does not exist.
  const json& resources = j["resources"];
  EXPECT_EQ(resources.size(), 15u);
  bool face = false;
  for (const json& r : resources) {
    EXPECT_EQ(r["bits"], 8);
    EXPECT_NE(r["id"], 0x1601);
    // face ends true only if the 0x101 bitmap is listed at 256 by 256; if it were listed twice,
    // the last entry would decide.
    if (r["id"] == 0x101) face = r["width"] == 256 && r["height"] == 256;
  }
  EXPECT_TRUE(face);
}

TEST(Run, KnobClickedTwiceShowsSbylocAndTheDeviationElementsFollow) {
  // The scenario prints one JSON line per dump; only the middle dump has sbyloc at 1, and elements
  // 3, 5, 6 and 7 are hidden exactly when it is 0 while element 8's value follows it.
  const Result r = run_panel("run " EXAMPLES_DIR "/standby_knob.json");
  ASSERT_EQ(r.status, 0) << r.err;
  std::istringstream lines(r.out);
  std::vector<json> dumps;
  for (std::string line; std::getline(lines, line);) dumps.push_back(json::parse(line));
  ASSERT_EQ(dumps.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    const bool on = i == 1;
    EXPECT_EQ(dumps[i]["named"]["sbyloc"], on ? 1 : 0);
    const json& elements = dumps[i]["gauges"]["Orlenbay"]["elements"];
    for (int e : {3, 5, 6, 7}) EXPECT_EQ(elements[e]["hidden"], !on) << "dump " << i << " element " << e;
    EXPECT_EQ(elements[8]["value"], on ? 1.0 : 0.0);
    // The frame counter reads 1, 2 and 3 across the three dumps.
    EXPECT_EQ(dumps[i]["frame"], i + 1);
  }
  const json& first = dumps[0];
  EXPECT_EQ(first["gauges"]["Orlenbay"]["elements"][1]["y"], -10.0);
  EXPECT_EQ(first["gauges"]["Orlenbay"]["elements"][1]["rotation"], -20.0);
  // The first dump already shows the sound module loaded, with a load count of 2 and no terminate
  // calls.
  EXPECT_EQ(first["sound_module"], json::parse(R"({"loaded":true,"load_count":2,"terminate_calls":0})"));
  EXPECT_EQ(first["key_events"], json::array());
}

TEST(Run, NonFiniteNumbersPrintAsStrings) {
  // Numbers JSON cannot hold are set as the strings "nan", "-inf" and "inf" and come back as
  // strings in the dump, while a clamped result stays an ordinary number.
  const auto p = write_scenario("nonfinite", R"({"panel":["Orlenbay"],"steps":[
      {"set":{"78":"nan","80":"-inf","40":"inf"}},{"frames":1},{"dump":"x"}]})");
  const Result r = run_panel("run " + p.string());
  ASSERT_EQ(r.status, 0) << r.err;
  const json d = json::parse(r.out);
  const json& e = d["gauges"]["Orlenbay"]["elements"];
  EXPECT_EQ(e[1]["y"], "nan");
  EXPECT_EQ(e[1]["rotation"], -180.0) << "the clamp limits minus infinity";
  EXPECT_EQ(e[3]["x"], "inf");
}

TEST(Run, SoundModuleLeftOutAndOutsideNamesAppearInTheDump) {
  // With sound_module false the module is not loaded; the outside name set to 1 at the start is
  // overwritten with -3 by a write step, and after Sellamoor is unloaded the gauges object is
  // empty.
  const auto p = write_scenario("nosound", R"({"panel":["Sellamoor"],"outside":{"ilsbtn":1},
      "sound_module":false,"steps":[{"frames":2},{"write":{"ilsbtn":-3}},{"dump":"x"},{"unload":"Sellamoor"},
      {"dump":"y"}]})");
  const Result r = run_panel("run " + p.string());
  ASSERT_EQ(r.status, 0) << r.err;
  std::istringstream lines(r.out);
  std::string a, b;
  std::getline(lines, a);
  std::getline(lines, b);
  EXPECT_EQ(json::parse(a)["named"], json::parse(R"({"ilsbtn":-3})"));
  EXPECT_EQ(json::parse(a)["sound_module"]["loaded"], false);
  EXPECT_EQ(json::parse(b)["gauges"], json::object());
  // terminate_calls is still 0 after the unload.
  EXPECT_EQ(json::parse(b)["sound_module"]["terminate_calls"], 0);
}

TEST(Inspect, NamesSourcesAndMouseAreasWithTheirEvents) {
  const Result r = run_panel("inspect Marrowick");
  ASSERT_EQ(r.status, 0) << r.err;
  const json j = json::parse(r.out);
  const json& loc_lamp = j["elements"][3];
  EXPECT_EQ(loc_lamp["sources"], json::parse("[105]"));
  EXPECT_EQ(loc_lamp["source_names"], json::parse(R"(["loc_mode_engaged"])"));
  std::vector<json> areas;
  // Only child entries are kept, so areas[6] is the seventh mouse child and its 'area' field reads
  // 7, the one-based number that clicks use.
  for (const json& m : j["mouse"])
    if (m["kind"] == "child") areas.push_back(m);
  ASSERT_EQ(areas.size(), 17u);
  const json& speed_right = areas[6];
  EXPECT_EQ(speed_right["area"], 7);
  EXPECT_EQ(speed_right["name"], "speed knob, right half");
  EXPECT_EQ(speed_right["tooltip"], "Auto Pilot Panel");
  EXPECT_EQ(speed_right["events"], json::parse(R"([{"event":65896,"name":"speed_select_inc"},
                                                   {"event":65916,"name":"mach_select_inc"}])"));
  EXPECT_EQ(areas[8]["events"], json::parse(R"([{"event":65859,"name":"speed_hold_toggle"},
                                               {"event":65915,"name":"speed_select_sync"}])"))
      << "the push's event depends on the autothrust variable";
  EXPECT_EQ(areas[5]["events"], json::array()) << "the speed/Mach selector sends nothing";
  for (const json& a : areas) EXPECT_TRUE(a["name"].is_string()) << a.dump();

  const Result brake = run_panel("inspect Gorsemere");
  ASSERT_EQ(brake.status, 0) << brake.err;
  const json brake_report = json::parse(brake.out);  // the loop below must not outlive it
  // Every child area of Gorsemere must match these three checks.
  for (const json& m : brake_report["mouse"])
    if (m["kind"] == "child") {
      EXPECT_EQ(m["name"], "parking brake handle");
      EXPECT_TRUE(m["tooltip"].is_null()) << "older gauges have no tooltip";
      EXPECT_EQ(m["events"], json::parse(R"([{"event":65752,"name":"parking_brake_toggle"}])"));
    }
}

TEST(Vars, ListsTheCatalogueAsATableAndAsJson) {
  const Result table = run_panel("vars");
  ASSERT_EQ(table.status, 0) << table.err;
  // A row starts with the number and the name.
  auto has_row = [&](const std::string& number, const std::string& name) {
    // Rereads the whole table on each call; a row matches when its first two whitespace-separated
    // cells are the number and the name, whatever follows.
    std::istringstream rows(table.out);
    for (std::string row; std::getline(rows, row);) {
      std::istringstream cells(row);
      std::string first, second;
      if (cells >> first >> second && first == number && second == name) return true;
    }
    return false;
  };
  EXPECT_TRUE(has_row("78", "pitch")) << table.out;
  EXPECT_TRUE(has_row("65580", "autopilot_toggle")) << table.out;
  const Result list = run_panel("vars --json");
  ASSERT_EQ(list.status, 0) << list.err;
  const json j = json::parse(list.out);
  ASSERT_TRUE(j.is_array());
  bool found_heading = false;
  for (const json& e : j)
    if (e.value("name", "") == "heading_select_inc") {
      found_heading = true;
      EXPECT_EQ(e["event"], 65879);
      EXPECT_EQ(e["acts_on"], "selected_heading");
    }
  EXPECT_TRUE(found_heading);
}

struct BadInput {
  const char* name;
  std::string args;       // arguments, or a scenario text when `scenario` is set
  bool scenario;
  const char* message;    // part of the one-line message
};

class BadInputs : public ::testing::TestWithParam<BadInput> {};

// Each bad input must exit non-zero, write exactly one newline to stderr containing the expected
// part, and print nothing on stdout.
TEST_P(BadInputs, EndWithAOneLineMessageAndANonZeroExit) {
  const BadInput& c = GetParam();
  // Scenario cases are written to a temporary file named after the case and run with 'run'; the
  // other cases use args as the whole command line.
  const std::string args = c.scenario ? "run " + write_scenario(c.name, c.args).string() : c.args;
  const Result r = run_panel(args);
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_TRUE(r.out.empty()) << r.out;
}

// The cases cover reading the file, the JSON shape, step syntax, token and name lookup, value
// forms per kind of token, presets, clicks, named writes, loading twice and gauge names given as
// paths.
const BadInput kBadInputs[] = {
    {"missing_file", "run /nonexistent/scenario.json", false, "cannot read scenario"},
    {"unknown_gauge_inspect", "inspect Nowhere", false, "unknown gauge 'Nowhere'"},
    {"malformed_json", "{\"panel\": [", true, "not valid JSON"},
    {"not_object", "[1,2]", true, "a scenario is a JSON object"},
    {"unknown_field", R"({"panels":[]})", true, "unknown scenario field 'panels'"},
    {"unknown_gauge", R"({"panel":["Nowhere"]})", true, "unknown gauge 'Nowhere'"},
    {"unknown_step", R"({"steps":[{"fly":1}]})", true, "step 1: unknown step 'fly'"},
    {"two_keys", R"({"steps":[{"frames":1,"dump":"x"}]})", true, "step 1 must be an object with one key"},
    {"unknown_token", R"({"steps":[{"set":{"9999":1}}]})", true, "unknown token 9999"},
    {"unknown_variable_name", R"({"steps":[{"set":{"abc":1}}]})", true, "unknown variable 'abc'; closest:"},
    {"misspelt_variable", R"({"steps":[{"set":{"pich":1}}]})", true, "unknown variable 'pich'; closest: pitch"},
    {"named_wrong_form", R"({"steps":[{"set":{"pitch":"high"}}]})", true, "'pitch' (token 78) takes a number"},
    {"render_unknown_preset", "render Orlenbay --preset cruising -o /tmp/panel_cli_never.png", false,
     "unknown preset 'cruising'; closest: cruise"},
    {"scenario_unknown_preset", R"({"preset":"ready"})", true, "unknown preset 'ready'; closest: ready_for_takeoff"},
    {"systems_not_bool", R"({"systems":"off"})", true, "\"systems\" takes true or false"},
    {"render_unknown_name", "render Orlenbay --set pich=3 -o /tmp/panel_cli_never.png", false,
     "unknown variable 'pich'; closest: pitch"},
    {"wrong_form_number", R"({"steps":[{"set":{"78":"high"}}]})", true, "token 78 takes a number"},
    {"wrong_form_bcd", R"({"steps":[{"set":{"24":1.5}}]})", true, "token 24 takes a frequency such as \"110.95\""},
    {"bcd_not_hex", R"({"steps":[{"set":{"24":"0xZZ"}}]})", true, "token 24 takes a frequency such as \"110.95\""},
    {"wrong_form_text", R"({"steps":[{"set":{"47":12}}]})", true, "token 47 takes a text or null"},
    {"negative_frames", R"({"steps":[{"frames":-1}]})", true, "step 1 (frames) takes a whole number"},
    {"no_such_area", R"({"panel":["Orlenbay"],"steps":[{"click":{"gauge":"Orlenbay","area":2}}]})", true,
     "step 1: Orlenbay has 1 mouse area(s); there is no area 2"},
    {"click_unloaded", R"({"steps":[{"click":{"gauge":"Orlenbay","area":1}}]})", true,
     "gauge 'Orlenbay' is not loaded"},
    {"write_unowned", R"({"steps":[{"write":{"nobody":1}}]})", true, "no module has registered the name 'nobody'"},
    {"write_not_integer", R"({"steps":[{"write":{"sbyloc":0.5}}]})", true, "takes a 32-bit integer"},
    {"sound_not_bool", R"({"sound_module":"yes"})", true, "\"sound_module\" takes true or false"},
    {"load_twice", R"({"panel":["Sellamoor"],"steps":[{"load":"Sellamoor"}]})", true, "already loaded"},
    {"path_as_gauge", R"({"panel":["../lib/libgauge_platform"]})", true, "is not a gauge name"},
};

// Each case's name becomes its test name, so names must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cli, BadInputs, ::testing::ValuesIn(kBadInputs),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
