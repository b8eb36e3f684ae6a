// The callback shapes every gauge shares, run directly on element records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "gauge/gauge.h"
#include "core/sim_variables.h"

// The records a module would export; here only the service word is read.
extern "C" {
gauge::IMPORT_TABLE_HEAD ImportTable{};
gauge::GAUGEHDR* gauge_self_header = nullptr;
}

namespace {

using namespace gauge;

// Each case pairs an input with its expected result for the range -90 to 90: inputs just past
// either limit, far past it (-1e308) and infinity all come back as the limit itself, while the
// limits and 0 pass through unchanged.
TEST(Clamp, ExactlyTheLimitBeyondItAndTheInputUpToIt) {
  struct Case {
    double in, out;
  };
  for (const Case& c : {Case{-90.0001, -90}, Case{-90, -90}, Case{0, 0}, Case{90, 90}, Case{90.0001, 90},
                        Case{-1e308, -90}, Case{std::numeric_limits<double>::infinity(), 90}})
    EXPECT_EQ(clamp_value(c.in, -90, 90), c.out) << c.in;
}

TEST(Visibility, WritesBothBitsFromTheFlagsAtEntryAndKeepsTheOthers) {
  ELEMENT_HEADER e{};
  e.image_flags = kImageStandardLuminous;
  // Hiding sets both the bright and the hidden bit, and the luminous bit already present is kept.
  show_if(&e, false);
  EXPECT_EQ(e.image_flags, kImageStandardLuminous | kImageBright | kImageHidden);
  // Showing again clears only the hidden bit; bright stays set from the call before.
  show_if(&e, true);
  EXPECT_EQ(e.image_flags, kImageStandardLuminous | kImageBright);
  // hide_if is checked only through the hidden bit: false leaves it clear, true sets it.
  hide_if(&e, false);
  EXPECT_EQ(e.image_flags & kImageHidden, 0u);
  hide_if(&e, true);
  EXPECT_NE(e.image_flags & kImageHidden, 0u);
}

TEST(SourceSlots, EachKindReadsTheSlotOfItsAxis) {
  ELEMENT_SPRITE sprite_rec = sprite({.image = 0x100});
  sprite_rec.source_var_x.value = 1;
  sprite_rec.source_var_y.value = 2;
  // A sprite reads rotation from source_var_0, so the three distinct values 1, 2 and 3 show that
  // each axis maps to its own slot.
  sprite_rec.source_var_0.value = 3;
  auto* s = &sprite_rec.header;
  EXPECT_EQ(source_value(s, Axis::x), 1);
  EXPECT_EQ(source_value(s, Axis::y), 2);
  EXPECT_EQ(source_value(s, Axis::rotation), 3);

  ELEMENT_SLIDER slider_rec = slider({.image = 0x100});
  slider_rec.source_var_y.value = 5;
  EXPECT_EQ(source_value(&slider_rec.header, Axis::y), 5);
  EXPECT_EQ(source_value(&slider_rec.header, Axis::rotation), 0) << "a slider has no rotation slot";

  // A static image is read with the default axis and gives 0, as the slider did for its missing
  // rotation slot.
  ELEMENT_STATIC_IMAGE still = static_image(0x100, {0, 0});
  EXPECT_EQ(source_value(&still.header), 0);
}

// Each test writes into a string of kHostTextCapacity bytes followed by 64 more, all '#', with the
// record's text pointing at its start.
class TextBuffer : public ::testing::Test {
 protected:
  void SetUp() override {
    buffer_.assign(kHostTextCapacity + 64, '#');
    record_ = string_element({.width = 100, .height = 14});
    record_.text = buffer_.data();
  }
  std::string text() const { return std::string(record_.text); }
  // True while no byte at or past kHostTextCapacity has been overwritten, so the trailing '#'
  // bytes catch any write that runs past the capacity.
  bool guard_intact() const {
    return buffer_.find_first_not_of('#', kHostTextCapacity) == std::string::npos;
  }
  std::string buffer_;
  ELEMENT_STRING record_;
};

TEST_F(TextBuffer, LabelIdiomKeepsItsLabelAndIsCutAtTheCapacity) {
  for (double v : {0.0, 1234.5, -1e308, 1e308, std::numeric_limits<double>::infinity()}) {
    // The format asks for at least 300 characters, and 1e308 prints 309 digits, both past the
    // capacity, so the result must be cut while the leading |STD| label survives.
    write_text(&record_.header, "|STD|%300.0f", v);
    EXPECT_EQ(text().substr(0, 5), "|STD|");
    EXPECT_LT(text().size(), kHostTextCapacity);
    EXPECT_TRUE(guard_intact()) << v;
  }
}

TEST_F(TextBuffer, CurrentGenerationStringsNarrowFormatAndReturnZero) {
  record_.header.image_flags = kImageStandard;
  // narrow rounds to float precision, as the last check shows, yet %4.1f still prints 1013.2;
  // show_text returns 0 and sets the bright flag.
  EXPECT_EQ(show_text(&record_.header, narrow(1013.2), "%4.1f"), 0.0);
  EXPECT_EQ(text(), "1013.2");
  EXPECT_TRUE(record_.header.image_flags & kImageBright);
  show_text(&record_.header, narrow(0.0), "%05.0f");
  EXPECT_EQ(text(), "00000") << "zero formats as zero";
  EXPECT_EQ(narrow(1013.2), 1013.2000122070312f);
}

TEST_F(TextBuffer, OlderStringsReturnTheValueTheyFormatAndLeaveTheFlags) {
  record_.header.image_flags = kImageStandard;
  // Unlike show_text, the older form returns the value it formatted (12.5) and leaves image_flags
  // exactly as they were.
  EXPECT_EQ(older_text(&record_.header, 12.5f, "%4.1f"), 12.5);
  EXPECT_EQ(text(), "12.5");
  EXPECT_EQ(record_.header.image_flags, kImageStandard);
}

TEST_F(TextBuffer, PlainTextIsBoundedAndANullBufferIsLeftAlone) {
  write_plain_text(&record_.header, std::string(1000, 'x').c_str());
  // 1000 source bytes are cut to capacity minus one, leaving room for the terminator inside the
  // buffer.
  EXPECT_EQ(text().size(), kHostTextCapacity - 1);
  EXPECT_TRUE(guard_intact());
  // A null source leaves an empty string, not the 999 x's written before.
  write_plain_text(&record_.header, nullptr);
  EXPECT_EQ(text(), "");
  // With no buffer, and on an icon record that is not a string element, write_text has nowhere to
  // write; these calls only have to return.
  record_.text = nullptr;
  write_text(&record_.header, "%05.0f", 1.0);  // must not crash
  ELEMENT_ICON not_a_string = icon({});
  write_text(&not_a_string.header, "%05.0f", 1.0);
}

TEST(BcdFrequency, FourLowNibblesSpellTheFrequency) {
  struct Case {
    UINT32 bcd;
    double mhz;
  };
  // The four low nibbles are digits read as hundredths added to 100: 0x1095 gives 100 + 10.95 =
  // 110.95, 0x0000 gives 100.00, and the high nibbles of 0xABCD1095 are ignored.
  for (const Case& c : {Case{0x1095, 110.95}, Case{0x0800, 108.00}, Case{0x1030, 110.30}, Case{0x1795, 117.95},
                        Case{0x0000, 100.00}, Case{0xABCD1095, 110.95}})
    EXPECT_DOUBLE_EQ(bcd_frequency(c.bcd), c.mhz) << std::hex << c.bcd;
}

TEST(TokenForms, IntegerAndTextTokensTravelInTheValueField) {
  host::SimVariables sim;
  sim.set_integer(24, 0x1095);
  sim.set_text(47, "ABC");
  sim.set_number(74, 1500.0);
  MODULE_VAR frequency = token(24), ident = token(47), altitude = token(74), unknown = token(9999);
  // refresh fills each record from the simulator; token 9999 was never given to it.
  for (MODULE_VAR* v : {&frequency, &ident, &altitude, &unknown}) sim.refresh(*v);
  EXPECT_EQ(token_integer(frequency), 0x1095u);
  ASSERT_NE(token_text(ident), nullptr);
  EXPECT_STREQ(token_text(ident), "ABC");
  EXPECT_EQ(altitude.value, 1500.0);
  EXPECT_EQ(unknown.value, 0.0) << "a token the simulator does not know reads 0";

  // Clearing the text makes token_text null, and the second refresh keeps the previous 1500 in
  // old_value.
  sim.set_text(47, std::nullopt);
  sim.set_number(74, 1600.0);
  sim.refresh(ident);
  sim.refresh(altitude);
  EXPECT_EQ(token_text(ident), nullptr);
  EXPECT_EQ(altitude.old_value, 1500.0);
}

TEST(BoundNames, UnboundRecordReadsZeroAndIgnoresWrites) {
  // A zeroed record has a null var_ptr: reads give 0 and writes are dropped.
  MODULE_VAR unbound{};
  EXPECT_EQ(read_bound(unbound), 0u);
  write_bound(unbound, 5);  // must not crash
  UINT32 word = 9;
  MODULE_VAR bound{};
  bound.var_ptr = &word;
  EXPECT_EQ(read_bound(bound), 9u);
  write_bound(bound, 0);
  EXPECT_EQ(word, 0u);
}

TEST(Toggle, AnyNonZeroBecomesZero) {
  for (UINT32 start : {0u, 1u, 7u, 0xFFFFFFFFu}) {
    UINT32 w = start;
    toggle_word(w);
    // 0 becomes 1 and every non-zero start, 7 and 0xFFFFFFFF included, becomes 0, so the word acts
    // as a boolean rather than a flipped bit.
    EXPECT_EQ(w, start == 0 ? 1u : 0u);
  }
}

}  // namespace
