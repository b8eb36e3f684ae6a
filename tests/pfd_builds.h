// The two builds of the primary flight display, for tests that run on both.
#pragma once

#include <cstddef>
#include <ostream>

// Element numbers are those of Halvenor's chain (from 1); Ilvarett has no
// #40..#44 and numbers the rest down by five.
struct Build {
  const char* name;
  bool approach_captions;
};
inline void PrintTo(const Build& b, std::ostream* os) { *os << b.name; }
inline constexpr Build kHalvenor{"Halvenor", true};
inline constexpr Build kIlvarett{"Ilvarett", false};

inline std::size_t index_of(const Build& b, int number) {
  if (b.approach_captions || number <= 39) return number - 1;
  return number - 6;
}
