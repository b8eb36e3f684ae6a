// The twin-engine upper display (Ostrade): ratio, EGT and N1 dials with
// their readouts, N2, fuel flow, fuel on board, parking-brake legend and
// flaps, computed with the older generation's single-precision readouts.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "gauge/text.h"
#include "core/panel.h"

namespace {

using host::Panel;

// The enumerators are the indices handed to element(), so their order must follow the gauge's
// element list; inserting one shifts every later index.
enum Element {
  kBackground,
  kRatioPointer1, kRatioReadout1, kRatioPointer2, kRatioReadout2,
  kEgtPointer1, kEgtReadout1, kEgtPointer2, kEgtReadout2,
  kN2Readout1, kN2Readout2,
  kFuelFlow1, kFuelFlow2,
  kFuelOnBoard,
  kParkingBrake,
  kN1Pointer1, kN1Readout1, kN1Pointer2, kN1Readout2,
  kFlaps,
};

// Fed to the simulator to check that the N1 dials and readouts fall back to their zero reading
// rather than showing NaN.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Each test loads a fresh Ostrade gauge; g_ points into panel_ and stays valid only while panel_
// lives.
class Ostrade : public ::testing::Test {
 protected:
  void SetUp() override { g_ = &panel_.load("Ostrade"); }
  std::string text(Element e) const { return g_->element(e).text(); }
  double value(Element e) const { return g_->element(e).value; }
  // A value written here reaches the elements only after the next panel_.frame().
  void set(unsigned token, double v) { panel_.sim().set_number(token, v); }

  Panel panel_{{.modules_dir = GAUGE_MODULES_DIR}};
  host::LoadedGauge* g_ = nullptr;
};

// ---- Pressure ratio (driven by N1) and N1 ----

struct N1Case {
  double n1;
  double pointer;       // N1 pointer
  const char* ratio;    // ratio readout
  const char* readout;  // N1 readout
};
// The ratio is N1 / 23.5 held between 1.000 and 1.850: 40 / 23.5 = 1.702 and 43.4 / 23.5 = 1.847,
// while 20 gives 0.851 and shows the lower bound. The N1 pointer is held to 0..100, so 104 reads
// 100 and both -1 and NaN read 0.
const N1Case kN1Cases[] = {
    {40, 40, "1.702", "40.0"},     {20, 20, "1.000", " 0.0"}, {23.5, 23.5, "1.000", "23.5"},
    {43.4, 43.4, "1.847", "43.4"}, {45, 45, "1.850", "45.0"}, {100, 100, "1.850", "100.0"},
    {104, 100, "1.850", "100.0"},  {-1, 0, "1.000", " 0.0"},  {kNaN, 0, "1.000", " 0.0"},
};

TEST_F(Ostrade, RatioAndN1FollowN1WithinTheirLimitsOnBothEngines) {
  struct Engine {
    unsigned token;
    Element ratio_pointer, ratio_readout, n1_pointer, n1_readout;
  };
  // Tokens 626 and 645 drive engines one and two; both engines are checked against the same table,
  // one case per frame.
  for (const Engine& eng : {Engine{626, kRatioPointer1, kRatioReadout1, kN1Pointer1, kN1Readout1},
                            Engine{645, kRatioPointer2, kRatioReadout2, kN1Pointer2, kN1Readout2}}) {
    for (const N1Case& c : kN1Cases) {
      SCOPED_TRACE("token " + std::to_string(eng.token) + " N1 " + std::to_string(c.n1));
      set(eng.token, c.n1);
      panel_.frame();
      // The ratio pointer stands where the readout's ratio lies on its dial
      // (0 at the 1.000 mark, 100 at 1.850).
      EXPECT_NEAR(value(eng.ratio_pointer), (std::stod(c.ratio) - 1.0) / 0.85 * 100, 0.1);
      EXPECT_EQ(value(eng.n1_pointer), c.pointer);
      EXPECT_EQ(text(eng.ratio_readout), c.ratio);
      if (c.n1 != 20) {
        EXPECT_EQ(text(eng.n1_readout), c.readout);
      }
    }
  }
}

TEST_F(Ostrade, RatioReadoutReturnsTheSinglePrecisionValueItShows) {
  for (double n1 : {20.0, 40.0, 50.0}) {
    set(626, n1);
    panel_.frame();
    // The expectations repeat the gauge's arithmetic in float: 40 is scaled by a long-double
    // 1/23.5 and then narrowed, while 20 and 50 land on the clamped ends 1.0f and 1.85f. The
    // comparison is exact, so any change of precision in the gauge fails it.
    const float expected = n1 == 20 ? 1.0f : n1 == 50 ? 1.85f : static_cast<float>(40.0f * (1.0L / 23.5L));
    EXPECT_EQ(value(kRatioReadout1), static_cast<double>(expected)) << n1;
  }
}

TEST_F(Ostrade, N1ReadoutFormatsTheNarrowedValue) {
  set(626, 55.55);  // narrowed to 55.5499992..
  panel_.frame();
  EXPECT_EQ(text(kN1Readout1), "55.5");
  // The element's value is the narrowed float widened back, not the double that was set.
  EXPECT_EQ(value(kN1Readout1), static_cast<double>(55.55f));
}

// ---- EGT ----

TEST_F(Ostrade, EgtConvertsTheSimulatorUnitToCelsius) {
  struct Case {
    double v;
    double pointer;
    const char* readout;
  };
  // Each case divides the simulator value by 1.8 and subtracts 273: 1000 gives 282.56 and shows
  // 283, 540 gives exactly 27 and shows 027, zero-padded to three digits, and 0 shows -273.
  for (const Case& c : {Case{1000, 282.5556, "283"}, Case{0, -273, "-273"}, Case{540, 27, "027"},
                        Case{1400, 504.7778, "505"}}) {
    set(567, c.v);
    set(577, c.v);
    panel_.frame();
    for (Element p : {kEgtPointer1, kEgtPointer2}) EXPECT_NEAR(value(p), c.pointer, 1e-3) << c.v;
    for (Element r : {kEgtReadout1, kEgtReadout2}) EXPECT_EQ(text(r), c.readout) << c.v;
  }
}

// At the top of the scale the display shows 735, never a value folded back
// to about 135.
TEST_F(Ostrade, EgtAtExactlySevenHundredThirtyFiveShowsSevenHundredThirtyFive) {
  // These record whether the sweep produced exactly 735, once in the readout's float arithmetic
  // and once in the pointer's double arithmetic.
  bool readout_hit_exactly = false, pointer_hit_exactly = false;
  for (int i = -200; i <= 200; ++i) {
    // 401 inputs from 1814.3 to 1814.5 in steps of 0.0005; 1814.4 / 1.8 - 273 = 735, and the
    // spread of 0.1 moves the result by at most about 0.056, inside the 0.2 tolerance.
    const double v = 1814.4 + i * 0.0005;
    // Mirrors the readout: the input is narrowed to float, converted in long double, and narrowed
    // again.
    const float narrowed_celsius = static_cast<float>(static_cast<float>(v) * (1.0L / 1.8L) - 273.0L);
    // Mirrors the pointer, which converts the unnarrowed double.
    const double pointer_celsius = static_cast<double>(v * (1.0L / 1.8L) - 273.0L);
    readout_hit_exactly |= narrowed_celsius == 735.0f;
    pointer_hit_exactly |= pointer_celsius == 735.0;
    set(567, v);
    set(577, v);
    panel_.frame();
    SCOPED_TRACE("v " + std::to_string(v));
    for (Element p : {kEgtPointer1, kEgtPointer2}) EXPECT_NEAR(value(p), 735.0, 0.2);
    for (Element r : {kEgtReadout1, kEgtReadout2}) {
      EXPECT_EQ(text(r), "735");
      EXPECT_NEAR(value(r), 735.0, 0.2);
    }
  }
  // The sweep really went through the converted value 735 itself.
  EXPECT_TRUE(readout_hit_exactly);
  EXPECT_TRUE(pointer_hit_exactly);
}

// ---- N2, fuel flow, fuel on board ----

TEST_F(Ostrade, EngineOneN2ShowsToken625) {
  set(625, 5);
  set(627, 80);
  set(646, 100.2);
  panel_.frame();
  // Token 627 was set to 80 to show that engine one's N2 readout follows token 625 instead; 5
  // shows as "05", with at least two digits.
  EXPECT_EQ(text(kN2Readout1), "05");
  EXPECT_EQ(text(kN2Readout2), "100");
  // Engine two's readout takes token 646, shows the whole number "100" and keeps the narrowed
  // float as its value.
  EXPECT_EQ(value(kN2Readout2), static_cast<double>(100.2f));
  set(625, 0);
  panel_.frame();
  EXPECT_EQ(text(kN2Readout1), "00");
}

TEST_F(Ostrade, FuelFlowIsZeroedByItsOwnEnginesN2Variable) {
  struct Case {
    double n2_1, n2_2;  // tokens 627, 646
    const char *ff1, *ff2;
  };
  set(638, 2200);
  set(657, 2310);
  set(625, 0);  // the N2 readout's token does not gate the fuel flow
  // Fuel flow shows pounds / 2.2 in four digits (2200 gives 1000, 2310 gives 1050) and reads 0000
  // when its own engine's N2 is exactly zero; 0.001 and -0.001 both let the flow through, so the
  // gate tests for non-zero, not positive.
  for (const Case& c : {Case{60, 61, "1000", "1050"}, Case{0, 61, "0000", "1050"}, Case{60, 0, "1000", "0000"},
                        Case{0, 0, "0000", "0000"}, Case{0.001, -0.001, "1000", "1050"}}) {
    set(627, c.n2_1);
    set(646, c.n2_2);
    panel_.frame();
    EXPECT_EQ(text(kFuelFlow1), c.ff1) << c.n2_1;
    EXPECT_EQ(text(kFuelFlow2), c.ff2) << c.n2_2;
  }
  // Left from the last case, where engine one's N2 of 0.001 let the flow through.
  EXPECT_EQ(value(kFuelFlow1), 1000.0);
}

TEST_F(Ostrade, FuelFlowAndFuelOnBoardInKilograms) {
  set(627, 50);
  struct Case {
    double pounds;
    const char *flow, *on_board;
  };
  // Token 638 feeds the flow and 791 the fuel on board, both divided by 2.2: 22 pounds is 10 kg,
  // shown as 0010 and 00010, and 110000 pounds is 50000 kg, which fills five digits on both, the
  // flow outgrowing its usual four.
  for (const Case& c : {Case{2200, "1000", "01000"}, Case{110000, "50000", "50000"}, Case{22, "0010", "00010"},
                        Case{0, "0000", "00000"}}) {
    set(638, c.pounds);
    set(791, c.pounds);
    panel_.frame();
    EXPECT_EQ(text(kFuelFlow1), c.flow) << c.pounds;
    EXPECT_EQ(text(kFuelOnBoard), c.on_board) << c.pounds;
  }
}

// ---- Icons ----

TEST_F(Ostrade, FlapPositionSelectsItsImage) {
  struct Case {
    double position, image;
  };
  // The image is position / 4096 rounded to the nearest and held to 0..4: 6000 (1.46) gives 1,
  // 6144 (1.5) gives 2, 20000 (4.88) gives 4 and -4096 gives 0.
  for (const Case& c : {Case{0, 0}, Case{4096, 1}, Case{8192, 2}, Case{12288, 3}, Case{16384, 4},
                        Case{6000, 1}, Case{6144, 2}, Case{4096.5, 1}, Case{3, 0}, Case{20000, 4},
                        Case{-4096, 0}}) {
    set(328, c.position);
    panel_.frame();
    EXPECT_EQ(value(kFlaps), c.image) << c.position;
  }
}

TEST_F(Ostrade, ParkingBrakeLegend) {
  for (double state : {1.0, 0.0}) {
    set(323, state);
    panel_.frame();
    // The legend's value is the brake state itself, checked on and then off.
    EXPECT_EQ(value(kParkingBrake), state);
  }
}

// ---- Older conventions ----

TEST_F(Ostrade, NoCallbackTouchesTheImageFlags) {
  // In each round every token gets the same value, and after the frame every element's image_flags
  // must still be 0x83.
  for (double v : {0.0, 50.0, 2000.0, -5.0, 16384.0}) {
    for (unsigned token : {626u, 645u, 567u, 577u, 625u, 627u, 646u, 638u, 657u, 791u, 323u, 328u}) set(token, v);
    panel_.frame();
    for (const auto& e : g_->elements()) EXPECT_EQ(e.element->image_flags, 0x83u) << v;
  }
}

// Every text fits the host's buffer, whatever the simulator delivers.
TEST_F(Ostrade, TextsStayWithinTheBufferForExtremeInputs) {
  const double inf = std::numeric_limits<double>::infinity();
  // Each value goes to every token at once, including infinities, NaN and numbers far outside
  // float range.
  for (double v : {1e300, -1e300, inf, -inf, kNaN, double(FLT_MAX), -double(FLT_MAX), 1e-300}) {
    for (unsigned token : {626u, 645u, 567u, 577u, 625u, 627u, 646u, 638u, 657u, 791u, 323u, 328u}) set(token, v);
    ASSERT_NO_THROW(panel_.frame()) << v;
    for (const auto& e : g_->elements()) {
      // Elements without text are skipped.
      if (!e.text()) continue;
      // strnlen stops at the capacity, so a text with no terminator inside the buffer counts as
      // full length and fails the next check; each text must also be non-empty.
      const std::size_t n = strnlen(e.text(), gauge::kHostTextCapacity);
      EXPECT_LT(n, gauge::kHostTextCapacity) << v;
      EXPECT_GT(n, 0u) << v;
    }
  }
}

}  // namespace
