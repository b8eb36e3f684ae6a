// refused: a font name fits 31 characters
#include "gauge/builders.h"

namespace {
using namespace gauge;

constinit ELEMENT_STRING readout =
    string_element({.width = 40, .height = 12, .font = "A Font Face Whose Name Runs Past The Field"});
}  // namespace
