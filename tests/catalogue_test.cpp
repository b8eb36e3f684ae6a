// The catalogue of variables and key events: one consistent list, found by
// number or by name, with one-line errors that point at the nearest names.
#include "core/catalogue.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "core/catalogue_report.h"
#include "files/error.h"

namespace {

// A name passes only if it is non-empty, starts with a lowercase letter and holds nothing but
// lowercase letters, digits and underscores, so 'engine1_n1' passes while 'Pitch', '1st', 'nav-1'
// and '' fail.
bool snake_case(const std::string& name) {
  // The casts to unsigned char keep std::islower and std::isdigit defined for bytes above 127,
  // which a plain char would pass as negative values.
  if (name.empty() || !std::islower(static_cast<unsigned char>(name[0]))) return false;
  for (const char c : name)
    if (!(std::islower(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) || c == '_'))
      return false;
  return true;
}

// insert(...).second is false when the value is already in the set, which turns a repeated number
// or name into a failure that names the repeat.
TEST(Catalogue, NumbersAndNamesAreUniqueAndEveryEntryIsComplete) {
  std::set<std::uint32_t> numbers;
  std::set<std::string> names;
  for (const host::TokenInfo& t : host::all_tokens()) {
    EXPECT_TRUE(numbers.insert(t.token).second) << t.token;
    EXPECT_TRUE(names.insert(t.name).second) << t.name;
    EXPECT_TRUE(snake_case(t.name)) << t.name;
    EXPECT_NE(std::string(t.description), "") << t.name;
    // Every form other than text must have a range with low strictly below high; text tokens carry
    // no range.
    if (t.form != host::TokenForm::text) {
      EXPECT_LT(t.low, t.high) << t.name;
    }
  }
  std::set<std::uint32_t> events;
  for (const host::EventInfo& e : host::all_events()) {
    EXPECT_TRUE(events.insert(e.event).second) << e.event;
    // One namespace for both kinds, so a name alone says which it is.
    EXPECT_TRUE(names.insert(e.name).second) << e.name;
    EXPECT_TRUE(snake_case(e.name)) << e.name;
    // Each event must act on a catalogued token of number form; the ASSERT ends the test at the
    // first missing target, before target is dereferenced.
    const host::TokenInfo* target = host::find_token(e.acts_on);
    ASSERT_NE(target, nullptr) << e.name;
    EXPECT_EQ(target->form, host::TokenForm::number) << e.name;
  }
}

// Catches a lookup that is off by one at the ends or finds a neighbour's entry.
TEST(Catalogue, NumbersBetweenAndPastTheTokensFindNothing) {
  std::set<std::uint32_t> tokens;
  for (const host::TokenInfo& t : host::all_tokens()) tokens.insert(t.token);
  // Probes every number from 0 to one past the largest token, so gaps between tokens and both ends
  // are tried; rbegin gives the largest because std::set is ordered, and it needs at least one
  // token to be valid.
  for (std::uint32_t n = 0; n <= *tokens.rbegin() + 1; ++n) {
    const host::TokenInfo* found = host::find_token(n);
    EXPECT_EQ(found != nullptr, tokens.contains(n)) << n;
    if (found) {
      EXPECT_EQ(found->token, n);
    }
  }
  // The largest 32-bit value checks a lookup far past the last token.
  EXPECT_EQ(host::find_token(0xFFFFFFFFu), nullptr);
}

TEST(Catalogue, NameAndNumberFindTheSameEntry) {
  for (const host::TokenInfo& t : host::all_tokens()) {
    // Comparing addresses proves both lookups return the catalogue's own entry; the number is
    // given as decimal text, as a scenario would write it.
    EXPECT_EQ(&host::resolve_token(t.name), &t);
    EXPECT_EQ(&host::resolve_token(std::to_string(t.token)), &t);
  }
  for (const host::EventInfo& e : host::all_events()) {
    EXPECT_EQ(&host::resolve_event(e.name), &e);
    EXPECT_EQ(&host::resolve_event(std::to_string(e.event)), &e);
  }
  // Fixed pairs pin the numbering itself, which the round trips above would still pass if a name
  // and its number moved together.
  EXPECT_EQ(host::resolve_token("pitch").token, 78u);
  EXPECT_EQ(host::resolve_event("autopilot_toggle").event, 65580u);
}

struct UnknownCase {
  const char* key;
  bool event;
  const char* message;  // a part of the one-line message
};

TEST(Catalogue, UnknownKeysGiveOneLineNamingTheClosest) {
  // The cases cover a misspelling, a truncated name, a prefix shared by three names listed with
  // commas and 'or', an unknown number, a negative and an empty key, and a token name looked up as
  // an event.
  const UnknownCase cases[] = {
      {"pich", false, "unknown variable 'pich'; closest: pitch"},
      {"engine1_n", false, "engine1_n1"},
      {"fuel_flow", false, "fuel_flow_engine1, fuel_flow_engine2 or fuel_flow_engine3"},
      {"9999", false, "unknown token 9999"},
      {"-1", false, "unknown variable '-1'"},
      {"", false, "unknown variable ''"},
      {"autopilot_togle", true, "closest: autopilot_toggle"},
      {"66000", true, "unknown key event 66000"},
      {"pitch", true, "unknown key event 'pitch'"},
  };
  for (const UnknownCase& c : cases) {
    try {
      if (c.event)
        host::resolve_event(c.key);
      else
        host::resolve_token(c.key);
      // Reached only when the resolve call returns instead of throwing.
      ADD_FAILURE() << c.key << " was accepted";
    } catch (const host::Error& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find(c.message), std::string::npos) << what;
      // The message must hold no newline at all, so it stays one line.
      EXPECT_EQ(what.find('\n'), std::string::npos) << what;
    }
  }
}

TEST(CatalogueReport, JsonListsEveryTokenThenEveryEvent) {
  const auto list = host::catalogue_json();
  // All tokens come first and then all events, so the entry at index all_tokens().size() is the
  // first event.
  ASSERT_EQ(list.size(), host::all_tokens().size() + host::all_events().size());
  // Returns the first entry whose name matches, or a null ordered_json when none does.
  auto entry = [&](const char* name) {
    for (const auto& e : list)
      if (e["name"] == name) return e;
    return nlohmann::ordered_json();
  };
  const auto pitch = entry("pitch");
  // ordered_json keeps insertion order, so this dump fixes the key order as well as the values,
  // with the range written as doubles.
  EXPECT_EQ(pitch.dump(), R"({"token":78,"name":"pitch","form":"double","unit":"deg","range":[-90.0,90.0],)"
                          R"("description":"pitch attitude, negative with the nose up"})");
  const auto identifier = entry("nav1_identifier");
  EXPECT_EQ(identifier["form"], "text");
  // A text token's range is written as null.
  EXPECT_TRUE(identifier["range"].is_null());
  const auto& first_event = list[host::all_tokens().size()];
  EXPECT_EQ(first_event["event"], 65580);
  EXPECT_EQ(first_event["acts_on"], "autopilot_engaged");
  EXPECT_EQ(first_event["effect"], "toggle");
}

// The docs' table of the systems stand-in has a row for every event.
TEST(CatalogueDocs, EveryEventIsInTheSystemsTable) {
  // The docs file is found one directory above EXAMPLES_DIR; a failed open reads as an empty
  // string, which the ASSERT stops on.
  std::ifstream in(std::filesystem::path(EXAMPLES_DIR) / ".." / "docs" / "cli.md");
  const std::string docs(std::istreambuf_iterator<char>(in), {});
  ASSERT_FALSE(docs.empty());
  for (const host::EventInfo& e : host::all_events()) {
    // Each event's name must appear in backticks and its number must appear somewhere in the text.
    EXPECT_NE(docs.find("`" + std::string(e.name) + "`"), std::string::npos) << e.name;
    EXPECT_NE(docs.find(std::to_string(e.event)), std::string::npos) << e.event;
  }
}

}  // namespace
