// Counts heap allocations in this process: the benchmark defines malloc and
// its kin, which win over the C library's (glibc 2.36 has no malloc hooks)
// and pass every call on to the library's own entry points.
#pragma once

#include <cstdint>

namespace bench {

// Allocations (malloc, calloc, realloc, aligned forms, so also operator new) so far.
std::uint64_t allocations();

}  // namespace bench
