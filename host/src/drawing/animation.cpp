/*
 * Encodes an animated PNG frame by frame through a caller-supplied write function. add_frame
 * compares each frame with the stored previous pixels, finds the changed rectangle, compresses it
 * and holds it. The held frame is written only when the next distinct frame arrives or at finish,
 * because each equal frame lengthens its showing. The header and the frame-count chunk go out with
 * the first frame; finish appends IEND and writes the final count over that chunk at its fixed
 * offset.
 */
#include "drawing/animation.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "files/error.h"
#include "drawing/png_writer.h"

namespace host {

namespace {

// The signature and the header chunk come before the frame count's chunk.
constexpr std::uint64_t kFrameCountAt = 8 + 12 + 13;

// acTL has the same size whatever the count, so finish can overwrite it in place.
void put_frame_count(std::vector<unsigned char>& out, std::uint32_t frames) {
  std::vector<unsigned char> data;
  put_png32(data, frames);
  put_png32(data, 0);  // play for ever
  put_png_chunk(out, "acTL", data);
}

}  // namespace

// The delay is held in 16 bits of milliseconds: 0.0004 s rounds to 0 and is raised to 1, and
// anything above 65.535 s is capped.
AnimationEncoder::AnimationEncoder(int width, int height, double seconds_per_frame, Write write)
    : width_(width),
      height_(height),
      delay_ms_(static_cast<std::uint16_t>(std::clamp(std::lround(seconds_per_frame * 1000), 1L, 65535L))),
      write_(std::move(write)) {
  if (width <= 0 || height <= 0) throw Error("an animation needs a picture of at least one pixel");
}

void AnimationEncoder::put(const std::vector<unsigned char>& bytes) {
  // The offset is the byte count so far, so each call appends.
  write_(written_, {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
  written_ += bytes.size();
}

void AnimationEncoder::repeat_frame() {
  if (!holding_) throw Error("an animation frame was repeated before any was added");
  ++frames_added_;
  // Only lengthens the held frame's showing; nothing is compared or written.
  ++held_.ticks;
}

void AnimationEncoder::add_frame(const unsigned char* pixels, int width, int height, int stride) {
  if (width != width_ || height != height_)
    throw Error("animation frame of " + std::to_string(width) + "x" + std::to_string(height) + " in an animation of " +
                std::to_string(width_) + "x" + std::to_string(height_));
  ++frames_added_;
  const auto w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
  auto row_of = [&](std::size_t y) {
    return reinterpret_cast<const std::uint32_t*>(pixels + y * static_cast<std::size_t>(stride));
  };
  const bool first = previous_.empty();
  // The rectangle that changed since the frame before.
  std::size_t left = 0, right = w - 1, top = 0, bottom = h - 1;
  if (first) {
    previous_.resize(w * h);
  } else {
    auto same_row = [&](std::size_t y) { return std::memcmp(row_of(y), &previous_[y * w], w * 4) == 0; };
    while (top < h && same_row(top)) ++top;
    // Every row equals the frame before, so only the held frame's showing grows and nothing new is
    // held.
    if (top == h) {
      ++held_.ticks;
      return;
    }
    while (same_row(bottom)) --bottom;
    // The bottom scan needs no bound because row top differs. left and right start reversed, and
    // each row's scan stops at the widest extent found so far.
    left = w, right = 0;
    for (std::size_t y = top; y <= bottom; ++y) {
      const std::uint32_t* now = row_of(y);
      const std::uint32_t* was = &previous_[y * w];
      std::size_t x = 0;
      while (x < left && now[x] == was[x]) ++x;
      left = std::min(left, x);
      std::size_t r = w - 1;
      while (r > right && now[r] == was[r]) --r;
      right = std::max(right, r);
    }
  }
  // Its tick count is final now that a different frame has come.
  if (holding_) write_held();
  Frame& frame = held_;
  frame.ticks = 1;
  frame.x = static_cast<std::uint32_t>(left), frame.y = static_cast<std::uint32_t>(top);
  frame.width = static_cast<std::uint32_t>(right - left + 1), frame.height = static_cast<std::uint32_t>(bottom - top + 1);
  // Unchanged pixels go out transparent, blended over the frame before,
  // unless the new ones are not all opaque.
  bool all_opaque = true;
  for (std::size_t y = top; y <= bottom && all_opaque; ++y)
    for (std::size_t x = left; x <= right; ++x) all_opaque &= (row_of(y)[x] >> 24) == 0xFF;
  // The first frame is the whole picture and the still image, so it is never blended.
  frame.blend_over = !first && all_opaque;
  PngImageData data(frame.width);
  row_.resize(frame.width);
  for (std::size_t y = top; y <= bottom; ++y) {
    const std::uint32_t* now = row_of(y);
    std::uint32_t* was = &previous_[y * w];
    for (std::size_t x = left; x <= right; ++x)
      row_[x - left] = frame.blend_over && now[x] == was[x] ? 0 : straight_rgba(now[x]);
    // previous_ is updated only inside the rectangle, the only place it can differ.
    std::memcpy(was + left, now + left, frame.width * 4);
    data.add_row(row_.data());
  }
  frame.compressed = data.finish();
  if (first) {
    chunk_.clear();
    put_png_header(chunk_, static_cast<std::uint32_t>(width_), static_cast<std::uint32_t>(height_));
    // Count 0 for now; finish writes the final one over this chunk.
    put_frame_count(chunk_, 0);  // written again at the end
    put(chunk_);
  }
  holding_ = true;
}

void AnimationEncoder::write_held() {
  const Frame& f = held_;
  chunk_.clear();
  data_.clear();
  put_png32(data_, sequence_++);
  put_png32(data_, f.width);
  put_png32(data_, f.height);
  put_png32(data_, f.x);
  put_png32(data_, f.y);
  // A long showing is written in hundredths when milliseconds overflow.
  const double ms = double(delay_ms_) * f.ticks;
  // At 40 ms held for 2000 ticks, ms is 80000, written as 8000 hundredths of a second; beyond
  // 655.35 s it is capped.
  const bool hundredths = ms > 65535;
  put_png16(data_, static_cast<std::uint16_t>(std::min(65535.0, std::round(hundredths ? ms / 10 : ms))));
  put_png16(data_, hundredths ? 100 : 1000);
  data_.push_back(0);                    // dispose: leave the frame in place
  data_.push_back(f.blend_over ? 1 : 0);  // blend: over the frame before, or replace
  put_png_chunk(chunk_, "fcTL", data_);
  // The first frame's data goes in IDAT so viewers without animation show it; later frames use
  // fdAT, which carries its own sequence number after the fcTL's.
  if (frames_written_ == 0) {
    put_png_chunk(chunk_, "IDAT", f.compressed.data(), f.compressed.size());
  } else {
    data_.clear();
    put_png32(data_, sequence_++);
    data_.insert(data_.end(), f.compressed.begin(), f.compressed.end());
    put_png_chunk(chunk_, "fdAT", data_);
  }
  put(chunk_);
  ++frames_written_;
  holding_ = false;
}

void AnimationEncoder::finish() {
  if (!holding_) throw Error("no frames were recorded");
  write_held();
  chunk_.clear();
  put_png_chunk(chunk_, "IEND", nullptr, 0);
  put(chunk_);
  chunk_.clear();
  put_frame_count(chunk_, frames_written_);
  // Overwrites the acTL chunk that follows the header.
  write_(kFrameCountAt, {reinterpret_cast<const char*>(chunk_.data()), chunk_.size()});
}

AnimationEncoder::Write write_to(std::string& bytes) {
  return [&bytes](std::uint64_t offset, std::string_view more) {
    // Grows the string only when a write reaches past its end; the final frame-count write lands
    // inside it.
    if (bytes.size() < offset + more.size()) bytes.resize(offset + more.size());
    bytes.replace(offset, more.size(), more);
  };
}

}  // namespace host
