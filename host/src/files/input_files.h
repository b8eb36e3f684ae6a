// Files the host reads from its user (scenarios, panel configurations,
// background pictures) and the pictures it draws: each bounded, so that no
// input makes the host wait for ever or take memory without limit.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace host {

inline constexpr int kMaxPictureSide = 16384;                    // pixels, either side
inline constexpr std::int64_t kMaxPicturePixels = 1LL << 28;     // width × height
inline constexpr std::uintmax_t kMaxScenarioBytes = 16u << 20;   // 16 MiB
inline constexpr std::uintmax_t kMaxPanelConfigBytes = 1u << 20; // 1 MiB
inline constexpr std::uintmax_t kMaxPictureFileBytes = 128u << 20;

// Reads a whole regular file of at most `max_bytes`. A FIFO, device or
// folder is refused without waiting on it. Throws host::Error starting
// "cannot read <what> <path>" or naming the size.
std::string read_input_file(const std::filesystem::path& path, std::uintmax_t max_bytes, const std::string& what);

// Refuses (host::Error naming `what`) a picture that is not finite and
// positive or is larger than the limits above; call it before allocating.
void check_picture_size(double width, double height, const std::string& what);

// The file at `path`, each part of it matched without regard to case when
// the exact name does not exist (as Windows finds files); `path` itself
// when nothing matches.
std::filesystem::path find_ignoring_case(const std::filesystem::path& path);

}  // namespace host
