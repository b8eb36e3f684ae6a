// The workbench as a layout editor: edits to the served panel.cfg, save,
// changes on disk, undo and redo; and the page's actions recorded as a
// scenario that plays back to the same state.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "serve/workbench.h"
#include "serve_status.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using host::serve::Clock;
using host::serve::json;
using host::serve::RequestError;
using host::serve::Workbench;

// Reads the file's bytes unchanged. A file that cannot be opened gives an empty string rather than
// an exception.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The temporary stream is flushed and closed at the end of the statement, so the file is complete
// before the next line reads or polls it.
void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}


// The lines of `after` that differ from `before` (same line count).
std::vector<std::string> changed_lines(const std::string& before, const std::string& after) {
  // Pairs lines by position and stops at the end of the shorter text, so added or removed lines
  // are not reported. For example, "a\nb\nc" against "a\nB\nc" gives {"B"}.
  std::istringstream a(before), b(after);
  std::vector<std::string> out;
  std::string la, lb;
  while (std::getline(a, la) && std::getline(b, lb))
    if (la != lb) out.push_back(lb);
  return out;
}

// A copy of the sample panel's panel.cfg in a folder of its own.
class LayoutEditing : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep each test's folder apart. remove_all clears whatever
    // an earlier aborted run left behind.
    dir_ = fs::temp_directory_path() / ("layout-test-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    cfg_ = dir_ / "panel.cfg";
    // Each test edits a copy, so the sample panel under EXAMPLES_DIR is never written.
    original_ = read_file(fs::path(EXAMPLES_DIR) / "sample_panel" / "panel.cfg");
    write_file(cfg_, original_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  // The workbench serves the copy, so its panel.cfg.bak backup lands in dir_, which TearDown
  // removes.
  Workbench make() { return Workbench({.modules_dir = GAUGE_MODULES_DIR, .panel_cfg = cfg_}); }
  // Windows and placements are picked by position in the layout's arrays, not by section name. The
  // tests below edit "Window00" and read it back as window 0.
  static json placement(Workbench& wb, int window, int index) {
    return wb.layout()["windows"][window]["placements"][index];
  }

  fs::path dir_, cfg_;
  std::string original_;
};

// A save with nothing pending answers saved=false and writes neither the file nor a backup. An
// edit stays in memory until a save, and the save rewrites only that placement's line.
TEST_F(LayoutEditing, MoveAndResizeChangeOneLineAndSaveWritesItWithABackup) {
  Workbench wb = make();
  EXPECT_EQ(wb.save_layout(json::object())["saved"], false);
  EXPECT_EQ(read_file(cfg_), original_) << "a save without an edit leaves the file as it is";
  EXPECT_FALSE(fs::exists(dir_ / "panel.cfg.bak"));

  // The answer carries the layout file's status. Its edits_pending flag tells the page that
  // unsaved changes exist.
  const json answer = wb.edit_layout({{"window", "Window00"}, {"placement", 1}, {"x", 400}, {"width", 280}});
  EXPECT_EQ(answer["layout_file"]["edits_pending"], true);
  const json moved = placement(wb, 0, 1);
  EXPECT_EQ(moved["gauge"], "Kestrovel");
  EXPECT_EQ(moved["placement"], 1);
  EXPECT_DOUBLE_EQ(moved["x"].get<double>(), 400);
  EXPECT_DOUBLE_EQ(moved["width"].get<double>(), 280);
  EXPECT_EQ(read_file(cfg_), original_) << "nothing is written before a save";

  EXPECT_EQ(wb.save_layout(json::object())["saved"], true);
  const std::string saved = read_file(cfg_);
  // Exactly one line differs, so the writer leaves the other lines as they were. Placement 1 of
  // Window00 is the gauge01 line.
  const auto lines = changed_lines(original_, saved);
  ASSERT_EQ(lines.size(), 1u) << saved;
  EXPECT_TRUE(lines[0].starts_with("gauge01=Kestrovel!Kestrovel")) << lines[0];
  EXPECT_NE(lines[0].find("400"), std::string::npos) << lines[0];
  EXPECT_EQ(read_file(dir_ / "panel.cfg.bak"), original_);

  // The backup is made once a session: it keeps the file as it first was.
  wb.edit_layout({{"window", "Main Panel"}, {"placement", 0}, {"y", 25}});
  // After the second save the backup still holds the file as it was before any save. Two lines now
  // differ from the original: gauge01 and the line for the second edit.
  wb.save_layout(json::object());
  EXPECT_EQ(read_file(dir_ / "panel.cfg.bak"), original_);
  EXPECT_EQ(changed_lines(original_, read_file(cfg_)).size(), 2u);
}

// size_mm is a key of the window's own section, written as "width,height". The layout reports it
// as the window's width, and a save changes only that line.
TEST_F(LayoutEditing, WindowSizeIsAKeyOfItsSection) {
  Workbench wb = make();
  wb.edit_layout({{"window", "Window00"}, {"size_mm", {1200, 800}}});
  EXPECT_EQ(wb.layout()["windows"][0]["width"], 1200);
  wb.save_layout(json::object());
  EXPECT_EQ(changed_lines(original_, read_file(cfg_)), std::vector<std::string>{"size_mm=1200,800"});
}

// Each request must fail with its status, and the windows must equal the snapshot after every one,
// so no refusal leaves a half-applied edit. An unknown window gives 404, undo or redo with no
// history gives 409, and the rest give 400: a missing window, a placement out of range, a
// negative, non-numeric or huge value, nothing to change, an unknown key, a bad gauge to add, a
// bad size_mm, or two kinds of edit at once.
TEST_F(LayoutEditing, RefusedEditsChangeNothing) {
  Workbench wb = make();
  const json before = wb.layout()["windows"];
  const std::vector<std::pair<json, int>> cases = {
      {{{"window", "Window99"}, {"placement", 0}, {"x", 1}}, 404},
      {{{"placement", 0}, {"x", 1}}, 400},
      {{{"window", "Window00"}, {"placement", 40}, {"x", 1}}, 400},
      {{{"window", "Window00"}, {"placement", -1}, {"x", 1}}, 400},
      {{{"window", "Window00"}, {"placement", 0}, {"width", -5}}, 400},
      {{{"window", "Window00"}, {"placement", 0}, {"x", "left"}}, 400},
      {{{"window", "Window00"}, {"placement", 0}, {"x", 1e9}}, 400},
      {{{"window", "Window00"}, {"placement", 0}}, 400},
      {{{"window", "Window00"}, {"placement", 0}, {"x", 1}, {"colour", 1}}, 400},
      {{{"window", "Window00"}, {"add", "Nowhere!Nowhere"}, {"x", 1}, {"y", 1}}, 400},
      {{{"window", "Window00"}, {"add", "Marrowick!Marrowick"}}, 400},
      {{{"window", "Window00"}, {"remove", 40}}, 400},
      {{{"window", "Window00"}, {"size_mm", {1, 2, 3}}}, 400},
      {{{"window", "Window00"}, {"size_mm", {1e12, 2}}}, 400},
      {{{"undo", true}}, 409},
      {{{"redo", true}}, 409},
      // Two edits at once: neither is applied.
      {{{"window", "Window00"}, {"placement", 0}, {"x", 1}, {"size_mm", {1200, 800}}}, 400},
      {{{"window", "Window00"}, {"add", "Marrowick!Marrowick"}, {"x", 1}, {"y", 1}, {"remove", 0}}, 400},
      {{{"window", "Window00"}, {"size_mm", {1200, 800}}, {"x", 1}}, 400},
      {{{"undo", true}, {"redo", true}}, 400},
  };
  for (const auto& [request, status] : cases) {
    EXPECT_EQ(status_of([&] { wb.edit_layout(request); }), status) << request.dump();
    EXPECT_EQ(wb.layout()["windows"], before) << request.dump();
  }
  // Since every edit was refused, nothing is pending and nothing is written. A save naming another
  // path is refused with 400, so the layout is only saved in place.
  EXPECT_EQ(wb.save_layout(json::object())["saved"], false) << "no refused edit is pending";
  EXPECT_EQ(status_of([&] { wb.save_layout({{"path", "/tmp/elsewhere.cfg"}}); }), 400);
  EXPECT_EQ(read_file(cfg_), original_);
}

// Adding a gauge whose module was not loaded loads it. Undo and redo step through the history, and
// adding then removing the same placement leaves a save that writes the file unchanged.
TEST_F(LayoutEditing, AddRemoveUndoAndRedo) {
  Workbench wb = make();
  // The added placement is appended at index `placed`, the old count, which the remove below uses.
  const std::size_t placed = wb.layout()["windows"][0]["placements"].size();
  wb.edit_layout({{"window", "Window00"}, {"add", "Marrowick!Marrowick"}, {"x", 860}, {"y", 320}});
  json window = wb.layout()["windows"][0];
  ASSERT_EQ(window["placements"].size(), placed + 1);
  EXPECT_EQ(window["placements"][placed]["gauge"], "Marrowick");
  EXPECT_TRUE(wb.state()["gauges"].contains("Marrowick")) << "an added module is loaded";

  wb.edit_layout({{"undo", true}});
  EXPECT_EQ(wb.layout()["windows"][0]["placements"].size(), placed);
  EXPECT_EQ(wb.edit_layout({{"redo", true}})["windows"][0]["placements"].size(), placed + 1);
  wb.edit_layout({{"window", "Window00"}, {"remove", static_cast<int>(placed)}});
  EXPECT_EQ(wb.layout()["windows"][0]["placements"].size(), placed);
  wb.save_layout(json::object());
  EXPECT_EQ(read_file(cfg_), original_) << "added and removed again: the file as it was";
}

TEST_F(LayoutEditing, ChangeOnDiskReloadsWithoutEditsAndRefusesTheSaveOverEdits) {
  Workbench wb = make();
  // Time is moved by hand. Each poll advances the clock just past kReloadPoll and ticks, so the
  // workbench checks the file without the test sleeping.
  auto t = Clock::now();
  tick_message(wb, t);
  const auto poll = [&] {
    t += host::serve::kReloadPoll + 1ms;
    tick_message(wb, t);
  };
  // Without edits: served as it is now, the variables kept.
  wb.control({{"playing", false}});
  // Pausing and setting an altitude gives simulator variables to compare after the reload. The
  // reload must replace the layout but keep them.
  wb.set({{"altitude", 12000}});
  const json variables = wb.hello()["variables"];
  std::string changed = original_;
  // Replaces exactly the 12 characters "10,  20, 375", moving placement 0 of Window00 from x 10 to
  // x 30.
  changed.replace(changed.find("10,  20, 375"), 12, "30,  20, 375");
  write_file(cfg_, changed);
  poll();
  EXPECT_DOUBLE_EQ(placement(wb, 0, 0)["x"].get<double>(), 30);
  EXPECT_EQ(wb.hello()["variables"], variables);

  // Over edits: announced, the save refused until the page reloads.
  wb.edit_layout({{"window", "Window00"}, {"placement", 1}, {"x", 400}});
  // With an edit pending, the file on disk is changed back. The poll must announce the change and
  // not reload over the edit.
  write_file(cfg_, original_);
  poll();
  EXPECT_DOUBLE_EQ(placement(wb, 0, 1)["x"].get<double>(), 400) << "never reloaded over unsaved edits";
  const json status = wb.hello()["status"]["layout_file"];
  EXPECT_EQ(status["changed_on_disk"], true);
  EXPECT_EQ(status["edits_pending"], true);
  // The save is refused with 409 because it would overwrite the change on disk. Neither panel.cfg
  // nor a backup is written.
  EXPECT_EQ(status_of([&] { wb.save_layout(json::object()); }), 409);
  EXPECT_EQ(read_file(cfg_), original_) << "the refused save wrote nothing";
  EXPECT_FALSE(fs::exists(dir_ / "panel.cfg.bak"));

  // An explicit reload drops the pending edit, shows placement 0 at x 10 from the restored file
  // and clears changed_on_disk. After that the same edit saves.
  wb.edit_layout({{"reload", true}});
  EXPECT_DOUBLE_EQ(placement(wb, 0, 0)["x"].get<double>(), 10);
  EXPECT_EQ(wb.hello()["status"]["layout_file"]["changed_on_disk"], false);
  wb.edit_layout({{"window", "Window00"}, {"placement", 1}, {"x", 400}});
  EXPECT_EQ(wb.save_layout(json::object())["saved"], true);
}

// The session is paused, setting, stepping frames, clicking and holding a knob while playing. It
// is recorded, then replayed in a fresh workbench with the same modules, which must end in the
// same state.
TEST(Recording, PlaysBackToTheSameState) {
  Workbench wb({.modules_dir = GAUGE_MODULES_DIR, .gauges = {"Marrowick", "Orlenbay"}});
  wb.control({{"playing", false}});
  wb.recording({{"start", true}});
  // While recording, a reset is refused with 409.
  EXPECT_EQ(status_of([&] { wb.reset(json::object()); }), 409) << "a reset would break the recording";
  wb.set({{"altitude", 8000}, {"pitch", 3}});
  wb.frames({{"count", 3}});
  wb.click({{"gauge", "Marrowick"}, {"area", 7}});
  wb.frames({{"count", 2}});
  // A held knob: once at the press, then before every frame.
  auto t = Clock::now();
  wb.control({{"playing", true}});
  wb.press({{"gauge", "Marrowick"}, {"area", 7}}, t);
  for (int i = 0; i < 4; ++i) {
    t += 55ms;
    wb.press({{"gauge", "Marrowick"}, {"area", 7}}, t);
    tick_message(wb, t);
  }
  wb.release({{"gauge", "Marrowick"}, {"area", 7}});
  wb.control({{"playing", false}});
  // Stopping returns the scenario, whose last step is a dump labelled "recorded".
  const json scenario = wb.recording({{"stop", true}});
  const json recorded = wb.state();
  ASSERT_EQ(scenario["steps"].back(), json({{"dump", "recorded"}})) << scenario.dump();

  Workbench replay({.modules_dir = GAUGE_MODULES_DIR, .gauges = {"Marrowick", "Orlenbay"}});
  replay.play_scenario({{"scenario", scenario}});
  // Playback advances on ticks. The loop ticks until playing turns false, at most 100 times, so a
  // scenario that never ends fails the comparisons instead of hanging.
  for (int i = 0; i < 100 && replay.hello()["status"]["playing"] == true; ++i) tick_message(replay, Clock::now());
  const json replayed = replay.state();
  // Frame count, gauge states and named values must match. The dump's label and event logs are not
  // compared.
  EXPECT_EQ(replayed["frame"], recorded["frame"]) << scenario.dump();
  EXPECT_EQ(replayed["gauges"], recorded["gauges"]) << scenario.dump();
  EXPECT_EQ(replayed["named"], recorded["named"]) << scenario.dump();
}

}  // namespace
