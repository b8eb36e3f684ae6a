// Animated PNG (APNG) written as its frames come, all of one size. The first
// frame is whole and is also the still image that viewers without animation
// show. Each later frame holds only the rectangle that changed since the one
// before, its unchanged pixels transparent and blended over it; a frame
// equal to the one before only lengthens that one's showing.
//
// Only the last distinct frame is held (its showing is not known until the
// next one differs), so memory does not grow with the recording's length;
// the frame count, known at the end, is written back into the header.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "files/uninitialised.h"

namespace host {

class AnimationEncoder {
 public:
  // Receives the file's bytes: appended in order (`offset` the size so far),
  // and at the end the header's frame count written again over its place.
  using Write = std::function<void(std::uint64_t offset, std::string_view bytes)>;

  AnimationEncoder(int width, int height, double seconds_per_frame, Write write);

  // Pixels in cairo's ARGB32 layout (premultiplied, native byte order).
  // Throws host::Error when the frame's size differs from the animation's.
  void add_frame(const unsigned char* pixels, int width, int height, int stride);
  // A frame the caller knows to be equal to the last one added: no pixel is
  // compared. Throws host::Error when no frame was added yet.
  void repeat_frame();
  std::size_t frames_added() const { return frames_added_; }

  // Writes the held frame, the end and the frame count; throws host::Error
  // when no frame was added.
  void finish();

 private:
  struct Frame {
    std::uint32_t x = 0, y = 0, width = 0, height = 0;
    std::uint32_t ticks = 1;  // showings of one frame time
    bool blend_over = false;
    UninitialisedVector<unsigned char> compressed;
  };

  void put(const std::vector<unsigned char>& bytes);
  void write_held();

  int width_, height_;
  std::uint16_t delay_ms_;
  Write write_;
  std::uint64_t written_ = 0;
  std::size_t frames_added_ = 0;
  std::uint32_t frames_written_ = 0, sequence_ = 0;
  bool holding_ = false;
  Frame held_;                           // the last distinct frame, not yet written
  std::vector<std::uint32_t> previous_;  // the last frame's pixels as given
  // Reused from frame to frame.
  std::vector<std::uint32_t> row_;
  std::vector<unsigned char> chunk_, data_;
};

// An animation kept in memory: `encoder` writes into the returned string.
AnimationEncoder::Write write_to(std::string& bytes);

}  // namespace host
