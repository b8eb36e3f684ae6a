/*
 * Defines malloc and its kin so that each call bumps one process-wide counter and then forwards to
 * the C library's own __libc_ entry points. bench::allocations reads that total. free forwards
 * without counting, so the figure counts acquisitions only.
 */
#include "alloc_counter.h"

#include <atomic>
#include <cstddef>

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);
}

namespace {
// Relaxed ordering is enough because the counter is only ever read as a running total.
std::atomic<std::uint64_t> count{0};
void counted() { count.fetch_add(1, std::memory_order_relaxed); }
}  // namespace

std::uint64_t bench::allocations() { return count.load(std::memory_order_relaxed); }

extern "C" {
void* malloc(std::size_t size) {
  counted();
  return __libc_malloc(size);
}
void* calloc(std::size_t n, std::size_t size) {
  counted();
  return __libc_calloc(n, size);
}
// This counts every call, including a null p or a shrink.
void* realloc(void* p, std::size_t size) {
  counted();
  return __libc_realloc(p, size);
}
void free(void* p) { __libc_free(p); }
void* memalign(std::size_t alignment, std::size_t size) {
  counted();
  return __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) {
  counted();
  return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
  counted();
  void* p = __libc_memalign(alignment, size);
  // On failure *out is left untouched.
  if (!p) return 12;  // ENOMEM
  *out = p;
  return 0;
}
}
