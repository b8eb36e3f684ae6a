// The simulator's panel service table, as the gauges call it: twelve entries
// addressed by byte offset (on 32-bit targets; on wider hosts each slot is
// one pointer, so the byte offset / 4 gives the slot index).
#pragma once

#include "gauge/records.h"

namespace gauge {

using ElementListService = UINT32(GAUGE_CALL*)(ELEMENT_HEADER* root);
using ElementListWordService = UINT32(GAUGE_CALL*)(ELEMENT_HEADER* root, UINT32 word);
using TriggerKeyEventService = UINT32(GAUGE_CALL*)(UINT32 event_id, UINT32 value);
using RegisterVarService = void(GAUGE_CALL*)(void* storage, UINT32 type, const char* name);
using InitializeVarService = void(GAUGE_CALL*)(MODULE_VAR* record, const char* name);
using LookupVarService = void(GAUGE_CALL*)(MODULE_VAR* record);
using UnregisterVarService = void(GAUGE_CALL*)(const char* name);

// The host's table as 64-bit-clean slots. Each named entry sits at slot byte offset / 4, and the
// unused arrays fill the gaps between them; for example, element_list_query at byte 96 is slot 24.
// Every entry defaults to null, and callers test an entry before calling it, so a host that leaves
// a slot empty makes that call do nothing.
struct PANEL_SERVICES {
  const void* unused0[24] = {};
  ElementListService element_list_query = nullptr;           // 96
  ElementListWordService element_list_install = nullptr;     // 100
  ElementListService element_list_initialize = nullptr;      // 104
  ElementListService element_list_update = nullptr;          // 108
  ElementListWordService element_list_generate = nullptr;    // 112
  ElementListService element_list_plot = nullptr;           // 116
  const void* unused120 = nullptr;
  ElementListService element_list_kill = nullptr;           // 124
  const void* unused128[4] = {};
  TriggerKeyEventService trigger_key_event = nullptr;        // 144
  RegisterVarService register_var_by_name = nullptr;         // 148
  const void* unused152 = nullptr;
  InitializeVarService initialize_var_by_name = nullptr;     // 156
  LookupVarService lookup_var = nullptr;                     // 160
  UnregisterVarService unregister_var_by_name = nullptr;     // 164
  const void* unused168[8] = {};
};

// Checks at compile time that each named entry lands at (offset / 4) * sizeof(void*). On 32-bit
// targets that is the offset itself; on 64-bit hosts it doubles, so trigger_key_event at 144 is
// slot 36 and byte 288. A filler array of the wrong length fails the build here.
#define GAUGE_SLOT(field, off) static_assert(offsetof(PANEL_SERVICES, field) == (off) / 4 * sizeof(void*), #field)
GAUGE_SLOT(element_list_query, 96);
GAUGE_SLOT(element_list_install, 100);
GAUGE_SLOT(element_list_initialize, 104);
GAUGE_SLOT(element_list_update, 108);
GAUGE_SLOT(element_list_generate, 112);
GAUGE_SLOT(element_list_plot, 116);
GAUGE_SLOT(element_list_kill, 124);
GAUGE_SLOT(trigger_key_event, 144);
GAUGE_SLOT(register_var_by_name, 148);
GAUGE_SLOT(initialize_var_by_name, 156);
GAUGE_SLOT(lookup_var, 160);
GAUGE_SLOT(unregister_var_by_name, 164);
#undef GAUGE_SLOT

// Service identifiers handed to the gauge service callback.
enum PanelService : SINT32 {
  // run_service switches on these ids; any other id takes its default branch and does nothing.
  PANEL_SERVICE_PRE_INSTALL = 2,
  PANEL_SERVICE_PRE_INITIALIZE = 4,
  PANEL_SERVICE_PRE_UPDATE = 6,
  PANEL_SERVICE_PRE_DRAW = 10,
  PANEL_SERVICE_PRE_KILL = 12,
};

}  // namespace gauge
