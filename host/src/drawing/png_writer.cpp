/*
 * Writes PNG files from cairo pictures. straight_rgba undoes premultiplication and reorders a
 * pixel's bytes; the put_png helpers append big-endian numbers and chunks with their CRC.
 * PngImageData filters each added row against the one above and hands batches of filtered rows to
 * one zlib deflate stream, whose output finish() completes. encode_png converts and adds every row
 * top to bottom, then writes signature and IHDR, one IDAT holding the whole compressed stream, and
 * IEND.
 */
#include "drawing/png_writer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "files/error.h"

namespace host {
namespace {

constexpr std::array<unsigned char, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// The fastest level: pictures are mostly flat artwork, which it packs well.
constexpr int kCompressionLevel = 1;
// Filtered rows are handed to zlib in batches of about this many bytes,
// small enough to stay in the cache between filtering and deflating.
constexpr std::size_t kBatchBytes = 64 * 1024;
// Filter type bytes that begin each row of PNG image data: 0 copies the row, 2 subtracts the row
// above.
constexpr unsigned char kFilterNone = 0, kFilterUp = 2;

// Straight RGBA is built as bytes in memory order on this little-endian host.
static_assert(std::endian::native == std::endian::little);

}  // namespace

// An opaque pixel only swaps red and blue, turning 0xFFRRGGBB into a word stored as R, G, B, A; a
// fully transparent pixel becomes zero; otherwise each channel is c * 255 / a rounded and capped
// at 255, so a = 128 and c = 64 give (16320 + 64) / 128 = 128.
std::uint32_t straight_rgba(std::uint32_t argb) {
  const std::uint32_t a = argb >> 24;
  if (a == 0xFF) return (argb & 0xFF00FF00u) | (argb >> 16 & 0xFFu) | (argb & 0xFFu) << 16;
  if (a == 0) return 0;
  const auto unpremultiply = [a](std::uint32_t c) { return std::min<std::uint32_t>(255, (c * 255 + a / 2) / a); };
  return a << 24 | unpremultiply(argb & 0xFF) << 16 | unpremultiply(argb >> 8 & 0xFF) << 8 |
         unpremultiply(argb >> 16 & 0xFF);
}

void put_png32(std::vector<unsigned char>& out, std::uint32_t v) {
  for (int shift : {24, 16, 8, 0}) out.push_back(static_cast<unsigned char>(v >> shift));
}

void put_png16(std::vector<unsigned char>& out, std::uint16_t v) {
  out.push_back(static_cast<unsigned char>(v >> 8));
  out.push_back(static_cast<unsigned char>(v));
}

// PNG lengths are limited to 2^31 - 1; the CRC covers the type and data from start, not the
// length.
void put_png_chunk(std::vector<unsigned char>& out, const char* type, const unsigned char* data, std::size_t size) {
  if (size > 0x7FFFFFFFu) throw Error("a PNG chunk of " + std::to_string(size) + " bytes is too long");
  put_png32(out, static_cast<std::uint32_t>(size));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  if (size) out.insert(out.end(), data, data + size);
  // The inner crc32 call yields zlib's starting CRC value.
  const uLong crc = crc32(crc32(0L, Z_NULL, 0), out.data() + start, static_cast<uInt>(out.size() - start));
  put_png32(out, static_cast<std::uint32_t>(crc));
}

void put_png_header(std::vector<unsigned char>& out, std::uint32_t width, std::uint32_t height) {
  out.insert(out.end(), kSignature.begin(), kSignature.end());
  std::vector<unsigned char> header;
  put_png32(header, width);
  put_png32(header, height);
  // Colour type 6 is RGBA.
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, standard filters, not interlaced
  put_png_chunk(out, "IHDR", header);
}

// pending_ is reserved for a batch plus one more filtered row with its filter byte, the most
// add_row holds before deflating, so appending does not reallocate.
PngImageData::PngImageData(std::size_t width) : row_bytes_(width * 4), above_(row_bytes_) {
  if (deflateInit(&z_, kCompressionLevel) != Z_OK) throw Error("cannot start compressing a picture");
  pending_.reserve(kBatchBytes + row_bytes_ + 1);
}

PngImageData::~PngImageData() { deflateEnd(&z_); }

void PngImageData::add_row(const std::uint32_t* straight) {
  const auto* row = reinterpret_cast<const unsigned char*>(straight);
  const std::size_t at = pending_.size();
  pending_.resize(at + 1 + row_bytes_);
  unsigned char* dst = pending_.data() + at;
  *dst++ = first_row_ ? kFilterNone : kFilterUp;
  if (first_row_) {
    std::memcpy(dst, row, row_bytes_);
  } else {
    for (std::size_t i = 0; i < row_bytes_; ++i) dst[i] = static_cast<unsigned char>(row[i] - above_[i]);
  }
  // The unfiltered row is kept as the next row's reference.
  std::memcpy(above_.data(), row, row_bytes_);
  first_row_ = false;
  // Rows build up until a batch is reached, then are deflated together.
  if (pending_.size() >= kBatchBytes) deflate_pending(Z_NO_FLUSH);
}

void PngImageData::deflate_pending(int flush) {
  z_.next_in = pending_.data();
  z_.avail_in = static_cast<uInt>(pending_.size());
  int status = Z_OK;
  // Output grows by at least a batch each turn and is trimmed by the space zlib left; without
  // finishing, the loop runs until all input is taken and zlib left output room, and when
  // finishing, until the stream ends.
  do {
    const std::size_t have = out_.size();
    const std::size_t room = std::max<std::size_t>(kBatchBytes, pending_.size() / 2);
    out_.resize(have + room);
    z_.next_out = out_.data() + have;
    z_.avail_out = static_cast<uInt>(room);
    status = deflate(&z_, flush);
    out_.resize(out_.size() - z_.avail_out);
    if (status == Z_STREAM_ERROR) throw Error("cannot compress a picture");
  } while (flush == Z_FINISH ? status != Z_STREAM_END : z_.avail_in > 0 || z_.avail_out == 0);
  // Every pending byte has been consumed by zlib when the loop ends, so the buffer is emptied for
  // the next batch.
  pending_.clear();
}

// Called once after the last row; the compressed bytes are moved out.
UninitialisedVector<unsigned char> PngImageData::finish() {
  deflate_pending(Z_FINISH);
  return std::move(out_);
}

std::string encode_png(const unsigned char* pixels, int width, int height, int stride) {
  // Pictures without pixels are refused before anything is set up.
  if (width <= 0 || height <= 0) throw Error("a picture needs at least one pixel");
  const auto w = static_cast<std::size_t>(width);
  PngImageData data(w);
  std::vector<std::uint32_t> row(w);
  for (int y = 0; y < height; ++y) {
    const auto* argb = reinterpret_cast<const std::uint32_t*>(pixels + static_cast<std::size_t>(y) * stride);
    for (std::size_t x = 0; x < w; ++x) row[x] = straight_rgba(argb[x]);
    data.add_row(row.data());
  }
  std::vector<unsigned char> out;
  put_png_header(out, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
  const auto compressed = data.finish();
  put_png_chunk(out, "IDAT", compressed.data(), compressed.size());
  put_png_chunk(out, "IEND", nullptr, 0);
  return {out.begin(), out.end()};
}

}  // namespace host
