#include "modules/pe/pe_image.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <vector>

#include "files/error.h"
#include "modules/pe/win32_api.h"

namespace host::pe {
namespace {

constexpr std::uint32_t kPageSize = 0x1000;

// Windows page protections.
constexpr std::uint32_t kPageReadOnly = 0x02, kPageReadWrite = 0x04, kPageExecute = 0x10,
                        kPageExecuteRead = 0x20, kPageExecuteReadWrite = 0x40;

// Section characteristics.
constexpr std::uint32_t kSectionExecute = 0x20000000, kSectionRead = 0x40000000, kSectionWrite = 0x80000000;

// Data directories.
enum Directory { kExports = 0, kImports = 1, kResources = 2, kRelocations = 5, kTls = 9 };

constexpr std::uint32_t kDllProcessDetach = 0, kDllProcessAttach = 1;
constexpr std::uint32_t kResourceBitmap = 2;

using EntryPoint = int(__attribute__((stdcall)) *)(void* module, std::uint32_t reason, void* reserved);

#pragma pack(push, 1)
struct FileHeader {
  std::uint16_t machine, section_count;
  std::uint32_t timestamp, symbols, symbol_count;
  std::uint16_t optional_size, characteristics;
};
struct DataDirectory {
  std::uint32_t rva, size;
};
struct OptionalHeader32 {
  std::uint16_t magic;
  std::uint8_t linker_major, linker_minor;
  std::uint32_t code_size, data_size, bss_size, entry_point, code_base, data_base, image_base;
  std::uint32_t section_alignment, file_alignment;
  std::uint16_t versions[6];
  std::uint32_t win32_version, image_size, headers_size, checksum;
  std::uint16_t subsystem, dll_characteristics;
  std::uint32_t stack_reserve, stack_commit, heap_reserve, heap_commit, loader_flags, directory_count;
  DataDirectory directories[16];
};
struct SectionHeader {
  char name[8];
  std::uint32_t virtual_size, rva, raw_size, raw_offset, relocations, line_numbers;
  std::uint16_t relocation_count, line_number_count;
  std::uint32_t characteristics;
};
struct ImportDescriptor {
  std::uint32_t lookup_rva, timestamp, forwarder, name_rva, address_rva;
};
struct ExportDirectory {
  std::uint32_t characteristics, timestamp;
  std::uint16_t major, minor;
  std::uint32_t name_rva, ordinal_base, function_count, name_count, functions_rva, names_rva, ordinals_rva;
};
struct TlsDirectory {
  std::uint32_t data_start, data_end, index_address, callbacks_address, zero_fill, characteristics;
};
struct ResourceDirectory {
  std::uint32_t characteristics, timestamp;
  std::uint16_t major, minor, named_count, id_count;
};
struct ResourceEntry {
  std::uint32_t name, offset;
};
struct ResourceData {
  std::uint32_t rva, size, codepage, reserved;
};
#pragma pack(pop)

std::uint32_t protection_of(std::uint32_t characteristics) {
  const bool x = characteristics & kSectionExecute, w = characteristics & kSectionWrite;
  if (x) return w ? kPageExecuteReadWrite : kPageExecuteRead;
  return w ? kPageReadWrite : kPageReadOnly;
}

int posix_protection(std::uint32_t protect) {
  switch (protect) {
    case kPageReadOnly: return PROT_READ;
    case kPageReadWrite: case 0x08: return PROT_READ | PROT_WRITE;
    case kPageExecute: return PROT_EXEC;
    case kPageExecuteRead: return PROT_READ | PROT_EXEC;
    case kPageExecuteReadWrite: case 0x80: return PROT_READ | PROT_WRITE | PROT_EXEC;
    default: return -1;
  }
}

class WindowsModule;
std::vector<WindowsModule*>& loaded_modules() {
  static std::vector<WindowsModule*> modules;
  return modules;
}

std::string startup_module;

class WindowsModule final : public ModuleImage {
 public:
  explicit WindowsModule(const std::filesystem::path& path) : file_name_(path.filename().string()) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    const std::streamoff length = in ? static_cast<std::streamoff>(in.tellg()) : -1;
    if (length < 0 || length > (256 << 20)) throw Error("cannot read " + path.string());
    file_.resize(static_cast<std::size_t>(length));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(file_.data()), length)) throw Error("cannot read " + path.string());
    read_headers();
    map_sections();
    try {
      relocate();
      bind_imports();
      protect_sections();
      loaded_modules().push_back(this);
      start();
    } catch (...) {
      std::erase(loaded_modules(), this);
      release_tls();
      munmap(base_, size_);
      throw;
    }
  }

  ~WindowsModule() override {
    if (started_) {
      startup_module = file_name_;
      if (entry_point_) entry_point_(base_, kDllProcessDetach, nullptr);
      run_tls_callbacks(kDllProcessDetach);
      startup_module.clear();
    }
    release_tls();
    std::erase(loaded_modules(), this);
    munmap(base_, size_);
  }

  void* find_export(const char* name) const override {
    const DataDirectory dir = optional_.directories[kExports];
    const auto* exports = at<ExportDirectory>(dir.rva);
    if (!exports) return nullptr;
    const auto* names = at<std::uint32_t>(exports->names_rva, exports->name_count);
    const auto* ordinals = at<std::uint16_t>(exports->ordinals_rva, exports->name_count);
    const auto* functions = at<std::uint32_t>(exports->functions_rva, exports->function_count);
    if (!names || !ordinals || !functions) return nullptr;
    for (std::uint32_t i = 0; i < exports->name_count; ++i) {
      const char* candidate = string_at(names[i]);
      if (!candidate || std::strcmp(candidate, name) != 0) continue;
      if (ordinals[i] >= exports->function_count) return nullptr;
      const std::uint32_t rva = functions[ordinals[i]];
      if (rva >= dir.rva && rva < dir.rva + dir.size) return nullptr;  // forwarded to another DLL
      return rva && rva < size_ ? base_ + rva : nullptr;
    }
    return nullptr;
  }

  ModuleMemory memory() const override {
    const auto b = reinterpret_cast<std::uintptr_t>(base_);
    std::vector<MappedSegment> segments{{b, b + kPageSize, false, false}};  // the headers
    for (const SectionHeader& s : sections_) {
      const std::uintptr_t begin = b + s.rva;
      const std::size_t span = (std::max(s.virtual_size, s.raw_size) + kPageSize - 1) & ~std::size_t(kPageSize - 1);
      if (span) segments.push_back({begin, begin + span, bool(s.characteristics & kSectionWrite),
                                    bool(s.characteristics & kSectionExecute)});
    }
    return ModuleMemory(std::move(segments));
  }

  ModuleBitmaps bitmaps() const override {
    std::vector<gauge::BitmapResource> entries;
    const std::uint32_t root = optional_.directories[kResources].rva;
    for (const auto& [type, type_offset] : resource_entries(root, 0))
      if (type == kResourceBitmap)
        for (const auto& [id, id_offset] : resource_entries(root, type_offset))
          for (const auto& [language, data_offset] : resource_entries(root, id_offset)) {
            (void)language;
            const auto* data = at<ResourceData>(root + data_offset);
            if (data && at<unsigned char>(data->rva, data->size))
              entries.push_back({id, data->size, base_ + data->rva});
            break;  // the first language only
          }
    if (entries.empty()) return {};
    return read_bitmap_table({static_cast<gauge::UINT32>(entries.size()), entries.data()});
  }

  bool owns(const void* address) const {
    const auto* p = static_cast<const unsigned char*>(address);
    return p >= base_ && p < base_ + size_;
  }
  unsigned char* base() const { return base_; }
  std::vector<std::uint32_t>& page_protections() { return protections_; }

 private:
  [[noreturn]] void fail(const std::string& what) const { throw Error(file_name_ + ": " + what); }

  // A pointer to `count` records at `rva` of the mapped image, or null.
  template <class T>
  T* at(std::uint32_t rva, std::size_t count = 1) const {
    if (!base_ || rva >= size_ || count > (size_ - rva) / sizeof(T)) return nullptr;
    return reinterpret_cast<T*>(base_ + rva);
  }
  const char* string_at(std::uint32_t rva) const {
    if (!base_ || rva >= size_) return nullptr;
    const auto* s = reinterpret_cast<const char*>(base_ + rva);
    return std::memchr(s, '\0', size_ - rva) ? s : nullptr;
  }
  template <class T>
  const T* file_at(std::size_t offset) const {
    if (offset > file_.size() || sizeof(T) > file_.size() - offset) fail("file is cut short");
    return reinterpret_cast<const T*>(file_.data() + offset);
  }

  void read_headers() {
    if (file_.size() < 0x40 || file_[0] != 'M' || file_[1] != 'Z') fail("not a Windows module (no MZ header)");
    std::uint32_t pe_offset = 0;
    std::memcpy(&pe_offset, file_.data() + 0x3C, 4);
    if (std::memcmp(file_at<char[4]>(pe_offset), "PE\0\0", 4) != 0) fail("not a Windows module (no PE header)");
    header_ = *file_at<FileHeader>(pe_offset + 4);
    if (header_.machine != 0x14C) fail("not a 32-bit x86 module");
    if (!(header_.characteristics & 0x2000)) fail("not a DLL");
    if (header_.optional_size < sizeof(OptionalHeader32)) fail("optional header too short");
    optional_ = *file_at<OptionalHeader32>(pe_offset + 24);
    if (optional_.magic != 0x10B) fail("not a PE32 module");
    if (optional_.section_alignment != kPageSize) fail("sections are not aligned to pages");
    if (optional_.image_size == 0 || optional_.image_size > (256u << 20)) fail("implausible image size");
    const std::size_t sections = pe_offset + 24 + header_.optional_size;
    for (std::uint16_t i = 0; i < header_.section_count; ++i)
      sections_.push_back(*file_at<SectionHeader>(sections + i * sizeof(SectionHeader)));
  }

  void map_sections() {
    size_ = (optional_.image_size + kPageSize - 1) & ~(kPageSize - 1);
    void* wanted = reinterpret_cast<void*>(static_cast<std::uintptr_t>(optional_.image_base));
    void* p = mmap(wanted, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    if (p == MAP_FAILED || p != wanted) {
      if (p != MAP_FAILED) munmap(p, size_);
      p = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (p == MAP_FAILED) fail("cannot map " + std::to_string(size_) + " bytes");
    }
    base_ = static_cast<unsigned char*>(p);
    try {
      const std::size_t headers = std::min<std::size_t>({optional_.headers_size, file_.size(), size_});
      std::memcpy(base_, file_.data(), headers);
      for (const SectionHeader& s : sections_) {
        const std::size_t span = std::max(s.virtual_size, s.raw_size);
        if (s.rva % kPageSize || s.rva >= size_ || span > size_ - s.rva) fail("a section lies outside the image");
        const std::size_t raw = std::min<std::size_t>(s.raw_size, s.virtual_size ? s.virtual_size : s.raw_size);
        if (raw && (s.raw_offset > file_.size() || raw > file_.size() - s.raw_offset))
          fail("a section lies outside the file");
        if (raw) std::memcpy(base_ + s.rva, file_.data() + s.raw_offset, raw);
      }
    } catch (...) {
      munmap(base_, size_);
      throw;
    }
    protections_.assign(size_ / kPageSize, kPageReadWrite);
  }

  void relocate() {
    const std::uint32_t delta = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(base_)) - optional_.image_base;
    const DataDirectory dir = optional_.directories[kRelocations];
    // The table is checked even where it is not needed, so that a file loads
    // or fails the same way wherever the address space has room for it.
    if (delta != 0 && ((header_.characteristics & 0x1) || dir.size == 0))
      fail("cannot be loaded at its image base and has no relocation table");
    if (!at<unsigned char>(dir.rva, dir.size)) fail("relocation table is damaged (outside the image)");
    for (std::uint32_t offset = 0; offset < dir.size;) {
      const auto* block = at<std::uint32_t>(dir.rva + offset, 2);
      const std::uint32_t page = block ? block[0] : 0, block_size = block ? block[1] : 0;
      if (!block || block_size < 8 || block_size % 2 || block_size > dir.size - offset)
        fail("relocation table is damaged (block at +" + std::to_string(offset) + ")");
      const auto* entries = reinterpret_cast<const std::uint16_t*>(block + 2);
      for (std::uint32_t i = 0; i < (block_size - 8) / 2; ++i) {
        const std::uint16_t type = entries[i] >> 12, where = entries[i] & 0xFFF;
        if (type == 0) continue;  // padding
        auto* word = at<std::uint32_t>(page + where);
        if (type != 3 || !word)
          fail("relocation table is damaged (entry " + std::to_string(i) + " of block at +" +
               std::to_string(offset) + ")");
        if (delta == 0) continue;
        std::uint32_t value;
        std::memcpy(&value, word, 4);
        value += delta;
        std::memcpy(word, &value, 4);
      }
      offset += block_size;
    }
  }

  void bind_imports() {
    const DataDirectory dir = optional_.directories[kImports];
    if (dir.size == 0) return;
    for (std::uint32_t offset = 0;; offset += sizeof(ImportDescriptor)) {
      const auto* d = at<ImportDescriptor>(dir.rva + offset);
      if (!d) fail("import table is damaged");
      if (d->name_rva == 0 && d->address_rva == 0) break;
      const char* dll = string_at(d->name_rva);
      if (!dll) fail("import table is damaged");
      const std::uint32_t lookup = d->lookup_rva ? d->lookup_rva : d->address_rva;
      for (std::uint32_t i = 0;; ++i) {
        const auto* name_slot = at<std::uint32_t>(lookup + 4 * i);
        auto* address_slot = at<std::uint32_t>(d->address_rva + 4 * i);
        if (!name_slot || !address_slot) fail("import table is damaged");
        if (*name_slot == 0) break;
        if (*name_slot & 0x80000000u)
          fail("imports ordinal " + std::to_string(*name_slot & 0xFFFF) + " from " + dll +
               ", which this host does not provide");
        const char* name = string_at(*name_slot + 2);  // after the hint
        if (!name) fail("import table is damaged");
        const void* target = find_import(dll, name);
        if (!target) fail(std::string("imports ") + name + " from " + dll + ", which this host does not provide");
        *address_slot = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(target));
      }
    }
  }

  void protect_sections() {
    set_protection(0, kPageSize, kPageReadOnly);
    for (const SectionHeader& s : sections_) {
      const std::size_t span = (std::max(s.virtual_size, s.raw_size) + kPageSize - 1) & ~std::size_t(kPageSize - 1);
      if (span) set_protection(s.rva, span, protection_of(s.characteristics));
    }
  }

 public:
  void set_protection(std::size_t offset, std::size_t length, std::uint32_t protect) {
    if (mprotect(base_ + offset, length, posix_protection(protect)) != 0) fail("cannot protect its pages");
    for (std::size_t page = offset / kPageSize; page < (offset + length) / kPageSize && page < protections_.size(); ++page)
      protections_[page] = protect;
  }

 private:
  void start() {
    install_thread_block();
    startup_module = file_name_;
    struct ClearName {
      ~ClearName() { startup_module.clear(); }
    } clear_name;
    if (const auto* tls = at<TlsDirectory>(optional_.directories[kTls].rva); tls && optional_.directories[kTls].size) {
      const auto* start = reinterpret_cast<const unsigned char*>(static_cast<std::uintptr_t>(tls->data_start));
      const auto* end = reinterpret_cast<const unsigned char*>(static_cast<std::uintptr_t>(tls->data_end));
      auto* index = reinterpret_cast<std::uint32_t*>(static_cast<std::uintptr_t>(tls->index_address));
      if (end < start || (start != end && (!owns(start) || !owns(end - 1))) || !owns(index) || !owns(reinterpret_cast<unsigned char*>(index) + 3))
        fail("TLS directory is damaged");
      tls_data_.assign(start, end);
      tls_data_.resize(tls_data_.size() + tls->zero_fill);
      if (tls_data_.empty()) tls_data_.resize(4);
      tls_slot_ = allocate_tls_slot(tls_data_.data());
      if (tls_slot_ < 0) fail("no TLS slot left");
      *index = static_cast<std::uint32_t>(tls_slot_);
      tls_callbacks_ = tls->callbacks_address;
    }
    run_tls_callbacks(kDllProcessAttach);
    if (optional_.entry_point) {
      if (!at<unsigned char>(optional_.entry_point)) fail("entry point lies outside the image");
      entry_point_ = reinterpret_cast<EntryPoint>(base_ + optional_.entry_point);
      if (!entry_point_(base_, kDllProcessAttach, nullptr)) fail("its start-up code reported failure");
    }
    started_ = true;
  }

  void run_tls_callbacks(std::uint32_t reason) {
    if (!tls_callbacks_) return;
    const auto* list = reinterpret_cast<const std::uint32_t*>(static_cast<std::uintptr_t>(tls_callbacks_));
    for (; owns(list) && *list; ++list) {
      if (!owns(reinterpret_cast<void*>(static_cast<std::uintptr_t>(*list)))) fail("TLS callback lies outside the image");
      reinterpret_cast<EntryPoint>(static_cast<std::uintptr_t>(*list))(base_, reason, nullptr);
    }
  }

  void release_tls() {
    if (tls_slot_ >= 0) release_tls_slot(tls_slot_);
    tls_slot_ = -1;
  }

  // Entries (name or id, offset) of the resource directory at `offset`;
  // subdirectory offsets have their top bit cleared.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> resource_entries(std::uint32_t root, std::uint32_t offset) const {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
    const auto* dir = at<ResourceDirectory>(root + (offset & 0x7FFFFFFF));
    if (!root || !dir) return out;
    const std::size_t count = std::size_t(dir->named_count) + dir->id_count;
    const auto* entries = at<ResourceEntry>(root + (offset & 0x7FFFFFFF) + sizeof(ResourceDirectory), count);
    if (!entries) return out;
    for (std::size_t i = dir->named_count; i < count; ++i) out.emplace_back(entries[i].name, entries[i].offset & 0x7FFFFFFF);
    return out;
  }

  std::string file_name_;
  std::vector<unsigned char> file_;
  FileHeader header_{};
  OptionalHeader32 optional_{};
  std::vector<SectionHeader> sections_;
  unsigned char* base_ = nullptr;
  std::size_t size_ = 0;
  std::vector<std::uint32_t> protections_;  // per page
  std::vector<unsigned char> tls_data_;
  int tls_slot_ = -1;
  std::uint32_t tls_callbacks_ = 0;
  EntryPoint entry_point_ = nullptr;
  bool started_ = false;
};

WindowsModule* module_at(const void* address) {
  for (WindowsModule* m : loaded_modules())
    if (m->owns(address)) return m;
  return nullptr;
}

}  // namespace

std::unique_ptr<ModuleImage> load_windows_module(const std::filesystem::path& path) {
  return std::make_unique<WindowsModule>(path);
}

bool query_region(const void* address, Region& out) {
  WindowsModule* m = module_at(address);
  if (!m) return false;
  const auto& pages = m->page_protections();
  const std::size_t first = (static_cast<const unsigned char*>(address) - m->base()) / kPageSize;
  std::size_t last = first;
  while (last + 1 < pages.size() && pages[last + 1] == pages[first]) ++last;
  out.base = reinterpret_cast<std::uintptr_t>(m->base()) + first * kPageSize;
  out.allocation_base = reinterpret_cast<std::uintptr_t>(m->base());
  out.size = (last - first + 1) * kPageSize;
  out.protect = pages[first];
  return true;
}

bool change_protection(void* address, std::size_t size, std::uint32_t protect, std::uint32_t& old_protect) {
  WindowsModule* m = module_at(address);
  if (!m || size == 0 || posix_protection(protect) < 0) return false;
  const std::size_t offset = (static_cast<unsigned char*>(address) - m->base()) / kPageSize * kPageSize;
  const std::size_t end = static_cast<unsigned char*>(address) - m->base() + size;
  if (end > m->page_protections().size() * kPageSize) return false;
  old_protect = m->page_protections()[offset / kPageSize];
  try {
    m->set_protection(offset, (end - offset + kPageSize - 1) / kPageSize * kPageSize, protect);
  } catch (const Error&) {
    return false;
  }
  return true;
}

const std::string& module_in_startup() { return startup_module; }

}  // namespace host::pe
