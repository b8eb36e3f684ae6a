// The life of a module in the host, for both generations: routines and
// services in order, name registration and binding, the first-draw latch,
// the shared sound module, and modules the loader must refuse.
#include <gtest/gtest.h>

#include <cstring>

#include "gauge/services.h"
#include "gauge/text.h"
#include "files/error.h"
#include "core/panel.h"
#include "refusal.h"

namespace {

using host::Panel;

// Loading alone runs query, install and initialize once each. Every frame then adds one update,
// one generate and one plot. After two frames those three reach 2, while the load-time counts stay
// at 1.
TEST(OlderGeneration, RoutinesForwardToTheElementListServicesInTheirOrder) {
  Panel panel({.modules_dir = FIXTURE_MODULES_DIR});
  auto& g = panel.load("FixtureOlder");
  using Calls = std::map<std::string, int>;
  // The map must match exactly, so any routine recorded during load beyond these three fails the
  // comparison.
  EXPECT_EQ(g.element_list_calls(), (Calls{{"query", 1}, {"install", 1}, {"initialize", 1}}));
  panel.frames(2);
  EXPECT_EQ(g.element_list_calls(),
            (Calls{{"query", 1}, {"install", 1}, {"initialize", 1}, {"update", 2}, {"generate", 2}, {"plot", 2}}));
}

TEST(OlderGeneration, StringsFormatInSinglePrecisionAndReturnTheValue) {
  Panel panel({.modules_dir = FIXTURE_MODULES_DIR});
  auto& g = panel.load("FixtureOlder");
  // For token 74 set to 2469, the fixture reports 1234.5 on element 2. The expected text is that
  // value formatted, not the raw input.
  panel.sim().set_number(74, 2469.0);
  panel.frame();
  EXPECT_STREQ(g.element(2).text(), "01234");  // 1234.5 rounds to even
  EXPECT_DOUBLE_EQ(g.element(2).value, 1234.5);
  EXPECT_FALSE(g.element(2).bright()) << "older callbacks never touch the flags";
}

TEST(OlderGeneration, OwnedNameIsRegisteredAtInstallZeroedOnceAndWithdrawnAtKill) {
  Panel panel({.modules_dir = FIXTURE_MODULES_DIR});
  panel.load("FixtureOlder");
  // The owned word exists from load on and reads 0. An unknown name would read as nullopt instead.
  ASSERT_EQ(panel.names().read("fxword"), 0);
  panel.write_named("fxword", 7);
  // A write made before the first frame is wiped by that frame. Writes made after it survive later
  // frames.
  panel.frame();  // the first pre-draw resets what another module set before
  EXPECT_EQ(panel.names().read("fxword"), 0);
  panel.write_named("fxword", 7);
  panel.frames(3);  // later pre-draws leave it alone
  EXPECT_EQ(panel.names().read("fxword"), 7);
  // Unloading withdraws the name altogether, so the read returns nullopt rather than 0.
  panel.unload("FixtureOlder");
  EXPECT_EQ(panel.names().read("fxword"), std::nullopt);
}

TEST(OlderGeneration, ToggleAreaPlaysItsSoundOnEveryClickAndKeyAreaSendsOneEvent) {
  Panel panel({.modules_dir = FIXTURE_MODULES_DIR});
  auto& g = panel.load("FixtureOlder");
  // A frame runs before the first click. Each click on area 1 flips element 1 between 1 and 0 and
  // queues one sound record naming the file and the gauge.
  panel.frame();
  panel.click_area("FixtureOlder", 1);
  panel.frame();
  EXPECT_EQ(g.element(1).value, 1.0);
  panel.click_area("FixtureOlder", 1);
  panel.frame();
  EXPECT_EQ(g.element(1).value, 0.0) << "two clicks restore the state";
  // take_sounds drains the queue, so exactly the two clicks' records are present.
  const auto sounds = panel.take_sounds();
  ASSERT_EQ(sounds.size(), 2u);
  EXPECT_EQ(sounds[0].file, "sound\\click.wav");
  EXPECT_EQ(sounds[0].gauge, "FixtureOlder");

  panel.click_area("FixtureOlder", 2, /*repeat=*/5);  // a single-click area ignores repeats
  const auto keys = panel.take_key_events();
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].event, 65752u);
  EXPECT_EQ(keys[0].value, 0u);
}

TEST(OlderGeneration, DoesNotTouchTheSoundModule) {
  Panel panel({.modules_dir = FIXTURE_MODULES_DIR});
  panel.load("FixtureOlder");
  panel.frame();
  panel.unload("FixtureOlder");
  // The older generation neither loads nor terminates the shared sound module, so both counters
  // stay at 0 through load, frame and unload.
  EXPECT_EQ(panel.sound_module().load_count, 0);
  EXPECT_EQ(panel.sound_module().terminate_calls, 0);
}

TEST(CurrentGeneration, UnboundNameReadsZeroAndIsNeverWrittenThrough) {
  Panel panel({.modules_dir = FIXTURE_MODULES_DIR});
  auto& reader = panel.load("FixtureReader");
  panel.frame();
  EXPECT_EQ(reader.element(1).value, 0.0);
  // The reader's name has no owner: it reads 0, and the registry still has no entry for it after a
  // frame.
  EXPECT_EQ(panel.names().read("fxmissing"), std::nullopt) << "the first draw must not create storage";
}

TEST(CurrentGeneration, BindingFollowsTheOwnerLoadedLater) {
  Panel panel({.modules_dir = FIXTURE_MODULES_DIR});
  auto& reader = panel.load("FixtureReader");
  panel.frame();
  panel.load("FixtureOlder");
  panel.frame();
  // After the owner loads, one click sets its word to 1 and the reader shows 1 on the next frame.
  // Once the owner is unloaded, the reader falls back to 0.
  panel.click_area("FixtureOlder", 1);
  panel.frame();
  EXPECT_EQ(reader.element(1).value, 1.0) << "the reader sees the owner's word";
  panel.unload("FixtureOlder");
  panel.frame();
  EXPECT_EQ(reader.element(1).value, 0.0) << "no dangling read once the owner is gone";
}

TEST(CurrentGeneration, ReaderLoadedLaterResetsTheSharedWordOnce) {
  Panel panel({.modules_dir = FIXTURE_MODULES_DIR});
  panel.load("FixtureOlder");
  panel.frame();
  panel.click_area("FixtureOlder", 1);
  ASSERT_EQ(panel.names().read("fxword"), 1);
  panel.load("FixtureReader");
  // The reader's first frame resets fxword from 1 to 0 even though FixtureOlder owns it. The next
  // click sets it back to 1, and two further frames leave it there, so the reset happens once.
  panel.frame();
  EXPECT_EQ(panel.names().read("fxword"), 0);
  panel.click_area("FixtureOlder", 1);
  panel.frames(2);
  EXPECT_EQ(panel.names().read("fxword"), 1);
}

TEST(CurrentGeneration, LabelIdiomShowsItsLabelOnlyAndStaysWithinTheBuffer) {
  Panel panel({.modules_dir = FIXTURE_MODULES_DIR});
  panel.load("FixtureOlder");
  auto& reader = panel.load("FixtureReader");
  // For every altitude, including ±1e308, the text stays below kHostTextCapacity and begins with
  // the 18-character label. The element stays hidden because fxword is still 0.
  for (double altitude : {0.0, -1e308, 1e308, 1e300, 12345.0}) {
    panel.sim().set_number(74, altitude);
    panel.frame();
    const char* text = reader.element(2).text();
    ASSERT_NE(text, nullptr);
    EXPECT_LT(std::strlen(text), gauge::kHostTextCapacity);
    EXPECT_EQ(std::string(text).substr(0, 18), "ALT--Lvl/Ch    V/S");
    EXPECT_TRUE(reader.element(2).hidden()) << "shown only while the word is set";
    EXPECT_TRUE(reader.element(2).bright());
  }
  panel.sim().set_number(74, 5.0);
  // The click sets fxword to 1. With altitude 5 the text is 318 characters, ending in '5', and the
  // element shows.
  panel.click_area("FixtureOlder", 1);
  panel.frame();
  const std::string text = reader.element(2).text();
  EXPECT_EQ(text.size(), 18u + 300u) << "label, then the number right-aligned in a 300-wide field";
  EXPECT_EQ(text.back(), '5');
  EXPECT_FALSE(reader.element(2).hidden());
}

TEST(CurrentGeneration, RepeatingAreaSendsOneEventPerRepeat) {
  Panel panel({.modules_dir = FIXTURE_MODULES_DIR});
  panel.load("FixtureReader");
  // Four repeats of one event fold into a single record with count 4.
  panel.click_area("FixtureReader", 1, 4);
  const auto keys = panel.take_key_events();
  ASSERT_EQ(keys.size(), 1u) << "identical events in a row fold into one record";
  EXPECT_EQ(keys[0].event, 66321u);
  EXPECT_EQ(keys[0].count, 4u);
  // FixtureReader has no area 2, so click_area throws host::Error.
  EXPECT_THROW(panel.click_area("FixtureReader", 2), host::Error);
  EXPECT_FALSE(panel.click_point("FixtureReader", 50, 50)) << "outside every child area nothing happens";
  EXPECT_TRUE(panel.take_key_events().empty());
}

TEST(SoundModule, LoadCountReturnsToWhereItStartedAndKillStopsAllSounds) {
  Panel panel({.modules_dir = FIXTURE_MODULES_DIR});
  panel.load("FixtureReader");
  // Loading the reader takes one reference on the sound module.
  EXPECT_EQ(panel.sound_module().load_count, 1);
  panel.frames(3);
  EXPECT_EQ(panel.sound_module().load_count, 1) << "per-frame lookups take no reference";
  panel.unload("FixtureReader");
  // Unloading releases the reference back to 0, unloads the module and calls terminate once.
  EXPECT_EQ(panel.sound_module().load_count, 0);
  EXPECT_FALSE(panel.sound_module().loaded);
  EXPECT_EQ(panel.sound_module().terminate_calls, 1);
}

TEST(SoundModule, AbsentModuleLeavesTheGaugeWorking) {
  // With sound_module false, the reader still evaluates element 1. Since nothing was loaded, the
  // unload neither decrements the count nor terminates.
  Panel panel({.modules_dir = FIXTURE_MODULES_DIR, .sound_module = false});
  auto& reader = panel.load("FixtureReader");
  panel.frames(2);
  EXPECT_TRUE(reader.element(1).evaluated);
  panel.unload("FixtureReader");
  EXPECT_EQ(panel.sound_module().load_count, 0);
  EXPECT_EQ(panel.sound_module().terminate_calls, 0);
}

TEST(ServiceCallback, UnknownServiceIdentifiersChangeNothing) {
  Panel panel({.modules_dir = FIXTURE_MODULES_DIR});
  auto& g = panel.load("FixtureOlder");
  panel.write_named("fxword", 3);
  gauge::GAUGEHDR* h = g.module().header();
  // Each listed identifier is passed to the header's service callback inside run_as for g. None of
  // them alters fxword, which was set to 3 first, or loads the sound module.
  panel.run_as(g, [&] {
    for (int id : {0, 1, 3, 5, 7, 8, 9, 11, 13, 99}) h->service_callback(h, id, 0);
  });
  EXPECT_EQ(panel.names().read("fxword"), 3);
  EXPECT_EQ(panel.sound_module().load_count, 0);
}

TEST(Loader, RefusesModulesItCannotUse) {
  Panel panel({.modules_dir = FIXTURE_MODULES_DIR});
  struct Case {
    const char* name;
    const char* message;
  };
  // Each refusal must name its reason: a malformed element, an unknown gauge, or a path-like name.
  for (const Case& c : {Case{"FixtureMalformed", "element 1 is malformed"}, Case{"NoSuchGauge", "unknown gauge"},
                        Case{"../gauges/Orlenbay", "not a gauge name"}}) {
    EXPECT_TRUE(refused_naming([&] { panel.load(c.name); }, c.message)) << c.name;
  }
  // After the three refusals nothing is loaded.
  EXPECT_TRUE(panel.gauges().empty());
  panel.load("FixtureOlder");
  // A second load of an already loaded gauge throws.
  EXPECT_THROW(panel.load("FixtureOlder"), host::Error);
}

TEST(Loader, ReloadGivesTheModuleFreshStaticData) {
  Panel panel({.modules_dir = FIXTURE_MODULES_DIR});
  panel.load("FixtureOlder");
  panel.frame();
  // The click leaves fxword at 1 before the unload. Reloading registers the word at 0, and element
  // 1 reads 0 on the first frame.
  panel.click_area("FixtureOlder", 1);
  panel.unload("FixtureOlder");
  auto& again = panel.load("FixtureOlder");
  EXPECT_EQ(panel.names().read("fxword"), 0);
  panel.frame();
  EXPECT_EQ(again.element(1).value, 0.0);
}

}  // namespace
