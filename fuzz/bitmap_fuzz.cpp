// The host's bitmap reader on arbitrary bytes, as a module's resource (DIB)
// and as a .bmp file: a bitmap that agrees with its header, or an error,
// never a read outside the bytes. Bitmaps that read are also handed to the
// drawing side's image set (surfaces, window masks, needle arms), the way
// a module's bitmaps reach it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <span>
#include <string>

#include "fuzz_input.h"
#include "modules/bitmap.h"
#include "drawing/renderer.h"

namespace {

[[noreturn]] void finding(const std::string& what) {
  std::fprintf(stderr, "bitmap_fuzz finding: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

void check(const host::DecodedDib& d) {
  if (d.bitmap) {
    const host::Bitmap& b = *d.bitmap;
    if (!d.error.empty()) finding("a bitmap and an error: " + d.error);
    if (b.width != d.facts.width || b.height != d.facts.height) finding("size differs from the header");
    if (b.width <= 0 || b.height <= 0) finding("empty bitmap accepted");
    if (b.argb.size() != static_cast<std::size_t>(b.width) * static_cast<std::size_t>(b.height))
      finding("pixel count differs from the size");
    if (d.facts.bits != 8 || d.facts.compression != 0) finding("bitmap of an unsupported kind accepted");
  } else if (d.error.empty()) {
    finding("no bitmap and no error");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const unsigned char> bytes(data, size);
  const host::DecodedDib dib = host::decode_dib(bytes);
  check(dib);
  check(host::decode_bmp_file(bytes));

  // Table entries: the same bytes under two ids and one id listed twice,
  // then what drawing derives from them.
  const auto n = static_cast<gauge::UINT32>(size);
  const gauge::BitmapResource entries[] = {{0x100, n, data}, {0x101, n, data}, {0x100, n, data}};
  const host::ModuleBitmaps table = host::read_bitmap_table({3, entries});
  if (table.resources.size() != 3 || table.resources[2].error.empty()) finding("a repeated id was not refused");
  if (table.bitmaps.size() != (dib.bitmap ? 2u : 0u)) finding("the table and the reader disagree");
  if (!dib.bitmap || dib.bitmap->argb.size() > (1u << 16)) return 0;
  std::map<std::uint32_t, host::Bitmap> images = {{0x100, *dib.bitmap}, {0x101, *dib.bitmap}};
  host::ImageSet set(std::move(images));
  set.surface(0x100);
  set.window_mask(0x101);
  set.window_marks(0x101);
  fuzz::Input tail(data, size);
  set.needle_rest_angle(0x100, {static_cast<gauge::SINT32>(tail.i32() % 4096), static_cast<gauge::SINT32>(tail.i32() % 4096)});
  return 0;
}
