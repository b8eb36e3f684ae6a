// Animated PNG (APNG) from a sequence of PNG frames of one size: the first
// frame's pixels are the default image, so viewers without animation show it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace host {

// The bytes of the animated PNG (written by host::OutputFolder); throws
// host::Error naming a frame that cannot be used.
std::string animated_png(const std::vector<std::filesystem::path>& frames, double seconds_per_frame);

}  // namespace host
