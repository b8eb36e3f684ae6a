#include "host/animation.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

#include "host/error.h"

namespace host {
namespace {

constexpr std::array<unsigned char, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

struct Png {
  std::vector<unsigned char> header;  // IHDR data
  std::vector<unsigned char> data;    // all IDAT data, joined
};

std::uint32_t be32(const unsigned char* p) {
  return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

void put32(std::vector<unsigned char>& out, std::uint32_t v) {
  for (int shift : {24, 16, 8, 0}) out.push_back(static_cast<unsigned char>(v >> shift));
}

void put16(std::vector<unsigned char>& out, std::uint16_t v) {
  out.push_back(static_cast<unsigned char>(v >> 8));
  out.push_back(static_cast<unsigned char>(v));
}

Png read_png(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Error("cannot read the animation frame " + path.string());
  const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
  if (bytes.size() < 8 || !std::equal(kSignature.begin(), kSignature.end(), bytes.begin()))
    throw Error("animation frame " + path.string() + " is not a PNG file");
  Png png;
  for (std::size_t at = 8; at + 12 <= bytes.size();) {
    const std::uint32_t length = be32(&bytes[at]);
    if (length > bytes.size() - at - 12) throw Error("animation frame " + path.string() + " is truncated");
    const std::string type(reinterpret_cast<const char*>(&bytes[at + 4]), 4);
    const auto* data = &bytes[at + 8];
    if (type == "IHDR") png.header.assign(data, data + length);
    if (type == "IDAT") png.data.insert(png.data.end(), data, data + length);
    at += 12 + length;
  }
  if (png.header.size() != 13 || png.data.empty())
    throw Error("animation frame " + path.string() + " has no image");
  return png;
}

void put_chunk(std::string& out, const char* type, const std::vector<unsigned char>& data) {
  std::vector<unsigned char> chunk;
  put32(chunk, static_cast<std::uint32_t>(data.size()));
  chunk.insert(chunk.end(), type, type + 4);
  chunk.insert(chunk.end(), data.begin(), data.end());
  const uLong crc = crc32(crc32(0L, Z_NULL, 0), chunk.data() + 4, static_cast<uInt>(chunk.size() - 4));
  put32(chunk, static_cast<std::uint32_t>(crc));
  out.append(reinterpret_cast<const char*>(chunk.data()), chunk.size());
}

}  // namespace

std::string animated_png(const std::vector<std::filesystem::path>& frames, double seconds_per_frame) {
  if (frames.empty()) throw Error("no frames were recorded");
  std::string out;
  const Png first = read_png(frames.front());
  out.append(reinterpret_cast<const char*>(kSignature.data()), kSignature.size());
  put_chunk(out, "IHDR", first.header);
  std::vector<unsigned char> control;
  put32(control, static_cast<std::uint32_t>(frames.size()));
  put32(control, 0);  // play for ever
  put_chunk(out, "acTL", control);
  const auto delay = static_cast<std::uint16_t>(std::clamp(std::lround(seconds_per_frame * 1000), 1L, 65535L));
  std::uint32_t sequence = 0;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const Png png = i == 0 ? first : read_png(frames[i]);
    if (png.header != first.header) throw Error("animation frame " + frames[i].string() + " differs in size or format");
    std::vector<unsigned char> fc;
    put32(fc, sequence++);
    fc.insert(fc.end(), first.header.begin(), first.header.begin() + 8);  // width, height
    put32(fc, 0);                                                         // x, y offsets
    put32(fc, 0);
    put16(fc, delay);
    put16(fc, 1000);
    fc.push_back(0);  // dispose: none
    fc.push_back(0);  // blend: source
    put_chunk(out, "fcTL", fc);
    if (i == 0) {
      put_chunk(out, "IDAT", png.data);
    } else {
      std::vector<unsigned char> fd;
      put32(fd, sequence++);
      fd.insert(fd.end(), png.data.begin(), png.data.end());
      put_chunk(out, "fdAT", fd);
    }
  }
  put_chunk(out, "IEND", {});
  return out;
}

}  // namespace host
