// The workbench behind panel serve, driven without a network: what it sends
// after a frame, held areas, scenarios, and requests it refuses.
#include <gtest/gtest.h>

#include <chrono>

#include "serve/workbench.h"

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

int status_of(const std::function<void()>& request) {
  try {
    request();
  } catch (const RequestError& e) {
    return e.status;
  }
  return 200;
}

TEST(Workbench, SendsOnlyPicturesThatChangedAndNothingWhenIdle) {
  Workbench wb = make_workbench();
  const auto t0 = Clock::now();
  wb.tick(t0);  // the first status
  for (int i = 1; i <= 5; ++i) EXPECT_FALSE(wb.tick(t0 + i * 55ms)) << "idle frame " << i << " sent something";

  wb.set({{"pitch", 12}});
  const auto update = wb.tick(t0 + 330ms);
  ASSERT_TRUE(update);
  // Placement 1 is Orlenbay, the only one that shows pitch.
  EXPECT_EQ((*update)["pictures"].size(), 1u) << update->dump().substr(0, 200);
  EXPECT_TRUE((*update)["pictures"].contains("1"));
  EXPECT_EQ((*update)["variables"], json({{"78", 12.0}}));
  EXPECT_FALSE(wb.tick(t0 + 385ms));
}

TEST(Workbench, HeldAreaRepeatsEveryFrameUntilReleasedOrTheLeaseRunsOut) {
  Workbench wb = make_workbench();
  const auto t0 = Clock::now();
  wb.press({{"gauge", "Marrowick"}, {"area", kSpeedKnobUp}}, t0);
  EXPECT_EQ(wb.key_event_total(), 1);  // the press itself
  for (int i = 1; i <= 4; ++i) wb.tick(t0 + i * 55ms);
  EXPECT_EQ(wb.key_event_total(), 5);  // and one a frame
  wb.release({{"gauge", "Marrowick"}, {"area", kSpeedKnobUp}});
  wb.tick(t0 + 275ms);
  EXPECT_EQ(wb.key_event_total(), 5);

  // A press whose release is lost stops by itself once its lease ends.
  const auto t1 = t0 + 1s;
  wb.press({{"gauge", "Marrowick"}, {"area", kSpeedKnobUp}}, t1);
  for (auto t = t1 + 55ms; t < t1 + 2s; t += 55ms) wb.tick(t);
  const long frames_in_lease = host::serve::kPressLease / 55ms;
  EXPECT_GE(wb.key_event_total(), 5 + 1 + frames_in_lease - 1);
  EXPECT_LE(wb.key_event_total(), 5 + 1 + frames_in_lease + 1);

  // A renewed press keeps going.
  const long before = wb.key_event_total();
  const auto t2 = t1 + 3s;
  wb.press({{"gauge", "Marrowick"}, {"area", kSpeedKnobUp}}, t2);
  for (auto t = t2 + 55ms; t < t2 + 2s; t += 55ms) {
    wb.press({{"gauge", "Marrowick"}, {"area", kSpeedKnobUp}}, t);
    wb.tick(t);
  }
  EXPECT_GE(wb.key_event_total() - before, 2s / 55ms);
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
  for (int i = 1; i <= 4; ++i) wb.tick(t0 + i * 55ms);
  json status = wb.control(json::object());
  EXPECT_EQ(status["scenario"]["frames_done"], 4);
  EXPECT_FALSE(status["scenario"]["finished"]);
  EXPECT_EQ(wb.key_event_total(), 1);  // the click step ran between frames 3 and 4
  wb.tick(t0 + 275ms);
  wb.tick(t0 + 330ms);
  status = wb.control(json::object());
  EXPECT_EQ(status["scenario"]["frames_done"], 5);
  EXPECT_TRUE(status["scenario"]["finished"]);
  EXPECT_EQ(status["scenario"]["error"], "");
  EXPECT_FALSE(std::filesystem::exists("never-written.png"));

  // A long one stopped after two frames leaves the panel to the workbench.
  wb.play_scenario({{"scenario", {{"steps", {{{"frames", 100000}}}}}}});
  wb.tick(t0 + 1s);
  wb.tick(t0 + 1055ms);
  status = wb.stop_scenario();
  EXPECT_EQ(status["scenario"]["frames_done"], 2);
  const long frame = status["frame"];
  wb.tick(t0 + 1110ms);
  EXPECT_EQ(wb.control(json::object())["frame"], frame + 1);
}

TEST(Workbench, PausedPanelRunsFramesOnRequest) {
  Workbench wb = make_workbench();
  wb.control({{"playing", false}});
  const long frame = wb.control(json::object())["frame"];
  const auto t0 = Clock::now();
  wb.tick(t0);
  wb.tick(t0 + 55ms);
  EXPECT_EQ(wb.control(json::object())["frame"], frame);
  EXPECT_EQ(wb.frames({{"count", 3}})["frame"], frame + 3);
}

}  // namespace
