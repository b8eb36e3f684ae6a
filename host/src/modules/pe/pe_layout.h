// The layout of a 32-bit Windows module (.gau) read from its file's bytes,
// with every field the loader acts on checked before anything is mapped or
// run: headers, sections, the data directories it reads, relocations,
// imports and the TLS directory. Plain code over bytes (no mapping, no
// module code), so it builds natively as well as in the 32-bit panel: its
// fuzz harness and tests run it on any machine.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace host::pe {

constexpr std::uint32_t kPageSize = 0x1000;

// Section characteristics.
constexpr std::uint32_t kSectionCode = 0x20, kSectionInitialisedData = 0x40;
constexpr std::uint32_t kSectionExecute = 0x20000000, kSectionWrite = 0x80000000;

// The data directories the loader reads.
enum Directory : unsigned { kExports = 0, kImports = 1, kResources = 2, kRelocations = 5, kTls = 9 };

struct DataDirectory {
  std::uint32_t rva = 0, size = 0;
};

struct Section {
  std::string name;
  std::uint32_t rva = 0;
  std::uint32_t span = 0;        // bytes mapped, whole pages
  std::uint32_t file_bytes = 0;  // bytes copied from the file; the rest of the span is zero
  std::uint32_t raw_offset = 0;
  std::uint32_t characteristics = 0;
  bool executable() const { return characteristics & kSectionExecute; }
  bool writable() const { return characteristics & kSectionWrite; }
};

// What start-up needs of the TLS directory, as offsets into the image.
struct TlsPlan {
  bool present = false;
  std::uint32_t template_rva = 0, template_size = 0, zero_fill = 0, index_rva = 0;
  std::vector<std::uint32_t> callbacks;  // in the order they run
};

// The address to bind for DLL!name, or nothing when the host has none.
using ImportResolver = std::function<std::optional<std::uint32_t>(const std::string& dll, const std::string& name)>;

class Layout {
 public:
  // Reads and checks the headers and section table; throws host::Error
  // "<file name>: <fault>".
  Layout(std::span<const std::uint8_t> file, std::string file_name);

  std::uint32_t image_base() const { return image_base_; }
  std::uint32_t image_size() const { return image_size_; }  // whole pages
  std::uint32_t entry_point() const { return entry_point_; }
  std::uint32_t headers_size() const { return headers_size_; }
  std::uint32_t headers_span() const;  // whole pages, at least one
  bool relocations_stripped() const { return relocations_stripped_; }
  const std::vector<Section>& sections() const { return sections_; }
  DataDirectory directory(Directory d) const { return directories_[d]; }
  const std::string& file_name() const { return file_name_; }

  // Whether [rva, rva + length) lies in bytes an executable section holds
  // from the file.
  bool holds_code(std::uint64_t rva, std::uint64_t length = 1) const;

  [[noreturn]] void fail(const std::string& fault) const;

 private:
  void read_sections(std::span<const std::uint8_t> file, std::uint64_t table, std::uint16_t count);
  void check_directories();

  std::string file_name_;
  std::uint32_t image_base_ = 0, image_size_ = 0, entry_point_ = 0, headers_size_ = 0;
  bool relocations_stripped_ = false;
  DataDirectory directories_[16];
  std::vector<Section> sections_;

};

// Everything the loader does to an image before module code may run, on
// bytes alone: the headers and sections copied into `image` (image_size()
// bytes, zero), every address of the relocation table moved to `base`, the
// imports bound by `resolve`, and the TLS directory read and checked.
// Throws host::Error "<file name>: <fault>".
TlsPlan prepare_image(const Layout& layout, std::span<const std::uint8_t> file, std::span<std::uint8_t> image,
                      std::uint32_t base, const ImportResolver& resolve);

}  // namespace host::pe
