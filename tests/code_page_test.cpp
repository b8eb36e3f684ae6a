// Gauge texts are bytes in the simulator's code page 1252: identifiers the
// user sets reach the gauge as those bytes, and dumps give back every byte a
// gauge writes as the character it stands for.
#include <gtest/gtest.h>

#include <string>

#include "files/code_page.h"
#include "files/error.h"
#include "core/json_report.h"
#include "scenario/scenario.h"

namespace {

using host::cp1252_from_utf8;
using host::utf8_from_cp1252;

TEST(CodePage, EveryByteReadsAsOneCharacterAndConvertsBack) {
  for (int b = 1; b < 256; ++b) {
    const std::string byte(1, static_cast<char>(b));
    const std::string text = utf8_from_cp1252(byte);
    EXPECT_EQ(cp1252_from_utf8(text), byte) << "byte " << b;
  }
}

TEST(CodePage, BytesStandForTheirCharacters) {
  const struct {
    unsigned char byte;
    const char* utf8;
  } cases[] = {
      {'A', "A"},          {0x80, "\u20AC"},  // euro sign
      {0x81, "\u0081"},    {0x8D, "\u008D"}, {0x8F, "\u008F"}, {0x90, "\u0090"}, {0x9D, "\u009D"},  // unassigned
      {0x8A, "\u0160"},    {0x9F, "\u0178"},  {0xA0, "\u00A0"}, {0xC9, "\u00C9"}, {0xFF, "\u00FF"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(utf8_from_cp1252(std::string(1, static_cast<char>(c.byte))), c.utf8) << int(c.byte);
}

TEST(CodePage, TextsWithoutABytePlaceAreRefused) {
  for (const char* text : {"\u65E5",        // a character outside the code page
                           "\u0080",        // a C1 control 1252 uses for the euro sign
                           "\xC3",          // cut in the middle of a character
                           "\xFF",          // not UTF-8
                           "\xC0\xAF",      // overlong '/'
                           "\xED\xA0\x80",  // a surrogate
                           "\xF0\x9F\x98\x80"})
    EXPECT_FALSE(cp1252_from_utf8(text).has_value()) << text;
}

// Any bytes (a header, a file name) quoted in a message that goes out as
// JSON: well-formed characters stay, every other byte is written \xNN.
TEST(CodePage, PrintableTextKeepsCharactersAndEscapesOtherBytes) {
  const struct {
    const char* bytes;
    const char* shown;
  } cases[] = {
      {"caf\xC3\xA9", "caf\xC3\xA9"},               // UTF-8 as it is
      {"caf\xE9", "caf\\xe9"},                       // a code-page byte
      {"a\xFF", "a\\xff"},                           // never UTF-8
      {"\xC3", "\\xc3"},                             // a character cut short
      {"\xC0\xAF", "\\xc0\\xaf"},                   // overlong
      {"\xED\xA0\x80", "\\xed\\xa0\\x80"},         // a surrogate
      {"\xF0\x9F\x98\x80!", "\xF0\x9F\x98\x80!"},  // four bytes
  };
  for (const auto& c : cases) {
    EXPECT_EQ(host::printable_utf8(c.bytes), c.shown) << c.bytes;
    EXPECT_TRUE(host::is_utf8(host::printable_utf8(c.bytes))) << c.bytes;
  }
}

// A quote cut to length never ends inside a character.
TEST(CodePage, CutsFallBetweenCharacters) {
  const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";  // a, é (2), € (3), emoji (4)
  const std::size_t ends[] = {0, 1, 1, 3, 3, 3, 6, 6, 6, 6, 10};
  for (std::size_t max = 0; max <= text.size(); ++max) {
    const std::string_view cut = host::cut_utf8(text, max);
    EXPECT_EQ(cut.size(), ends[max]) << max;
    EXPECT_TRUE(host::is_utf8(cut)) << max;
  }
  EXPECT_EQ(host::cut_utf8("\x80\x80\x80\x80\x80", 2).size(), 2u) << "stray continuation bytes are cut anywhere";
}

// The navigation display shows the first receiver's identifier as it comes
// (element 22 of its chain), cut at the host's text capacity.
class StationIdentifier : public ::testing::TestWithParam<std::pair<std::string, std::string>> {};

TEST_P(StationIdentifier, ReachesTheGaugeInItsCodePageAndDumpsBackAsSet) {
  const auto& [set, shown] = GetParam();
  host::Panel panel({.modules_dir = GAUGE_MODULES_DIR});
  panel.load("Kestrovel");
  host::set_token(panel.sim(), "47", set);
  panel.frame();
  std::string dumped;
  ASSERT_NO_THROW(dumped = host::dump_json(panel, "x").dump());
  const auto dump = nlohmann::json::parse(dumped);
  EXPECT_EQ(dump["gauges"]["Kestrovel"]["elements"][21]["text"], shown);
}

const std::string kLong(318, 'Q');

INSTANTIATE_TEST_SUITE_P(
    Texts, StationIdentifier,
    ::testing::Values(std::pair{std::string("ABC"), std::string("ABC")},
                      std::pair{std::string("\u00C9GL\u20AC"), std::string("\u00C9GL\u20AC")},
                      std::pair{std::string("\u0081\u009D"), std::string("\u0081\u009D")},
                      // Two-byte characters where the gauge cuts the text: each is one byte to it.
                      std::pair{kLong + "\u00E9\u00E9\u00E9", kLong + "\u00E9"}));

TEST(StationIdentifier, OutsideTheCodePageIsRefusedByName) {
  host::SimVariables sim;
  try {
    host::set_token(sim, "47", "\u65E5\u672C");
    FAIL() << "accepted";
  } catch (const host::Error& e) {
    EXPECT_NE(std::string(e.what()).find("token 47"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("Windows-1252"), std::string::npos) << e.what();
  }
}

}  // namespace
