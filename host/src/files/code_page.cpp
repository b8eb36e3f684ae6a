/*
 * Converts gauge texts between code page 1252 bytes and UTF-8, checks and escapes UTF-8, and cuts
 * UTF-8 at character boundaries. Going out of the code page, bytes 0x80 to 0x9F are looked up in a
 * 32-entry table and every other byte becomes the code point of the same value. Going back,
 * byte_of reverses that by searching the same table. One decoder, next_char, serves validation,
 * escaping and the way back, so all three agree on what is well-formed.
 */
#include "files/code_page.h"

#include <array>
#include <cstdint>
#include <cstdio>

namespace host {
namespace {

// Characters of the bytes 0x80 to 0x9F; the unassigned ones map to themselves.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Writes at most three bytes. Its only caller passes single bytes or table entries, all below
// 0x10000.
void put_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// A code point from 0x80 to 0x9F, or above 0xFF, has a byte only if the table holds it: the entry
// at index i gives byte 0x80 + i. Every other code point below 0x100 is its own byte.
std::optional<unsigned char> byte_of(char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<unsigned char>(c);
  for (std::size_t i = 0; i < kHighControls.size(); ++i)
    if (kHighControls[i] == c) return static_cast<unsigned char>(0x80 + i);
  return std::nullopt;
}

// Reads one UTF-8 character at `at`, advancing it; nullopt for a malformed,
// overlong or surrogate sequence.
std::optional<char32_t> next_char(std::string_view s, std::size_t& at) {
  // Needs at < s.size(). When the sequence is refused, `at` may already have moved past several
  // bytes.
  const auto lead = static_cast<unsigned char>(s[at++]);
  if (lead < 0x80) return lead;
  int extra = 0;
  char32_t c = 0, minimum = 0;
  if ((lead & 0xE0) == 0xC0) {
    extra = 1, c = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, c = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, c = lead & 0x07, minimum = 0x10000;
  } else {
    return std::nullopt;
  }
  for (int i = 0; i < extra; ++i) {
    if (at >= s.size() || (static_cast<unsigned char>(s[at]) & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (static_cast<unsigned char>(s[at++]) & 0x3F);
  }
  // The minimum refuses overlong forms. For example, C0 80 decodes to 0, which is below 0x80, so
  // it is refused.
  if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
  return c;
}

}  // namespace

std::string utf8_from_cp1252(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const char b : bytes) {
    const auto u = static_cast<unsigned char>(b);
    put_utf8(out, u >= 0x80 && u < 0xA0 ? kHighControls[u - 0x80] : char32_t{u});
  }
  return out;
}

std::optional<std::string> cp1252_from_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const auto c = next_char(text, at);
    if (!c) return std::nullopt;
    const auto b = byte_of(*c);
    if (!b) return std::nullopt;
    out += static_cast<char>(*b);
  }
  return out;
}

bool is_utf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();)
    if (!next_char(text, at)) return false;
  return true;
}

std::string printable_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t start = at;
    if (next_char(text, at)) {
      out.append(text.substr(start, at - start));
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned char>(text[start]));
      out += escape;
      // Restarts just after the bad byte. In C3 41, only the C3 is escaped, and the 41 still reads
      // as 'A'.
      at = start + 1;
    }
  }
  return out;
}

std::string_view cut_utf8(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return text;
  // Back over continuation bytes to the start of the character cut, at most
  // a character's length (a run of stray continuation bytes is cut anywhere).
  std::size_t end = max_bytes;
  const auto continues = [&](std::size_t i) { return (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80; };
  // Example: for "a" followed by C3 A9 with max_bytes 2, end starts on A9, steps back to C3, and
  // "a" is returned.
  for (int back = 0; back < 3 && end > 0 && continues(end); ++back) --end;
  if (continues(end)) end = max_bytes;
  return text.substr(0, end);
}

}  // namespace host
