// Animated PNG (APNG) from a sequence of PNG frames of one size: the first
// frame's pixels are the default image, so viewers without animation show it.
#pragma once

#include <filesystem>
#include <vector>

namespace host {

// Throws host::Error naming the frame or output that cannot be used.
void write_animated_png(const std::vector<std::filesystem::path>& frames, double seconds_per_frame,
                        const std::filesystem::path& output);

}  // namespace host
