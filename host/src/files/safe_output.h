// Files the host writes (pictures, recorded frames, animations): whole or
// not at all, and never in place of something that is not a plain output.
//
// A file's bytes go to a temporary with a short random name, created
// exclusively and without following links in the target's own folder, and
// that temporary is renamed over the target relative to the opened folder.
// What is already at the target must be a regular file that is not one of
// the run's inputs: a folder, a device, a FIFO or a symbolic link there is
// refused and left as it was.
//
// Paths from a scenario are confined to the output folder: relative,
// without "..", and through no symbolic link below the folder. A path typed
// on the command line (-o) goes wherever it names.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>

namespace host {

// A file written in pieces as a run goes (an animation while it is
// recorded): the bytes go to the temporary beside the target, which
// replaces the target only on commit(). Dropped before that, the temporary
// is removed, and with it the folders made for it.
class OutputFile {
 public:
  OutputFile(OutputFile&&) noexcept;
  OutputFile& operator=(OutputFile&&) noexcept;
  ~OutputFile();

  // Adds bytes at the end. Throws host::Error.
  void append(std::string_view bytes);
  // Writes bytes again over some already appended, from `offset` on.
  void rewrite(std::uint64_t offset, std::string_view bytes);
  std::uint64_t size() const;
  // Puts the file in place of the target, checked again as write() does.
  void commit();

 private:
  friend class OutputFolder;
  struct Open;
  explicit OutputFile(std::unique_ptr<Open> open);
  std::unique_ptr<Open> open_;
};

class OutputFolder {
 public:
  // `root` empty: the working folder. It is made when first written to.
  explicit OutputFolder(std::filesystem::path root = {});

  const std::filesystem::path& root() const { return root_; }

  // A file the run reads (scenario, panel.cfg, background): no output may replace it.
  void protect(const std::filesystem::path& input);

  // What can be known before anything is written: the folders on the way
  // are folders (not links, when confined) and writable, and what is at the
  // target is a regular file that is not an input. Throws host::Error.
  void check(const std::filesystem::path& path, bool confined = true) const;

  // Writes the bytes to root/path. Missing folders on the way are made, and
  // removed again if the write fails. Throws host::Error.
  void write(const std::filesystem::path& path, std::string_view bytes, bool confined = true) const;

  // Starts a file written in pieces at root/path (see OutputFile), after
  // the same checks as write(). Throws host::Error.
  OutputFile open(const std::filesystem::path& path, bool confined = true) const;

  // The path as messages give it.
  std::string shown(const std::filesystem::path& path) const;

 private:
  std::filesystem::path root_;
  std::set<std::pair<dev_t, ino_t>> inputs_;
};

// A scenario's path for a file in the output folder, checked by its text:
// not empty, relative, without "..", ending in a file name. Throws
// host::Error starting with `what`.
std::filesystem::path confined_path(const std::string& text, const std::string& what);

// Pictures are written as PNG: a name with another extension is refused.
void require_png_name(const std::filesystem::path& path, const std::string& what);

}  // namespace host
