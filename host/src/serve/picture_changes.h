// A rectangle of a picture sent as the pixels that changed in it since the
// client's last picture ("changes"), instead of a PNG of all of it: most of
// a changed rectangle (a needle's sweep, a tape's box) is pixels that did
// not change, and the ones that did are sent without the rest.
//
// The data, deflated (zlib's format, at its fastest level):
//   a count R, then R counts: runs of pixels kept and changed in turn, row
//   after row through the rectangle, beginning with kept (which may be 0);
//   then the N changed pixels' red bytes, their green, their blue and their
//   alpha, straight (not premultiplied) as in a PNG.
// Counts are unsigned LEB128: seven bits a byte, lowest first, the top bit
// set on all but the last.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace host::serve {

// The changes from `before` to `after` (a rectangle's pixels in cairo's
// premultiplied ARGB, row after row); nothing when the two are not the same
// rectangle, or when so much changed that a PNG of it all is the better buy.
std::optional<std::string> encode_changes(std::span<const std::uint32_t> before, std::span<const std::uint32_t> after);

}  // namespace host::serve
