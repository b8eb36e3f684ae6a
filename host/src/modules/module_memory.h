// Where a loaded module's own bytes lie: the segments the loader mapped for
// it. A module's records hold pointers; before the host follows one it
// checks that the whole record it reads lies inside one of these segments
// (they have gaps between them). This guards against malformed records, not
// against hostile code: a module is native code, and its constructors have
// already run by the time its records are read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace host {

struct MappedSegment {
  std::uintptr_t begin = 0, end = 0;  // [begin, end)
  bool writable = false;              // written by the host (element records, ImportTable)
  bool executable = false;            // callbacks and routines
};

class ModuleMemory {
 public:
  ModuleMemory() = default;
  explicit ModuleMemory(std::vector<MappedSegment> segments) : segments_(std::move(segments)) {}

  // The readable PT_LOAD segments of a library opened with dlopen; the
  // part the loader made read-only after relocation (PT_GNU_RELRO) is not
  // writable.
  static ModuleMemory of_library(void* dl_handle);

  const std::vector<MappedSegment>& segments() const { return segments_; }

  // True when [p, p + bytes) lies inside one segment.
  bool holds(const void* p, std::size_t bytes) const { return find(p, bytes, false, false); }
  bool holds_writable(const void* p, std::size_t bytes) const { return find(p, bytes, true, false); }
  bool holds_code(const void* p) const { return find(p, 1, false, true); }
  template <class T>
  bool holds_array(const T* p, std::size_t count) const {
    return count <= SIZE_MAX / sizeof(T) && holds(p, count * sizeof(T));
  }
  // A NUL-terminated text that ends inside the segment it starts in, at most
  // `max_length` characters long.
  bool holds_text(const char* p, std::size_t max_length) const;

 private:
  const MappedSegment* segment_of(const void* p) const;
  bool find(const void* p, std::size_t bytes, bool writable, bool executable) const;
  std::vector<MappedSegment> segments_;
};

}  // namespace host
