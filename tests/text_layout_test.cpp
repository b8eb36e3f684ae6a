// The text rule: every string's ink inside its box (cut to the gauge), one
// size for every value of a readout's shape, the label idiom measured by its
// label, start alignment.
#include <gtest/gtest.h>

#include <string>

#include "gauge/builders.h"
#include "drawing/renderer.h"
#include "drawing/text_layout.h"

namespace {

using namespace gauge;
using host::TextLayouts;
using host::TextRect;

// The label is followed by field minus 4 spaces and a four-figure value. This needs a field of at
// least 4, or the space count goes negative. For example, "QNH" with 300 has 296 spaces before
// "1013".
std::string label_idiom(const std::string& label, int field) {
  return label + std::string(field - 4, ' ') + "1013";
}

// Label idioms show only their label. Other strings lose trailing spaces but keep leading and
// inner ones; " 312" and an empty string come back unchanged.
TEST(VisibleText, LabelIdiomShowsItsLabelOtherTextsLoseOnlyTrailingSpaces) {
  struct Case {
    std::string text, visible;
  };
  for (const Case& c : {Case{label_idiom("QNH", 300), "QNH"}, Case{label_idiom("ALT CRZ", 200), "ALT CRZ"},
                        Case{label_idiom("ALT--Lvl/Ch    V/S", 200), "ALT--Lvl/Ch    V/S"},
                        Case{label_idiom("+", 300), "+"}, Case{"FOB  150000 KG", "FOB  150000 KG"},
                        Case{" 312", " 312"}, Case{"8.7   ", "8.7"}, Case{"", ""}})
    EXPECT_EQ(host::visible_text(c.text), c.visible) << c.text.substr(0, 20);
}

// Builds a white string element of weight 400 in the given box, with Quartz as the default font.
ELEMENT_STRING box(PIXPOINT at, int width, int height, const char* font = "Quartz") {
  return string_element({.position = at, .width = width, .height = height, .colour = colour::white, .font = font,
                         .weight = 400});
}

// The 1e-9 slack keeps floating-point rounding from failing ink that lies exactly on the box edge.
bool inside(const TextRect& ink, const TextRect& box) {
  return ink.x >= box.x - 1e-9 && ink.y >= box.y - 1e-9 && ink.right() <= box.right() + 1e-9 &&
         ink.bottom() <= box.bottom() + 1e-9;
}

// Each case's ink must be non-empty, must lie inside the layout box after it is cut to the 293 by
// 293 gauge, and must start within 2 px of that box's left edge.
TEST(TextRule, InkStaysInsideTheBoxCutToTheGauge) {
  const TextRect gauge{0, 0, 293, 293};
  struct Case {
    ELEMENT_STRING element;
    std::string text;
  };
  // A frequency in a narrow box, a distance whose box runs past the bottom
  // edge, a readout whose box runs past the right edge, a label idiom, a
  // label with a tall bar.
  for (const Case& c : {Case{box({245, 6}, 50, 20), "117.95"}, Case{box({38, 278}, 257, 20), "118.6"},
                        Case{box({278, 31}, 23, 13, "Times New Roman"), "101.5"},
                        Case{box({55, 11}, 136, 14), label_idiom("ALT CRZ", 200)},
                        Case{box({140, 100}, 108, 14), label_idiom("|STD|", 300)}}) {
    TextLayouts layouts;
    const std::string_view text = host::visible_text(c.text);
    // Both the ink and the cut box are measured on the visible text, so a label idiom is measured
    // by its label alone.
    const TextRect ink = layouts.ink(c.element, text, gauge);
    const TextRect cut = layouts.layout(c.element, text, gauge).box;
    EXPECT_FALSE(ink.empty()) << text;
    EXPECT_TRUE(inside(ink, cut)) << text << ": ink " << ink.x << "," << ink.y << " " << ink.width << "x"
                                  << ink.height << " box " << cut.x << "," << cut.y << " " << cut.width << "x"
                                  << cut.height;
    EXPECT_NEAR(ink.x, cut.x, 2.0) << text << " starts at the box's left edge";
  }
}

// Every value of a four-character readout must get the same size as "1201", so the text does not
// change size as the value changes.
TEST(TextRule, OneSizeForEveryValueOfAShapeAndFiguresStayInTheirPlaces) {
  const TextRect gauge{0, 0, 250, 181};
  ELEMENT_STRING readout = box({77, 137}, 114, 14);
  TextLayouts layouts;
  const double size = layouts.layout(readout, "1201", gauge).size;
  EXPECT_DOUBLE_EQ(layouts.layout(readout, "8888", gauge).size, size);
  EXPECT_DOUBLE_EQ(layouts.layout(readout, " 312", gauge).size, size);
  // The padded readout's last figure ends where the full one's does.
  const TextRect full = layouts.ink(readout, "1200", gauge), padded = layouts.ink(readout, " 300", gauge);
  // The padded " 300" and the full "1200" must end within 0.5 px of each other, so each figure
  // keeps its column.
  EXPECT_NEAR(full.right(), padded.right(), 0.5);
}

// For boxes 10, 14 and 20 high, the height of "HDG" must be kCapShareOfBox of the box height, and
// its centre must match the box's centre to within 0.6 px.
TEST(TextRule, CapitalsStandTheSameShareOfEveryBoxHeightWhereTheTextFits) {
  const TextRect gauge{0, 0, 300, 300};
  TextLayouts layouts;
  for (int height : {10, 14, 20}) {
    ELEMENT_STRING e = box({10, 10}, 200, height);
    const TextRect ink = layouts.ink(e, "HDG", gauge);
    EXPECT_NEAR(ink.height, host::kCapShareOfBox * height, 0.6) << height;
    EXPECT_NEAR(ink.y + ink.height / 2, 10 + height / 2.0, 0.6) << "centred in a box " << height << " high";
  }
}

// The 30-wide box starting at x 10 ends at 40. The fitted text must be smaller than in the wide
// box yet still end past 37, so it shrinks only as far as it needs to.
TEST(TextRule, NarrowBoxShrinksItsTextOnlyAsFarAsNeeded) {
  const TextRect gauge{0, 0, 300, 300};
  TextLayouts layouts;
  ELEMENT_STRING wide = box({10, 10}, 200, 20), narrow = box({10, 10}, 30, 20);
  const double natural = layouts.layout(wide, "117.95", gauge).size;
  const double fitted = layouts.layout(narrow, "117.95", gauge).size;
  EXPECT_LT(fitted, natural);
  const double right = layouts.ink(narrow, "117.95", gauge).right();
  EXPECT_LE(right, 40);
  EXPECT_GT(right, 37) << "fills the box's width";
}

}  // namespace
