// Documents the host reads as JSON: nesting is bounded before anything is
// parsed (copying or freeing a deep document recurses once a level).
#include <gtest/gtest.h>

#include <string>

#include "files/error.h"
#include "files/json_input.h"

namespace {

std::string nested(int levels, const std::string& inside = "") {
  std::string text;
  for (int i = 0; i < levels; ++i) text += i % 2 ? "{\"k\": " : "[";
  text += inside.empty() ? "1" : inside;
  for (int i = levels - 1; i >= 0; --i) text += i % 2 ? "}" : "]";
  return text;
}

TEST(JsonInput, NestingUpToTheLimitReadsAndDeeperIsRefusedBeforeParsing) {
  EXPECT_NO_THROW(host::parse_json_document(nested(host::kMaxJsonDepth), "doc"));
  try {
    host::parse_json_document(nested(host::kMaxJsonDepth + 1), "doc");
    FAIL() << "257 levels read";
  } catch (const host::Error& e) {
    EXPECT_STREQ(e.what(), "doc nests lists and objects more than 256 deep");
  }
  // 100,000 levels and not even closed: refused by the count, not by the parser.
  EXPECT_THROW(host::parse_json_document(std::string(100000, '['), "doc"), host::Error);
}

TEST(JsonInput, BracketsInsideStringsDoNotCount) {
  const std::string brackets(1000, '[');
  const auto doc = host::parse_json_document(R"({"a": ")" + brackets + R"(\"[", "b": "\\"})", "doc");
  EXPECT_EQ(doc["a"], brackets + "\"[");
  EXPECT_EQ(doc["b"], "\\");
  EXPECT_NO_THROW(host::parse_json_document(nested(host::kMaxJsonDepth, R"("]]]]\"{{{{")"), "doc"));
}

}  // namespace
