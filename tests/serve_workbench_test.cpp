// The workbench behind panel serve, driven without a network: what it sends
// after a frame, held areas, scenarios, and requests it refuses.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <functional>
#include <filesystem>
#include <fstream>
#include <thread>
#include <map>
#include <sstream>

#include "serve/workbench.h"
#include "serve_status.h"

namespace {

using namespace std::chrono_literals;
using host::serve::Clock;
using host::serve::json;
using host::serve::RequestError;
using host::serve::Workbench;

constexpr int kSpeedKnobUp = 7;  // Marrowick's area that repeats while held

Workbench make_workbench(std::vector<std::string> gauges = {"Marrowick", "Orlenbay"}) {
  return Workbench({.modules_dir = GAUGE_MODULES_DIR, .gauges = std::move(gauges)});
}


TEST(Workbench, SendsOnlyPicturesThatChangedAndNothingWhenIdle) {
  Workbench wb = make_workbench();
  const auto t0 = Clock::now();
  tick_message(wb, t0);  // the first status
  for (int i = 1; i <= 5; ++i) EXPECT_FALSE(tick_message(wb, t0 + i * 55ms)) << "idle frame " << i << " sent something";

  wb.set({{"pitch", 12}});
  const auto update = tick_message(wb, t0 + 330ms);
  ASSERT_TRUE(update);
  // Placement 1 is Orlenbay, the only one that shows pitch.
  EXPECT_EQ((*update)["pictures"].size(), 1u) << update->dump().substr(0, 200);
  EXPECT_TRUE((*update)["pictures"].contains("1"));
  EXPECT_EQ((*update)["variables"], json({{"78", 12.0}}));
  EXPECT_FALSE(tick_message(wb, t0 + 385ms));
}

TEST(Workbench, HeldAreaRepeatsEveryFrameUntilReleasedOrTheLeaseRunsOut) {
  Workbench wb = make_workbench();
  const auto t0 = Clock::now();
  wb.press({{"gauge", "Marrowick"}, {"area", kSpeedKnobUp}}, t0);
  EXPECT_EQ(wb.key_event_total(), 1);  // the press itself
  for (int i = 1; i <= 4; ++i) tick_message(wb, t0 + i * 55ms);
  EXPECT_EQ(wb.key_event_total(), 5);  // and one a frame
  wb.release({{"gauge", "Marrowick"}, {"area", kSpeedKnobUp}});
  tick_message(wb, t0 + 275ms);
  EXPECT_EQ(wb.key_event_total(), 5);

  // A press whose release is lost stops by itself once its lease ends.
  const auto t1 = t0 + 1s;
  wb.press({{"gauge", "Marrowick"}, {"area", kSpeedKnobUp}}, t1);
  for (auto t = t1 + 55ms; t < t1 + 2s; t += 55ms) tick_message(wb, t);
  const long frames_in_lease = host::serve::kPressLease / 55ms;
  EXPECT_GE(wb.key_event_total(), 5 + 1 + frames_in_lease - 1);
  EXPECT_LE(wb.key_event_total(), 5 + 1 + frames_in_lease + 1);

  // A renewed press keeps going.
  const long before = wb.key_event_total();
  const auto t2 = t1 + 3s;
  wb.press({{"gauge", "Marrowick"}, {"area", kSpeedKnobUp}}, t2);
  for (auto t = t2 + 55ms; t < t2 + 2s; t += 55ms) {
    wb.press({{"gauge", "Marrowick"}, {"area", kSpeedKnobUp}}, t);
    tick_message(wb, t);
  }
  EXPECT_GE(wb.key_event_total() - before, 2s / 55ms);
}

TEST(Workbench, AHeldAreaWaitsWhilePausedAndActsOncePerStep) {
  Workbench wb = make_workbench();
  const auto t0 = Clock::now();
  wb.control({{"playing", false}});
  wb.press({{"gauge", "Marrowick"}, {"area", kSpeedKnobUp}}, t0);
  EXPECT_EQ(wb.key_event_total(), 1);  // the press itself
  for (int i = 1; i <= 4; ++i) {
    wb.press({{"gauge", "Marrowick"}, {"area", kSpeedKnobUp}}, t0 + i * 55ms);  // still held
    tick_message(wb, t0 + i * 55ms);
  }
  EXPECT_EQ(wb.key_event_total(), 1) << "paused: the knob does not turn";
  wb.frames({{"count", 1}});
  EXPECT_EQ(wb.key_event_total(), 2) << "one Step, one click";
  wb.frames({{"count", 3}});
  EXPECT_EQ(wb.key_event_total(), 5);
}

TEST(Workbench, NightDimsTheWindowBackgroundAsRenderDoes) {
  Workbench wb = make_workbench();
  const std::string day = *wb.background_at("/api/background/0.png");
  wb.control({{"night", true}});
  const std::string night = *wb.background_at("/api/background/0.png");
  EXPECT_NE(day, night);
  EXPECT_EQ(*wb.background_at("/api/background.png"), night);
  wb.control({{"night", false}});
  EXPECT_EQ(*wb.background_at("/api/background/0.png"), day);
}

TEST(Workbench, RefusedRequestsChangeNothing) {
  Workbench wb = make_workbench();
  const json before = wb.state();
  const struct {
    const char* what;
    std::function<json(Workbench&)> call;
    int status;
  } cases[] = {
      {"unknown gauge", [](Workbench& w) { return w.click({{"gauge", "Nowhere"}, {"area", 1}}); }, 404},
      {"area past the list", [](Workbench& w) { return w.click({{"gauge", "Marrowick"}, {"area", 18}}); }, 404},
      {"area and point", [](Workbench& w) { return w.click({{"gauge", "Marrowick"}, {"area", 1}, {"x", 1}, {"y", 1}}); }, 400},
      {"repeat of zero", [](Workbench& w) { return w.click({{"gauge", "Marrowick"}, {"area", 2}, {"repeat", 0}}); }, 400},
      {"unknown field", [](Workbench& w) { return w.click({{"gauge", "Marrowick"}, {"area", 2}, {"force", true}}); }, 400},
      {"not an object", [](Workbench& w) { return w.click(json::array({1, 2})); }, 400},
      {"unknown variable", [](Workbench& w) { return w.set({{"pitch", 5}, {"warp_factor", 9}}); }, 404},
      {"wrong form", [](Workbench& w) { return w.set({{"pitch", 5}, {"heading", "north"}}); }, 400},
      {"unowned name", [](Workbench& w) { return w.write({{"nobody_owns_this", 1}}); }, 404},
      {"frames while playing", [](Workbench& w) { return w.frames({{"count", 1}}); }, 409},
      {"scenario for another panel",
       [](Workbench& w) { return w.play_scenario({{"scenario", {{"panel", {"Halvenor"}}, {"steps", json::array()}}}}); }, 409},
      {"scenario that unloads",
       [](Workbench& w) { return w.play_scenario({{"scenario", {{"steps", {{{"unload", "Marrowick"}}}}}}}); }, 409},
      {"scenario not offered", [](Workbench& w) { return w.play_scenario({{"file", "/etc/passwd"}}); }, 404},
      {"malformed scenario", [](Workbench& w) { return w.play_scenario({{"scenario", {{"steps", 3}}}}); }, 400},
  };
  for (const auto& c : cases) EXPECT_EQ(status_of([&] { c.call(wb); }), c.status) << c.what;
  const json after = wb.state();
  EXPECT_EQ(after["gauges"], before["gauges"]);
  EXPECT_EQ(after["key_events"], json::array());
  EXPECT_EQ(wb.set({{"pitch", 0}})["78"], 0.0) << "the refused pitch of 5 was not applied";
}

TEST(Workbench, ScenarioPlaysOneFrameAPerFrameAndCanBeStoppedMidway) {
  Workbench wb = make_workbench();
  const json scenario = {{"panel", {"Marrowick"}},
                         {"steps",
                          {{{"set", {{"116", 250}}}},
                           {{"frames", 3}},
                           {{"click", {{"gauge", "Marrowick"}, {"area", 2}}}},
                           {{"render", "never-written.png"}},
                           {{"frames", 2}}}}};
  wb.play_scenario({{"scenario", scenario}, {"name", "five frames"}});
  const auto t0 = Clock::now();
  for (int i = 1; i <= 4; ++i) tick_message(wb, t0 + i * 55ms);
  json status = wb.control(json::object());
  EXPECT_EQ(status["scenario"]["frames_done"], 4);
  EXPECT_FALSE(status["scenario"]["finished"]);
  EXPECT_EQ(wb.key_event_total(), 1);  // the click step ran between frames 3 and 4
  tick_message(wb, t0 + 275ms);
  tick_message(wb, t0 + 330ms);
  status = wb.control(json::object());
  EXPECT_EQ(status["scenario"]["frames_done"], 5);
  EXPECT_TRUE(status["scenario"]["finished"]);
  EXPECT_EQ(status["scenario"]["error"], "");
  EXPECT_FALSE(std::filesystem::exists("never-written.png"));

  // A long one stopped after two frames leaves the panel to the workbench.
  wb.play_scenario({{"scenario", {{"steps", {{{"frames", 100000}}}}}}});
  tick_message(wb, t0 + 1s);
  tick_message(wb, t0 + 1055ms);
  status = wb.stop_scenario();
  EXPECT_EQ(status["scenario"]["frames_done"], 2);
  const long frame = status["frame"];
  tick_message(wb, t0 + 1110ms);
  EXPECT_EQ(wb.control(json::object())["frame"], frame + 1);
}

// The last dump a scenario printed, and everything it printed, as the
// workbench sends them.
std::vector<json> play_to_end(Workbench& wb, const json& scenario) {
  wb.play_scenario({{"scenario", scenario}});
  std::vector<json> dumps;
  const auto t0 = Clock::now();
  for (int i = 1; i <= 50 && !wb.control(json::object())["scenario"]["finished"].get<bool>(); ++i) {
    const auto update = tick_message(wb, t0 + i * 55ms);
    if (!update || !update->contains("dumps")) continue;
    std::istringstream lines((*update)["dumps"].get<std::string>());
    for (std::string line; std::getline(lines, line);) dumps.push_back(json::parse(line));
  }
  return dumps;
}

// The workbench logs every event as it happens, and a scenario's dumps still
// see the events since their previous dump, as `panel run` prints them.
TEST(Workbench, ScenarioDumpsSeeTheirEventsWhileTheLogSeesThemToo) {
  Workbench wb = make_workbench({"Marrowick", "Caddervin"});
  const json scenario = {{"steps",
                          {{{"click", {{"gauge", "Marrowick"}, {"area", 2}}}},
                           {{"click", {{"gauge", "Caddervin"}, {"area", 2}}}},
                           {{"frames", 2}},
                           {{"dump", "after the clicks"}},
                           {{"frames", 1}},
                           {{"dump", "quiet"}}}}};
  const auto dumps = play_to_end(wb, scenario);
  ASSERT_EQ(dumps.size(), 2u);
  const json& clicked = dumps[0];
  ASSERT_EQ(clicked["key_events"].size(), 1u) << clicked["key_events"].dump();
  EXPECT_EQ(clicked["key_events"][0]["name"], "autopilot_toggle");
  EXPECT_EQ(clicked["sounds"], json::array({{{"gauge", "Caddervin"}, {"file", "sound\\sign.wav"}}}));
  EXPECT_EQ(dumps[1]["key_events"], json::array());
  EXPECT_EQ(dumps[1]["sounds"], json::array());

  const json state = wb.state();
  ASSERT_EQ(state["key_events"].size(), 1u);
  EXPECT_EQ(state["key_events"][0]["event"], 65580);
  EXPECT_EQ(state["sounds"].size(), 1u);
  EXPECT_EQ(wb.state()["key_events"], state["key_events"]) << "reading the state takes nothing away";
  EXPECT_EQ(wb.state(state["next"])["key_events"], json::array()) << "nothing after the cursor";
}

TEST(Workbench, VariablesTheGaugesReadComeFirst) {
  Workbench wb = make_workbench();  // the autopilot panel and a standby attitude indicator
  const json variables = wb.layout()["variables"];
  std::map<std::string, bool> read;
  bool unread_seen = false;
  for (const json& v : variables) {
    read[v["name"]] = v["read"];
    if (!v["read"].get<bool>()) unread_seen = true;
    EXPECT_FALSE(unread_seen && v["read"].get<bool>()) << v["name"] << " read but listed after unread ones";
  }
  EXPECT_TRUE(read.at("pitch"));
  EXPECT_TRUE(read.at("selected_speed"));
  EXPECT_FALSE(read.at("engine3_egt"));
  EXPECT_FALSE(read.at("wind_speed"));
}

// A rebuilt module may send other events from its areas: they are found
// again for it, while the panel keeps running.
TEST(Workbench, ReloadedGaugeHasItsAreasExploredAgain) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("workbench-reload-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path built = GAUGE_MODULES_DIR;
  fs::copy_file(built / "GaugeSound.so", dir / "GaugeSound.so");
  // First the cabin signs' code under the parking brake's name: two areas, no key events.
  fs::copy_file(built / "Caddervin.so", dir / "Gorsemere.so");
  Workbench wb({.modules_dir = dir, .gauges = {"Gorsemere"}});
  const auto areas = [&] { return wb.layout()["gauges"]["Gorsemere"]["areas"]; };
  ASSERT_EQ(areas().size(), 2u);
  EXPECT_EQ(areas()[0]["events"], json::array());

  fs::copy_file(built / "Gorsemere.so", dir / "new.so");
  fs::rename(dir / "new.so", dir / "Gorsemere.so");
  // The exploring runs on a thread of its own: tick until its events are in
  // the layout, with a deadline generous enough for a loaded machine.
  const auto t0 = Clock::now();
  const auto deadline = std::chrono::steady_clock::now() + 120s;
  bool explored = false;
  for (int i = 1; !explored && std::chrono::steady_clock::now() < deadline; ++i) {
    tick_message(wb, t0 + i * 250ms);
    explored = areas().size() == 1 && !areas()[0]["events"].empty();
    if (!explored) std::this_thread::sleep_for(10ms);  // poll, not a wait before asserting
  }
  ASSERT_TRUE(explored) << areas().dump();
  EXPECT_EQ(areas()[0]["events"][0]["name"], "parking_brake_toggle");
  fs::remove_all(dir);
}

// A rebuilt module that cannot be served is refused and the running gauge
// stays: another gauge's module copied over the file (refused as panel.cfg
// loading refuses it), or a module cut short by an interrupted link.
TEST(Workbench, ReloadRefusesAModuleItCannotServe) {
  namespace fs = std::filesystem;
  const fs::path built = GAUGE_MODULES_DIR;
  const struct {
    const char* what;
    std::function<void(const fs::path&)> write;
    const char* notice;
  } cases[] = {
      {"another gauge's module", [&](const fs::path& to) { fs::copy_file(built / "Caddervin.so", to); },
       "Gorsemere was not reloaded: the module holds the gauge 'Caddervin', not 'Gorsemere'"},
      {"the first 4 KiB of the module",
       [&](const fs::path& to) {
         fs::copy_file(built / "Gorsemere.so", to);
         fs::resize_file(to, 4096);
       },
       "the file is cut short"},
  };
  for (const auto& c : cases) {
    const fs::path dir = fs::temp_directory_path() / ("workbench-unservable-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy_file(built / "GaugeSound.so", dir / "GaugeSound.so");
    fs::copy_file(built / "Gorsemere.so", dir / "Gorsemere.so");
    Workbench wb({.modules_dir = dir, .gauges = {"Gorsemere"}});
    const json serial = wb.layout()["gauges"]["Gorsemere"]["serial"];

    c.write(dir / "new.so");
    fs::rename(dir / "new.so", dir / "Gorsemere.so");
    std::string notices;
    const auto t0 = Clock::now();
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    for (int i = 1; notices.empty() && std::chrono::steady_clock::now() < deadline; ++i)
      if (auto update = tick_message(wb, t0 + i * 250ms); update && update->contains("notices")) notices = (*update)["notices"].dump();
    EXPECT_NE(notices.find(c.notice), std::string::npos) << c.what << ": " << notices;
    EXPECT_NE(notices.find("(the running one stays)"), std::string::npos) << c.what << ": " << notices;
    EXPECT_EQ(wb.layout()["gauges"]["Gorsemere"]["serial"], serial) << c.what << ": the running gauge stays";
    EXPECT_EQ(wb.click({{"gauge", "Gorsemere"}, {"area", 1}})["key_events"], 1) << c.what;
    fs::remove_all(dir);
  }
}

// A modules folder of its own with the faulting fixture, a good gauge
// (Orlenbay) and the sound module.
std::filesystem::path folder_with_faulting_gauge(const std::string& prefix) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / (prefix + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path fixtures = FIXTURE_MODULES_DIR, built = GAUGE_MODULES_DIR;
  fs::copy_file(built / "GaugeSound.so", dir / "GaugeSound.so");
  fs::copy_file(built / "Orlenbay.so", dir / "Orlenbay.so");
  fs::copy_file(fixtures / "FixtureFault.so", dir / "FixtureFault.so");
  return dir;
}

// A gauge whose code faults is marked failed on the page and unloaded, the
// other gauge keeps running, and the next build of its module loads again.
TEST(Workbench, FaultingGaugeIsMarkedFailedAndLoadsAgainWhenRebuilt) {
  namespace fs = std::filesystem;
  const fs::path dir = folder_with_faulting_gauge("workbench-fault-"), fixtures = FIXTURE_MODULES_DIR;
  Workbench wb({.modules_dir = dir, .gauges = {"FixtureFault", "Orlenbay"}});
  const auto placement = [&](const std::string& gauge) {
    const json layout = wb.layout();
    for (const json& p : layout["placements"])
      if (p["gauge"] == gauge) return p;
    return json();
  };
  const auto t0 = Clock::now();
  tick_message(wb, t0);
  wb.write({{"fxfault", 1}});
  const auto update = tick_message(wb, t0 + 55ms);
  ASSERT_TRUE(update);
  ASSERT_TRUE(update->contains("notices")) << update->dump();
  const json& notice = (*update)["notices"][0];
  EXPECT_EQ(notice["kind"], "failed");
  EXPECT_NE(notice["text"].get<std::string>().find("FixtureFault faulted in its element callback 1: SIGSEGV"),
            std::string::npos) << notice.dump();
  EXPECT_TRUE(placement("FixtureFault").contains("failed"));
  EXPECT_FALSE(wb.layout()["gauges"].contains("FixtureFault"));
  const long frame = (*update)["status"]["frame"];
  tick_message(wb, t0 + 110ms);
  EXPECT_GT(wb.control(json::object())["frame"].get<long>(), frame) << "the panel stopped";
  EXPECT_TRUE(wb.layout()["gauges"].contains("Orlenbay"));

  fs::copy_file(fixtures / "FixtureFault.so", dir / "new.so");
  fs::rename(dir / "new.so", dir / "FixtureFault.so");
  const auto deadline = std::chrono::steady_clock::now() + 120s;
  bool loaded = false;
  for (int i = 3; !loaded && std::chrono::steady_clock::now() < deadline; ++i) {
    tick_message(wb, t0 + i * 250ms);
    loaded = wb.layout()["gauges"].contains("FixtureFault");
    if (!loaded) std::this_thread::sleep_for(10ms);  // poll, not a wait before asserting
  }
  ASSERT_TRUE(loaded);
  EXPECT_FALSE(placement("FixtureFault").contains("failed"));
  tick_message(wb, Clock::now() + 1h);
  EXPECT_EQ(wb.state()["named"]["fxfault"], 0) << "the new load runs without fault";
  fs::remove_all(dir);
}

// The lines of this process's memory map that name `file`: a module the
// loader has mapped here.
std::string mapped_here(const std::string& file) {
  std::ifstream maps("/proc/self/maps");
  std::string found;
  for (std::string line; std::getline(maps, line);)
    if (line.find(file) != std::string::npos) found += line + "\n";
  return found;
}

// A rebuilt module that faults as it loads (in its constructors, inside the
// system loader) is tried in a process of its own and never loaded here:
// the page is told the file and the fault, the running gauge stays, and the
// next good build loads as usual.
TEST(Workbench, ModuleThatFaultsAsItLoadsIsTriedInAProcessOfItsOwn) {
  namespace fs = std::filesystem;
  const fs::path dir = folder_with_faulting_gauge("workbench-load-fault-"), fixtures = FIXTURE_MODULES_DIR;
  Workbench wb({.modules_dir = dir, .gauges = {"FixtureFault", "Orlenbay"}});
  const json serial = wb.layout()["gauges"]["FixtureFault"]["serial"];
  const auto t0 = Clock::now();
  int tick = 0;
  // Ticks (a poll of the modules each) until a notice comes, or a minute passes.
  const auto next_notice = [&] {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline)
      if (auto update = tick_message(wb, t0 + ++tick * 250ms); update && update->contains("notices")) return (*update)["notices"];
    return json::array();
  };

  fs::copy_file(fixtures / "fault-at-load" / "FixtureFault.so", dir / "new.so");
  fs::rename(dir / "new.so", dir / "FixtureFault.so");
  const json notices = next_notice();
  ASSERT_EQ(notices.size(), 1u) << notices.dump();
  EXPECT_EQ(notices[0]["kind"], "error");
  EXPECT_EQ(notices[0]["text"], "FixtureFault was not reloaded: " + (dir / "FixtureFault.so").string() +
                                    ": FixtureFault faulted in its load: SIGSEGV (invalid memory access) "
                                    "(the running one stays)");
  EXPECT_EQ(mapped_here("/check/FixtureFault.so"), "") << "the faulting build was loaded by the workbench itself";
  EXPECT_EQ(wb.layout()["gauges"]["FixtureFault"]["serial"], serial) << "the running gauge stays";
  const long frame = wb.control(json::object())["frame"];
  tick_message(wb, t0 + ++tick * 250ms);
  EXPECT_GT(wb.control(json::object())["frame"].get<long>(), frame) << "the panel stopped";
  EXPECT_EQ(wb.state()["named"]["fxfault"], 0) << "the running gauge owns its name still";

  fs::copy_file(fixtures / "FixtureFault.so", dir / "new.so");
  fs::rename(dir / "new.so", dir / "FixtureFault.so");
  const json reloaded = next_notice();
  ASSERT_FALSE(reloaded.empty());
  EXPECT_EQ(reloaded[0]["text"], "FixtureFault reloaded") << reloaded.dump();
  EXPECT_NE(wb.layout()["gauges"]["FixtureFault"]["serial"], serial);
  fs::remove_all(dir);
}

TEST(Workbench, PausedPanelRunsFramesOnRequest) {
  Workbench wb = make_workbench();
  wb.control({{"playing", false}});
  const long frame = wb.control(json::object())["frame"];
  const auto t0 = Clock::now();
  tick_message(wb, t0);
  tick_message(wb, t0 + 55ms);
  EXPECT_EQ(wb.control(json::object())["frame"], frame);
  EXPECT_EQ(wb.frames({{"count", 3}})["frame"], frame + 3);
}

}  // namespace
