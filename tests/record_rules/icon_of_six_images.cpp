// refused: icon_has_2_to_5_images
#include "gauge/builders.h"

namespace {
using namespace gauge;

// Six images, one more than an icon may have.
constinit ELEMENT_ICON flaps = icon({.image = 0x300, .token = 328, .images = 6});
}  // namespace
