// Animated PNG (APNG) from frames held in memory, all of one size. The first
// frame is whole and is also the still image that viewers without animation
// show. Each later frame holds only the rectangle that changed since the one
// before, its unchanged pixels transparent and blended over it; a frame
// equal to the one before only lengthens that one's showing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "files/uninitialised.h"

namespace host {

class AnimationEncoder {
 public:
  AnimationEncoder(int width, int height, double seconds_per_frame);

  // Pixels in cairo's ARGB32 layout (premultiplied, native byte order).
  // Throws host::Error when the frame's size differs from the animation's.
  void add_frame(const unsigned char* pixels, int width, int height, int stride);
  std::size_t frames_added() const { return frames_added_; }
  std::size_t frames_stored() const { return frames_.size(); }

  // The whole file's bytes (written by host::OutputFolder); throws
  // host::Error when no frame was added.
  std::string png() const;

 private:
  struct Frame {
    std::uint32_t x = 0, y = 0, width = 0, height = 0;
    std::uint32_t ticks = 1;  // showings of one frame time
    bool blend_over = false;
    UninitialisedVector<unsigned char> compressed;
  };

  int width_, height_;
  std::uint16_t delay_ms_;
  std::size_t frames_added_ = 0;
  std::vector<std::uint32_t> previous_;  // the last frame's pixels as given
  std::vector<Frame> frames_;
  // Reused from frame to frame.
  std::vector<std::uint32_t> row_;
};

}  // namespace host
