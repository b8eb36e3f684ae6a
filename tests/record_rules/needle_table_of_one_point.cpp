// refused: a needle table has 2 to 9 points
#include "gauge/builders.h"

namespace {
using namespace gauge;

constinit NONLINEARITY table[] = {needle_point(0, 0, 0)};
constinit ELEMENT_NEEDLE pointer = needle({.image = 0x200, .token = 1, .table = table});
}  // namespace
