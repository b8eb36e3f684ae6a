// The scenario reader on arbitrary bytes: whatever the file holds, reading
// it either gives a scenario or fails with host::Error (the one-line
// message of the command line), never anything else. Small scenarios that
// read well are also run, as `panel run` would run them, minus drawing and
// recording.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <ostream>
#include <streambuf>
#include <string>

#include "gauge_catalog.h"
#include "files/error.h"
#include "files/json_input.h"
#include "scenario/render_steps.h"
#include "scenario/scenario.h"

namespace {

[[noreturn]] void finding(const std::string& what) {
  std::fprintf(stderr, "scenario_fuzz finding: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

struct NullBuffer : std::streambuf {
  int overflow(int c) override { return c; }
};

// Runs only what is quick and writes no file: no drawing or recording
// steps, no profiles, few frames.
bool cheap_to_run(const nlohmann::json& doc) {
  if (!doc.contains("steps")) return false;
  long frames = 0;
  for (const auto& step : doc["steps"]) {
    for (const char* writes_or_long : {"render", "record", "profile"})
      if (step.contains(writes_or_long)) return false;
    if (step.contains("frames") && step["frames"].is_number_integer()) frames += step["frames"].get<long>();
  }
  return frames <= 16 && doc["steps"].size() <= 32;
}

// The host's report of a string callback that wrote past its buffer:
// "[step N: ]<Gauge>: element K wrote past its text buffer". Names made up
// by the input only ever appear quoted inside other messages.
bool overran_text(std::string what) {
  if (what.starts_with("step ")) what.erase(0, what.find(": ") + 2);
  for (const auto& e : fuzz::gauge_catalog())
    if (what.starts_with(std::string(e.gauge) + ": element ") && what.ends_with(" wrote past its text buffer"))
      return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool steps_added = (host::add_render_steps(), true);
  (void)steps_added;
  nlohmann::json doc;
  host::Scenario scenario;
  try {
    doc = host::parse_json_document({reinterpret_cast<const char*>(data), size}, "scenario");
    scenario = host::parse_scenario(doc);
  } catch (const host::Error& e) {
    if (std::string(e.what()).find('\n') != std::string::npos) finding("message of more than one line");
    if (std::string(e.what()).find("[json.exception") != std::string::npos) finding(e.what());
    return 0;
  } catch (const std::exception& e) {
    finding(std::string("reading: ") + e.what());
  }
  if (!cheap_to_run(doc)) return 0;
  NullBuffer null;
  std::ostream out(&null);
  try {
    host::run_scenario(scenario, GAUGE_MODULES_DIR, out);
  } catch (const host::Error& e) {
    const std::string what = e.what();
    if (what.find('\n') != std::string::npos) finding("message of more than one line");
    if (what.find("[json.exception") != std::string::npos) finding(what);
    if (overran_text(what)) finding(what);
  } catch (const std::exception& e) {
    finding(std::string("running: ") + e.what());
  }
  return 0;
}
