// Every example scenario writes its pictures inside the output folder it is
// given (--out), at the paths its render steps name, and nowhere else.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Collects the picture paths named by the scenario's "render" steps, in step order. A render value
// is either the path itself or an object holding the path under "file". A scenario with no "steps"
// gives an empty list, and steps without "render" are skipped.
std::vector<std::string> rendered_files(const fs::path& scenario) {
  std::ifstream in(scenario);
  const auto doc = nlohmann::json::parse(in);
  std::vector<std::string> files;
  for (const auto& step : doc.value("steps", nlohmann::json::array())) {
    if (!step.contains("render")) continue;
    const auto& r = step["render"];
    files.push_back(r.is_string() ? r.get<std::string>() : r["file"].get<std::string>());
  }
  return files;
}

bool is_png(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string head(8, '\0');
  in.read(head.data(), 8);
  // The file is read into eight zeroed bytes, so a missing or shorter file never matches the PNG
  // signature.
  return head == "\x89PNG\r\n\x1a\n";
}

TEST(ExampleOutputs, EveryExampleWritesItsPicturesInsideItsOutputFolderOnly) {
  // The process id keeps concurrent runs apart, and any folder left by an earlier run is cleared
  // first.
  const fs::path base = fs::temp_directory_path() / ("panel_example_outputs_" + std::to_string(::getpid()));
  fs::remove_all(base);
  std::size_t examples = 0;
  for (const auto& entry : fs::directory_iterator(EXAMPLES_DIR)) {
    if (entry.path().extension() != ".json") continue;
    ++examples;
    const std::string name = entry.path().stem().string();
    const fs::path work = base / name / "work", out = base / name / "out";
    fs::create_directories(work);
    // The program runs from an empty working folder, so anything it writes relative to the current
    // directory lands there. Its stdout is dropped, and its stderr is kept per example for the
    // failure message.
    const std::string cmd = "cd '" + work.string() + "' && '" PANEL_EXECUTABLE "' run '" + entry.path().string() +
                            "' --out '" + out.string() + "' --modules '" GAUGE_MODULES_DIR "' >/dev/null 2>'" +
                            (base / name / "errors").string() + "'";
    const int status = std::system(cmd.c_str());
    std::ifstream err(base / name / "errors");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << name << ": " << std::string(std::istreambuf_iterator<char>(err), {});
    // Each render path is resolved under the out folder, so a picture written anywhere else fails
    // here.
    for (const auto& file : rendered_files(entry.path())) EXPECT_TRUE(is_png(out / file)) << name << ": " << file;
    // An empty working folder shows that nothing was written outside --out.
    EXPECT_TRUE(fs::is_empty(work)) << name << " wrote into the working folder";
  }
  // With no examples found, the loop would pass without checking anything.
  EXPECT_GT(examples, 0u);
  fs::remove_all(base);
}

}  // namespace
