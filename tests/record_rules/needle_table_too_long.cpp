// refused: a needle table has 2 to 9 points
#include "gauge/builders.h"

namespace {
using namespace gauge;

// Ten points, one more than the nine a needle table may hold.
constinit NONLINEARITY table[] = {needle_point(0, 0, 0), needle_point(1, 0, 1), needle_point(2, 0, 2),
                                  needle_point(3, 0, 3), needle_point(4, 0, 4), needle_point(5, 0, 5),
                                  needle_point(6, 0, 6), needle_point(7, 0, 7), needle_point(8, 0, 8),
                                  needle_point(9, 0, 9)};
// The table is refused when the needle is built, not when the array is declared.
constinit ELEMENT_NEEDLE pointer = needle({.image = 0x200, .token = 1, .table = table});
}  // namespace
