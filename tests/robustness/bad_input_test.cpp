// Every kind of bad input the command line takes, one row each: the run
// ends with one line "panel: <what is wrong>" on stderr, nothing on stdout,
// a non-zero status, and no file left behind, whole or partial. (The first
// table of scenario mistakes is in tests/cli_test.cpp; these are the rest.)
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct BadInput {
  const char* name;
  std::vector<std::string> args;  // after "panel"; @DIR@ is the case's own empty folder
  const char* message;            // part of the one-line message
  // Written into @DIR@ before the run ("name/" makes a folder); a text with
  // @DIR@ in it gets the folder too.
  std::vector<std::pair<std::string, std::string>> files = {};
};

std::string expand(std::string s, const fs::path& dir) {
  for (std::size_t at; (at = s.find("@DIR@")) != std::string::npos;) s.replace(at, 5, dir.string());
  return s;
}

std::string read_file(const fs::path& p) {
  std::ifstream in(p);
  return {std::istreambuf_iterator<char>(in), {}};
}

struct Outcome {
  int status = -1;
  std::string out, err;
};

// Runs the panel program without a shell, so empty and odd arguments pass as they are.
Outcome run_panel(std::vector<std::string> args, const fs::path& scratch) {
  bool has_modules = false;
  for (const auto& a : args) has_modules |= a == "--modules";
  if (!has_modules && !args.empty() && args[0] != "--help") {
    args.push_back("--modules");
    args.push_back(GAUGE_MODULES_DIR);
  }
  const fs::path out = scratch / "stdout", err = scratch / "stderr";
  const pid_t pid = fork();
  if (pid == 0) {
    const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(o, 1);
    ::dup2(e, 2);
    std::vector<char*> argv{const_cast<char*>(PANEL_EXECUTABLE)};
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(PANEL_EXECUTABLE, argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  Outcome r;
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.out = read_file(out);
  r.err = read_file(err);
  return r;
}

std::set<std::string> listing(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(dir)) names.insert(fs::relative(e.path(), dir).string());
  return names;
}

class BadCommandLine : public ::testing::TestWithParam<BadInput> {};

TEST_P(BadCommandLine, EndsWithOneLineNamingTheFaultAndLeavesNoFile) {
  const BadInput& c = GetParam();
  const fs::path base = fs::temp_directory_path() / ("panel_bad_input_" + std::to_string(::getpid()) + "_" + c.name);
  const fs::path dir = base / "case", scratch = base / "scratch";
  fs::remove_all(base);
  fs::create_directories(dir);
  fs::create_directories(scratch);
  for (const auto& [name, text] : c.files) {
    if (name.ends_with('/'))
      fs::create_directories(dir / name);
    else
      std::ofstream(dir / name) << expand(text, dir);
  }
  const std::set<std::string> before = listing(dir);
  std::vector<std::string> args;
  for (const auto& a : c.args) args.push_back(expand(a, dir));

  const Outcome r = run_panel(args, scratch);

  EXPECT_NE(r.status, 0);
  EXPECT_LT(r.status, 128) << "ended by a signal";
  EXPECT_TRUE(r.out.empty()) << r.out;
  EXPECT_TRUE(r.err.starts_with("panel: ")) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_TRUE(r.err.ends_with("\n")) << r.err;
  EXPECT_NE(r.err.find(expand(c.message, dir)), std::string::npos) << r.err;
  EXPECT_EQ(listing(dir), before) << "files were left behind";
  fs::remove_all(base);
}

// A scenario file of the case.
std::vector<std::pair<std::string, std::string>> scenario(const std::string& text) { return {{"s.json", text}}; }

const std::string kRun = "run", kScenario = "@DIR@/s.json";
const std::string kCfgHead = "[Window Titles]\nWindow00=Main\n[Window00]\nsize_mm=300,300\n";

const BadInput kBadInputs[] = {
    // Missing files and folders.
    {"scenario_is_a_folder", {kRun, "@DIR@"}, "cannot read scenario @DIR@"},
    {"panel_cfg_missing", {kRun, kScenario, "--panel-cfg", "@DIR@/none.cfg"}, "cannot read panel configuration",
     scenario("{}")},
    {"render_panel_cfg_missing", {"render", "--panel-cfg", "@DIR@/none.cfg", "-o", "@DIR@/out.png"},
     "cannot read panel configuration"},
    {"modules_folder_missing", {"inspect", "Orlenbay", "--modules", "@DIR@/nowhere"}, "unknown gauge 'Orlenbay'"},
    {"render_unknown_gauge", {"render", "Nowhere", "-o", "@DIR@/out.png"}, "unknown gauge 'Nowhere'"},
    {"render_not_a_gauge_module", {"render", "GaugeSound", "-o", "@DIR@/out.png"}, "GaugeSound"},

    // Malformed JSON.
    {"empty_scenario", {kRun, kScenario}, "not valid JSON", scenario("")},
    {"trailing_garbage", {kRun, kScenario}, "not valid JSON", scenario("{} x")},
    {"invalid_utf8", {kRun, kScenario}, "not valid JSON", scenario("{\"panel\": [\"\xff\"]}")},
    {"deeply_nested", {kRun, kScenario}, "\"panel\" takes a gauge name, not a list",
     scenario("{\"panel\": " + std::string(100000, '[') + std::string(100000, ']') + "}")},
    {"deeply_nested_step", {kRun, kScenario}, "step 1 (dump) takes a label, not a list",
     scenario("{\"steps\": [{\"dump\": " + std::string(100000, '[') + std::string(100000, ']') + "}]}")},

    // Malformed panel configurations.
    {"cfg_section_unclosed", {kRun, kScenario, "--panel-cfg", "@DIR@/p.cfg"}, "p.cfg line 1: section header without ']'",
     {{"s.json", "{}"}, {"p.cfg", "[Window00\n"}}},
    {"cfg_no_window", {kRun, kScenario, "--panel-cfg", "@DIR@/p.cfg"}, "no [WindowNN] section",
     {{"s.json", "{}"}, {"p.cfg", "; nothing here\n"}}},
    {"cfg_unknown_window", {kRun, kScenario, "--panel-cfg", "@DIR@/p.cfg", "--window", "Cockpit"},
     "no window named 'Cockpit'", {{"s.json", "{}"}, {"p.cfg", kCfgHead}}},
    {"cfg_gauge_without_module", {kRun, kScenario, "--panel-cfg", "@DIR@/p.cfg"}, "line 5: expected gauge00=Module!Gauge",
     {{"s.json", "{}"}, {"p.cfg", kCfgHead + "gauge00=Halvenor, 1, 2, 3\n"}}},
    {"cfg_nan_position", {kRun, kScenario, "--panel-cfg", "@DIR@/p.cfg"}, "line 5: x, y, w and h must be numbers",
     {{"s.json", "{}"}, {"p.cfg", kCfgHead + "gauge00=Orlenbay!Orlenbay, nan, 0, 100\n"}}},
    {"cfg_infinite_width", {kRun, kScenario, "--panel-cfg", "@DIR@/p.cfg"}, "line 5: x, y, w and h must be numbers",
     {{"s.json", "{}"}, {"p.cfg", kCfgHead + "gauge00=Orlenbay!Orlenbay, 0, 0, inf\n"}}},
    {"cfg_negative_size", {kRun, kScenario, "--panel-cfg", "@DIR@/p.cfg"}, "line 5: gauge size must be positive",
     {{"s.json", "{}"}, {"p.cfg", kCfgHead + "gauge00=Orlenbay!Orlenbay, 0, 0, -100\n"}}},
    {"cfg_size_mm", {kRun, kScenario, "--panel-cfg", "@DIR@/p.cfg"}, "line 4: size_mm takes two positive numbers",
     {{"s.json", "{}"}, {"p.cfg", "[Window00]\n\n\nsize_mm=0,5\n"}}},
    {"cfg_unknown_gauge", {"render", "--panel-cfg", "@DIR@/p.cfg", "-o", "@DIR@/out.png"}, "unknown gauge 'Nowhere'",
     {{"p.cfg", kCfgHead + "gauge00=Nowhere!Nowhere, 0, 0, 100\n"}}},

    // Gauges and steps.
    {"unload_not_loaded", {kRun, kScenario}, "step 1: gauge 'Orlenbay' is not loaded",
     scenario(R"({"steps":[{"unload":"Orlenbay"}]})")},
    {"empty_gauge_name", {kRun, kScenario}, "\"panel\" takes a gauge name", scenario(R"({"panel":[""]})")},
    {"gauge_name_too_long_for_a_file", {kRun, kScenario}, "unknown gauge 'GGGG",
     scenario("{\"panel\":[\"" + std::string(300, 'G') + "\"]}")},
    {"step_not_object", {kRun, kScenario}, "step 1 must be an object with one key", scenario(R"({"steps":[1]})")},
    {"click_unknown_field", {kRun, kScenario}, "step 1 (click): unknown field 'button'",
     scenario(R"({"steps":[{"click":{"gauge":"Orlenbay","button":1}}]})")},
    {"click_area_and_point", {kRun, kScenario}, "takes an area or a point, not both",
     scenario(R"({"steps":[{"click":{"gauge":"Orlenbay","area":1,"x":1,"y":1}}]})")},
    {"click_without_gauge", {kRun, kScenario}, "step 1 (click) needs a \"gauge\"",
     scenario(R"({"steps":[{"click":{"area":1}}]})")},
    {"click_half_a_point", {kRun, kScenario}, "needs an \"area\" or both \"x\" and \"y\"",
     scenario(R"({"steps":[{"click":{"gauge":"Orlenbay","x":1}}]})")},
    {"dump_without_label", {kRun, kScenario}, "step 1 (dump) takes a label", scenario(R"({"steps":[{"dump":1}]})")},
    {"render_step_number", {kRun, kScenario}, "step 1 (render) takes a file name",
     scenario(R"({"steps":[{"render":5}]})")},
    {"render_step_unknown_field", {kRun, kScenario}, "step 1 (render): unknown field 'colour'",
     scenario(R"({"steps":[{"render":{"file":"@DIR@/a.png","colour":1}}]})")},
    {"profile_negative_frames", {kRun, kScenario}, "step 1 (profile)",
     scenario(R"({"steps":[{"profile":{"frames":-1,"keys":[]}}]})")},
    {"record_every_zero", {kRun, kScenario}, "step 1 (record)",
     scenario(R"({"steps":[{"record":{"dir":"@DIR@/frames","every":0}}]})")},
    {"later_step_bad_nothing_drawn", {kRun, kScenario}, "step 3: unknown step 'fly'",
     scenario(R"({"panel":["Orlenbay"],"steps":[{"frames":1},{"render":"@DIR@/a.png"},{"fly":1}]})")},

    // Tokens and their value forms.
    {"token_zero", {kRun, kScenario}, "unknown token 0", scenario(R"({"steps":[{"set":{"0":1}}]})")},
    {"token_signed", {kRun, kScenario}, "unknown variable '+78'; closest:", scenario(R"({"steps":[{"set":{"+78":1}}]})")},
    {"token_too_long", {kRun, kScenario}, "unknown token 99999999999",
     scenario(R"({"steps":[{"set":{"99999999999":1}}]})")},
    {"bcd_negative", {kRun, kScenario}, "token 24 takes a 32-bit integer", scenario(R"({"steps":[{"set":{"24":-1}}]})")},
    {"bcd_beyond_32_bits", {kRun, kScenario}, "token 24 takes a 32-bit integer",
     scenario(R"({"steps":[{"set":{"24":4294967296}}]})")},
    {"bcd_hex_beyond_32_bits", {kRun, kScenario}, "token 24 takes a 32-bit integer",
     scenario(R"({"steps":[{"set":{"24":"0x100000000"}}]})")},
    {"number_null", {kRun, kScenario}, "token 78 takes a number", scenario(R"({"steps":[{"set":{"78":null}}]})")},
    {"number_true", {kRun, kScenario}, "token 78 takes a number", scenario(R"({"steps":[{"set":{"78":true}}]})")},
    {"text_list", {kRun, kScenario}, "token 47 takes a text or null", scenario(R"({"steps":[{"set":{"47":["A"]}}]})")},
    {"set_list", {kRun, kScenario}, "step 1 (set) takes an object", scenario(R"({"steps":[{"set":[1]}]})")},

    // Mouse areas and points.
    {"area_zero", {kRun, kScenario}, "area takes a whole number from 1",
     scenario(R"({"steps":[{"click":{"gauge":"Orlenbay","area":0}}]})")},
    {"area_fraction", {kRun, kScenario}, "area takes a whole number from 1",
     scenario(R"({"steps":[{"click":{"gauge":"Orlenbay","area":1.5}}]})")},
    {"repeat_zero", {kRun, kScenario}, "repeat takes a whole number from 1",
     scenario(R"({"steps":[{"click":{"gauge":"Orlenbay","area":1,"repeat":0}}]})")},
    {"point_beyond_32_bits", {kRun, kScenario}, "x takes a 32-bit integer",
     scenario(R"({"steps":[{"click":{"gauge":"Orlenbay","x":1e12,"y":0}}]})")},
    {"point_as_text", {kRun, kScenario}, "y takes a 32-bit integer",
     scenario(R"({"steps":[{"click":{"gauge":"Orlenbay","x":0,"y":"1"}}]})")},

    // Other value forms and ranges.
    {"outside_list", {kRun, kScenario}, "\"outside\" takes an object", scenario(R"({"outside":[1]})")},
    {"outside_beyond_32_bits", {kRun, kScenario}, "outside name 'ilsbtn' takes a 32-bit integer",
     scenario(R"({"outside":{"ilsbtn":4294967296}})")},
    {"write_below_32_bits", {kRun, kScenario}, "name 'sbyloc' takes a 32-bit integer",
     scenario(R"({"steps":[{"write":{"sbyloc":-2147483649}}]})")},
    {"frames_too_many", {kRun, kScenario}, "takes a whole number from 0 to 10000000",
     scenario(R"({"steps":[{"frames":10000001}]})")},
    {"panel_not_list", {kRun, kScenario}, "\"panel\" takes a list", scenario(R"({"panel":"Orlenbay"})")},
    {"steps_not_list", {kRun, kScenario}, "\"steps\" takes a list", scenario(R"({"steps":{}})")},
    {"line_break_in_field_name", {kRun, kScenario}, R"(unknown scenario field 'p\nel')", scenario(R"({"p\nel":1})")},
    {"line_break_in_gauge_name", {kRun, kScenario}, R"('Orl\r\nenbay')", scenario(R"({"panel":["Orl\r\nenbay"]})")},

    // The command line itself.
    {"no_subcommand", {}, "A subcommand is required"},
    {"unknown_option", {"inspect", "Orlenbay", "--bogus"}, "--bogus"},
    {"render_without_output", {"render", "Orlenbay"}, "--output is required"},
    {"render_scale_zero", {"render", "Orlenbay", "--scale", "0", "-o", "@DIR@/out.png"}, "--scale"},
    {"render_scale_nan", {"render", "Orlenbay", "--scale", "nan", "-o", "@DIR@/out.png"}, "scale must be above 0"},
    {"render_frames_zero", {"render", "Orlenbay", "--frames", "0", "-o", "@DIR@/out.png"}, "--frames"},
    {"render_frames_text", {"render", "Orlenbay", "--frames", "two", "-o", "@DIR@/out.png"}, "--frames"},
    {"render_set_without_value", {"render", "Orlenbay", "--set", "78", "-o", "@DIR@/out.png"},
     "--set takes TOKEN=VALUE, not '78'"},
    {"render_set_unknown_token", {"render", "Orlenbay", "--set", "9999=1", "-o", "@DIR@/out.png"}, "unknown token 9999"},
    {"render_set_number_overflow", {"render", "Orlenbay", "--set", "78=1e999", "-o", "@DIR@/out.png"},
     "token 78 takes a number"},
    {"render_set_negative_bcd", {"render", "Orlenbay", "--set", "24=-5", "-o", "@DIR@/out.png"},
     "token 24 takes a 32-bit integer"},
    {"render_gauge_and_cfg", {"render", "Orlenbay", "--panel-cfg", "@DIR@/p.cfg", "-o", "@DIR@/out.png"},
     "render takes a GAUGE or --panel-cfg FILE", {{"p.cfg", kCfgHead}}},
    {"render_neither", {"render", "-o", "@DIR@/out.png"}, "render takes a GAUGE or --panel-cfg FILE"},

    // Output paths that cannot be written.
    {"render_folder_cannot_be_made", {"render", "Orlenbay", "-o", "/proc/gauges/out.png"}, "/proc/gauges/out.png"},
    {"render_onto_a_folder", {"render", "Orlenbay", "-o", "@DIR@/out.png"}, "cannot write @DIR@/out.png",
     {{"out.png/", ""}}},
    {"render_under_a_file", {"render", "Orlenbay", "-o", "@DIR@/plain/out.png"}, "@DIR@/plain/out.png",
     {{"plain", "x"}}},
    {"render_into_proc", {"render", "Orlenbay", "-o", "/proc/gauge.png"}, "cannot write /proc/gauge.png"},
    {"render_empty_output", {"render", "Orlenbay", "-o", ""}, "-o takes a file name"},
    {"render_step_under_a_file", {kRun, kScenario}, "step 2: ",
     {{"s.json", R"({"panel":["Orlenbay"],"steps":[{"frames":1},{"render":"@DIR@/plain/a.png"}]})"}, {"plain", "x"}}},
    {"render_step_onto_a_folder", {kRun, kScenario}, "step 2: cannot write @DIR@/a.png",
     {{"s.json", R"({"panel":["Orlenbay"],"steps":[{"frames":1},{"render":"@DIR@/a.png"}]})"}, {"a.png/", ""}}},
    {"record_under_a_file", {kRun, kScenario}, "@DIR@/plain/frames",
     {{"s.json", R"({"panel":["Orlenbay"],"steps":[{"record":{"dir":"@DIR@/plain/frames"}},{"frames":2}]})"},
      {"plain", "x"}}},
};

INSTANTIATE_TEST_SUITE_P(Cli, BadCommandLine, ::testing::ValuesIn(kBadInputs),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
