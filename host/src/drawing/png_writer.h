// PNG writing for the host's pictures and animations: straight 8-bit RGBA,
// every row filtered "up" (the byte above subtracted, so flat artwork and
// unchanged areas become zeros) and deflated at zlib's fastest level as the
// rows come, so no whole filtered copy of a picture is ever held.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "files/uninitialised.h"

namespace host {

// Cairo's premultiplied native-order ARGB to straight RGBA bytes in memory
// order, packed in one word.
std::uint32_t straight_rgba(std::uint32_t argb);

// Big-endian numbers and whole chunks (length, type, data, CRC) appended to `out`.
void put_png32(std::vector<unsigned char>& out, std::uint32_t v);
void put_png16(std::vector<unsigned char>& out, std::uint16_t v);
void put_png_chunk(std::vector<unsigned char>& out, const char* type, const unsigned char* data, std::size_t size);
inline void put_png_chunk(std::vector<unsigned char>& out, const char* type, const std::vector<unsigned char>& data) {
  put_png_chunk(out, type, data.data(), data.size());
}

// The 8-byte signature and an IHDR for 8-bit RGBA, not interlaced.
void put_png_header(std::vector<unsigned char>& out, std::uint32_t width, std::uint32_t height);

// The image data of one picture (an IDAT's or fdAT's contents): rows of
// straight RGBA added top to bottom, then finish(). Throws host::Error when
// zlib fails.
class PngImageData {
 public:
  explicit PngImageData(std::size_t width);
  ~PngImageData();
  PngImageData(const PngImageData&) = delete;
  PngImageData& operator=(const PngImageData&) = delete;

  // `width` pixels of straight RGBA (see straight_rgba).
  void add_row(const std::uint32_t* straight);
  UninitialisedVector<unsigned char> finish();

 private:
  void deflate_pending(int flush);

  std::size_t row_bytes_;
  bool first_row_ = true;
  z_stream z_{};
  std::vector<unsigned char> above_;    // the row before, unfiltered
  std::vector<unsigned char> pending_;  // filtered rows not yet deflated
  UninitialisedVector<unsigned char> out_;
};

// A whole PNG file of a cairo ARGB32 picture (premultiplied, native order,
// `stride` bytes a row).
std::string encode_png(const unsigned char* pixels, int width, int height, int stride);

}  // namespace host
