/*
 * Turns a module's 8-bit palette DIBs into ARGB pixel buffers and reports every way one can be
 * malformed. decode_dib reads little-endian header fields, checks each against fixed limits, and
 * checks that the palette and padded rows fit in the given bytes before touching them. It then
 * writes the rows top first. decode_bmp_file only strips the 14-byte file header.
 * read_bitmap_table runs decode_dib over each table entry after checking it lies in module memory,
 * and load_module_bitmaps finds that table in a dlopen'd module. Problems come back as text in the
 * results.
 */
#include "modules/bitmap.h"

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <set>

namespace host {
namespace {

constexpr std::size_t kInfoHeaderSize = 40;    // BITMAPINFOHEADER
constexpr std::size_t kCoreHeaderSize = 12;    // BITMAPCOREHEADER (OS/2)
constexpr std::size_t kFileHeaderSize = 14;
constexpr int kMaxSide = 32768;                // far beyond any gauge picture
// Caps the entry count a table may claim, before its entries are checked against module memory.
constexpr std::uint32_t kMaxTableEntries = 65536;

// Little-endian reads with no bounds check of their own. decode_dib reads offsets up to 32 only
// after confirming that a header of at least 40 bytes is present.
std::uint16_t u16(std::span<const unsigned char> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

std::uint32_t u32(std::span<const unsigned char> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
         static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// Reinterprets the unsigned word as two's complement, so the bytes 9C FF FF FF read as -100.
std::int32_t s32(std::span<const unsigned char> b, std::size_t at) { return static_cast<std::int32_t>(u32(b, at)); }

// Adds a name to the refusal message for the compression codes listed here. Other codes get no
// suffix.
const char* compression_name(std::uint32_t c) {
  switch (c) {
    case 1: return " (RLE8)";
    case 2: return " (RLE4)";
    case 3: return " (BITFIELDS)";
    case 4: return " (JPEG)";
    case 5: return " (PNG)";
    default: return "";
  }
}

// Stores the message and moves the partial result out, so the facts read so far still reach the
// caller.
DecodedDib fail(DecodedDib& d, std::string message) {
  d.error = std::move(message);
  return std::move(d);
}

// Ids appear in hex in messages, for example 4097 as 0x1001.
std::string hex_id(std::uint32_t id) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", id);
  return text;
}

}  // namespace

DecodedDib decode_dib(std::span<const unsigned char> dib) {
  DecodedDib d;
  const std::size_t n = dib.size();
  // Four bytes are needed just to read the header size.
  if (n < 4) return fail(d, "truncated DIB: " + std::to_string(n) + " bytes, no header");
  const std::uint32_t header_size = u32(dib, 0);
  // The 12-byte core header gets its own message. Any other size under 40 is refused next.
  if (header_size == kCoreHeaderSize) return fail(d, "OS/2 bitmap core header is not supported");
  if (header_size < kInfoHeaderSize)
    return fail(d, "header size " + std::to_string(header_size) + " is not a BITMAPINFOHEADER");
  // Larger headers such as V4 or V5 are accepted if they fit. Only their first 40 bytes are read,
  // and the palette starts after the whole header.
  if (header_size > n)
    return fail(d, "truncated header: " + std::to_string(header_size) + " bytes declared, " + std::to_string(n) +
                       " present");

  const std::int32_t width = s32(dib, 4);
  const std::int32_t stored_height = s32(dib, 8);
  const std::uint16_t planes = u16(dib, 12);
  d.facts.bits = u16(dib, 14);
  d.facts.compression = u32(dib, 16);
  const std::uint32_t colours_used = u32(dib, 32);
  // Facts are filled before any range check, so a refused DIB still reports what its header said.
  d.facts.width = width;
  d.facts.top_down = stored_height < 0;
  // Negating INT32_MIN would overflow; it is far out of range anyway.
  d.facts.height = stored_height == INT32_MIN ? 0 : (stored_height < 0 ? -stored_height : stored_height);

  if (width <= 0 || width > kMaxSide)
    return fail(d, "width " + std::to_string(width) + " out of range 1.." + std::to_string(kMaxSide));
  // Height 0 and INT32_MIN are refused. A negative height within range means the rows are stored
  // top-down.
  if (stored_height == 0 || stored_height == INT32_MIN || d.facts.height > kMaxSide)
    return fail(d, "height " + std::to_string(stored_height) + " out of range 1.." + std::to_string(kMaxSide) +
                       " (negative for top-down rows)");
  if (planes != 1) return fail(d, "planes " + std::to_string(planes) + ", must be 1");
  if (d.facts.bits != 8)
    return fail(d, std::to_string(d.facts.bits) + " bits per pixel: only 8-bit palette bitmaps are supported");
  if (d.facts.compression != 0)
    return fail(d, "compression " + std::to_string(d.facts.compression) + compression_name(d.facts.compression) +
                       ": only uncompressed (BI_RGB) bitmaps are supported");
  if (colours_used > 256) return fail(d, "palette of " + std::to_string(colours_used) + " colours, at most 256");
  // A colours-used field of 0 means a full 256-entry palette.
  d.facts.colours = colours_used ? colours_used : 256;

  const std::size_t palette_at = header_size;
  // Each palette entry takes 4 bytes. For example, 16 colours after a 40-byte header put the
  // pixels at 40 + 64 = 104.
  const std::size_t pixels_at = palette_at + std::size_t{d.facts.colours} * 4;
  if (pixels_at > n)
    return fail(d, "truncated palette: " + std::to_string(d.facts.colours) + " colours need " +
                       std::to_string(pixels_at - palette_at) + " bytes, " + std::to_string(n - palette_at) +
                       " present");
  // Rows are padded to a multiple of 4 bytes: width 5 gives stride 8, and width 8 stays 8.
  const std::size_t stride = (static_cast<std::size_t>(width) + 3) & ~std::size_t{3};
  const std::size_t rows = static_cast<std::size_t>(d.facts.height);
  // Compared against what remains after the palette, which pixels_at <= n keeps non-negative.
  // stride * rows is at most about 32768 * 32768, so the product cannot overflow a size_t.
  if (stride * rows > n - pixels_at)
    return fail(d, "truncated pixel rows: " + std::to_string(stride * rows) + " bytes needed, " +
                       std::to_string(n - pixels_at) + " present");

  // Palette index -> ARGB; pure black is the transparent colour.
  std::array<std::uint32_t, 256> argb_of{};
  // Entries past a short palette stay 0. No pixel can reach them, because short palettes are
  // range-checked a row at a time below.
  for (std::uint32_t i = 0; i < d.facts.colours; ++i) {
    const std::size_t at = palette_at + i * 4;  // blue, green, red, reserved
    const std::uint32_t rgb = std::uint32_t{dib[at + 2]} << 16 | std::uint32_t{dib[at + 1]} << 8 | dib[at];
    // Black maps to 0, which is fully transparent. Every other colour gets alpha 0xFF.
    argb_of[i] = rgb == 0 ? 0 : 0xFF000000u | rgb;
  }

  Bitmap bitmap;
  bitmap.width = width;
  bitmap.height = d.facts.height;
  // The uninitialised vector leaves the new pixels unset. The loop below writes every pixel of
  // every row before the bitmap is returned.
  bitmap.argb.resize(static_cast<std::size_t>(width) * rows);
  const auto row_width = static_cast<std::size_t>(width);
  for (std::size_t y = 0; y < rows; ++y) {
    // Output row y comes from stored row y when the rows are top-down, and otherwise from the
    // mirrored row. With 10 rows, output row 0 reads stored row 9.
    const std::size_t stored_row = d.facts.top_down ? y : rows - 1 - y;
    const unsigned char* row = dib.data() + pixels_at + stored_row * stride;
    // A whole palette admits every index; a short one is checked a row at a time.
    if (d.facts.colours < 256 && *std::max_element(row, row + row_width) >= d.facts.colours) {
      // Only for a bad row is the first offending column searched for, to name it in the message.
      const std::size_t x = static_cast<std::size_t>(
          std::find_if(row, row + row_width, [&](unsigned char i) { return i >= d.facts.colours; }) - row);
      return fail(d, "pixel (" + std::to_string(x) + "," + std::to_string(y) + ") uses colour " +
                         std::to_string(row[x]) + " of a " + std::to_string(d.facts.colours) + "-colour palette");
    }
    std::uint32_t* out = bitmap.argb.data() + y * row_width;
    for (std::size_t x = 0; x < row_width; ++x) out[x] = argb_of[row[x]];
  }
  d.bitmap = std::move(bitmap);
  return d;
}

DecodedDib decode_bmp_file(std::span<const unsigned char> file) {
  // Needs at least the 14-byte header and the 'BM' mark. Everything after those 14 bytes is
  // decoded as a DIB.
  if (file.size() < kFileHeaderSize || file[0] != 'B' || file[1] != 'M') {
    DecodedDib d;
    d.error = "not a .bmp file (no BM file header)";
    return d;
  }
  return decode_dib(file.subspan(kFileHeaderSize));
}

ModuleBitmaps read_bitmap_table(const gauge::BitmapResourceTable& table, const ModuleMemory* memory) {
  // Every entry gets a BitmapResourceInfo in table order, whether or not it decodes. A table-level
  // problem instead returns at once with no resources listed.
  ModuleBitmaps result;
  result.has_table = true;
  if (table.count > kMaxTableEntries) {
    result.errors.push_back("bitmap table claims " + std::to_string(table.count) + " entries");
    return result;
  }
  if (table.count > 0 && table.entries == nullptr) {
    result.errors.push_back("bitmap table of " + std::to_string(table.count) + " entries has no entries");
    return result;
  }
  // With memory given, the whole entries array must lie inside the module before any entry is
  // read.
  if (memory && !memory->holds_array(table.entries, table.count)) {
    result.errors.push_back("bitmap table of " + std::to_string(table.count) + " entries runs outside the module");
    return result;
  }
  std::set<std::uint32_t> seen;
  for (gauge::UINT32 i = 0; i < table.count; ++i) {
    const gauge::BitmapResource& entry = table.entries[i];
    BitmapResourceInfo info;
    info.id = entry.id;
    // A repeated id is reported and not decoded, so the map keeps the bitmap of the first entry
    // with that id.
    if (!seen.insert(entry.id).second) {
      info.error = "listed twice; the first entry is used";
    } else if (entry.dib == nullptr || entry.size == 0) {
      info.error = "no data";
    } else if (memory && !memory->holds(entry.dib, entry.size)) {
      info.error = "its " + std::to_string(entry.size) + " bytes run outside the module";
    } else {
      DecodedDib decoded = decode_dib({entry.dib, entry.size});
      info.facts = decoded.facts;
      info.error = decoded.error;
      // Only decodable bitmaps enter the map. The facts and the error are kept for every entry
      // either way.
      if (decoded.bitmap) result.bitmaps.emplace(entry.id, std::move(*decoded.bitmap));
    }
    if (!info.error.empty()) result.errors.push_back("bitmap " + hex_id(entry.id) + ": " + info.error);
    result.resources.push_back(std::move(info));
  }
  return result;
}

ModuleBitmaps load_module_bitmaps(void* dl_handle) {
  // A null handle, or a module without GaugeBitmapResources, gives an empty result with has_table
  // false.
  if (dl_handle == nullptr) return {};
  const auto* table = static_cast<const gauge::BitmapResourceTable*>(dlsym(dl_handle, "GaugeBitmapResources"));
  if (table == nullptr) return {};
  // The module's own memory bounds the table record and everything read through it.
  const ModuleMemory memory = ModuleMemory::of_library(dl_handle);
  // The table record itself is checked first, since read_bitmap_table reads count and entries from
  // it.
  if (!memory.holds(table, sizeof *table)) {
    ModuleBitmaps result;
    result.has_table = true;
    result.errors.push_back("bitmap table lies outside the module");
    return result;
  }
  return read_bitmap_table(*table, &memory);
}

}  // namespace host
