/*
 * Turns JSON values into token values and other checked inputs, throwing host::Error with a
 * message that names the token or field and what it takes. set_token resolves the key to a token
 * and reads its form from the catalogue. It then hands the value to parse_number, to parse_integer
 * (after frequency_bcd for BCD-unit tokens) or to the Windows-1252 text conversion. describe keeps
 * the rejected value short in these messages.
 */
#include "core/token_values.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <limits>

#include "core/catalogue.h"
#include "files/code_page.h"
#include "files/error.h"

namespace host {

using nlohmann::json;

std::string describe(const json& v) {
  // Lists and objects by their kind: writing out one nested deep enough
  // would exhaust the stack.
  if (v.is_array()) return "a list";
  if (v.is_object()) return "an object";
  std::string s = v.dump();
  // A longer dump is cut to 37 characters plus "...", 40 in all.
  return s.size() > 40 ? s.substr(0, 37) + "..." : s;
}

std::uint32_t parse_token_number(const std::string& key) { return resolve_token(key).token; }

// How messages name a token the user gave: by its number, or by name and number.
std::string token_label(const std::string& key) {
  const TokenInfo& t = resolve_token(key);
  // A key given as "74" reads "token 74"; a name reads "'name' (token N)".
  return key == std::to_string(t.token) ? "token " + key : "'" + key + "' (token " + std::to_string(t.token) + ")";
}

double parse_number(const std::string& token, const json& v) {
  if (v.is_number()) return v.get<double>();
  if (v.is_string()) {
    const auto s = v.get<std::string>();
    // Only these three exact spellings pass; a numeric string such as "12.5" is rejected.
    if (s == "nan") return std::numeric_limits<double>::quiet_NaN();
    if (s == "inf") return std::numeric_limits<double>::infinity();
    if (s == "-inf") return -std::numeric_limits<double>::infinity();
  }
  throw Error(token_label(token) + " takes a number (or \"nan\", \"inf\", \"-inf\"), not " + describe(v));
}

std::uint32_t parse_integer(const std::string& token, const json& v) {
  // A negative integer fails this test, and a float such as 3.0 matches neither branch, so both
  // reach the error below.
  if (v.is_number_unsigned() || (v.is_number_integer() && v.get<std::int64_t>() >= 0)) {
    const auto n = v.get<std::uint64_t>();
    // Values above 0xFFFFFFFF fall through to the error.
    if (n <= 0xFFFFFFFFull) return static_cast<std::uint32_t>(n);
  } else if (v.is_string()) {
    const auto s = v.get<std::string>();
    std::uint32_t n = 0;
    // At least one digit must follow the prefix, and from_chars must use up the rest and stay
    // within 32 bits, so "0x1G" and "0x100000000" both fail.
    if (s.size() > 2 && (s.starts_with("0x") || s.starts_with("0X"))) {
      auto [end, ec] = std::from_chars(s.data() + 2, s.data() + s.size(), n, 16);
      if (ec == std::errc() && end == s.data() + s.size()) return n;
    }
  }
  const TokenInfo& info = resolve_token(token);
  if (std::string_view(info.unit) == "BCD")
    throw Error(token_label(token) + " takes a frequency such as \"110.95\" (two decimals, 100 to 199.99) or its BCD digits as an integer or a \"0x1095\" string, not " + describe(v));
  throw Error(token_label(token) + " takes a 32-bit integer or a \"0x...\" string, not " + describe(v));
}

std::int32_t parse_word(const std::string& what, const json& v) {
  if (v.is_number_integer()) {
    const auto n = v.get<std::int64_t>();
    // The whole signed and unsigned 32-bit span is accepted and the bits are kept: 4294967295
    // becomes -1.
    if (n >= std::numeric_limits<std::int32_t>::min() && n <= 0xFFFFFFFFll)
      return static_cast<std::int32_t>(static_cast<std::uint32_t>(n));
  }
  throw Error(what + " takes a 32-bit integer, not " + describe(v));
}

int parse_count(const std::string& what, const json& v, int minimum, int maximum) {
  if (v.is_number_integer()) {
    const auto n = v.get<std::int64_t>();
    if (n >= minimum && n <= maximum) return static_cast<int>(n);
  }
  throw Error(what + " takes a whole number from " + std::to_string(minimum) + " to " + std::to_string(maximum) +
              ", not " + describe(v));
}

// A name or text handed to the gauges, in their code page.
std::string gauge_text(const std::string& what, const std::string& text) {
  auto bytes = cp1252_from_utf8(text);
  if (!bytes) throw Error(what + ": '" + text + "' has a character outside the gauges' code page (Windows-1252)");
  return *bytes;
}

// A radio frequency typed as pilots say it ("110.95", or 110.95) to the four
// BCD digits the receivers hold (0x1095: the leading 1 is implied).
std::optional<std::uint32_t> frequency_bcd(const json& v) {
  double mhz = 0;
  if (v.is_number_float()) {
    mhz = v.get<double>();
  } else if (v.is_string()) {
    const std::string s = v.get<std::string>();
    // A string without a point, such as "11095" or "0x1095", is left to parse_integer, as is a
    // JSON integer.
    if (s.find('.') == std::string::npos) return std::nullopt;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), mhz);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  } else {
    return std::nullopt;
  }
  // 110.95 gives 11095 hundredths; 110.955 gives 11095.5, so it rounds to 11096 and the 1e-6 test
  // rejects the third decimal.
  const double hundredths = std::round(mhz * 100);
  // Written negated so that NaN is rejected too.
  if (!(mhz >= 100 && mhz < 200) || std::abs(hundredths - mhz * 100) > 1e-6) return std::nullopt;
  // Drops the implied hundreds digit: 11095 - 10000 = 1095, whose decimal digits are packed four
  // bits each into 0x1095.
  std::uint32_t digits = static_cast<std::uint32_t>(hundredths) - 10000, bcd = 0;
  for (int shift = 0; shift < 16; shift += 4, digits /= 10) bcd |= (digits % 10) << shift;
  return bcd;
}

void set_token(SimVariables& sim, const std::string& key, const json& value) {
  const std::uint32_t token = parse_token_number(key);
  switch (find_token(token)->form) {
    case TokenForm::number:
      sim.set_number(token, parse_number(key, value));
      break;
    case TokenForm::integer:
      // Only a BCD-unit token tries the frequency form first; when that fails the value is read as
      // raw digits by parse_integer.
      if (const auto bcd = std::string_view(find_token(token)->unit) == "BCD" ? frequency_bcd(value) : std::nullopt) {
        sim.set_integer(token, *bcd);
        break;
      }
      sim.set_integer(token, parse_integer(key, value));
      break;
    case TokenForm::text:
      // null stores an absent text, which refresh hands to the gauges as a null pointer.
      if (value.is_null())
        sim.set_text(token, std::nullopt);
      else if (value.is_string())
        sim.set_text(token, gauge_text("token " + key, value.get<std::string>()));
      else
        throw Error(token_label(key) + " takes a text or null, not " + describe(value));
      break;
  }
}

}  // namespace host
