/*
 * Writes output files through a temporary beside the target, renamed over it only when complete,
 * so a failed write leaves the target as it was. OutputFolder::check tests the path by name before
 * anything is made; open then walks the folders through descriptors with FolderWalk, making
 * missing ones, and creates the temporary. OutputFile writes into it and commit renames it; until
 * then, destroying the OutputFile removes the temporary and the folders made for it. protect
 * records inputs by device and inode, and a target that is one of them, or is not a regular file,
 * is refused.
 */
#include "files/safe_output.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "files/error.h"

namespace host {
namespace fs = std::filesystem;
namespace {

// Owns one file descriptor and closes it when destroyed or replaced; it moves but does not copy,
// and release hands the descriptor over without closing it.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    return *this;
  }
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

std::string reason(int error) { return std::strerror(error); }

const char* kind_of(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISLNK(mode)) return "a symbolic link";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

// The folders a target is reached through: `lead` is followed wherever its
// links go (the user's own folder); `inner` lies below it and may hold no link.
struct Route {
  fs::path lead, inner;
  std::string name;
};

// Confined, links are followed only up to root and not below it; unconfined, the whole parent of
// root/path is followed. Example: root "out", path "a/b.png", confined gives lead "out", inner
// "a", name "b.png".
Route route_of(const fs::path& root, const fs::path& path, bool confined) {
  if (confined) return {root, path.parent_path(), path.filename().string()};
  const fs::path full = root / path;
  return {full.parent_path(), {}, full.filename().string()};
}

// A short name for the temporary, so that any file name the system allows
// can still be written beside it.
std::string temporary_name() {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char random[8] = {};
  // When getrandom cannot fill all eight bytes, the process id and a counter fill the first bytes
  // instead and the rest stay zero; a name already taken is retried in OutputFolder::open.
  if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
    static unsigned counter = 0;
    const unsigned mix = static_cast<unsigned>(::getpid()) * 2654435761u + ++counter;
    std::memcpy(random, &mix, sizeof mix);
  }
  std::string name = ".panel-";
  // Each byte picks one of 36 characters, so the name is ".panel-" plus eight characters.
  for (unsigned char r : random) name += kLetters[r % (sizeof kLetters - 1)];
  return name;
}

// Opens the folders of a route one by one relative to the last, making the
// missing ones; those it made are removed again unless the write succeeds.
class FolderWalk {
 public:
  explicit FolderWalk(std::string shown) : shown_(std::move(shown)) {}
  // Separate from the constructor, so that a failure on the way still
  // removes the folders made before it.
  void open(const Route& route) {
    // Each folder is opened relative to the descriptor of the one before, so the walk continues
    // from the folders it actually opened.
    folder_ = Descriptor(::open(route.lead.is_absolute() ? "/" : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder_.get() < 0) fail(reason(errno));
    for (const auto& part : route.lead.relative_path()) enter(part, true);
    for (const auto& part : route.inner) enter(part, false);
  }
  ~FolderWalk() {
    if (kept_) return;
    // Removes the folders it made, deepest first; removing a folder fails while it holds anything,
    // so only empty ones go.
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) ::unlinkat(it->first.get(), it->second.c_str(), AT_REMOVEDIR);
  }
  int folder() const { return folder_.get(); }
  void keep() { kept_ = true; }
  [[noreturn]] void fail(const std::string& why) const { throw Error("cannot write " + shown_ + ": " + why); }

 private:
  void enter(const fs::path& part, bool follow) {
    const std::string name = part.string();
    if (name.empty() || name == ".") return;
    walked_ /= part;
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW);
    int fd = ::openat(folder_.get(), name.c_str(), flags);
    // A missing folder is made; EEXIST means it appeared meanwhile and it is simply opened. The
    // parent's descriptor is duplicated because folder_ is replaced on the next step.
    if (fd < 0 && errno == ENOENT) {
      if (::mkdirat(folder_.get(), name.c_str(), 0777) == 0)
        made_.emplace_back(Descriptor(::dup(folder_.get())), name);
      else if (errno != EEXIST)
        fail("cannot make the folder " + walked_.string() + ": " + reason(errno));
      fd = ::openat(folder_.get(), name.c_str(), flags);
    }
    if (fd < 0) {
      // With O_NOFOLLOW, a link in place of the folder reports ELOOP.
      if (errno == ELOOP && !follow) fail(walked_.string() + " is a symbolic link, which may lead out of the output folder");
      if (errno == ENOTDIR) fail(walked_.string() + " is not a folder");
      fail(walked_.string() + ": " + reason(errno));
    }
    folder_ = Descriptor(fd);
  }

  std::string shown_;
  Descriptor folder_;
  fs::path walked_;
  std::vector<std::pair<Descriptor, std::string>> made_;
  bool kept_ = false;
};

}  // namespace

OutputFolder::OutputFolder(fs::path root) : root_(std::move(root)) {}

// stat follows links, so an input reached through a link is recorded as the file it leads to; a
// path that cannot be stat'ed is not recorded.
void OutputFolder::protect(const fs::path& input) {
  struct stat st {};
  if (::stat(input.c_str(), &st) == 0) inputs_.emplace(st.st_dev, st.st_ino);
}

std::string OutputFolder::shown(const fs::path& path) const { return (root_ / path).string(); }

// Checks by path name without making anything, so problems are reported before open makes folders;
// open repeats the target checks through the opened folder.
void OutputFolder::check(const fs::path& path, bool confined) const {
  const std::string shown_path = shown(path);
  const auto fail = [&](const std::string& why) { throw Error("cannot write " + shown_path + ": " + why); };
  const Route route = route_of(root_, path, confined);
  if (route.name.empty() || route.name == "." || route.name == "..") fail("that names a folder, not a file");
  fs::path at = route.lead.is_absolute() ? fs::path("/") : fs::path();
  struct stat st {};
  const auto walk = [&](const fs::path& parts, bool follow) {
    for (const auto& part : parts.relative_path()) {
      if (part.empty() || part == ".") continue;
      at /= part;
      // A missing folder ends the check early: open makes it, and nothing below it exists yet.
      if ((follow ? ::stat(at.c_str(), &st) : ::lstat(at.c_str(), &st)) != 0) return false;  // made when written
      if (S_ISLNK(st.st_mode)) fail(at.string() + " is a symbolic link, which may lead out of the output folder");
      if (!S_ISDIR(st.st_mode)) fail(at.string() + " is not a folder");
    }
    return true;
  };
  if (!walk(route.lead, true) || !walk(route.inner, false)) return;
  const fs::path folder = at.empty() ? fs::path(".") : at;
  // With an empty relative route the folder is the working folder.
  if (::access(folder.c_str(), W_OK) != 0) fail(reason(errno));
  if (::lstat((folder / route.name).c_str(), &st) != 0) return;
  if (!S_ISREG(st.st_mode)) fail(std::string("it is ") + kind_of(st.st_mode) + ", not a regular file; left as it is");
  if (inputs_.contains({st.st_dev, st.st_ino})) fail("it is one of the run's own inputs");
}

struct OutputFile::Open {
  explicit Open(std::string shown) : walk(std::move(shown)) {}
  // The temporary is unlinked in the body, before the members are destroyed, so the folder is
  // empty again by the time the walk removes the folders it made.
  ~Open() {
    if (!temporary.empty()) ::unlinkat(walk.folder(), temporary.c_str(), 0);
  }
  // Whatever is at the target now must still be a regular file that is no input.
  void check_target() const {
    struct stat st {};
    if (::fstatat(walk.folder(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return;
    if (!S_ISREG(st.st_mode)) walk.fail(std::string("it is ") + kind_of(st.st_mode) + ", not a regular file; left as it is");
    if (inputs.contains({st.st_dev, st.st_ino})) walk.fail("it is one of the run's own inputs");
  }

  FolderWalk walk;
  std::string name, temporary;  // temporary: empty once renamed or removed
  Descriptor file;
  std::uint64_t size = 0;
  std::set<std::pair<dev_t, ino_t>> inputs;
};

OutputFile::OutputFile(std::unique_ptr<Open> open) : open_(std::move(open)) {}
OutputFile::OutputFile(OutputFile&&) noexcept = default;
OutputFile& OutputFile::operator=(OutputFile&&) noexcept = default;
OutputFile::~OutputFile() = default;

void OutputFile::append(std::string_view bytes) {
  if (!open_ || open_->temporary.empty()) throw Error("an output file was written after it was finished");
  rewrite(open_->size, bytes);
}

void OutputFile::rewrite(std::uint64_t offset, std::string_view bytes) {
  if (!open_ || open_->temporary.empty()) throw Error("an output file was written after it was finished");
  // Writes may overwrite or extend but not leave a gap: offset may equal size. Example: with size
  // 100, 20 bytes at offset 90 make the size 110.
  if (offset > open_->size) throw Error("an output file was written beyond its end");
  while (!bytes.empty()) {
    const ssize_t n = ::pwrite(open_->file.get(), bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    // pwrite may write fewer bytes than asked, so the loop continues where it stopped; a return of
    // 0 is reported as an I/O error, as retrying it would not advance.
    if (n <= 0) open_->walk.fail(reason(n < 0 ? errno : EIO));
    bytes.remove_prefix(static_cast<std::size_t>(n));
    offset += static_cast<std::uint64_t>(n);
  }
  open_->size = std::max(open_->size, offset);
}

std::uint64_t OutputFile::size() const { return open_ ? open_->size : 0; }

void OutputFile::commit() {
  if (!open_ || open_->temporary.empty()) throw Error("an output file was finished twice");
  Open& o = *open_;
  // Closing first reports errors the system defers to close, before the temporary replaces
  // anything.
  if (::close(o.file.release()) != 0) o.walk.fail(reason(errno));
  // The target is checked again right before the rename, since it may have changed after open.
  o.check_target();
  if (::renameat(o.walk.folder(), o.temporary.c_str(), o.walk.folder(), o.name.c_str()) != 0) o.walk.fail(reason(errno));
  // Cleared so ~Open does not unlink the renamed file; keep() leaves the made folders in place.
  o.temporary.clear();
  o.walk.keep();
}

OutputFile OutputFolder::open(const fs::path& path, bool confined) const {
  check(path, confined);
  const Route route = route_of(root_, path, confined);
  auto o = std::make_unique<OutputFile::Open>(shown(path));
  o->walk.open(route);
  o->name = route.name;
  o->inputs = inputs_;
  // The target is checked again through the opened folder, where the walk has already refused
  // links below the lead.
  o->check_target();
  const int folder = o->walk.folder();
  for (int attempt = 0; attempt < 64 && o->file.get() < 0; ++attempt) {
    std::string temporary = temporary_name();
    // O_EXCL with O_NOFOLLOW only creates a new file, never opening an existing file or link;
    // EEXIST moves on to another name, up to 64 names.
    o->file = Descriptor(::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (o->file.get() >= 0) o->temporary = std::move(temporary);
    else if (errno != EEXIST) o->walk.fail(reason(errno));
  }
  if (o->file.get() < 0) o->walk.fail("no free temporary name");
  return OutputFile(std::move(o));
}

// An exception from append or commit destroys file, removing the temporary and any folders made
// for it.
void OutputFolder::write(const fs::path& path, std::string_view bytes, bool confined) const {
  OutputFile file = open(path, confined);
  file.append(bytes);
  file.commit();
}

fs::path confined_path(const std::string& text, const std::string& what) {
  if (text.empty()) throw Error(what + " takes a file name");
  const fs::path path(text);
  // A root or any ".." component could reach outside the output folder, so "a/../b.png" is refused
  // as "/tmp/b.png" is.
  const bool leaves = path.has_root_path() ||
                      std::any_of(path.begin(), path.end(), [](const fs::path& part) { return part == ".."; });
  if (leaves)
    throw Error(what + ": '" + text + "' is not inside the output folder; give a path relative to it (--out DIR)");
  const fs::path name = path.filename();
  // A path ending in a separator has an empty file name.
  if (name.empty() || name == ".") throw Error(what + ": '" + text + "' names a folder, not a file");
  return path;
}

void require_png_name(const fs::path& path, const std::string& what) {
  std::string ext = path.extension().string();
  // The extension is compared in lower case, so "Panel.PNG" passes.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  if (ext != ".png") throw Error(what + ": '" + path.string() + "' is not a .png name; pictures are written as PNG");
}

}  // namespace host
