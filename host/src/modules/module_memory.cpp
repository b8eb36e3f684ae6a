/*
 * Finds, through the dynamic loader, the address ranges a dlopen'd library occupies, and answers
 * whether a pointer, a byte range or a NUL-terminated text lies wholly inside one of them.
 * of_library gets the library's link map, then dl_iterate_phdr walks the loaded objects until
 * collect_segments matches both load address and name and fills the list. segment_of finds the
 * range holding an address; find and holds_text build on it.
 */
#include "modules/module_memory.h"

#include <dlfcn.h>
#include <elf.h>
#include <link.h>

#include <algorithm>
#include <cstring>

namespace host {
namespace {

struct Search {
  ElfW(Addr) base;
  const char* name;
  std::vector<MappedSegment> segments;
  bool found = false;
};

// Returning 1 stops dl_iterate_phdr at the matching object; 0 moves on to the next. When several
// PT_GNU_RELRO headers exist, only the last one is kept.
int collect_segments(dl_phdr_info* info, std::size_t, void* data) {
  auto* search = static_cast<Search*>(data);
  if (info->dlpi_addr != search->base || !info->dlpi_name || std::strcmp(info->dlpi_name, search->name) != 0)
    return 0;
  search->found = true;
  std::uintptr_t relro_begin = 0, relro_end = 0;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    if (ph.p_type == PT_GNU_RELRO) {
      relro_begin = info->dlpi_addr + ph.p_vaddr;
      relro_end = relro_begin + ph.p_memsz;
    }
  }
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_LOAD || !(ph.p_flags & PF_R) || ph.p_memsz == 0) continue;
    const std::uintptr_t begin = info->dlpi_addr + ph.p_vaddr, end = begin + ph.p_memsz;
    const bool writable = ph.p_flags & PF_W, executable = ph.p_flags & PF_X;
    // A writable segment that overlaps the RELRO range is cut into up to three pieces: segment
    // [0x1000, 0x5000) with RELRO [0x1000, 0x2000) gives [0x1000, 0x2000) read-only and [0x2000,
    // 0x5000) writable.
    if (!writable || relro_end <= begin || relro_begin >= end) {
      search->segments.push_back({begin, end, writable, executable});
      continue;
    }
    // The relocated-then-protected part is readable only.
    if (begin < relro_begin) search->segments.push_back({begin, relro_begin, true, executable});
    search->segments.push_back({std::max(begin, relro_begin), std::min(end, relro_end), false, executable});
    if (relro_end < end) search->segments.push_back({relro_end, end, true, executable});
  }
  return 1;
}

}  // namespace

ModuleMemory ModuleMemory::of_library(void* dl_handle) {
  link_map* map = nullptr;
  // A null handle or a failed dlinfo gives an empty ModuleMemory, which holds no address.
  if (!dl_handle || dlinfo(dl_handle, RTLD_DI_LINKMAP, &map) != 0 || !map) return {};
  Search search{map->l_addr, map->l_name ? map->l_name : "", {}};
  dl_iterate_phdr(collect_segments, &search);
  return ModuleMemory(std::move(search.segments));
}

const MappedSegment* ModuleMemory::segment_of(const void* p) const {
  const auto at = reinterpret_cast<std::uintptr_t>(p);
  for (const MappedSegment& s : segments_)
    if (at >= s.begin && at < s.end) return &s;
  return nullptr;
}

bool ModuleMemory::find(const void* p, std::size_t bytes, bool writable, bool executable) const {
  const MappedSegment* s = segment_of(p);
  if (!s || (writable && !s->writable) || (executable && !s->executable)) return false;
  // A segment ending at 0x2000 with p at 0x1FF0 admits up to 16 bytes.
  return bytes <= s->end - reinterpret_cast<std::uintptr_t>(p);
}

bool ModuleMemory::holds_text(const char* p, std::size_t max_length) const {
  const MappedSegment* s = segment_of(p);
  if (!s) return false;
  // With max_length 3, at most 4 bytes are searched, or fewer if the segment ends first, so the
  // search stays inside the segment.
  const std::size_t room = std::min<std::size_t>(s->end - reinterpret_cast<std::uintptr_t>(p), max_length + 1);
  return std::memchr(p, '\0', room) != nullptr;
}

}  // namespace host
