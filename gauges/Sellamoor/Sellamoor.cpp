// The standby attitude indicator's mounting plate: one luminous picture.
#include "gauge/gauge.h"

namespace {
using namespace gauge;

// With no module variables and an empty mouse list, the gauge only draws its single luminous
// picture.
constexpr ServiceFrame frame{.generation = Generation::current};

extern GAUGEHDR gauge_header;

constinit ElementChain elements{
    &gauge_header,
    static_image(0x100, {0, 0}, kImageStandardLuminous),
};
constinit ELEMENT_HEADER* root_element = elements.root();

constinit auto mouse = mouse_list();

GAUGEHDR gauge_header =
    make_gauge_header(Generation::current, "Sellamoor", &root_element, mouse, service_callback<frame>);

}  // namespace

// Exports the header, so the module can be loaded by name.
GAUGE_MODULE_RECORDS(current, gauge_header);
