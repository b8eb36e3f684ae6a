// The catalogue against the gauges themselves: every token the gauges
// read (source slots and variable lookups, over frames and clicks) and every
// key event any of their areas sends in any selector state is catalogued, and
// every mouse area has a name.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/area_events.h"
#include "core/catalogue.h"
#include "core/panel.h"
#include "modules/gauge_module.h"
#include "gauge_list.h"

namespace {

const std::vector<std::string> kGauges = gauge_list::names();

class EveryGauge : public ::testing::TestWithParam<std::string> {};

TEST_P(EveryGauge, ReadsOnlyCataloguedTokens) {
  std::set<std::uint32_t> read;
  host::Panel panel({.modules_dir = GAUGE_MODULES_DIR});
  panel.add_outside_name("ilsbtn", 1);  // the ILS elements read their tokens only with the button on
  panel.add_outside_name("navgps", 0);
  panel.add_outside_name("abr", 0);
  panel.sim().note_reads(&read);
  auto& g = panel.load(GetParam());
  panel.frames(2);
  for (std::size_t a = 1; a <= g.module().mouse_children().size(); ++a) {
    panel.click_area(GetParam(), static_cast<int>(a));
    panel.frame();
  }
  panel.sim().note_reads(nullptr);
  for (const std::uint32_t token : read) {
    if (token == 0) continue;  // an empty slot
    const host::TokenInfo* t = host::find_token(token);
    ASSERT_NE(t, nullptr) << GetParam() << " reads token " << token;
    EXPECT_NE(std::string(t->name), "");
    EXPECT_NE(std::string(t->description), "");
    if (t->form == host::TokenForm::number) {
      EXPECT_NE(std::string(t->unit), "") << t->name;
      EXPECT_LT(t->low, t->high) << t->name;
    }
  }
}

TEST_P(EveryGauge, EveryAreaIsNamedAndSendsOnlyCataloguedEvents) {
  const auto events = host::explore_area_events(GAUGE_MODULES_DIR, GetParam());
  const host::GaugeModule module(GAUGE_MODULES_DIR, GetParam());
  EXPECT_EQ(module.area_names().size(), events.size()) << "one name for each area";
  for (std::size_t a = 0; a < events.size(); ++a) {
    EXPECT_NE(module.area_name(static_cast<int>(a) + 1), nullptr) << GetParam() << " area " << a + 1;
    for (const std::uint32_t e : events[a])
      EXPECT_NE(host::find_event(e), nullptr) << GetParam() << " area " << a + 1 << " sends " << e;
  }
}

INSTANTIATE_TEST_SUITE_P(Catalogue, EveryGauge, ::testing::ValuesIn(kGauges),
                         [](const auto& info) { return info.param; });

// Together the gauges read every catalogued token and send every catalogued
// event: the catalogue holds nothing the gauges do not use.
TEST(CatalogueCompleteness, HoldsExactlyWhatTheGaugesUse) {
  std::set<std::uint32_t> read, sent;
  {
    host::Panel panel({.modules_dir = GAUGE_MODULES_DIR});
    panel.add_outside_name("ilsbtn", 1);
    panel.add_outside_name("navgps", 0);
    panel.add_outside_name("abr", 0);
    panel.sim().note_reads(&read);
    for (const std::string& g : kGauges) panel.load(g);
    panel.frames(2);
    panel.sim().note_reads(nullptr);
  }  // one panel at a time: exploring loads its own
  for (const std::string& g : kGauges)
    for (const auto& area : host::explore_area_events(GAUGE_MODULES_DIR, g)) sent.insert(area.begin(), area.end());
  for (const auto& t : host::all_tokens()) EXPECT_TRUE(read.contains(t.token)) << t.name << " is read by no gauge";
  for (const auto& e : host::all_events()) EXPECT_TRUE(sent.contains(e.event)) << e.name << " is sent by no area";
}

}  // namespace
