// Every kind of bad input the command line takes, one row each: the run
// ends with one line "panel: <what is wrong>" in the host's own words on
// stderr, nothing on stdout, a non-zero status, and the row's folder as it
// was: no file left behind, whole or partial, and nothing there replaced.
// (The first table of scenario mistakes is in tests/cli_test.cpp; these are
// the rest.)
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;

// One row of the bad-input table. Rows set only the fields they need: `files` and `prepare`
// default to none, so most rows are a name, the arguments and the expected message. A row that
// needs `prepare` but no files passes `{}` for `files`.
struct BadInput {
  // Names the test case through the instantiation's name generator and the row's temporary folder,
  // so it has to be unique across the table and use only letters, digits and underscores.
  const char* name;
  std::vector<std::string> args;  // after "panel"; @DIR@ is the case's own empty folder
  // Has @DIR@ replaced before it is looked for, and only has to appear somewhere in stderr, so a
  // row can pin down just the words that matter, such as "--bogus".
  const char* message;            // part of the one-line message
  // Written into @DIR@ before the run ("name/" makes a folder, "fifo:name" a
  // FIFO, "big:name" a sparse file of that many bytes); a text with @DIR@ in
  // it gets the folder too.
  std::vector<std::pair<std::string, std::string>> files = {};
  // Links, FIFOs and the like, made in @DIR@ after the files.
  void (*prepare)(const fs::path& dir) = nullptr;
};

// Replaces every "@DIR@" (five characters, hence the 5), searching again from the start each time.
// For example, "@DIR@/s.json" with the folder /tmp/panel_bad_input_42_x/case becomes
// "/tmp/panel_bad_input_42_x/case/s.json".
std::string expand(std::string s, const fs::path& dir) {
  for (std::size_t at; (at = s.find("@DIR@")) != std::string::npos;) s.replace(at, 5, dir.string());
  return s;
}

// Reads the whole file as bytes. A file that cannot be opened gives an empty string, which the
// stdout checks read as "nothing written".
std::string read_file(const fs::path& p) {
  std::ifstream in(p);
  return {std::istreambuf_iterator<char>(in), {}};
}

// `status` stays -1 only if it is never filled in. run_panel always sets it from the wait status.
struct Outcome {
  int status = -1;
  std::string out, err;
};

// Runs the panel program without a shell, so empty and odd arguments pass as they are.
// `environment` holds NAME=VALUE texts added to the program's own.
Outcome run_panel(std::vector<std::string> args, const fs::path& scratch, const std::vector<std::string>& environment = {}) {
  // Only an exact "--modules" argument counts. A row that names its own modules folder keeps it,
  // and the built gauges folder is not added.
  bool has_modules = false;
  for (const auto& a : args) has_modules |= a == "--modules";
  // An empty argument list is left empty so the no-subcommand row still gets "A subcommand is
  // required". `--help` takes no module folder, so nothing is added to it either.
  if (!has_modules && !args.empty() && args[0] != "--help") {
    args.push_back("--modules");
    args.push_back(GAUGE_MODULES_DIR);
  }
  // The captured streams go to the scratch folder, beside the case folder and not inside it, so
  // listing(dir) never sees them as files the run left behind.
  const fs::path out = scratch / "stdout", err = scratch / "stderr";
  // The child sends its streams to the two files and execs the program. If execv returns, the
  // child leaves with _exit(127), so it never runs the test process's exit handlers or gtest
  // teardown.
  const pid_t pid = fork();
  if (pid == 0) {
    // O_TRUNC empties any earlier capture, so each run's output is read on its own.
    const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(o, 1);
    ::dup2(e, 2);
    // putenv keeps the pointer it is given rather than a copy. The strings belong to
    // `environment`, which is still alive when execv copies the environment into the new program.
    for (const std::string& setting : environment) ::putenv(const_cast<char*>(setting.c_str()));
    // argv[0] is the executable's own path. The const_casts are only there to fit execv's `char*
    // const[]` signature.
    std::vector<char*> argv{const_cast<char*>(PANEL_EXECUTABLE)};
    for (auto& a : args) argv.push_back(a.data());
    // execv needs the list to end with a null pointer.
    argv.push_back(nullptr);
    ::execv(PANEL_EXECUTABLE, argv.data());
    ::_exit(127);
  }
  // Filled by waitpid once the child has ended, so both capture files are complete when they are
  // read below.
  int status = 0;
  ::waitpid(pid, &status, 0);
  Outcome r;
  // A normal exit gives its status. A signal gives 128 plus its number (SIGSEGV, 11, gives 139),
  // so the tests can spot a run killed by a signal by a status of 128 or more.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.out = read_file(out);
  r.err = read_file(err);
  return r;
}

// A fresh folder for a case's files beside one for the panel's output
// streams, both removed when the case ends.
struct CaseFolders {
  // `base` holds both folders; `dir` is the case's input and output folder, and `scratch` holds
  // the captured streams.
  fs::path base, dir, scratch;
  // The name joins the kind, the test process's id and the row name. Parallel test processes and
  // different suites therefore never share a folder.
  CaseFolders(const std::string& kind, const std::string& name)
      : base(fs::temp_directory_path() / ("panel_" + kind + "_" + std::to_string(::getpid()) + "_" + name)),
        dir(base / "case"),
        scratch(base / "scratch") {
    // Clears anything left under the same name, so the case starts from an empty folder.
    fs::remove_all(base);
    fs::create_directories(dir);
    fs::create_directories(scratch);
  }
  // Uses the error_code overload so a failed removal cannot throw out of a destructor.
  ~CaseFolders() {
    std::error_code ignored;
    fs::remove_all(base, ignored);
  }
};

// Every entry under the folder with what it is: a file's text, a link's
// target, or its kind.
std::map<std::string, std::string> listing(const fs::path& dir) {
  // A std::map keeps the entries sorted by path, so two listings compare equal whatever order the
  // directory iterator visits them in.
  std::map<std::string, std::string> entries;
  // recursive_directory_iterator does not follow directory links by default. A linked folder is
  // listed as a link and never entered, so nothing outside the case folder gets listed.
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    // operator[] creates the entry that the branches below fill in. The key is the path relative
    // to the case folder, such as "frames/frame_00000.png".
    std::string& what = entries[e.path().lexically_relative(dir).string()];  // links not followed
    // The link test comes first because is_regular_file follows links. Without it, a link to a
    // file would be listed as that file's text.
    if (e.is_symlink())
      what = "link to " + fs::read_symlink(e.path()).string();
    else if (e.is_regular_file() && e.file_size() <= 65536)
      what = "file " + read_file(e.path());
    else if (e.is_regular_file())  // the large inputs of the size rows
      what = "file of " + std::to_string(e.file_size()) + " bytes written at " +
             std::to_string(e.last_write_time().time_since_epoch().count());
    else
      what = e.is_directory() ? "folder" : "other";
  }
  // Test bodies compare a listing taken before the run with one taken after, and also scan it for
  // dot-named and empty files.
  return entries;
}

// Each row of a table below becomes one instance of the test.
class BadCommandLine : public ::testing::TestWithParam<BadInput> {};

// Builds the row's folder contents, snapshots them, runs the program once, then checks stream,
// status and folder.
TEST_P(BadCommandLine, EndsWithOneLineNamingTheFaultAndLeavesNoFile) {
  const BadInput& c = GetParam();
  // Kind "bad_input" keeps these folders apart from the recording and faulting-gauge suites below,
  // which reuse CaseFolders.
  const CaseFolders folders("bad_input", c.name);
  const fs::path& dir = folders.dir;
  // Entry names follow the conventions in BadInput: a trailing '/' makes a folder, "fifo:" a FIFO
  // and "big:" a sparse file. Anything else is written as text.
  for (const auto& [name, text] : c.files) {
    if (name.ends_with('/')) {
      fs::create_directories(dir / name);
    } else if (name.starts_with("fifo:")) {
      // ASSERT ends the case at once if the FIFO cannot be made, before anything is run.
      ASSERT_EQ(::mkfifo((dir / name.substr(5)).c_str(), 0600), 0);
    } else if (name.starts_with("big:")) {
      // Writes "{}" and then extends the file to the given size, so the new bytes read as zeros
      // without being written. For example, "16777217" is one byte over the 16777216 limit that
      // the scenario_too_large row expects in its message.
      std::ofstream(dir / name.substr(4)) << "{}";
      fs::resize_file(dir / name.substr(4), std::stoull(text));
    } else {
      // Binary mode writes bytes such as "\xff" and the NULs of the BMP row as they are. Texts
      // that name @DIR@ get the folder path.
      std::ofstream(dir / name, std::ios::binary) << expand(text, dir);
    }
  }
  // Runs after the files are made, since some set-ups link to files, such as victim.png, that they
  // make themselves.
  if (c.prepare) c.prepare(dir);
  // The snapshot includes everything set up so far, links and FIFOs too. Any later change, whether
  // a new file, a replaced one or a file written through a link, makes the final comparison fail.
  const auto before = listing(dir);
  std::vector<std::string> args;
  // Arguments get the same @DIR@ replacement as file texts, so a row can name paths inside its own
  // folder.
  for (const auto& a : c.args) args.push_back(expand(a, dir));

  // The scratch folder is outside `dir`, so the captured streams play no part in the listing.
  const Outcome r = run_panel(args, folders.scratch);

  // A status of 127 passes these two checks but fails the stderr checks, since a failed execv
  // writes nothing there.
  EXPECT_NE(r.status, 0);
  // run_panel maps a signal to 128 plus its number, so any status from 128 up means the program
  // was killed rather than exiting.
  EXPECT_LT(r.status, 128) << "ended by a signal";
  EXPECT_TRUE(r.out.empty()) << r.out;
  EXPECT_TRUE(r.err.starts_with("panel: ")) << r.err;
  // Together with the next check, exactly one newline that ends the text means stderr holds
  // exactly one line.
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_TRUE(r.err.ends_with("\n")) << r.err;
  // The expected text has @DIR@ replaced first, so messages that quote the case's paths match.
  EXPECT_NE(r.err.find(expand(c.message, dir)), std::string::npos) << r.err;
  // The JSON library's own exception text must never reach the user; the host has to say what is
  // wrong in its own words.
  EXPECT_EQ(r.err.find("json.exception"), std::string::npos) << "the library's own words: " << r.err;
  // The listings differ if the run added, removed or rewrote anything, including writing through a
  // link into victim.png.
  EXPECT_EQ(listing(dir), before) << "files were left behind or changed";
  // A FIFO nobody writes to would have held a reader for ever: the run
  // returned, so none was waited on.
}

// A scenario file of the case.
std::vector<std::pair<std::string, std::string>> scenario(const std::string& text) { return {{"s.json", text}}; }

// kScenario names the "s.json" that the scenario() helper writes.
const std::string kRun = "run", kScenario = "@DIR@/s.json";
// A run whose output folder is the case's folder.
const std::vector<std::string> kRunOut = {kRun, kScenario, "--out", "@DIR@"};

// File-system set-ups of rows: links, FIFOs.
void link_to_victim(const fs::path& dir) {
  // The victim's text "kept" is part of the listing, so a write that follows the link shows up as
  // a changed file.
  std::ofstream(dir / "victim.png") << "kept";
  // An absolute link target, so the listing records it as "link to <case folder>/victim.png".
  fs::create_symlink(dir / "victim.png", dir / "link.png");
}
// The first 4 KiB of a built gauge module, as an interrupted link leaves it.
void cut_module_short(const fs::path& dir) {
  // Copies the start of the real built Orlenbay module. The module_cut_short row then points
  // --modules at the case folder, where this shortened copy is the only Orlenbay.so.
  std::ifstream whole(fs::path(GAUGE_MODULES_DIR) / "Orlenbay.so", std::ios::binary);
  // The buffer starts as 4096 NULs and is filled by the read below.
  std::string start(4096, '\0');
  // The read fails, and so does the case, if the built module is shorter than 4096 bytes.
  ASSERT_TRUE(whole.read(start.data(), std::streamsize(start.size())));
  // Binary mode keeps the module's bytes as they are.
  std::ofstream(dir / "Orlenbay.so", std::ios::binary) << start;
}
// A FIFO named like a .png output, for the rows that must refuse to write into one.
void make_fifo(const fs::path& dir) { ASSERT_EQ(::mkfifo((dir / "pipe.png").c_str(), 0644), 0); }
// frame_00000.png is the name a recording into "frames" writes first. Here it is a link to
// victim.png, made beside the top-level link.png.
void link_a_frame(const fs::path& dir) {
  fs::create_directories(dir / "frames");
  link_to_victim(dir);
  fs::create_symlink(dir / "victim.png", dir / "frames" / "frame_00000.png");
}
// "linked" points at a real folder inside the case folder. Rows that write through it must be
// refused even though the target lies inside.
void link_a_folder(const fs::path& dir) {
  fs::create_directories(dir / "elsewhere");
  fs::create_directory_symlink(dir / "elsewhere", dir / "linked");
}

const std::string kCfgHead = "[Window Titles]\nWindow00=Main\n[Window00]\nsize_mm=300,300\n";

// Each row holds the name, the arguments after "panel", part of the expected message, then
// optional files and a set-up function. Rows using kRunOut write their outputs into the case
// folder itself, so the folder check also covers files the run might have started writing.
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
    // Refused before parsing: copying a document recurses once a level.
    {"deeply_nested", {kRun, kScenario}, "s.json nests lists and objects more than 256 deep",
     scenario("{\"panel\": " + std::string(100000, '[') + std::string(100000, ']') + "}")},
    {"deeply_nested_step", {kRun, kScenario}, "s.json nests lists and objects more than 256 deep",
     scenario("{\"steps\": [{\"dump\": " + std::string(100000, '[') + std::string(100000, ']') + "}]}")},

    // Malformed panel configurations.
    {"cfg_section_unclosed", {kRun, kScenario, "--panel-cfg", "@DIR@/p.cfg"}, "p.cfg line 1: section header without ']'",
     {{"s.json", "{}"}, {"p.cfg", "[Window00\n"}}},
    {"cfg_no_window", {kRun, kScenario, "--panel-cfg", "@DIR@/p.cfg"}, "no [WindowNN] or [VCockpitNN] section",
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

    // Panel configurations beyond what can be drawn, and files that are not
    // regular files or are too large: refused before anything is allocated
    // or waited on.
    {"cfg_size_mm_huge", {"render", "--panel-cfg", "@DIR@/p.cfg", "-o", "@DIR@/out.png"},
     "p.cfg line 2: size_mm: a picture of 1e+300 x 5 pixels is larger than the host draws",
     {{"p.cfg", "[Window00]\nsize_mm=1e300,5\n"}}},
    {"cfg_pixel_size_huge", {"render", "--panel-cfg", "@DIR@/p.cfg", "-o", "@DIR@/out.png"},
     "p.cfg line 2: pixel_size: a picture of 16385 x 1 pixels is larger",
     {{"p.cfg", "[VCockpit01]\npixel_size=16385,1\n"}}},
    {"cfg_too_many_pixels", {"render", "--panel-cfg", "@DIR@/p.cfg", "-o", "@DIR@/out.png"},
     "a picture of 16384 x 16385 pixels is larger",
     {{"p.cfg", "[Window00]\nsize_mm=16384,16385\n"}}},
    {"cfg_gauge_far_away", {"render", "--panel-cfg", "@DIR@/p.cfg", "-o", "@DIR@/out.png"},
     "line 2: x, y, w and h must lie within 16384",
     {{"p.cfg", "[Window00]\ngauge00=Orlenbay!Orlenbay, 1e300, 0\n"}}},
    {"cfg_scaled_past_the_limit", {"render", "--panel-cfg", "@DIR@/p.cfg", "--scale", "2", "-o", "@DIR@/out.png"},
     "window Window00: a picture of 20000 x 20000 pixels is larger than the host draws",
     {{"p.cfg", "[Window00]\nsize_mm=10000,10000\n"}}},
    {"cfg_background_color", {"render", "--panel-cfg", "@DIR@/p.cfg", "-o", "@DIR@/out.png"},
     "line 2: background_color takes three numbers from 0 to 255", {{"p.cfg", "[Window00]\nbackground_color=0,0,256\n"}}},
    {"background_header_huge", {"render", "--panel-cfg", "@DIR@/p.cfg", "-o", "@DIR@/out.png"},
     "cannot read background @DIR@/b.bmp: a picture of 100000 x 2 pixels is larger",
     {{"p.cfg", "[Window00]\nfile=b.bmp\n"},
      {"b.bmp", std::string("BM\0\0\0\0\0\0\0\0\0\0\0\0\x28\0\0\0\xa0\x86\x01\0\x02\0\0\0\1\0\x18\0", 30) + std::string(2, '\0')}}},
    {"background_not_a_picture", {"render", "--panel-cfg", "@DIR@/p.cfg", "-o", "@DIR@/out.png"},
     "cannot read background @DIR@/b.bmp: neither a PNG nor a BMP picture",
     {{"p.cfg", "[Window00]\nfile=b.bmp\n"}, {"b.bmp", "GIF89a"}}},
    {"background_fifo", {"render", "--panel-cfg", "@DIR@/p.cfg", "-o", "@DIR@/out.png"},
     "cannot read background @DIR@/b.png: not a regular file", {{"p.cfg", "[Window00]\nfile=b.png\n"}, {"fifo:b.png", ""}}},
    {"scenario_fifo", {kRun, kScenario}, "cannot read scenario @DIR@/s.json: not a regular file", {{"fifo:s.json", ""}}},
    {"scenario_device", {kRun, "/dev/zero"}, "cannot read scenario /dev/zero: not a regular file"},
    {"scenario_too_large", {kRun, kScenario}, "scenario @DIR@/s.json is larger than 16777216 bytes",
     {{"big:s.json", "16777217"}}},
    {"panel_cfg_fifo", {kRun, kScenario, "--panel-cfg", "@DIR@/p.cfg"},
     "cannot read panel configuration @DIR@/p.cfg: not a regular file", {{"s.json", "{}"}, {"fifo:p.cfg", ""}}},
    {"panel_cfg_too_large", {"render", "--panel-cfg", "@DIR@/p.cfg", "-o", "@DIR@/out.png"},
     "panel configuration @DIR@/p.cfg is larger than 1048576 bytes", {{"big:p.cfg", "1048577"}}},
    {"module_fifo", {"inspect", "Orlenbay", "--modules", "@DIR@"}, "@DIR@/Orlenbay.so is not a regular file",
     {{"fifo:Orlenbay.so", ""}}},
    {"module_cut_short", {"inspect", "Orlenbay", "--modules", "@DIR@"},
     "cannot load @DIR@/Orlenbay.so: the file is cut short", {}, cut_module_short},
    {"module_wild_gauge_header", {"inspect", "FixtureWild", "--modules", FIXTURE_MODULES_DIR},
     "FixtureWild: the gauge header lies outside the module"},

    // Gauges and steps.
    {"unload_not_loaded", {kRun, kScenario}, "step 1: gauge 'Orlenbay' is not loaded",
     scenario(R"({"steps":[{"unload":"Orlenbay"}]})")},
    {"empty_gauge_name", {kRun, kScenario}, "\"panel\" takes a gauge name", scenario(R"({"panel":[""]})")},
    {"gauge_name_with_suffix_and_nul", {kRun, kScenario}, "is not a gauge name: it holds a control character",
     scenario(R"({"panel":["Orlenbay","Orlenbay.so\u0000"]})")},
    {"load_step_path_found_before_drawing", kRunOut,
     "step 3 (load): '../Orlenbay' is not a gauge name: it holds a path separator",
     scenario(R"({"panel":["Orlenbay"],"steps":[{"frames":1},{"render":"a.png"},{"load":"../Orlenbay"}]})")},
    {"gauge_name_with_suffix", {kRun, kScenario}, "'Orlenbay.so' is not a gauge name: a gauge name has no suffix",
     scenario(R"({"panel":["Orlenbay.so"]})")},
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
     scenario(R"({"steps":[{"render":{"file":"a.png","colour":1}}]})")},
    {"profile_negative_frames", {kRun, kScenario}, "step 1 (profile)",
     scenario(R"({"steps":[{"profile":{"frames":-1,"keys":[]}}]})")},
    {"record_every_zero", {kRun, kScenario}, "step 1 (record)",
     scenario(R"({"steps":[{"record":{"dir":"frames","every":0}}]})")},
    {"later_step_bad_nothing_drawn", kRunOut, "step 3: unknown step 'fly'",
     scenario(R"({"panel":["Orlenbay"],"steps":[{"frames":1},{"render":"a.png"},{"fly":1}]})")},

    // Tokens and their value forms.
    {"token_zero", {kRun, kScenario}, "unknown token 0", scenario(R"({"steps":[{"set":{"0":1}}]})")},
    {"token_signed", {kRun, kScenario}, "unknown variable '+78'; closest:", scenario(R"({"steps":[{"set":{"+78":1}}]})")},
    {"token_too_long", {kRun, kScenario}, "unknown token 99999999999",
     scenario(R"({"steps":[{"set":{"99999999999":1}}]})")},
    {"bcd_negative", {kRun, kScenario}, "token 24 takes a frequency such as \"110.95\"", scenario(R"({"steps":[{"set":{"24":-1}}]})")},
    {"bcd_beyond_32_bits", {kRun, kScenario}, "token 24 takes a frequency such as \"110.95\"",
     scenario(R"({"steps":[{"set":{"24":4294967296}}]})")},
    {"bcd_hex_beyond_32_bits", {kRun, kScenario}, "token 24 takes a frequency such as \"110.95\"",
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
    {"repeat_beyond_what_a_step_clicks", {kRun, kScenario}, "step 1 (click) repeat takes a whole number from 1 to 1000, not 1001",
     scenario(R"({"steps":[{"click":{"gauge":"Orlenbay","area":1,"repeat":1001}}]})")},
    {"repeat_ten_million", {kRun, kScenario}, "repeat takes a whole number from 1 to 1000, not 10000000",
     scenario(R"({"panel":["Orlenbay"],"steps":[{"click":{"gauge":"Orlenbay","area":1,"repeat":10000000}}]})")},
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
     "token 24 takes a frequency such as \"110.95\""},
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
    {"render_step_under_a_file", kRunOut, "step 2 (render): cannot write @DIR@/plain/a.png: @DIR@/plain is not a folder",
     {{"s.json", R"({"panel":["Orlenbay"],"steps":[{"frames":1},{"render":"plain/a.png"}]})"}, {"plain", "x"}}},
    {"render_step_onto_a_folder", kRunOut, "step 2 (render): cannot write @DIR@/a.png: it is a folder",
     {{"s.json", R"({"panel":["Orlenbay"],"steps":[{"frames":1},{"render":"a.png"}]})"}, {"a.png/", ""}}},
    {"record_under_a_file", kRunOut, "step 1 (record): cannot write @DIR@/plain/frames/frame_00000.png",
     {{"s.json", R"({"panel":["Orlenbay"],"steps":[{"record":{"dir":"plain/frames"}},{"frames":2}]})"},
      {"plain", "x"}}},
    {"out_folder_is_a_file", {kRun, kScenario, "--out", "@DIR@/plain"}, "@DIR@/plain is not a folder",
     {{"s.json", R"({"panel":["Orlenbay"],"steps":[{"frames":1},{"render":"a.png"}]})"}, {"plain", "x"}}},

    // Nothing replaced that is not a plain output, and no run's own input.
    {"render_onto_a_link", {"render", "Orlenbay", "-o", "@DIR@/link.png"},
     "cannot write @DIR@/link.png: it is a symbolic link", {}, link_to_victim},
    {"render_onto_a_fifo", {"render", "Orlenbay", "-o", "@DIR@/pipe.png"}, "cannot write @DIR@/pipe.png: it is a FIFO",
     {}, make_fifo},
    {"render_step_onto_a_link", kRunOut, "step 2 (render): cannot write @DIR@/link.png: it is a symbolic link",
     scenario(R"({"panel":["Orlenbay"],"steps":[{"frames":1},{"render":"link.png"}]})"), link_to_victim},
    {"render_step_onto_a_fifo", kRunOut, "step 2 (render): cannot write @DIR@/pipe.png: it is a FIFO",
     scenario(R"({"panel":["Orlenbay"],"steps":[{"frames":1},{"render":"pipe.png"}]})"), make_fifo},
    {"record_frames_onto_a_link", kRunOut, "frame_00000.png: it is a symbolic link",
     scenario(R"({"panel":["Orlenbay"],"steps":[{"record":{"dir":"frames"}},{"frames":2}]})"), link_a_frame},
    {"run_overwrites_its_scenario", {kRun, "@DIR@/s.png", "--out", "@DIR@"},
     "step 2 (render): cannot write @DIR@/s.png: it is one of the run's own inputs",
     {{"s.png", R"({"panel":["Orlenbay"],"steps":[{"frames":1},{"render":"s.png"}]})"}}},
    {"run_overwrites_its_panel_cfg", {kRun, kScenario, "--panel-cfg", "@DIR@/p.png", "--out", "@DIR@"},
     "step 2 (render): cannot write @DIR@/p.png: it is one of the run's own inputs",
     {{"s.json", R"({"steps":[{"frames":1},{"render":"p.png"}]})"},
      {"p.png", kCfgHead + "gauge00=Orlenbay!Orlenbay, 0, 0, 100\n"}}},
    {"render_overwrites_its_background", {"render", "--panel-cfg", "@DIR@/p.cfg", "-o", "@DIR@/bg.png"},
     "cannot write @DIR@/bg.png: it is one of the run's own inputs",
     {{"p.cfg", "[Window00]\nfile=bg.png\ngauge00=Orlenbay!Orlenbay, 0, 0, 100\n"}, {"bg.png", "picture"}}},

    // A scenario's outputs stay inside the output folder.
    {"render_step_absolute", kRunOut, "step 2 (render): '@DIR@/a.png' is not inside the output folder",
     scenario(R"({"panel":["Orlenbay"],"steps":[{"frames":1},{"render":"@DIR@/a.png"}]})")},
    {"render_step_leaves_by_dotdot", {kRun, kScenario, "--out", "@DIR@/out"},
     "step 1 (render): 'out/../../a.png' is not inside the output folder",
     {{"s.json", R"({"panel":["Orlenbay"],"steps":[{"render":"out/../../a.png"}]})"}, {"out/", ""}}},
    {"render_step_through_a_linked_folder", kRunOut,
     "step 1 (render): cannot write @DIR@/linked/a.png: @DIR@/linked is a symbolic link",
     scenario(R"({"panel":["Orlenbay"],"steps":[{"render":"linked/a.png"}]})"), link_a_folder},
    {"record_through_a_linked_folder", kRunOut, "step 1 (record): cannot write @DIR@/linked/frame_00000.png",
     scenario(R"({"panel":["Orlenbay"],"steps":[{"record":{"dir":"linked"}},{"frames":1}]})"), link_a_folder},
    {"record_animation_leaves", kRunOut, "step 1 (record): '/a.png' is not inside the output folder",
     scenario(R"({"panel":["Orlenbay"],"steps":[{"record":{"dir":"f","animation":"/a.png"}}]})")},
    {"record_animation_over_its_frames", kRunOut, "the animation would replace one of the recording's frames",
     scenario(R"({"panel":["Orlenbay"],"steps":[{"record":{"dir":"f","animation":"f/frame_00001.png"}}]})")},
    {"render_jpeg_name", {"render", "Orlenbay", "-o", "@DIR@/x.jpg"}, "-o: '@DIR@/x.jpg' is not a .png name"},
    {"render_step_jpeg_name", kRunOut, "step 1 (render): 'x.jpg' is not a .png name",
     scenario(R"({"panel":["Orlenbay"],"steps":[{"render":"x.jpg"}]})")},
    {"render_to_a_folder_name", {"render", "Orlenbay", "-o", "@DIR@/new/"}, "-o DIR/ writes one picture per window"},

    // Mistakes found before anything is written.
    {"area_99_after_a_render", kRunOut, "step 3: Orlenbay has 1 mouse area(s); there is no area 99",
     scenario(R"({"panel":["Orlenbay"],"steps":[{"frames":1},{"render":"a.png"},
                 {"click":{"gauge":"Orlenbay","area":99}}]})")},
    {"unload_not_loaded_after_a_render", kRunOut, "step 3: gauge 'Sellamoor' is not loaded",
     scenario(R"({"panel":["Orlenbay"],"steps":[{"frames":1},{"render":"a.png"},{"unload":"Sellamoor"}]})")},
    // A window's recording may see gauges come and go; the click after is still checked.
    {"click_after_unload_during_a_window_recording", {kRun, kScenario, "--panel-cfg", "@DIR@/p.cfg", "--out", "@DIR@"},
     "step 4: gauge 'Sellamoor' is not loaded",
     {{"s.json", R"({"panel":["Sellamoor"],"steps":[{"record":{"dir":"f"}},{"frames":1},{"unload":"Sellamoor"},
                     {"click":{"gauge":"Sellamoor","x":1,"y":1}}]})"},
      {"p.cfg", kCfgHead + "gauge00=Orlenbay!Orlenbay, 0, 0, 100\n"}}},
    {"load_during_a_side_by_side_recording", kRunOut, "step 3: loading Sellamoor would change the size",
     scenario(R"({"panel":["Orlenbay"],"steps":[{"record":{"dir":"f"}},{"frames":2},{"load":"Sellamoor"},{"frames":1}]})")},
    {"unload_during_a_side_by_side_recording", kRunOut, "step 3: unloading Orlenbay would change the size",
     scenario(R"({"panel":["Orlenbay","Sellamoor"],"steps":[{"record":{"dir":"f"}},{"frames":2},{"unload":"Orlenbay"}]})")},
    {"render_window_gauge_unloaded", {kRun, kScenario, "--panel-cfg", "@DIR@/p.cfg", "--out", "@DIR@"},
     "step 2 (render): gauge Orlenbay of the panel window Window00 is not loaded",
     {{"s.json", R"({"steps":[{"unload":"Orlenbay"},{"render":"a.png"}]})"},
      {"p.cfg", kCfgHead + "gauge00=Orlenbay!Orlenbay, 0, 0, 100\n"}}},
    {"render_nothing_loaded", kRunOut, "step 1 (render): no gauge is loaded to render",
     scenario(R"({"steps":[{"render":"a.png"}]})")},
    {"profile_key_unknown_field", {kRun, kScenario}, "each key is {\"frame\": F, \"set\": {...}} and nothing else",
     scenario(R"({"steps":[{"profile":{"frames":2,"keys":[{"frame":0,"set":{"78":1},"sett":{"80":1}}]}}]})")},
    {"record_night_not_true_or_false", kRunOut, "step 1 (record): \"night\" takes true or false",
     scenario(R"({"panel":["Orlenbay"],"steps":[{"record":{"dir":"f","night":"yes"}}]})")},

    // JSON read strictly, in the host's own words.
    {"duplicate_key", {kRun, kScenario}, "gives the key 'panel' twice in one object",
     scenario(R"({"panel":["Orlenbay"],"panel":[]})")},
    {"duplicate_token_in_a_step", {kRun, kScenario}, "gives the key '78' twice in one object",
     scenario(R"({"steps":[{"set":{"78":1,"78":2}}]})")},
    {"json_error_position", {kRun, kScenario}, "is not valid JSON at line 2, column 3", scenario("{\n  x}")},

    // Texts handed to the gauges are in their code page (Windows-1252).
    {"identifier_outside_code_page", {kRun, kScenario}, "token 47: '\u65E5\u672C' has a character outside",
     scenario(R"({"steps":[{"set":{"47":"\u65E5\u672C"}}]})")},
    {"render_identifier_outside_code_page", {"render", "Kestrovel", "--set", "47=\u65E5", "-o", "@DIR@/out.png"},
     "token 47: '\u65E5' has a character outside"},
    {"render_identifier_not_utf8", {"render", "Kestrovel", "--set", "47=\xff", "-o", "@DIR@/out.png"},
     "token 47: '\xff' has a character outside"},
    {"outside_name_outside_code_page", {kRun, kScenario}, "\"outside\": '\u65E5' has a character outside",
     scenario(R"({"outside":{"\u65E5":1}})")},
};

// The generator turns each row's name into the instance name, e.g.
// Cli/BadCommandLine.EndsWithOneLineNamingTheFaultAndLeavesNoFile/scenario_fifo. gtest rejects
// duplicate or non-identifier names.
INSTANTIATE_TEST_SUITE_P(Cli, BadCommandLine, ::testing::ValuesIn(kBadInputs),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A recording that fails while the run goes on names its step, keeps the
// frames it wrote and leaves no temporary behind. (The scenario blocks its
// own recording: a render step makes a folder where a frame or the
// animation is to go, which nothing before the run can know.)
struct FailingRecording {
  // Names the instance and its CaseFolders.
  const char* name;
  // A JSON list of steps spliced into the scenario after "steps":. The scenario's panel is always
  // Orlenbay.
  const char* steps;
  // Compared with all of stderr after @DIR@ is replaced and "panel: " and a newline are added, so
  // it has to be the whole message, not part of it.
  const char* message;
  // Frame file names that must still exist as regular files under f/ after the failed run.
  std::vector<std::string> frames_kept;
};

// Each row of kFailingRecordings becomes one instance.
class RecordingFails : public ::testing::TestWithParam<FailingRecording> {};

// Unlike the bad-input rows, the run goes far enough to write files. So this test checks what is
// kept and that nothing temporary stays behind, not that the folder is unchanged.
TEST_P(RecordingFails, NamesItsStepKeepsItsFramesAndLeavesNoTemporary) {
  const FailingRecording& c = GetParam();
  // Kind "recording" keeps these folders apart from the bad-input cases of the same name.
  const CaseFolders folders("recording", c.name);
  const fs::path& dir = folders.dir;
  // Builds {"panel":["Orlenbay"],"steps":<steps>}. The row supplies only the step list.
  std::ofstream(dir / "s.json") << R"({"panel":["Orlenbay"],"steps":)" << c.steps << "}";

  // The arguments hold no --modules, so run_panel adds the built gauges folder where Orlenbay
  // lives.
  const Outcome r = run_panel({"run", (dir / "s.json").string(), "--out", dir.string()}, folders.scratch);

  // The status must be exactly 1, which is stricter than the bad-input rows' "non-zero and below
  // 128".
  EXPECT_EQ(r.status, 1);
  // An exact match: one line, the whole message, nothing else on stderr.
  EXPECT_EQ(r.err, "panel: " + expand(c.message, dir) + "\n");
  // Streams to gtest name the frame that is missing.
  for (const auto& frame : c.frames_kept) EXPECT_TRUE(fs::is_regular_file(dir / "f" / frame)) << frame;
  // Dot-named entries would be temporaries left by an interrupted write. A "file " entry with
  // nothing after it is an empty regular file that listing() read as having no text.
  for (const auto& [name, what] : listing(dir)) {
    EXPECT_FALSE(fs::path(name).filename().string().starts_with(".")) << "temporary left: " << name;
    EXPECT_NE(what, "file ") << "empty file left: " << name;
  }
  // In both rows the recording's animation.png must not exist as a finished file. In
  // animation_blocked that name is a folder made by the render step.
  EXPECT_FALSE(fs::is_regular_file(dir / "f" / "animation.png"));
}

// In both rows a render step writes x.png inside a folder named like a file the recording still
// has to write, so the recording finds a folder there. The messages say which step reports it and
// that the folder is left as it is.
const FailingRecording kFailingRecordings[] = {
    {"frame_blocked",
     R"([{"record":{"dir":"f"}},{"frames":2},{"render":"f/frame_00003.png/x.png"},{"frames":3}])",
     "step 4: the recording of step 1: cannot write @DIR@/f/frame_00003.png: it is a folder, not a regular file; "
     "left as it is",
     {"frame_00000.png", "frame_00001.png", "frame_00002.png"}},
    {"animation_blocked", R"([{"record":{"dir":"f"}},{"frames":2},{"render":"f/animation.png/x.png"}])",
     "step 1 (record): cannot write @DIR@/f/animation.png: it is a folder, not a regular file; left as it is",
     {"frame_00000.png", "frame_00001.png"}},
};

// Instance names come from the rows, e.g.
// Cli/RecordingFails.NamesItsStepKeepsItsFramesAndLeavesNoTemporary/frame_blocked.
INSTANTIATE_TEST_SUITE_P(Cli, RecordingFails, ::testing::ValuesIn(kFailingRecordings),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A gauge whose code faults (tests/fixtures/FixtureFault.cpp) ends the run
// with one line naming the gauge, the call that faulted and the signal, and
// a status that is no signal's: its fault was contained.
struct FaultingGauge {
  // Names the instance and its CaseFolders.
  const char* name;
  // An empty text leaves FIXTURE_FAULT_AT out of the child's environment entirely, rather than
  // setting it empty.
  const char* fault_at;  // FIXTURE_FAULT_AT: the step of its life that faults; "" none
  // Written to s.json as it is; no @DIR@ replacement is made in this suite.
  const char* scenario;
  // Compared exactly, with "panel: " before it and a newline after.
  const char* message;
};

// Each row of kFaultingGauges becomes one instance.
class FaultingGaugeRun : public ::testing::TestWithParam<FaultingGauge> {};

// The gauge faults inside the host process, so the checks require that the host still ended with
// its own one-line message and an ordinary exit status.
TEST_P(FaultingGaugeRun, EndsWithOneLineNamingGaugeCallAndSignal) {
  const FaultingGauge& c = GetParam();
  // Kind "faulting_gauge" keeps these folders apart from the other suites.
  const CaseFolders folders("faulting_gauge", c.name);
  std::ofstream(folders.dir / "s.json") << c.scenario;
  // Settings are added to the program's inherited environment, not put in its place.
  std::vector<std::string> environment;
  // Tests only the first character, so "" adds nothing.
  if (*c.fault_at) environment.push_back(std::string("FIXTURE_FAULT_AT=") + c.fault_at);
  // --modules is given, so run_panel adds no other modules folder and the fixture gauges are found
  // in FIXTURE_MODULES_DIR.
  const Outcome r = run_panel({"run", (folders.dir / "s.json").string(), "--modules", FIXTURE_MODULES_DIR},
                              folders.scratch, environment);
  // A status of at least 1 and below 128 is an exit made by the host, not a death by signal, so
  // the fault was contained.
  EXPECT_GE(r.status, 1);
  EXPECT_LT(r.status, 128) << "ended by a signal";
  // A faulting gauge must not leave anything on stdout either.
  EXPECT_TRUE(r.out.empty()) << r.out;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  // The one-line check above gives a clearer failure; this one pins the exact words.
  EXPECT_EQ(r.err, std::string("panel: ") + c.message + "\n");
}

// The good gauge beside it runs a frame first; then the faulting one is told
// its kind of fault through its own name.
#define BESIDE_A_GOOD_GAUGE(kind) \
  R"({"panel":["FixtureOlder","FixtureFault"],"steps":[{"frames":1},{"write":{"fxfault":)" #kind R"(}},{"frames":1}]})"
// Two frames and no write step. Rows using it choose the point of failure through FIXTURE_FAULT_AT
// alone, so the pre-draw fault is reported in step 1, while the faults at load, install, final
// kill and unload carry no step number.
constexpr const char* kTwoFrames = R"({"panel":["FixtureOlder","FixtureFault"],"steps":[{"frames":2}]})";

// The first five rows use BESIDE_A_GOOD_GAUGE, which pastes its argument into the write step, e.g.
// {"write":{"fxfault":1}}. The write is step 2, so each fault is reported by the frames step after
// it, step 3. The mouse_area row faults in the click, step 1.
const FaultingGauge kFaultingGauges[] = {
    {"null_pointer", "", BESIDE_A_GOOD_GAUGE(1),
     "step 3: FixtureFault faulted in its element callback 1: SIGSEGV (invalid memory access)"},
    {"division_by_zero", "", BESIDE_A_GOOD_GAUGE(2),
     "step 3: FixtureFault faulted in its element callback 1: SIGFPE (arithmetic fault)"},
    {"abort", "", BESIDE_A_GOOD_GAUGE(3), "step 3: FixtureFault faulted in its element callback 1: SIGABRT (aborted)"},
    {"illegal_instruction", "", BESIDE_A_GOOD_GAUGE(4),
     "step 3: FixtureFault faulted in its element callback 1: SIGILL (illegal instruction)"},
    {"stack_overflow", "", BESIDE_A_GOOD_GAUGE(5),
     "step 3: FixtureFault faulted in its element callback 1: SIGSEGV (invalid memory access)"},
    {"mouse_area", "", R"({"panel":["FixtureFault"],"steps":[{"click":{"gauge":"FixtureFault","area":1}}]})",
     "step 1: FixtureFault faulted in its mouse area 1: SIGSEGV (invalid memory access)"},
    {"constructor", "constructor", kTwoFrames, "FixtureFault faulted in its load: SIGSEGV (invalid memory access)"},
    {"pre_install", "install", kTwoFrames, "FixtureFault faulted in its pre-install service: SIGSEGV (invalid memory access)"},
    {"pre_draw", "predraw", kTwoFrames, "step 1: FixtureFault faulted in its pre-draw service: SIGSEGV (invalid memory access)"},
    {"pre_kill_at_the_end", "kill", kTwoFrames,
     "FixtureFault faulted in its pre-kill service: SIGSEGV (invalid memory access)"},
    {"pre_kill_in_an_unload_step", "kill", R"({"panel":["FixtureFault"],"steps":[{"frames":1},{"unload":"FixtureFault"}]})",
     "step 2: FixtureFault faulted in its pre-kill service: SIGSEGV (invalid memory access)"},
    {"destructor", "destructor", kTwoFrames, "FixtureFault faulted in its unload: SIGSEGV (invalid memory access)"},
};

// Instance names come from the rows, e.g.
// Cli/FaultingGaugeRun.EndsWithOneLineNamingGaugeCallAndSignal/abort.
INSTANTIATE_TEST_SUITE_P(Cli, FaultingGaugeRun, ::testing::ValuesIn(kFaultingGauges),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
