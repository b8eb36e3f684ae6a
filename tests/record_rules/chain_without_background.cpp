// refused: an element chain starts with a static image
#include "gauge/builders.h"

namespace {
using namespace gauge;

extern GAUGEHDR header;
constinit ElementChain chain{&header, icon({.image = 0x300, .images = 2}), static_image(0x100, {0, 0})};
constinit ELEMENT_HEADER* root = chain.root();
}  // namespace
