// The four-engine display (Norbeleth): pointer and readout limits, formats,
// the differences between the outer and inner engines, and the flap icon.
#include <gtest/gtest.h>

#include <cmath>
#include <span>
#include <string>

#include "core/panel.h"

namespace {

using host::Panel;

constexpr const char* kGauge = "Norbeleth";

// One engine's sim tokens and the element indices of its pointers and readouts; n1_readout_limited
// marks the engines whose N1 readout is clamped.
struct Engine {
  int number;
  unsigned n1_token, egt_token, n2_token, ff_token;
  int n1_pointer, n1_readout, egt_pointer, egt_readout, n2_readout, ff_readout;
  bool n1_readout_limited;
};
// Tokens step by 19 for N1, N2 and fuel flow (626, 645, 664, 683) and by 10 for EGT; element
// indices are interleaved pointer and readout pairs.
constexpr Engine kEngines[] = {
    {1, 626, 567, 627, 638, 1, 2, 9, 10, 17, 21, true},
    {2, 645, 577, 646, 657, 3, 4, 11, 12, 18, 22, false},
    {3, 664, 587, 665, 676, 5, 6, 13, 14, 19, 23, false},
    {4, 683, 597, 684, 695, 7, 8, 15, 16, 20, 24, true},
};
// Single elements shared by all engines: the fuel-on-board readout and the flap icon.
constexpr int kFuelOnBoard = 25, kFlaps = 26;

class EngineDisplay : public ::testing::Test {
 protected:
  Panel panel{{.modules_dir = GAUGE_MODULES_DIR}};
  // Initialised after panel by declaration order, so the reference is valid for the fixture's
  // lifetime.
  host::LoadedGauge& g = panel.load(kGauge);

  std::string text(int element) { return g.element(element).text(); }

  // An absolute EGT and the pointer and readout every engine shows for it.
  struct EgtCase {
    double absolute, pointer;
    const char* readout;
  };
  // Only one engine's EGT token changes per case, so the other engines keep their last value while
  // it is checked.
  void expect_egt(std::span<const EgtCase> cases) {
    for (const Engine& e : kEngines) {
      for (const EgtCase& c : cases) {
        panel.sim().set_number(e.egt_token, c.absolute);
        panel.frame();
        EXPECT_NEAR(g.element(e.egt_pointer).value, c.pointer, 1e-9) << "engine " << e.number << " " << c.absolute;
        EXPECT_EQ(text(e.egt_readout), c.readout) << "engine " << e.number << " " << c.absolute;
        EXPECT_TRUE(g.element(e.egt_pointer).bright());
      }
    }
  }
};

TEST_F(EngineDisplay, N1PointerStopsAtTheEndsOfTheDialOnEveryEngine) {
  struct Case {
    double n1, pointer;
  };
  // Pointer clamped to 0..100, with values inside passed unchanged; 1e9 and −1e9 check that the
  // clamp holds far out.
  const Case cases[] = {{-1, 0},          {-0.01, 0},     {0, 0},       {0.01, 0.01}, {50, 50},
                        {99.99, 99.99},   {100, 100},     {100.01, 100}, {104.2, 100}, {1e9, 100},
                        {-1e9, 0}};
  for (const Engine& e : kEngines) {
    for (const Case& c : cases) {
      panel.sim().set_number(e.n1_token, c.n1);
      panel.frame();
      EXPECT_EQ(g.element(e.n1_pointer).value, c.pointer) << "engine " << e.number << " N1 " << c.n1;
      EXPECT_TRUE(g.element(e.n1_pointer).bright());
    }
  }
}

// Engines 1 and 4 limit their readout to the dial; engines 2 and 3 show the
// value as it comes, with the same format.
TEST_F(EngineDisplay, N1ReadoutIsLimitedOnEngines1And4Only) {
  struct Case {
    double n1;
    const char* limited;
    const char* unlimited;
  };
  // The limited column clamps before rounding: 100.06 reads "100.0" limited but "100.1" unlimited,
  // while 99.96 rounds up to "100.0" either way; −0.04 unlimited keeps its sign as "-0.0".
  const Case cases[] = {
      {-1, "0.0", "-1.0"},         {-0.04, "0.0", "-0.0"},     {0, "0.0", "0.0"},
      {0.04, "0.0", "0.0"},        {0.05, "0.1", "0.1"},       {85.3, "85.3", "85.3"},
      {99.94, "99.9", "99.9"},     {99.96, "100.0", "100.0"},  {100, "100.0", "100.0"},
      {100.04, "100.0", "100.0"},  {100.06, "100.0", "100.1"}, {104.2, "100.0", "104.2"},
  };
  for (const Engine& e : kEngines) {
    for (const Case& c : cases) {
      panel.sim().set_number(e.n1_token, c.n1);
      panel.frame();
      // "%4.1f" pads short values to four characters.
      char expected[16];
      // "%4s" pads on the left to width 4, so "0.0" becomes " 0.0"; longer strings pass unchanged.
      std::snprintf(expected, sizeof expected, "%4s", e.n1_readout_limited ? c.limited : c.unlimited);
      EXPECT_EQ(text(e.n1_readout), expected) << "engine " << e.number << " N1 " << c.n1;
      EXPECT_TRUE(g.element(e.n1_readout).bright());
      EXPECT_FALSE(g.element(e.n1_readout).hidden());
    }
  }
}

TEST_F(EngineDisplay, EgtIsConvertedToCelsiusOnPointerAndReadout) {
  // Conversion is value / 1.81 − 273: 905 → 500 − 273 = 227, and 1000 → 279.49 reads "279"; the
  // readout rounds, as 1826 → 735.84 reading "736" below shows.
  const EgtCase cases[] = {
      {905, 227, "227"}, {1000, 1000 / 1.81 - 273, "279"}, {0, -273, "-273"}, {1810, 727, "727"},
      {400, 400 / 1.81 - 273, "-52"},
  };
  expect_egt(cases);
  // The pointer keeps full precision; only the readout is narrowed.
  panel.sim().set_number(567, 1000);
  panel.frame();
  // Exact comparison: the pointer value is the unrounded double result.
  EXPECT_EQ(g.element(9).value, 1000 / 1.81 - 273);
}

// A source value whose conversion is exactly 735 in double precision.
double exact_top_of_egt_scale() {
  // 1008 × 1.81 is the nominal source for 735 (1008 − 273); up to 400 steps of one ulp down, then
  // up, look for a double whose conversion gives exactly 735. It returns 0 if none does, which the
  // test rejects.
  double v = 1008 * 1.81;
  for (int i = 0; i < 400; ++i, v = std::nextafter(v, 0.0))
    if (v / 1.81 - 273 == 735.0) return v;
  v = 1008 * 1.81;
  for (int i = 0; i < 400; ++i, v = std::nextafter(v, 1e9))
    if (v / 1.81 - 273 == 735.0) return v;
  return 0;
}

// 735 is the top of every EGT scale: it must read 735, not jump back to a
// low value, and the readings around it must run on smoothly.
TEST_F(EngineDisplay, EgtAtTheTopOfTheScaleReads735) {
  const double exact = exact_top_of_egt_scale();
  ASSERT_NE(exact, 0.0) << "no source value converts to exactly 735";
  // Guards the premise of the 1824.48 case below, evaluated in float as the readout is.
  ASSERT_EQ(static_cast<float>(static_cast<float>(1824.48) / 1.81 - 273), 735.0f);

  const EgtCase cases[] = {
      {exact, 735, "735"},
      {1824.48, 1824.48 / 1.81 - 273, "735"},  // narrowed conversion is exactly 735
      {1823.0, 1823.0 / 1.81 - 273, "734"},
      {1826.0, 1826.0 / 1.81 - 273, "736"},
      {1900.0, 1900.0 / 1.81 - 273, "777"},
  };
  expect_egt(cases);
  panel.sim().set_number(567, exact);
  panel.frame();
  // The pointer gets exactly 735, not a value just below it.
  EXPECT_EQ(g.element(9).value, 735.0);
}

TEST_F(EngineDisplay, N2AndFuelFlowFormats) {
  struct Case {
    double value;
    const char* n2;
    const char* ff;
  };
  // Fuel flow reads value / 2.2 in four digits: 22 → "0010", 1234.5 → 561.1 → "0561"; the sign
  // takes a digit ("-010"), and 15000 simply runs wider.
  const Case cases[] = {
      // 97.45 narrowed is 97.4499969: the readout formats the narrowed value.
      {0, " 0.0", "0000"},      {22, "22.0", "0010"},       {97.45, "97.4", "0044"}, {104.2, "104.2", "0047"},
      {1234.5, "1234.5", "0561"}, {2200, "2200.0", "1000"}, {-22, "-22.0", "-010"},  {33000, "33000.0", "15000"},
  };
  for (const Engine& e : kEngines) {
    for (const Case& c : cases) {
      panel.sim().set_number(e.n2_token, c.value);
      panel.sim().set_number(e.ff_token, c.value);
      panel.frame();
      EXPECT_EQ(text(e.n2_readout), c.n2) << "engine " << e.number << " " << c.value;
      EXPECT_EQ(text(e.ff_readout), c.ff) << "engine " << e.number << " " << c.value;
    }
  }
}

TEST_F(EngineDisplay, FuelOnBoardInKilograms) {
  struct Case {
    double pounds;
    const char* text;
  };
  // Pounds / 2.2: 110000 → 50000, 2201 → 1000.45 reads 1000; 1.1 → 0.5 reads "0" while 1.2 → 0.545
  // reads "1".
  for (const Case& c : {Case{110000, "FOB  50000 KG"}, Case{0, "FOB  0 KG"}, Case{2201, "FOB  1000 KG"},
                        Case{1.1, "FOB  0 KG"}, Case{1.2, "FOB  1 KG"}}) {
    panel.sim().set_number(791, c.pounds);
    panel.frame();
    EXPECT_EQ(text(kFuelOnBoard), c.text) << c.pounds;
  }
}

TEST_F(EngineDisplay, FlapIconShowsTheNearerDetent) {
  struct Case {
    double position, image;
  };
  // Detents are 4096 apart and the image is the nearest one: 6000 → 1.46 → 1, 6144 → 1.5 → 2,
  // 14335 → 3.4998 → 3; 20000 stays at 4, and −4096 and NaN give 0.
  for (const Case& c : {Case{0, 0}, Case{4096, 1}, Case{8192, 2}, Case{12288, 3}, Case{16384, 4},
                        Case{6000, 1}, Case{6144, 2}, Case{4096.5, 1}, Case{3, 0}, Case{14335, 3},
                        Case{20000, 4}, Case{-4096, 0}, Case{std::nan(""), 0}}) {
    panel.sim().set_number(328, c.position);
    panel.frame();
    EXPECT_EQ(g.element(kFlaps).value, c.image) << c.position;
    EXPECT_TRUE(g.element(kFlaps).bright());
  }
}

// One engine's source never shows on another engine's elements.
TEST_F(EngineDisplay, EachEngineReadsItsOwnVariables) {
  for (const Engine& e : kEngines) {
    // Distinct values per engine expose crossed tokens; EGT (1810 + 181n) / 1.81 − 273 = 727 +
    // 100n.
    panel.sim().set_number(e.n1_token, 10.0 * e.number);
    panel.sim().set_number(e.egt_token, 1810 + 181.0 * e.number);
    panel.sim().set_number(e.n2_token, 20.0 * e.number);
    panel.sim().set_number(e.ff_token, 2200.0 * e.number);
  }
  panel.frame();
  for (const Engine& e : kEngines) {
    EXPECT_EQ(g.element(e.n1_pointer).value, 10.0 * e.number);
    EXPECT_EQ(std::stod(text(e.n1_readout)), 10.0 * e.number);
    EXPECT_EQ(std::stod(text(e.egt_readout)), 727 + 100 * e.number);
    EXPECT_EQ(std::stod(text(e.n2_readout)), 20.0 * e.number);
    EXPECT_EQ(std::stod(text(e.ff_readout)), 1000.0 * e.number);
  }
}

TEST_F(EngineDisplay, ADisplayOnlyNoAreasNoNamesNoEvents) {
  panel.sim().set_number(626, 50);
  panel.frames(2);
  EXPECT_FALSE(panel.click_point(kGauge, 50, 50));
  EXPECT_TRUE(panel.take_key_events().empty());
  EXPECT_TRUE(panel.names().snapshot().empty());
  // Element 0 is not checked here.
  for (std::size_t i = 1; i < g.elements().size(); ++i) {
    EXPECT_TRUE(g.element(i).bright()) << i;
    EXPECT_FALSE(g.element(i).hidden()) << i;
  }
}

}  // namespace
