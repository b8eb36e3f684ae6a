// Gauge texts are bytes in the simulator's Windows code page 1252; the host
// speaks UTF-8 (JSON, the command line). These convert between the two.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace host {

// Every byte has a character: the five bytes 1252 leaves unassigned (0x81,
// 0x8D, 0x8F, 0x90, 0x9D) become the C1 control characters of the same
// number, so nothing a gauge writes is lost.
std::string utf8_from_cp1252(std::string_view bytes);

// The code page's bytes for a UTF-8 text, or nullopt when the text is not
// UTF-8 or holds a character the code page has no byte for.
std::optional<std::string> cp1252_from_utf8(std::string_view text);

// Whether `text` is well-formed UTF-8 (no overlong forms or surrogates).
bool is_utf8(std::string_view text);

// `text` with every byte that does not belong to a well-formed UTF-8
// character written as `\xNN`: any bytes (a header, a file name) can be
// quoted in a message that goes out as JSON.
std::string printable_utf8(std::string_view text);

// The longest start of `text` of at most `max_bytes` that does not end
// inside a character.
std::string_view cut_utf8(std::string_view text, std::size_t max_bytes);

}  // namespace host
