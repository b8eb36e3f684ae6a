// The two exported records of a module, `ImportTable` and `Linkage`, with
// `Linkage` directly after the import list, and the gauge header builders of
// both generations.
#pragma once

#include <array>
#include <type_traits>

#include "gauge/area_names.h"
#include "gauge/builders.h"
#include "gauge/records.h"
#include "gauge/services.h"

namespace gauge {

enum class Generation { older, current };

template <Generation G>
using ImportTableOf = std::conditional_t<G == Generation::older, IMPORT_TABLE_OLDER, IMPORT_TABLE_CURRENT>;

// Both records in one object, so that the linker cannot separate them; the
// exported names are aliases into it (see GAUGE_MODULE_RECORDS).
#pragma pack(push, 4)
template <Generation G>
struct ModuleRecords {
  ImportTableOf<G> import_table;
  LINKAGE linkage;
};
#pragma pack(pop)

#if GAUGE_RECORDS_32BIT
#define GAUGE_LINKAGE_BYTES "32"
#define GAUGE_IMPORT_BYTES_older "16"
#define GAUGE_IMPORT_BYTES_current "28"
static_assert(sizeof(IMPORT_TABLE_OLDER) == 16 && sizeof(IMPORT_TABLE_CURRENT) == 28);
static_assert(sizeof(LINKAGE) == 32);
#else
#define GAUGE_LINKAGE_BYTES "56"
static_assert(sizeof(LINKAGE) == 56);
#define GAUGE_IMPORT_BYTES_older "20"
#define GAUGE_IMPORT_BYTES_current "32"
static_assert(sizeof(IMPORT_TABLE_OLDER) == 20 && sizeof(IMPORT_TABLE_CURRENT) == 32);
#endif
static_assert(offsetof(ModuleRecords<Generation::older>, linkage) == sizeof(IMPORT_TABLE_OLDER));
static_assert(offsetof(ModuleRecords<Generation::current>, linkage) == sizeof(IMPORT_TABLE_CURRENT));

extern "C" void GAUGE_CALL gauge_module_init();
extern "C" void GAUGE_CALL gauge_module_deinit();

template <Generation G>
constexpr ModuleRecords<G> module_records(GAUGEHDR* header) {
  ModuleRecords<G> r;
  r.linkage.module_init = &gauge_module_init;
  r.linkage.module_deinit = &gauge_module_deinit;
  r.linkage.gauge_headers[0] = header;
  return r;
}

// Older-generation gauge routines (each forwards the root element to the
// matching host element-list service).
extern "C" {
UINT32 GAUGE_CALL gauge_routine_query();
UINT32 GAUGE_CALL gauge_routine_install(UINT32 word);
UINT32 GAUGE_CALL gauge_routine_initialize();
UINT32 GAUGE_CALL gauge_routine_update();
UINT32 GAUGE_CALL gauge_routine_generate(UINT32 phase);
UINT32 GAUGE_CALL gauge_routine_draw();
UINT32 GAUGE_CALL gauge_routine_kill();
}

inline constexpr UINT32 kDefaultGaugeSize = 100;

template <std::size_t Records, std::size_t Areas>
constexpr GAUGEHDR make_gauge_header(Generation generation, const char* name, ELEMENT_HEADER** root_slot,
                                     MouseList<Records, Areas>& mouse, ServiceCallback service) {
  GAUGEHDR h;
  h.header_version = kHeaderVersion;
  h.gauge_name = name;
  h.root_element_slot = root_slot;
  h.default_size = kDefaultGaugeSize;
  h.mouse_rect = mouse.records.data();
  h.service_callback = service;
  if (generation == Generation::older) {
    h.query_routine = &gauge_routine_query;
    h.install_routine = &gauge_routine_install;
    h.initialize_routine = &gauge_routine_initialize;
    h.update_routine = &gauge_routine_update;
    h.generate_routine = &gauge_routine_generate;
    h.draw_routine = &gauge_routine_draw;
    h.kill_routine = &gauge_routine_kill;
  }
  return h;
}

}  // namespace gauge

// The exported records, read by the simulator (and by the runtime below
// through `ImportTable`'s service-table word).
extern "C" gauge::IMPORT_TABLE_HEAD ImportTable;
extern "C" gauge::GAUGEHDR* gauge_self_header;      // the module's own header

#define GAUGE_STRINGIFY_(x) #x
#define GAUGE_STRINGIFY(x) GAUGE_STRINGIFY_(x)
#define GAUGE_SYMBOL(name) GAUGE_STRINGIFY(__USER_LABEL_PREFIX__) #name

#if defined(_WIN32)
#define GAUGE_SYMBOL_TYPE(name, bytes)
#else
#define GAUGE_SYMBOL_TYPE(name, bytes) \
  ".type " GAUGE_SYMBOL(name) ", @object\n.size " GAUGE_SYMBOL(name) ", " bytes "\n"
#endif

// Defines the module's `ImportTable` and `Linkage` for the gauge header
// `header` (a GAUGEHDR object of this file), generation `older` or
// `current`.
#define GAUGE_MODULE_RECORDS(generation, header)                                                           \
  extern "C" {                                                                                            \
  gauge::GAUGEHDR* gauge_self_header = &(header);                                                        \
  constinit gauge::ModuleRecords<gauge::Generation::generation> gauge_module_records =                    \
      gauge::module_records<gauge::Generation::generation>(&(header));                                   \
  }                                                                                                       \
  asm(".globl " GAUGE_SYMBOL(ImportTable) "\n.set " GAUGE_SYMBOL(ImportTable) ", " GAUGE_SYMBOL(           \
      gauge_module_records) "\n" GAUGE_SYMBOL_TYPE(ImportTable, GAUGE_IMPORT_BYTES_##generation)          \
      ".globl " GAUGE_SYMBOL(Linkage) "\n.set " GAUGE_SYMBOL(Linkage) ", " GAUGE_SYMBOL(                  \
          gauge_module_records) " + " GAUGE_IMPORT_BYTES_##generation "\n" GAUGE_SYMBOL_TYPE(Linkage, GAUGE_LINKAGE_BYTES))
