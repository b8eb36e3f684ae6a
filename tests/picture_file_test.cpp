// Background pictures in the forms panel builders save them, read to the
// same pixels; pictures and input files past their limits refused before
// anything is allocated or waited on.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "files/error.h"
#include "files/input_files.h"
#include "drawing/picture_file.h"

namespace {

namespace fs = std::filesystem;

// A 4 x 2 picture: top row red, green, blue, black; bottom row white, grey, black, yellow.
struct Rgb {
  std::uint8_t r, g, b;
};
// Indexed as kPixels[row][column]. An 8-bit BMP gives each pixel the palette index row * 4 +
// column, so palette entry i is kPixels[i / 4][i % 4].
const Rgb kPixels[2][4] = {{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {0, 0, 0}},
                           {{255, 255, 255}, {128, 128, 128}, {0, 0, 0}, {255, 255, 0}}};

// Appends v low byte first, because BMP header fields are little-endian. For example, 40 becomes
// the bytes 0x28 0x00.
void put16(std::string& s, std::uint16_t v) { s += char(v & 0xFF), s += char(v >> 8); }
void put32(std::string& s, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s += char((v >> (8 * i)) & 0xFF);
}

// A BMP file: bits 8 (palette, compression 0 or RLE8 = 1), 24 or 32; rows
// bottom-up, or top-down with a negative height.
std::string bmp(int bits, std::uint32_t compression = 0, bool top_down = false) {
  // Eight palette entries, one for each of the 2 x 4 pixels, so every index maps back to its own
  // colour.
  const int palette = bits == 8 ? 8 : 0;
  std::string pixels;
  for (int stored = 0; stored < 2; ++stored) {
    // Bottom-up files store the bottom row first, so stored row 0 is y = 1 unless top_down is set.
    const int y = top_down ? stored : 1 - stored;
    std::string row;
    for (int x = 0; x < 4; ++x) {
      const Rgb& p = kPixels[y][x];
      if (bits == 8) {
        // For example, pixel (2, 1) gets index 6, and palette entry 6 is kPixels[1][2], which is
        // black.
        row += char(y * 4 + x);  // palette index: one colour per pixel
      } else {
        // BMP stores each pixel's channels as blue, green, red.
        row += char(p.b), row += char(p.g), row += char(p.r);
        if (bits == 32) row += char(0);
      }
    }
    // Each of the four indices becomes a run of count 1 followed by the index. The pair 0, 0 then
    // ends the line, so a row grows from 4 to 10 bytes.
    if (compression == 1) {  // RLE8: runs of one, then end of line
      std::string runs;
      for (char index : row) runs += char(1), runs += index;
      row = runs + std::string("\0\0", 2);
    }
    while (compression == 0 && row.size() % 4) row += char(0);
    pixels += row;
  }
  // The pair 0, 1 after the last line ends the RLE8 bitmap.
  if (compression == 1) pixels += std::string("\0\1", 2);  // end of bitmap
  std::string info;
  put32(info, 40);
  put32(info, 4);
  // A height of -2 is stored as its two's-complement word, which a reader takes as signed and so
  // as top-down.
  put32(info, static_cast<std::uint32_t>(top_down ? -2 : 2));
  put16(info, 1);
  put16(info, static_cast<std::uint16_t>(bits));
  put32(info, compression);
  // The image size field is the exact byte count of the pixel data, RLE runs included.
  put32(info, static_cast<std::uint32_t>(pixels.size()));
  put32(info, 2835), put32(info, 2835);
  // The colours-used field equals the palette length, and the important-colours field is left at
  // 0.
  put32(info, palette), put32(info, 0);
  for (int i = 0; i < palette; ++i) {
    const Rgb& p = kPixels[i / 4][i % 4];
    // Palette entries are blue, green, red and a zero byte, in index order.
    info += char(p.b), info += char(p.g), info += char(p.r), info += char(0);
  }
  std::string file = "BM";
  // The file size is the 14-byte file header plus the info header, palette and pixels. The field
  // written two lines later is the offset where the pixels begin.
  put32(file, static_cast<std::uint32_t>(14 + info.size() + pixels.size()));
  put32(file, 0);
  put32(file, static_cast<std::uint32_t>(14 + info.size()));
  return file + info + pixels;
}

// Each test process gets its own temporary folder, named by its pid. The folder is cleared on
// construction in case an earlier process with the same pid left files, and removed with all
// contents on destruction.
class Scratch {
 public:
  Scratch() : dir_(fs::temp_directory_path() / ("picture_file_test_" + std::to_string(::getpid()))) {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  ~Scratch() { fs::remove_all(dir_); }
  fs::path write(const std::string& name, const std::string& bytes) const {
    // The unnamed stream closes at the end of this statement, so the file is complete before its
    // path is returned.
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
    return dir_ / name;
  }
  const fs::path& dir() const { return dir_; }

 private:
  fs::path dir_;
};

// Draws kPixels into a 4 x 2 RGB24 cairo surface and saves it as picture.png in the scratch
// folder.
fs::path png(const Scratch& scratch) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 4, 2);
  // cairo requires a flush before the surface's memory is written directly.
  cairo_surface_flush(s);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) {
      const Rgb& p = kPixels[y][x];
      // Rows are addressed by the surface's stride, which can exceed width * 4.
      auto* row = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s));
      // An RGB24 pixel is a native 32-bit word holding red, green and blue in its low three bytes.
      // The top byte is set to 0xFF here.
      row[x] = 0xFF000000u | std::uint32_t(p.r) << 16 | std::uint32_t(p.g) << 8 | p.b;
    }
  // Marks the direct writes so cairo uses them when it writes the PNG.
  cairo_surface_mark_dirty(s);
  const fs::path path = scratch.dir() / "picture.png";
  cairo_surface_write_to_png(s, path.c_str());
  cairo_surface_destroy(s);
  return path;
}

// Each BMP depth and layout and the PNG must decode to the same 4 x 2 pixels. BMP black is
// expected to come back fully clear (0), while PNG black stays opaque.
TEST(PictureFile, EveryCommonFormReadsToTheSamePixels) {
  const Scratch scratch;
  struct Form {
    const char* name;
    fs::path path;
    bool black_is_clear;
  };
  const Form forms[] = {
      {"8-bit palette", scratch.write("p8.bmp", bmp(8)), true},
      {"8-bit RLE", scratch.write("rle8.bmp", bmp(8, 1)), true},
      {"24-bit", scratch.write("p24.bmp", bmp(24)), true},
      {"24-bit top-down", scratch.write("p24td.bmp", bmp(24, 0, true)), true},
      {"32-bit", scratch.write("p32.bmp", bmp(32)), true},
      {"PNG", png(scratch), false},
  };
  for (const Form& form : forms) {
    const host::Bitmap b = host::read_picture_file(form.path);
    ASSERT_EQ(b.width, 4) << form.name;
    ASSERT_EQ(b.height, 2) << form.name;
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 4; ++x) {
        const Rgb& p = kPixels[y][x];
        const bool clear = form.black_is_clear && p.r == 0 && p.g == 0 && p.b == 0;
        // For example, pixel (3, 0) is black: a BMP form expects 0 there, and the PNG expects
        // 0xFF000000.
        const std::uint32_t expected = clear ? 0 : 0xFF000000u | std::uint32_t(p.r) << 16 | std::uint32_t(p.g) << 8 | p.b;
        EXPECT_EQ(b.pixel(x, y), expected) << form.name << " at " << x << "," << y;
      }
  }
}

// Each case is either refused with a message containing its expected text on one line, or, only
// for the truncated BMP, accepted with its width intact.
TEST(PictureFile, ASizeBeyondTheLimitsOrAFaultyFileIsRefusedWithOneLine) {
  const Scratch scratch;
  std::string wide = bmp(24), tall_png;
  // The width field sits at offset 18: the 14-byte file header plus the 4-byte info-header size.
  wide.replace(18, 4, std::string("\xA0\x86\x01\x00", 4));  // 100000 pixels wide
  std::string huge_area = bmp(24);
  huge_area.replace(18, 4, std::string("\x00\x40\x00\x00", 4));  // 16384 x 16385
  // The height field sits at offset 22. Its value, 16385, is one past the 16384 that
  // check_picture_size accepts below.
  huge_area.replace(22, 4, std::string("\x01\x40\x00\x00", 4));
  std::string truncated = bmp(24);
  // Dropping 10 of the 24 pixel bytes cuts into the second stored row, which is the top row of
  // this bottom-up file.
  truncated.resize(truncated.size() - 10);
  std::string png_bytes;
  {
    std::ifstream in(png(scratch), std::ios::binary);
    png_bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  std::string png_huge = png_bytes;
  // The PNG width sits at offset 16, after the 8-byte signature, the IHDR length and the IHDR
  // type. It is stored big-endian.
  png_huge.replace(16, 4, std::string("\x00\x00\x4E\x20", 4));  // 20000 wide
  struct Case {
    const char* name;
    std::string bytes;
    const char* message;
  };
  const Case cases[] = {
      {"wide.bmp", wide, "a picture of 100000 x 2 pixels is larger than the host draws"},
      {"area.bmp", huge_area, "a picture of 16384 x 16385 pixels is larger"},
      {"huge.png", png_huge, "a picture of 20000 x 2 pixels is larger"},
      {"short.bmp", truncated, "cannot read background"},
      {"empty.png", "", "neither a PNG nor a BMP picture"},
      {"text.bmp", "BMnot really", "neither a PNG nor a BMP picture"},
  };
  for (const Case& c : cases) {
    try {
      const host::Bitmap b = host::read_picture_file(scratch.write(c.name, c.bytes));
      // A truncated BMP may decode its rows partly; it never reads past them.
      EXPECT_STREQ(c.name, "short.bmp") << "accepted";
      EXPECT_EQ(b.width, 4);
    } catch (const host::Error& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find(c.message), std::string::npos) << c.name << ": " << what;
      // The message must fit on one line.
      EXPECT_EQ(what.find('\n'), std::string::npos);
    }
  }
}

TEST(InputFiles, OnlyRegularFilesWithinTheirSizeAreRead) {
  const Scratch scratch;
  const fs::path fifo = scratch.dir() / "fifo";
  // A named pipe has no writer here, so any attempt to read it would wait. The reader must refuse
  // it as not a regular file.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path big = scratch.write("big", "x");
  // Grows the one-byte file to 1025 bytes, one past the limit passed below.
  fs::resize_file(big, 1025);
  const fs::path fits = scratch.write("fits", std::string(1024, 'x'));
  struct Case {
    fs::path path;
    const char* message;
  };
  const Case cases[] = {
      {fifo, "not a regular file"},
      {"/dev/zero", "not a regular file"},
      {scratch.dir(), "it is a folder"},
      {scratch.dir() / "none", "No such file"},
      {big, "is larger than 1024 bytes"},
  };
  for (const Case& c : cases) {
    try {
      host::read_input_file(c.path, 1024, "thing");
      ADD_FAILURE() << c.path << " was read";
    } catch (const host::Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  // A file of exactly 1024 bytes is read in full.
  EXPECT_EQ(host::read_input_file(fits, 1024, "thing").size(), 1024u) << "a file of exactly the limit";
}

// Each side must be above 0 and at most 16384. Fractions are allowed when the side is under that
// bound (0.01 passes, 16384.5 does not). NaN and infinity are refused.
TEST(InputFiles, PictureSizesAreCheckedBeforeAnyConversion) {
  struct Case {
    double w, h;
    bool accepted;
  };
  const Case cases[] = {
      {16384, 16384, true},  {1, 1, true},       {16384.5, 1, false}, {16384, 16385, false},
      {1e300, 5, false},     {0, 5, false},      {-1, 5, false},      {std::nan(""), 5, false},
      {5, HUGE_VAL, false},  {0.01, 0.01, true},
  };
  for (const Case& c : cases) {
    if (c.accepted)
      EXPECT_NO_THROW(host::check_picture_size(c.w, c.h, "test")) << c.w << " x " << c.h;
    else
      EXPECT_THROW(host::check_picture_size(c.w, c.h, "test"), host::Error) << c.w << " x " << c.h;
  }
}

TEST(InputFiles, FileNamesAreFoundWithoutRegardToCase) {
  const Scratch scratch;
  fs::create_directories(scratch.dir() / "Panel");
  scratch.write("Panel/Back.BMP", "x");
  // Each path component is matched to the existing entry whatever its letter case.
  EXPECT_EQ(host::find_ignoring_case(scratch.dir() / "panel" / "back.bmp"), scratch.dir() / "Panel" / "Back.BMP");
  EXPECT_EQ(host::find_ignoring_case(scratch.dir() / "Panel" / "Back.BMP"), scratch.dir() / "Panel" / "Back.BMP");
  // When nothing matches, the whole path comes back unchanged, including the "panel" component,
  // which does exist as "Panel".
  EXPECT_EQ(host::find_ignoring_case(scratch.dir() / "panel" / "none.bmp"), scratch.dir() / "panel" / "none.bmp")
      << "a name that matches nothing stays as given";
}

}  // namespace
