#include "gauge/builders.h"
#include "gauge/module.h"
#include "gauge/services.h"

// Module-wide pieces every gauge shares: the empty tooltip argument list,
// the module init/deinit routines (both do nothing) and the seven routines
// of the older generation, which hand the root element to the host.

extern "C" {
gauge::UINT32 gauge_empty_tooltip_arguments = 0;

void GAUGE_CALL gauge_module_init() {}
void GAUGE_CALL gauge_module_deinit() {}
}

namespace {

using gauge::ELEMENT_HEADER;
using gauge::PANEL_SERVICES;
using gauge::UINT32;

// The root element as the header's slot holds it at the moment of the call.
ELEMENT_HEADER* root() {
  return gauge_self_header && gauge_self_header->root_element_slot ? *gauge_self_header->root_element_slot : nullptr;
}

PANEL_SERVICES* services() { return ImportTable.services; }

template <class Service, class... Args>
UINT32 forward(Service PANEL_SERVICES::*entry, Args... args) {
  PANEL_SERVICES* table = services();
  if (!table || !(table->*entry)) return 0;
  return (table->*entry)(root(), args...);
}

}  // namespace

extern "C" {
UINT32 GAUGE_CALL gauge_routine_query() { return forward(&PANEL_SERVICES::element_list_query); }
UINT32 GAUGE_CALL gauge_routine_install(UINT32 word) { return forward(&PANEL_SERVICES::element_list_install, word); }
UINT32 GAUGE_CALL gauge_routine_initialize() { return forward(&PANEL_SERVICES::element_list_initialize); }
UINT32 GAUGE_CALL gauge_routine_update() { return forward(&PANEL_SERVICES::element_list_update); }
UINT32 GAUGE_CALL gauge_routine_generate(UINT32 phase) {
  return forward(&PANEL_SERVICES::element_list_generate, phase);
}
UINT32 GAUGE_CALL gauge_routine_draw() { return forward(&PANEL_SERVICES::element_list_plot); }
UINT32 GAUGE_CALL gauge_routine_kill() { return forward(&PANEL_SERVICES::element_list_kill); }
}
