// Two panels in one process: each gauge's services reach the panel whose
// gauge is calling, so variables, shared names, key events, sounds, the
// sound module and the gauges' own state words stay apart, whether the
// panels hold the same gauges or different ones.
#include <gtest/gtest.h>

#include <memory>

#include "core/panel.h"

namespace {

using host::Panel;

constexpr int kSeatsSwitch = 1;     // Caddervin's left switch: toggles `seats`, plays a sound
constexpr int kAutopilotButton = 2;  // Marrowick's AP1 button: sends autopilot_toggle
constexpr std::uint32_t kPitch = 78;

std::unique_ptr<Panel> panel_of(std::initializer_list<const char*> gauges) {
  auto panel = std::make_unique<Panel>(host::PanelOptions{.modules_dir = GAUGE_MODULES_DIR});
  for (const char* g : gauges) panel->load(g);
  panel->frame();
  return panel;
}

double icon_value(Panel& panel, const char* gauge, std::size_t element) {
  return panel.gauge(gauge).element(element).value;
}

TEST(TwoPanels, WithTheSameGaugesKeepEverythingApart) {
  auto a = panel_of({"Caddervin", "Jessamund", "Marrowick"});
  auto b = panel_of({"Caddervin", "Jessamund", "Marrowick"});

  a->sim().set_number(kPitch, -7);
  a->click_area("Caddervin", kSeatsSwitch);
  a->click_area("Marrowick", kAutopilotButton);
  for (int i = 0; i < 3; ++i) {  // interleaved, as a workbench and its explorer run
    a->frame();
    b->frame();
  }

  EXPECT_EQ(a->names().read("seats"), 1);
  EXPECT_EQ(b->names().read("seats"), 0) << "the click in one panel set the other's shared word";
  // The lever shows image 0 (up) while its switch's word is set: each load keeps its own.
  EXPECT_EQ(icon_value(*a, "Caddervin", 1), 0.0);
  EXPECT_EQ(icon_value(*b, "Caddervin", 1), 1.0) << "the module's state words are shared between the panels";
  EXPECT_EQ(b->sim().number(kPitch), 0.0);

  const auto a_events = a->take_key_events();
  ASSERT_EQ(a_events.size(), 1u);
  EXPECT_EQ(a_events[0].gauge, "Marrowick");
  EXPECT_TRUE(b->take_key_events().empty());
  EXPECT_EQ(a->take_sounds().size(), 1u);
  EXPECT_TRUE(b->take_sounds().empty());

  // Each panel's current-generation gauges hold the sound module for it.
  EXPECT_EQ(a->sound_module().load_count, 2);
  EXPECT_EQ(b->sound_module().load_count, 2);

  // The other panel keeps running when one goes away.
  b->write_named("seats", 1);
  a.reset();
  b->frame();
  EXPECT_EQ(b->names().read("seats"), 1);
  EXPECT_EQ(b->sound_module().load_count, 2);
  b->unload("Jessamund");
  EXPECT_EQ(b->sound_module().load_count, 1);
  EXPECT_EQ(b->sound_module().terminate_calls, 1);
}

TEST(TwoPanels, WithDifferentGaugesShareNoNames) {
  auto owner = panel_of({"Caddervin"});
  auto reader = panel_of({"Jessamund"});
  owner->write_named("seats", 1);
  reader->frame();
  EXPECT_EQ(reader->names().read("seats"), std::nullopt) << "a name registered in one panel reached the other";
  EXPECT_EQ(owner->names().read("signsconf"), std::nullopt);
  EXPECT_EQ(owner->sound_module().load_count, 0) << "Caddervin is of the older generation";
  EXPECT_EQ(reader->sound_module().load_count, 1);
}

}  // namespace
