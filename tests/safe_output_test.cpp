// Output files are written whole, beside their target, and never in place of
// something that is not a plain output; a scenario's paths stay inside the
// output folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "files/error.h"
#include "files/safe_output.h"

namespace {

namespace fs = std::filesystem;

class OutputFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder is named by process id and test name, so runs in parallel and tests in one run
    // never share it; it is wiped before and after each test.
    dir = fs::temp_directory_path() /
          ("panel_safe_output_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  std::set<std::string> listing() const {
    std::set<std::string> names;
    // Every entry under the folder, relative to it, so a leftover temporary file or folder shows
    // up in the set.
    for (const auto& e : fs::recursive_directory_iterator(dir)) names.insert(e.path().lexically_relative(dir).string());
    return names;
  }
  std::string read(const fs::path& p) const {
    std::ifstream in(dir / p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // The message of the error `write` throws, or "" when it writes.
  std::string write_error(const host::OutputFolder& out, const fs::path& p, bool confined = true) const {
    try {
      out.write(p, "new", confined);
    } catch (const host::Error& e) {
      return e.what();
    }
    return "";
  }

  fs::path dir;
};

TEST_F(OutputFolderTest, WritesNewFilesAndReplacesRegularOnesLeavingNoTemporary) {
  const host::OutputFolder out(dir);
  std::ofstream(dir / "old.png") << "old";
  out.write("old.png", "replaced");
  out.write("deep/er/new.png", "made");
  EXPECT_EQ(read("old.png"), "replaced");
  EXPECT_EQ(read("deep/er/new.png"), "made");
  // The exact listing proves that no temporary was left beside either target and that the folders
  // deep and deep/er were made on the way.
  EXPECT_EQ(listing(), (std::set<std::string>{"old.png", "deep", "deep/er", "deep/er/new.png"}));
}

TEST_F(OutputFolderTest, EveryNameTheSystemAllowsIsWritable) {
  const host::OutputFolder out(dir);
  // Names of 251 to 255 bytes, up to the usual 255-byte limit for one path component; each must be
  // written and read back under that exact name.
  for (std::size_t length : {251u, 252u, 253u, 254u, 255u}) {
    const std::string name = std::string(length - 4, 'n') + ".png";
    EXPECT_EQ(write_error(out, name), "") << length;
    EXPECT_EQ(read(name), "new") << length;
  }
}

TEST_F(OutputFolderTest, AFailedWriteRemovesItsTemporaryAndTheFoldersItMade) {
  const host::OutputFolder out(dir);
  const std::string too_long = std::string(256, 'n');
  // A 256-byte name is one past that limit, so the write fails, and the folders made and made/here
  // it created must be gone again.
  const std::string message = write_error(out, fs::path("made") / "here" / too_long);
  EXPECT_NE(message.find("cannot write"), std::string::npos) << message;
  EXPECT_TRUE(listing().empty());
}

// A file written in pieces (an animation while it is recorded) replaces its
// target only when finished; dropped before that, it leaves nothing.
TEST_F(OutputFolderTest, AFileWrittenInPiecesAppearsOnlyWhenFinished) {
  const host::OutputFolder out(dir);
  std::ofstream(dir / "old.png") << "old";
  {
    host::OutputFile file = out.open("old.png");
    file.append("frames 0000");
    file.append(" and more");
    // "frames " is 7 bytes, so offset 7 is where 0000 begins; the file is 11 + 9 = 20 bytes, and
    // the target still holds "old" until commit.
    file.rewrite(7, "0017");
    EXPECT_EQ(read("old.png"), "old");
    EXPECT_EQ(file.size(), 20u);
    // Offset 21 lies past the 20 bytes written, so rewrite refuses it; after commit, append is
    // refused too.
    EXPECT_THROW(file.rewrite(21, "beyond"), host::Error);
    file.commit();
    EXPECT_THROW(file.append("late"), host::Error);
  }
  EXPECT_EQ(read("old.png"), "frames 0017 and more");
  {
    // Never committed: leaving the scope drops it, and neither run.png nor the folders made and
    // made/here remain.
    host::OutputFile dropped = out.open("made/here/run.png");
    dropped.append("half a recording");
  }
  EXPECT_EQ(listing(), (std::set<std::string>{"old.png"}));
}

TEST_F(OutputFolderTest, WhatIsNotARegularFileIsRefusedAndLeftAsItWas) {
  std::ofstream(dir / "victim") << "kept";
  fs::create_symlink(dir / "victim", dir / "link.png");
  fs::create_symlink(dir / "nowhere", dir / "dangling.png");
  ASSERT_EQ(::mkfifo((dir / "pipe.png").c_str(), 0644), 0);
  fs::create_directory(dir / "folder.png");
  // Character device 1,3 is made only where mknod is permitted, so the device case and the final
  // count depend on it.
  const bool device = ::mknod((dir / "device.png").c_str(), S_IFCHR | 0644, makedev(1, 3)) == 0;
  const host::OutputFolder out(dir);
  const struct {
    const char* name;
    const char* message;
  } cases[] = {{"link.png", "a symbolic link"},
               {"dangling.png", "a symbolic link"},
               {"pipe.png", "a FIFO"},
               {"folder.png", "a folder"},
               {"device.png", "a device"}};
  for (const auto& c : cases) {
    if (std::string(c.name) == "device.png" && !device) continue;  // mknod needs privileges
    for (bool confined : {true, false}) {
      const fs::path p = confined ? fs::path(c.name) : dir / c.name;
      // Confined, a relative name goes through the folder rooted at dir; unconfined, a default
      // folder gets the absolute path, and both must refuse with the same kind of message.
      const host::OutputFolder& folder = confined ? out : host::OutputFolder();
      EXPECT_NE(write_error(folder, p, confined).find(c.message), std::string::npos) << c.name;
    }
  }
  EXPECT_EQ(read("victim"), "kept");
  EXPECT_TRUE(fs::is_symlink(dir / "link.png"));
  EXPECT_TRUE(fs::is_symlink(dir / "dangling.png"));
  EXPECT_TRUE(fs::is_fifo(dir / "pipe.png"));
  EXPECT_FALSE(fs::exists(dir / "nowhere"));
  // victim and the four non-regular entries make five, six with the device: nothing was replaced
  // or added, and the dangling link's target was not created.
  EXPECT_EQ(listing().size(), device ? 6u : 5u) << ::testing::PrintToString(listing());
}

TEST_F(OutputFolderTest, TheRunsInputsAreNeverReplaced) {
  std::ofstream(dir / "background.png") << "picture";
  // The hard link shares the protected file's data under another name, so being refused as well
  // shows protection covers the file itself, not only its path.
  fs::create_hard_link(dir / "background.png", dir / "same.png");
  host::OutputFolder out(dir);
  out.protect(dir / "background.png");
  for (const char* name : {"background.png", "same.png"})
    EXPECT_NE(write_error(out, name).find("one of the run's own inputs"), std::string::npos) << name;
  EXPECT_EQ(read("background.png"), "picture");
}

TEST_F(OutputFolderTest, AScenarioPathThroughALinkedFolderIsRefused) {
  fs::create_directories(dir / "elsewhere");
  fs::create_directories(dir / "out");
  fs::create_directory_symlink(dir / "elsewhere", dir / "out" / "linked");
  const host::OutputFolder out(dir / "out");
  EXPECT_NE(write_error(out, "linked/a.png").find("linked is a symbolic link"), std::string::npos);
  EXPECT_TRUE(fs::is_empty(dir / "elsewhere"));
  // A path from the command line goes where its links lead.
  EXPECT_EQ(write_error(host::OutputFolder(), dir / "out" / "linked" / "a.png", false), "");
  EXPECT_EQ(read("elsewhere/a.png"), "new");
}

TEST(ConfinedPath, OnlyPathsInsideTheOutputFolderNamingAFileAreTaken) {
  const struct {
    const char* text;
    const char* message;  // "" when taken
  } cases[] = {
      {"a.png", ""},
      {"frames/a.png", ""},
      {"./a.png", ""},
      {"", "takes a file name"},
      {"/tmp/a.png", "is not inside the output folder"},
      {"../a.png", "is not inside the output folder"},
      {"frames/../../a.png", "is not inside the output folder"},
      {"frames/..", "is not inside the output folder"},
      {"frames/", "names a folder"},
      {".", "names a folder"},
  };
  for (const auto& c : cases) {
    std::string message;
    try {
      host::confined_path(c.text, "step 1 (render)");
    } catch (const host::Error& e) {
      message = e.what();
    }
    // An empty expected message means the path must be taken without an error.
    if (*c.message == '\0')
      EXPECT_EQ(message, "") << c.text;
    else
      EXPECT_NE(message.find(c.message), std::string::npos) << c.text << ": " << message;
  }
}

}  // namespace
