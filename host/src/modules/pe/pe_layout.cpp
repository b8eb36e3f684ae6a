/*
 * Validates the headers and section table of a 32-bit x86 PE DLL, then prepares a mapped copy of
 * it. The Layout constructor reads every header field through bounds-checked offsets into the file
 * and throws an Error naming the file at the first inconsistency. prepare_image then uses
 * ImageWork on the mapped image. It copies the headers and section bytes, applies base
 * relocations, fills the import address table through the resolver, and reads the TLS directory
 * into a TlsPlan. Each step reads only what the earlier ones have checked.
 */
#include "modules/pe/pe_layout.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "files/error.h"

namespace host::pe {
namespace {

// Offsets into the file header and the PE32 optional header.
constexpr std::uint64_t kMachine = 4, kSectionCount = 6, kOptionalSize = 20, kCharacteristics = 22;
// The optional header starts 24 bytes past the PE signature: 4 signature bytes and the 20-byte
// file header.
constexpr std::uint64_t kOptional = 24;
// Offsets within the PE32 optional header.
constexpr std::uint64_t kMagic = 0, kEntryPoint = 16, kImageBase = 28, kSectionAlignment = 32, kImageSize = 56,
                        kHeadersSize = 60, kDirectoryCount = 92, kDirectories = 96;
// 224 is 96 plus 16 directory entries of 8 bytes, so every directory slot lies inside the checked
// header.
constexpr std::uint64_t kOptionalHeaderSize = 224, kSectionHeaderSize = 40;

constexpr std::uint16_t kFileRelocationsStripped = 0x1, kFileDll = 0x2000;
// 256 MiB.
constexpr std::uint32_t kLargestImage = 256u << 20;

// Little-endian reads from a span whose bounds the caller has checked.
std::uint16_t u16(std::span<const std::uint8_t> b, std::uint64_t at) {
  // Span indexing is not bounds-checked here, so every caller first checks with fits or in_image.
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}
std::uint32_t u32(std::span<const std::uint8_t> b, std::uint64_t at) {
  return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
         std::uint32_t(b[at + 3]) << 24;
}
// Little-endian, the inverse of u32.
void put_u32(std::span<std::uint8_t> b, std::uint64_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Never computes at + length, so it cannot wrap. at 0xFFFFFFF0, length 0x20 and size 0x1000 give
// false.
bool fits(std::uint64_t at, std::uint64_t length, std::uint64_t size) { return at <= size && length <= size - at; }

// The mask requires kPageSize to be a power of two. With 0x1000-byte pages, 0x1234 becomes 0x2000
// and 0 stays 0.
std::uint64_t page_up(std::uint64_t n) { return (n + kPageSize - 1) & ~std::uint64_t(kPageSize - 1); }

std::string hex(std::uint64_t n) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(n));
  return text;
}

// The smallest record each directory the loader reads must hold.
struct DirectoryShape {
  Directory which;
  const char* name;
  std::uint32_t entry;
};
// Minimum sizes in bytes; directories not listed here are not checked.
constexpr DirectoryShape kDirectoryShapes[] = {{kExports, "export directory", 40},
                                               {kImports, "import directory", 20},
                                               {kResources, "resource directory", 16},
                                               {kRelocations, "relocation table", 8},
                                               {kTls, "TLS directory", 24}};

}  // namespace

// const, so ImageWork can report through the Layout it holds.
void Layout::fail(const std::string& fault) const { throw Error(file_name_ + ": " + fault); }

// The checks run in order, so each field is read only after its offset has been shown to lie in
// the file.
Layout::Layout(std::span<const std::uint8_t> file, std::string file_name) : file_name_(std::move(file_name)) {
  // 0x40 bytes are needed to read the PE offset at 0x3C.
  if (file.size() < 0x40 || file[0] != 'M' || file[1] != 'Z') fail("not a Windows module (no MZ header)");
  const std::uint64_t pe = u32(file, 0x3C);
  if (!fits(pe, 4, file.size()) || std::memcmp(file.data() + pe, "PE\0\0", 4) != 0)
    fail("not a Windows module (no PE header)");
  // Covers the file header and the full 224-byte optional header, so all fixed-offset reads below
  // are in bounds.
  if (!fits(pe, kOptional + kOptionalHeaderSize, file.size())) fail("file is cut short inside its headers");
  const std::uint64_t opt = pe + kOptional;
  if (u16(file, pe + kMachine) != 0x14C) fail("not a 32-bit x86 module");
  const std::uint16_t characteristics = u16(file, pe + kCharacteristics);
  if (!(characteristics & kFileDll)) fail("not a DLL");
  // relocate later refuses to move a module with this flag.
  relocations_stripped_ = characteristics & kFileRelocationsStripped;
  const std::uint16_t optional_size = u16(file, pe + kOptionalSize);
  // A larger optional header is allowed; the section table starts after its declared size.
  if (optional_size < kOptionalHeaderSize) fail("optional header too short");
  if (u16(file, opt + kMagic) != 0x10B) fail("not a PE32 module");
  // Each section must start on its own page so it can be given separate page protections.
  if (u32(file, opt + kSectionAlignment) != kPageSize) fail("sections are not aligned to pages");
  const std::uint32_t image_size = u32(file, opt + kImageSize);
  if (image_size == 0 || image_size > kLargestImage) fail("implausible image size " + hex(image_size));
  // Rounded up to whole pages, which is the size that map_image maps.
  image_size_ = static_cast<std::uint32_t>(page_up(image_size));
  image_base_ = u32(file, opt + kImageBase);
  entry_point_ = u32(file, opt + kEntryPoint);
  headers_size_ = u32(file, opt + kHeadersSize);
  if (headers_size_ > file.size())
    fail("SizeOfHeaders " + hex(headers_size_) + " runs past the end of the file (" + std::to_string(file.size()) +
         " bytes)");
  if (headers_size_ > image_size_) fail("SizeOfHeaders " + hex(headers_size_) + " is larger than the image");
  // Directories past the count the file gives are absent.
  const std::uint32_t directory_count = std::min<std::uint32_t>(u32(file, opt + kDirectoryCount), 16);
  // Each entry is a (rva, size) pair of 4-byte words.
  for (std::uint32_t i = 0; i < directory_count; ++i)
    directories_[i] = {u32(file, opt + kDirectories + 8 * i), u32(file, opt + kDirectories + 8 * i + 4)};
  read_sections(file, opt + optional_size, u16(file, pe + kSectionCount));
  // The entry point must lie within the file-backed bytes of an executable section.
  if (entry_point_ && !holds_code(entry_point_))
    fail("entry point " + hex(entry_point_) + " lies outside the module's code");
  check_directories();
}

// count is at most 65535, so count times 40 cannot overflow 64 bits. Sections must come in
// ascending, non-overlapping RVA order, each starting at or after the previous one's mapped end.
void Layout::read_sections(std::span<const std::uint8_t> file, std::uint64_t table, std::uint16_t count) {
  if (!fits(table, count * kSectionHeaderSize, file.size())) fail("file is cut short inside its section table");
  // Starting at the header span keeps every section off the headers' pages.
  std::uint64_t mapped_end = headers_span();
  for (std::uint16_t i = 0; i < count; ++i) {
    const std::uint64_t at = table + i * kSectionHeaderSize;
    Section s;
    // Names stop at 8 bytes or at the first NUL.
    for (std::uint64_t c = at; c < at + 8 && file[c]; ++c)  // for messages: printable ASCII only
      s.name += file[c] >= 0x20 && file[c] < 0x7F ? static_cast<char>(file[c]) : '?';
    const std::uint32_t virtual_size = u32(file, at + 8), raw_size = u32(file, at + 16);
    s.rva = u32(file, at + 12);
    s.raw_offset = u32(file, at + 20);
    s.characteristics = u32(file, at + 36);
    const std::string called = "section " + std::to_string(i + 1) + " (" + s.name + ")";
    // A section without a virtual size maps its raw size.
    const std::uint64_t bytes = virtual_size ? virtual_size : raw_size;
    if (s.rva % kPageSize) fail(called + " does not start on a page");
    // With headers_size 0x400 and 0x1000-byte pages, the headers span the first page; a first
    // section at 0x0 gets "overlaps the headers", while a later one that falls before the previous
    // section's end gets "overlaps the section before it".
    if (s.rva < mapped_end)
      fail(called + (i == 0 || s.rva < page_up(headers_size_) ? " overlaps the headers" : " overlaps the section before it"));
    // The page-rounded span must fit, since the whole span is mapped and protected.
    if (!fits(s.rva, page_up(bytes), image_size_)) fail(called + " lies outside the image");
    if (raw_size && !fits(s.raw_offset, raw_size, file.size()))
      fail(called + " has raw data beyond the end of the file");
    // Sections flagged as code or initialised data need bytes in the file; uninitialised data may
    // have none and stays zero.
    if (bytes && !raw_size && (s.characteristics & (kSectionCode | kSectionInitialisedData)))
      fail(called + " holds code or initialised data but has none in the file");
    // With virtual size 0x1234 and raw size 0x1400, span is 0x2000 and file_bytes 0x1234, so raw
    // bytes beyond the virtual size are not copied.
    s.span = static_cast<std::uint32_t>(page_up(bytes));
    s.file_bytes = static_cast<std::uint32_t>(std::min<std::uint64_t>(raw_size, bytes));
    // An empty section does not move mapped_end, so the next one may start at the same RVA.
    if (s.span) mapped_end = s.rva + std::uint64_t(s.span);
    sections_.push_back(std::move(s));
  }
}

// An all-zero directory counts as absent. Any other must hold at least one entry and lie wholly
// within one section's page-rounded span.
void Layout::check_directories() {
  for (const DirectoryShape& shape : kDirectoryShapes) {
    const DataDirectory d = directories_[shape.which];
    if (d.rva == 0 && d.size == 0) continue;
    if (d.size < shape.entry)
      fail(std::string(shape.name) + " at " + hex(d.rva) + " is smaller than one entry (" + std::to_string(d.size) +
           " bytes)");
    const bool inside = std::any_of(sections_.begin(), sections_.end(), [&](const Section& s) {
      return d.rva >= s.rva && fits(d.rva - s.rva, d.size, s.span);
    });
    if (!inside) fail(std::string(shape.name) + " at " + hex(d.rva) + " lies outside the module's sections");
  }
}

// At least one page, even when SizeOfHeaders is 0.
std::uint32_t Layout::headers_span() const {
  return static_cast<std::uint32_t>(std::max<std::uint64_t>(kPageSize, page_up(headers_size_)));
}

// Measured against file_bytes, not span, so the zero-filled tail of a code section does not count
// as code.
bool Layout::holds_code(std::uint64_t rva, std::uint64_t length) const {
  return std::any_of(sections_.begin(), sections_.end(), [&](const Section& s) {
    return s.executable() && rva >= s.rva && fits(rva - s.rva, length, s.file_bytes);
  });
}

namespace {

// Works on the mapped image, bounds-checked against its size rather than the file's. base_ is the
// 32-bit address the image actually lives at.
class ImageWork {
 public:
  ImageWork(const Layout& layout, std::span<std::uint8_t> image, std::uint32_t base)
      : layout_(layout), image_(image), base_(base) {}

  // headers_size and every section's raw range were checked against the file by Layout, and
  // file_bytes never exceeds span.
  void copy(std::span<const std::uint8_t> file, std::uint32_t headers_size) {
    std::memcpy(image_.data(), file.data(), headers_size);
    for (const Section& s : layout_.sections())
      if (s.file_bytes) std::memcpy(image_.data() + s.rva, file.data() + s.raw_offset, s.file_bytes);
  }

  void relocate(bool stripped) {
    // Unsigned wraparound lets one addition move in either direction. Image base 0x10000000 and
    // base 0x00400000 give delta 0xF0400000, and the word 0x10001234 becomes 0x00401234.
    const std::uint32_t delta = base_ - layout_.image_base();
    const DataDirectory dir = layout_.directory(kRelocations);
    // The table is checked even where it is not needed, so that a file loads
    // or fails the same way wherever the address space has room for it.
    if (delta != 0 && (stripped || dir.size == 0))
      layout_.fail("cannot be loaded at its image base and has no relocation table");
    // Blocks follow one another through the directory, each with an 8-byte header: page RVA, then
    // block size.
    for (std::uint64_t offset = 0; offset < dir.size;) {
      const std::uint64_t block = dir.rva + offset;
      const bool whole = in_image(block, 8);
      // A block header outside the image reads as size 0 and fails the check below.
      const std::uint32_t page = whole ? u32(image_, block) : 0, block_size = whole ? u32(image_, block + 4) : 0;
      if (block_size < 8 || block_size % 2 || block_size > dir.size - offset)
        layout_.fail("relocation table is damaged (block at +" + std::to_string(offset) + ")");
      // Each entry is 2 bytes: the type in the top 4 bits and the page offset in the low 12.
      for (std::uint32_t i = 0; i < (block_size - 8) / 2; ++i) {
        const std::uint16_t entry = u16(image_, block + 8 + 2 * i);
        const std::uint16_t type = entry >> 12;
        const std::uint64_t where = std::uint64_t(page) + (entry & 0xFFF);
        if (type == 0) continue;  // padding
        // Type 3 is the only kind accepted, applied as a 4-byte add.
        if (type != 3 || !in_image(where, 4))
          layout_.fail("relocation table is damaged (entry " + std::to_string(i) + " of block at +" +
                       std::to_string(offset) + ")");
        if (delta) put_u32(image_, where, u32(image_, where) + delta);
      }
      offset += block_size;
    }
  }

  // Descriptors are 20 bytes each, ending at one whose name and address RVAs are both zero. Each
  // walks its name list in step with the address table and writes the resolver's address into the
  // matching slot.
  void bind_imports(const ImportResolver& resolve) {
    const DataDirectory dir = layout_.directory(kImports);
    if (dir.size == 0) return;
    for (std::uint64_t d = dir.rva;; d += 20) {
      if (!in_image(d, 20)) layout_.fail("import table is damaged (runs past the end of the image)");
      const std::uint32_t lookup_rva = u32(image_, d), name_rva = u32(image_, d + 12), address_rva = u32(image_, d + 16);
      if (name_rva == 0 && address_rva == 0) break;
      const std::string dll = string_at(name_rva, "import table is damaged (a library name)");
      // Without a lookup table, names are read from the address table itself, each slot being read
      // before it is overwritten.
      const std::uint64_t lookup = lookup_rva ? lookup_rva : address_rva;
      for (std::uint64_t i = 0;; ++i) {
        if (!in_image(lookup + 4 * i, 4) || !in_image(address_rva + 4 * i, 4))
          layout_.fail("import table is damaged (the list of " + dll + ")");
        const std::uint32_t name_slot = u32(image_, lookup + 4 * i);
        // A zero slot ends this library's list.
        if (name_slot == 0) break;
        if (name_slot & 0x80000000u)
          layout_.fail("imports ordinal " + std::to_string(name_slot & 0xFFFF) + " from " + dll +
                       ", which this host does not provide");
        // A name entry starts with a 2-byte hint, which is skipped.
        const std::string name = string_at(std::uint64_t(name_slot) + 2, "import table is damaged (a name)");
        const std::optional<std::uint32_t> target = resolve(dll, name);
        if (!target) layout_.fail("imports " + name + " from " + dll + ", which this host does not provide");
        put_u32(image_, address_rva + 4 * i, *target);
      }
    }
  }

  // The TLS directory holds absolute addresses, which are relocated by now and turned into offsets
  // with rva_of. check_directories guaranteed at least 24 bytes at dir.rva, so the five reads
  // below are in bounds.
  TlsPlan read_tls() {
    TlsPlan plan;
    const DataDirectory dir = layout_.directory(kTls);
    if (dir.size == 0) return plan;
    plan.present = true;
    const std::uint32_t start = u32(image_, dir.rva), end = u32(image_, dir.rva + 4);
    const std::uint32_t index = u32(image_, dir.rva + 8), callbacks = u32(image_, dir.rva + 12);
    plan.zero_fill = u32(image_, dir.rva + 16);
    if (start != end) {
      if (end < start || !in_image(rva_of(start), std::uint64_t(end) - start))
        layout_.fail("TLS template " + hex(start) + "-" + hex(end) + " lies outside the image");
      plan.template_rva = static_cast<std::uint32_t>(rva_of(start));
      plan.template_size = end - start;
    }
    // Caps the TLS block that claim_tls builds at the image size.
    if (std::uint64_t(plan.template_size) + plan.zero_fill > layout_.image_size())
      layout_.fail("TLS zero fill of " + hex(plan.zero_fill) + " bytes is larger than the image");
    if (!in_image(rva_of(index), 4)) layout_.fail("TLS index slot " + hex(index) + " lies outside the image");
    plan.index_rva = static_cast<std::uint32_t>(rva_of(index));
    if (!callbacks) return plan;
    // The callback list is a zero-terminated array of absolute addresses.
    for (std::uint64_t at = rva_of(callbacks);; at += 4) {
      if (!in_image(at, 4)) layout_.fail("TLS callback list at " + hex(callbacks) + " runs past the end of the image");
      const std::uint32_t callback = u32(image_, at);
      if (!callback) break;
      if (!layout_.holds_code(rva_of(callback)))
        layout_.fail("TLS callback " + hex(callback) + " lies outside the module's code");
      plan.callbacks.push_back(static_cast<std::uint32_t>(rva_of(callback)));
    }
    return plan;
  }

 private:
  bool in_image(std::uint64_t at, std::uint64_t length) const { return fits(at, length, image_.size()); }
  // An address of the loaded image as an offset into it (past its end when
  // the address lies outside).
  std::uint64_t rva_of(std::uint32_t address) const {
    // Returning image size plus one makes in_image fail for any length, zero included.
    return address >= base_ ? address - base_ : std::uint64_t(image_.size()) + 1;
  }
  // strnlen is bounded by the image end; text without a NUL before it fails with the given
  // message.
  std::string string_at(std::uint64_t at, const char* fault) const {
    if (at >= image_.size()) layout_.fail(fault);
    const auto* s = reinterpret_cast<const char*>(image_.data() + at);
    const std::size_t room = image_.size() - at;
    const std::size_t length = strnlen(s, room);
    if (length == room) layout_.fail(fault);
    return std::string(s, length);
  }

  // ImageWork must not outlive this Layout; it lives only inside prepare_image.
  const Layout& layout_;
  std::span<std::uint8_t> image_;
  std::uint32_t base_;
};

}  // namespace

// Order matters. Relocation needs the copied bytes. Binding comes after relocation, so resolved
// addresses are never shifted. The TLS directory is read last, once its addresses match the real
// base.
TlsPlan prepare_image(const Layout& layout, std::span<const std::uint8_t> file, std::span<std::uint8_t> image,
                      std::uint32_t base, const ImportResolver& resolve) {
  // All offsets are checked against the mapped size, so it must equal the page-rounded image size.
  if (image.size() != layout.image_size()) layout.fail("mapped at the wrong size");
  ImageWork work(layout, image, base);
  work.copy(file, layout.headers_size());
  work.relocate(layout.relocations_stripped());
  work.bind_imports(resolve);
  return work.read_tls();
}

}  // namespace host::pe
