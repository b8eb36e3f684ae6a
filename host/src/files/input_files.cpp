/*
 * Reads bounded input files, checks picture sizes before anything is allocated for them, and finds
 * paths without regard to case. read_input_file opens without blocking and refuses anything but a
 * regular file. It then reads in growing chunks, checking the limit against both the size fstat
 * reports and the bytes actually read. Failures throw host::Error naming the path and the system's
 * reason.
 */
#include "files/input_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <algorithm>

#include "files/error.h"

namespace host {
namespace {

// Closes the descriptor when it leaves scope, so every throw in read_input_file releases it. A
// negative value is never closed.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Compares byte by byte through std::tolower. Names of different lengths never match.
bool same_ignoring_case(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// Ten significant figures, so sizes such as 0.5 or 1e300 print compactly in a message.
std::string number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.10g", v);
  return text;
}

}  // namespace

std::string read_input_file(const std::filesystem::path& path, std::uintmax_t max_bytes, const std::string& what) {
  const std::string name = "cannot read " + what + " " + path.string();
  // Non-blocking, so that opening a FIFO with no writer returns at once.
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (fd.get() < 0) throw Error(name + ": " + std::strerror(errno));
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) throw Error(name + ": " + std::strerror(errno));
  if (S_ISDIR(st.st_mode)) throw Error(name + ": it is a folder");
  if (!S_ISREG(st.st_mode)) throw Error(name + ": not a regular file");
  // st_size is only what the file holds at this moment; the read loop below checks the limit
  // again.
  if (static_cast<std::uintmax_t>(st.st_size) > max_bytes)
    throw Error(what + " " + path.string() + " is larger than " + std::to_string(max_bytes) + " bytes");
  // Read up to one byte past the limit, to notice a file that grew.
  std::string text;
  std::size_t done = 0;
  for (;;) {
    if (done == text.size()) {
      if (text.size() > max_bytes)
        throw Error(what + " " + path.string() + " is larger than " + std::to_string(max_bytes) + " bytes");
      // The buffer grows to the reported size plus one, or by at least 64 KiB, but never past
      // max_bytes + 1. Example: a 100-byte file with a 1 MiB limit gets 65536 bytes, reads 100,
      // then reads 0. With a 10-byte limit, a file that grew to 20 bytes fills all 11 and is
      // refused on the next pass.
      text.resize(std::min<std::uintmax_t>(max_bytes + 1, std::max<std::uintmax_t>(st.st_size + 1, done + 65536)));
    }
    const ssize_t n = ::read(fd.get(), text.data() + done, text.size() - done);
    // A read interrupted by a signal is retried.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw Error(name + ": " + std::strerror(errno));
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  text.resize(done);
  return text;
}

void check_picture_size(double width, double height, const std::string& what) {
  // The negated comparisons also refuse NaN.
  if (!std::isfinite(width) || !std::isfinite(height) || !(width > 0) || !(height > 0))
    throw Error(what + ": a picture of " + number(width) + " x " + number(height) + " pixels cannot be drawn");
  // Sides are rounded up to whole pixels first, so 16384.5 is refused. The product is taken in
  // double, so it cannot overflow; 16384 x 16384 equals the pixel limit exactly and passes.
  if (std::ceil(width) > kMaxPictureSide || std::ceil(height) > kMaxPictureSide ||
      std::ceil(width) * std::ceil(height) > static_cast<double>(kMaxPicturePixels))
    throw Error(what + ": a picture of " + number(std::ceil(width)) + " x " + number(std::ceil(height)) +
                " pixels is larger than the host draws (" + std::to_string(kMaxPictureSide) + " pixels a side, " +
                std::to_string(kMaxPicturePixels) + " in all)");
}

std::filesystem::path find_ignoring_case(const std::filesystem::path& path) {
  std::error_code ec;
  // An exact match needs no search.
  if (std::filesystem::exists(path, ec)) return path;
  std::filesystem::path found = path.root_path();
  // Builds the path one part at a time. A part with neither an exact nor a case-blind match is
  // kept as written, so the final exists check fails and `path` is returned.
  for (const auto& part : path.relative_path()) {
    std::filesystem::path next = found / part;
    // '.' and '..' are never searched for.
    if (!std::filesystem::exists(next, ec) && part != "." && part != "..") {
      const std::string wanted = part.string();
      const auto folder = found.empty() ? std::filesystem::path(".") : found;
      // Takes the first entry, in the folder's iteration order, whose name matches. An error while
      // reading the folder ends the search.
      for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (same_ignoring_case(it->path().filename().string(), wanted)) {
          next = found / it->path().filename();
          break;
        }
      }
    }
    found = std::move(next);
  }
  return std::filesystem::exists(found, ec) ? found : path;
}

}  // namespace host
