// Bitmaps of a gauge module: the 8-bit palette DIBs a module carries, read
// into pixels cairo can draw (CAIRO_FORMAT_ARGB32). Pure black is the
// simulator's transparent colour; every other colour is opaque.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "gauge/resources.h"
#include "modules/module_memory.h"
#include "files/uninitialised.h"

namespace host {

using Pixels = UninitialisedVector<std::uint32_t>;

struct Bitmap {
  int width = 0;
  int height = 0;
  // Premultiplied ARGB32, top row first, width pixels a row: pure black
  // (0,0,0) is 0 (fully transparent), every other colour 0xFFrrggbb.
  Pixels argb;

  std::uint32_t pixel(int x, int y) const { return argb[static_cast<std::size_t>(y) * width + x]; }
};

// What a DIB's header says, as far as it could be read.
struct DibFacts {
  int width = 0;
  int height = 0;           // rows, whatever the storage order
  bool top_down = false;    // stored with a negative height
  int bits = 0;
  std::uint32_t compression = 0;
  std::uint32_t colours = 0;  // palette entries
};

struct DecodedDib {
  DibFacts facts;
  std::optional<Bitmap> bitmap;  // absent when the DIB is malformed
  std::string error;             // why it is absent
};

// Reads what a Windows RT_BITMAP resource holds: BITMAPINFOHEADER (or a
// larger V4/V5 header), palette, rows padded to 4 bytes, bottom-up unless
// the height is negative. Only uncompressed 8-bit palette bitmaps are
// accepted. Every length is checked against `dib`; malformed input gives an
// error, never a read outside it.
DecodedDib decode_dib(std::span<const unsigned char> dib);

// The same for a .bmp file (14-byte file header, then the DIB).
DecodedDib decode_bmp_file(std::span<const unsigned char> file);

// One entry of a module's bitmap table, for reports.
struct BitmapResourceInfo {
  std::uint32_t id = 0;
  DibFacts facts;
  std::string error;  // empty when the bitmap was read
};

struct ModuleBitmaps {
  bool has_table = false;                        // the module exports GaugeBitmapResources
  std::map<std::uint32_t, Bitmap> bitmaps;       // every readable bitmap by id
  std::vector<BitmapResourceInfo> resources;     // every table entry, in table order
  std::vector<std::string> errors;               // one line per problem, naming the id

  // Null for an id the module holds no (readable) bitmap for: elements may
  // declare images that do not exist.
  const Bitmap* find(std::uint32_t id) const {
    auto it = bitmaps.find(id);
    return it == bitmaps.end() ? nullptr : &it->second;
  }
};

// With `memory`, the entries and every bitmap's bytes must lie inside it
// (an entry that does not is an error, never read).
ModuleBitmaps read_bitmap_table(const gauge::BitmapResourceTable& table, const ModuleMemory* memory = nullptr);

// Reads the table `GaugeBitmapResources` of a module opened with dlopen,
// checked against the module's own segments. A module without the table
// has no bitmaps (has_table false).
ModuleBitmaps load_module_bitmaps(void* dl_handle);

}  // namespace host
