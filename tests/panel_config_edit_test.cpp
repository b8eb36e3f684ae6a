// Editing panel.cfg keeps the file: with no edit the bytes come back
// unchanged; an edit changes only its own line, and the reader then sees
// the edit and nothing else changed.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "files/error.h"
#include "files/panel_config.h"
#include "files/panel_config_edit.h"
#include "files/panel_config_file.h"

namespace {

namespace fs = std::filesystem;
using host::PanelConfigText;
using host::PlacementChange;

// Binary mode keeps CRLF line ends and a byte-order mark exactly as stored.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The temporary stream truncates the file and closes it at the end of the statement, so the bytes
// are on disk before the next line reads them.
void write_file(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

// Odd but readable files, as people and other tools write them.
const std::pair<const char*, std::string> kOddFiles[] = {
    {"comments everywhere",
     "; a panel\n[Window Titles] ; titles\nWindow00=Main // the main one\n\n[Window00] // first\n"
     "size_mm=640,480 ; mm\n// gauge00=Old!Old,0,0\ngauge00=Orlenbay!Orlenbay, 10, 20, 100 ; standby\n"
     "gauge01=Brimlow!Brimlow,200,20//alert\n"},
    {"CRLF and a byte-order mark",
     "\xEF\xBB\xBF[Window00]\r\nsize_mm=640,480\r\ngauge00=Orlenbay!Orlenbay, 10, 20, 100, 90\r\n"
     "gauge01=Brimlow!Brimlow, 200, 20\r\n"},
    {"tabs, case and no end on the last line",
     "[WINDOW00]\n\tSIZE_MM = 640 , 480\nGauge00\t=\tOrlenbay!Orlenbay ,\t10 ,\t20\nGAUGE07=Brimlow!Brimlow,1,2"},
    {"duplicate keys and a section written twice",
     "[Window00]\nsize_mm=100,100\nsize_mm=640,480\ngauge00=Orlenbay!Orlenbay,10,20\n[Other]\nx=1\n"
     "[window00]\ngauge00=Brimlow!Brimlow,30,40\n"},
    {"unknown sections and keys, mixed line ends",
     "[Vcockpit01]\r\nfile=screen.bmp\nunknown=yes\r\ngauge03=Orlenbay!Orlenbay,1.5,2.25,64,64\n[Fancy Stuff]\nwhat=ever\n"},
};

// The inline files come first, then every panel.cfg found under EXAMPLES_DIR, then every file in
// the fuzz corpus directory; directory_iterator throws if that directory is missing, and the order
// within a directory is whatever the file system yields.
std::vector<std::pair<std::string, std::string>> all_files() {
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& [name, bytes] : kOddFiles) files.emplace_back(name, bytes);
  for (const auto& e : fs::recursive_directory_iterator(EXAMPLES_DIR))
    if (e.path().filename() == "panel.cfg") files.emplace_back(e.path().string(), read_file(e.path()));
  for (const auto& e : fs::directory_iterator(fs::path(EXAMPLES_DIR) / "../fuzz/corpus/panel_config"))
    files.emplace_back(e.path().string(), read_file(e.path()));
  return files;
}

// Reads all windows of a text; "." is the directory that pictures are resolved against.
std::vector<host::PanelWindow> windows_of(const std::string& bytes) { return host::parse_panel_windows(bytes, "."); }

// The lines that differ (by position, for edits that keep the line count).
std::vector<std::string> changed_lines(const std::string& a, const std::string& b) {
  // Lines are paired by position and the comparison stops at the end of the shorter text, so lines
  // added or removed at the end are not reported; each differing line is returned in b's version,
  // with any trailing '\r' kept, since getline strips only '\n'.
  std::istringstream in_a(a), in_b(b);
  std::vector<std::string> out;
  for (std::string la, lb; std::getline(in_a, la) && std::getline(in_b, lb);)
    if (la != lb) out.push_back(lb);
  return out;
}

TEST(PanelConfigEdit, NoEditGivesBackEveryByte) {
  // Holds for every file in the set, including those the window reader refuses.
  for (const auto& [name, bytes] : all_files()) EXPECT_EQ(PanelConfigText(bytes).bytes(), bytes) << name;
}

// Each gauge of each window is moved and resized in its own fresh copy of the original bytes, so
// edits never accumulate; the re-read must show the new box on the same gauge, with the window's
// gauge count unchanged.
TEST(PanelConfigEdit, MovingAndResizingAPlacementChangesOnlyItsLine) {
  int files_tried = 0;
  for (const auto& [name, bytes] : all_files()) {
    std::vector<host::PanelWindow> before;
    try {
      before = windows_of(bytes);
    } catch (const host::Error&) {
      continue;  // a file the reader refuses is not edited
    }
    ++files_tried;
    for (const auto& w : before)
      for (std::size_t i = 0; i < w.gauges.size(); ++i) {
        PanelConfigText text(bytes);
        text.change_placement(w.section, static_cast<int>(i), {.x = 7, .y = 8.5, .width = 33, .height = 44});
        const std::string after_bytes = text.bytes();
        // Exactly one line may differ by position from the original.
        ASSERT_EQ(changed_lines(bytes, after_bytes).size(), 1u) << name << " " << w.section << " " << i;
        const auto after = windows_of(after_bytes);
        const auto* moved = host::find_window(after, w.section);
        ASSERT_NE(moved, nullptr);
        ASSERT_EQ(moved->gauges.size(), w.gauges.size());
        const auto& g = moved->gauges[i];
        // Width and height are optional in the reader's result; both were set by the edit, so the
        // test expects them present.
        EXPECT_EQ(std::tuple(g.x, g.y, *g.width, *g.height), std::tuple(7.0, 8.5, 33.0, 44.0)) << name;
        EXPECT_EQ(g.gauge, w.gauges[i].gauge);
      }
  }
  // Guards against a run where the reader refused nearly every file and the loop checked nothing.
  EXPECT_GT(files_tried, 5);
}

TEST(PanelConfigEdit, AnEditKeepsTheLinesSpacingAndComment) {
  struct Case {
    std::string line;
    PlacementChange change;
    std::string expected;
  };
  // Only the fields given are rewritten, and each keeps the line's own spacing: a width appended
  // to "10,20" gets no space, one appended to "10, 20" gets ", ", and tabs, the key's case and a
  // trailing ; or // comment stay.
  const Case cases[] = {
      {"gauge00=A!A, 10, 20 ; note", {.x = 11}, "gauge00=A!A, 11, 20 ; note"},
      {"gauge00=A!A,10,20", {.width = 50}, "gauge00=A!A,10,20,50"},
      {"gauge00=A!A, 10, 20", {.width = 50, .height = 60}, "gauge00=A!A, 10, 20, 50, 60"},
      {"Gauge00 = A!A ,\t10 ,\t20//x", {.y = -3.25}, "Gauge00 = A!A ,\t10 ,\t-3.25//x"},
      {"gauge00=A!A, 10, 20, 30, 40", {.height = 0.1}, "gauge00=A!A, 10, 20, 30, 0.1"},
  };
  for (const Case& c : cases) {
    // CRLF ends wrap the line to check they survive, and the section is then named in lower case
    // to check that lookup ignores case.
    PanelConfigText text("[Window00]\r\n" + c.line + "\r\n");
    text.change_placement("window00", 0, c.change);
    EXPECT_EQ(text.bytes(), "[Window00]\r\n" + c.expected + "\r\n") << c.line;
  }
}

TEST(PanelConfigEdit, AddingAppendsTheNextFreeNumberAndRemovingDeletesOnlyItsLine) {
  const std::string bytes = "[Window00]\r\ngauge00=A!A, 1, 2\r\ngauge05=B!B, 3, 4\r\nsize_mm=100,100\r\n[Window01]\r\nx=1\r\n";
  PanelConfigText text(bytes);
  // The new line takes number 06, one past the highest gauge number 05, not the free 01; it goes
  // right after the section's last gauge line, before size_mm. The returned 2 is its position
  // among the window's gauges, not its number.
  EXPECT_EQ(text.add_placement("Window00", "Orlenbay!Orlenbay", {.x = 5, .y = 6, .width = 70}), 2);
  // A section with no gauge lines starts at gauge00, appended after its last line.
  EXPECT_EQ(text.add_placement("Window01", "C!C", {.x = 0, .y = 0}), 0);
  EXPECT_EQ(text.bytes(),
            "[Window00]\r\ngauge00=A!A, 1, 2\r\ngauge05=B!B, 3, 4\r\ngauge06=Orlenbay!Orlenbay, 5, 6, 70\r\n"
            "size_mm=100,100\r\n[Window01]\r\nx=1\r\ngauge00=C!C, 0, 0\r\n");
  // Index 0 is the first placement line; only that line goes, and gauge05 and gauge06 keep their
  // numbers.
  text.remove_placement("Window00", 0);
  EXPECT_EQ(text.bytes(),
            "[Window00]\r\ngauge05=B!B, 3, 4\r\ngauge06=Orlenbay!Orlenbay, 5, 6, 70\r\n"
            "size_mm=100,100\r\n[Window01]\r\nx=1\r\ngauge00=C!C, 0, 0\r\n");
}

TEST(PanelConfigEdit, AWindowsOwnKeysChangeTheLineTheReaderTakes) {
  // With a duplicated key the edit lands on the last line, the one the reader takes, and keeps
  // that line's comment; a key not yet present is appended at the end of the section.
  PanelConfigText text("[Window00]\nsize_mm=1,1 ; old\nsize_mm=2,2 ; taken\n");
  text.set_key("Window00", "size_mm", "640,480");
  text.set_key("Window00", "window_pos", "0.1,0.2");
  EXPECT_EQ(text.bytes(), "[Window00]\nsize_mm=1,1 ; old\nsize_mm=640,480 ; taken\nwindow_pos=0.1,0.2\n");
  // When the last line has no line end, the appended key gets a line end before it and none after,
  // so the file still ends without one.
  PanelConfigText last_without_end("[Window00]\nsize_mm=1,1");
  last_without_end.set_key("window00", "pixel_size", "2,2");
  EXPECT_EQ(last_without_end.bytes(), "[Window00]\nsize_mm=1,1\npixel_size=2,2");
}

// Each refusal throws host::Error and leaves the text as it was: an unknown window, an index past
// the last gauge, a height on a line without a width, a NaN, a gauge name carrying a line break
// and a comma, a name without '!', and a value that would start a comment.
TEST(PanelConfigEdit, RefusesWhatItCannotWriteSoundly) {
  PanelConfigText text("[Window00]\ngauge00=A!A,1,2\n");
  const std::string before = text.bytes();
  EXPECT_THROW(text.change_placement("Window09", 0, {.x = 1}), host::Error);
  EXPECT_THROW(text.change_placement("Window00", 1, {.x = 1}), host::Error);
  EXPECT_THROW(text.change_placement("Window00", 0, {.height = 5}), host::Error);
  EXPECT_THROW(text.change_placement("Window00", 0, {.x = std::nan("")}), host::Error);
  EXPECT_THROW(text.add_placement("Window00", "A!A,9,9\ngauge01=B!B", {.x = 1, .y = 1}), host::Error);
  EXPECT_THROW(text.add_placement("Window00", "NoBang", {.x = 1, .y = 1}), host::Error);
  EXPECT_THROW(text.set_key("Window00", "size_mm", "1,1 ; sneaky"), host::Error);
  EXPECT_EQ(text.bytes(), before);
}

// Each test gets its own directory, named by process id and test name and emptied first in case a
// failed run left it behind; it holds a panel.cfg with a byte-order mark, CRLF ends and a comment.
class PanelConfigFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("panel_cfg_file_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    cfg_ = dir_ / "panel.cfg";
    write_file(cfg_, kOriginal);
  }
  void TearDown() override { fs::remove_all(dir_); }
  static constexpr const char* kOriginal = "\xEF\xBB\xBF[Window00]\r\ngauge00=A!A, 1, 2 ; keep\r\n";
  fs::path dir_, cfg_;
};

// Without edits, save reports unchanged, writes nothing and makes no backup.
TEST_F(PanelConfigFileTest, SavingWithoutAnEditWritesNothing) {
  host::PanelConfigFile file(cfg_);
  EXPECT_EQ(file.save(), host::PanelConfigFile::SaveResult::unchanged);
  EXPECT_EQ(read_file(cfg_), kOriginal);
  EXPECT_FALSE(fs::exists(dir_ / "panel.cfg.bak"));
}

// The first save copies the file as loaded to panel.cfg.bak and clears edits_pending; later saves
// in the same session leave that copy alone.
TEST_F(PanelConfigFileTest, SavingKeepsTheOldFileOnceASession) {
  host::PanelConfigFile file(cfg_);
  file.text().change_placement("Window00", 0, {.x = 3});
  EXPECT_TRUE(file.edits_pending());
  EXPECT_EQ(file.save(), host::PanelConfigFile::SaveResult::saved);
  EXPECT_EQ(read_file(cfg_), "\xEF\xBB\xBF[Window00]\r\ngauge00=A!A, 3, 2 ; keep\r\n");
  EXPECT_EQ(read_file(dir_ / "panel.cfg.bak"), kOriginal);
  EXPECT_FALSE(file.edits_pending());
  file.text().change_placement("Window00", 0, {.x = 4});
  file.save();
  EXPECT_EQ(read_file(dir_ / "panel.cfg.bak"), kOriginal) << "the copy is of the file as the session found it";
}

// A write by another writer after loading is detected; the save throws ChangedOnDisk without
// touching the file or writing a backup, and reload drops the pending edit in favour of the bytes
// now on disk.
TEST_F(PanelConfigFileTest, AChangeOnDiskRefusesTheSaveUntilReloaded) {
  host::PanelConfigFile file(cfg_);
  file.text().change_placement("Window00", 0, {.x = 3});
  const std::string theirs = "[Window00]\ngauge00=A!A, 9, 9\n";
  write_file(cfg_, theirs);
  EXPECT_TRUE(file.changed_on_disk());
  EXPECT_THROW(file.save(), host::PanelConfigFile::ChangedOnDisk);
  EXPECT_EQ(read_file(cfg_), theirs);
  EXPECT_FALSE(fs::exists(dir_ / "panel.cfg.bak"));
  file.reload();
  EXPECT_FALSE(file.edits_pending());
  EXPECT_FALSE(file.changed_on_disk());
  EXPECT_EQ(file.bytes(), theirs);
}

}  // namespace
