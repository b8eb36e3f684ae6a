// Record formats of the classic panel and gauge interface (gauge header
// version 800, module linkage 0x800). The simulator reads these records at
// fixed byte offsets, so on 32-bit targets every offset and size below is a
// compile-time assertion. On 64-bit hosts pointers are wider and the records
// simply follow the compiler's natural layout; only this program reads them
// there.
#pragma once

#include <cstddef>
#include <cstdint>

// Every call between the simulator and a module is stdcall: in the Windows
// build, and in the 32-bit host that runs the Windows modules.
#if defined(__i386__) && (defined(_WIN32) || defined(GAUGE_WINDOWS_MODULE_HOST))
#define GAUGE_CALL __attribute__((stdcall))
#else
#define GAUGE_CALL
#endif

#if UINTPTR_MAX == 0xFFFFFFFFu
// Chosen when pointers are 32 bits wide; only then are the records packed to 4 bytes and every
// offset and size below checked at compile time.
#define GAUGE_RECORDS_32BIT 1
#else
// Pointers wider than 32 bits: the records take natural alignment and none of the offset
// assertions at the end of this namespace are compiled.
#define GAUGE_RECORDS_32BIT 0
#endif

namespace gauge {

using SINT32 = std::int32_t;
using UINT32 = std::uint32_t;
using FLOAT32 = float;
using FLOAT64 = double;

// Declared ahead because GAUGEHDR and ELEMENT_HEADER point at each other, and PANEL_SERVICES is
// only ever held through a pointer here.
struct ELEMENT_HEADER;
struct GAUGEHDR;
struct PANEL_SERVICES;

// Two 4-byte words, 8 bytes in all; ELEMENT_HEADER holds three of them back to back at +8, +16 and
// +24.
struct PIXPOINT {
  SINT32 x = 0;
  SINT32 y = 0;
};

// Element value callback: the element record in, the element's value out.
using ElementCallback = FLOAT64(GAUGE_CALL*)(ELEMENT_HEADER*);
// Mouse callback: click point relative to the area, mouse flags; returns 0.
using MouseCallback = UINT32(GAUGE_CALL*)(PIXPOINT*, UINT32);
// Gauge service callback: header, service identifier, unused extra word.
using ServiceCallback = void(GAUGE_CALL*)(GAUGEHDR*, SINT32, UINT32);
// Older-generation gauge routines.
using RoutineNoArg = UINT32(GAUGE_CALL*)();
using RoutineWord = UINT32(GAUGE_CALL*)(UINT32);
using ModuleRoutine = void(GAUGE_CALL*)();

// Image flags.
inline constexpr UINT32 kImageTransparent = 0x1;
inline constexpr UINT32 kImageErase = 0x2;
// Set on each element whose callback runs a bright shape.
inline constexpr UINT32 kImageBright = 0x4;
inline constexpr UINT32 kImageBilinear = 0x80;
inline constexpr UINT32 kImageLuminous = 0x4000;
// The top bit of the flag word; show_if and hide_if set and clear only this bit and the bright
// bit.
inline constexpr UINT32 kImageHidden = 0x40000000;
// 0x1 | 0x2 | 0x80 gives 0x83; the luminous form adds 0x4000 for 0x4083.
inline constexpr UINT32 kImageStandard = kImageTransparent | kImageErase | kImageBilinear;  // 0x83
inline constexpr UINT32 kImageStandardLuminous = kImageStandard | kImageLuminous;            // 0x4083

// Stored in element_type, the first word of every element record.
enum ElementKind : UINT32 {
  kStaticImage = 0,
  kNeedle = 1,
  kString = 2,
  kSlider = 3,
  kIcon = 4,
  kMovingImage = 5,
  kSprite = 6,
};

// Such a variable's storage is one UINT32 reached through var_ptr, which is how read_bound and
// write_bound treat it.
inline constexpr UINT32 kNamedVariableType = 19;  // 32-bit integer word shared by name
// Written into header_version of every header that make_gauge_header builds.
inline constexpr UINT32 kHeaderVersion = 800;
inline constexpr UINT32 kModuleIdentifier = 0x13;
inline constexpr UINT32 kModuleVersion = 0x800;
// Default first word of each import list.
inline constexpr UINT32 kPanelServiceTableId = 0xF;

#if GAUGE_RECORDS_32BIT
#pragma pack(push, 4)
#endif

// Two words, 8 bytes; an element's failure_records points at an array of them.
struct FAILURE_RECORD {
  UINT32 key = 0;
  UINT32 action = 0;
};

// With 4-byte packing the doubles sit at 12 and 20 and the record is 28 bytes; natural alignment
// would put value at 16 and make it 32.
struct MODULE_VAR {
  UINT32 id = 0;
  // Null for a named variable left unbound; read_bound then yields 0 and write_bound writes
  // nothing.
  void* var_ptr = nullptr;
  UINT32 var_type = 0;
  FLOAT64 value = 0;
  FLOAT64 old_value = 0;
};

struct NONLINEARITY {
  SINT32 x = 0;
  SINT32 y = 0;
  FLOAT64 value = 0;
  SINT32 degrees = 0;
  UINT32 reserved = 0;
};

// One word read two ways: the kind of the enclosing MOUSERECT decides whether it holds a callback
// or tooltip text.
union MouseFunction {
  MouseCallback callback;
  const char* tooltip_text;
};

// 44 bytes on 32-bit targets; a gauge's records sit contiguously and its header's mouse_rect
// points at the first.
struct MOUSERECT {
  UINT32 kind = 0;
  SINT32 x = 0;
  SINT32 y = 0;
  SINT32 width = 0;
  SINT32 height = 0;
  SINT32 cursor = 0;
  UINT32 help_id = 0;
  UINT32 mouse_flags = 0;
  UINT32 event_id = 0;
  MouseFunction function = {nullptr};  // child: the callback; tooltip: the text
  const void* data = nullptr;          // tooltip: address of one zero word
};

// Values of MOUSERECT::kind.
enum MouseRectKind : UINT32 {
  kMouseEndOfList = 0,
  kMouseParent = 1,
  kMouseChild = 2,
  kMouseEndOfParent = 3,
  kMouseTooltip = 4,
};

// Values of MOUSERECT::cursor; -1 means no cursor.
enum Cursor : SINT32 { kCursorNone = -1, kCursorUpArrow = 1, kCursorDownArrow = 2, kCursorHand = 5 };
inline constexpr UINT32 kMouseLeftSingle = 0x20000000;
// The single-click bits plus 0x00200000: 0x20000000 | 0x00200000 = 0x20200000.
inline constexpr UINT32 kMouseLeftRepeat = 0x20200000;

// On 32-bit targets the eight trailing words start at 88, so the header ends at byte 120.
struct GAUGEHDR {
  UINT32 header_version = 0;
  const char* gauge_name = nullptr;
  // Address of the variable that holds the root element, not the element itself.
  ELEMENT_HEADER** root_element_slot = nullptr;
  // These seven routines are filled by make_gauge_header only for the older generation; for the
  // current one they stay null.
  RoutineNoArg query_routine = nullptr;
  RoutineWord install_routine = nullptr;
  RoutineNoArg initialize_routine = nullptr;
  RoutineNoArg update_routine = nullptr;
  RoutineWord generate_routine = nullptr;
  RoutineNoArg draw_routine = nullptr;
  RoutineNoArg kill_routine = nullptr;
  // The reserved words only hold their neighbours at the offsets asserted below.
  UINT32 reserved40 = 0;
  UINT32 default_size = 0;
  UINT32 second_size = 0;
  FLOAT32 adjust_x = 0;
  FLOAT32 adjust_y = 0;
  UINT32 reserved60 = 0;
  UINT32 reserved64 = 0;
  SINT32 position_x = 0;
  SINT32 position_y = 0;
  UINT32 reserved76 = 0;
  // At +80; make_gauge_header points it at the data of the mouse list's records.
  MOUSERECT* mouse_rect = nullptr;
  ServiceCallback service_callback = nullptr;
  UINT32 user_and_host_data[8] = {};  // zero in the image; ours never uses it
};

// 60 bytes and the first member of every element record, so a pointer to an element's header is
// also a pointer to the element; callbacks receive exactly this pointer.
struct ELEMENT_HEADER {
  UINT32 element_type = 0;
  SINT32 resource_id = 0;
  PIXPOINT position;
  PIXPOINT previous_position;
  PIXPOINT offset;
  GAUGEHDR* gauge_header = nullptr;
  ELEMENT_HEADER* previous_element = nullptr;
  ELEMENT_HEADER** next_elements = nullptr;
  FAILURE_RECORD* failure_records = nullptr;
  // At +48; the only header field the shown callbacks change.
  UINT32 image_flags = 0;
  UINT32 special_flags = 0;
  UINT32 reserved = 0;
};

// Header plus nine host words: 60 + 36 = 96 bytes.
struct ELEMENT_STATIC_IMAGE {
  ELEMENT_HEADER header;
  UINT32 host[9] = {};
};

// The source slot fills 60..88, six host words reach 112, the table and count take 112..120, and
// 26 host words reach the callback at 224; two more words end the record at 236.
struct ELEMENT_NEEDLE {
  ELEMENT_HEADER header;
  MODULE_VAR source_var;
  UINT32 host88[6] = {};
  NONLINEARITY* nonlinearity_table = nullptr;
  UINT32 nonlinearity_count = 0;
  UINT32 host120[26] = {};
  ElementCallback callback = nullptr;
  UINT32 host228[2] = {};
};

// Three 28-byte source slots run from 60 to 144, then ten host words bring the text pointer to
// 184.
struct ELEMENT_STRING {
  ELEMENT_HEADER header;
  MODULE_VAR source_vars[3];
  UINT32 host144[10] = {};
  char* text = nullptr;
  UINT32 host188 = 0;
  SINT32 box_width = 0;
  SINT32 box_height = 0;
  SINT32 char_count = 0;
  UINT32 reserved204 = 0;
  UINT32 fore_colour = 0;
  UINT32 back_colour = 0;
  UINT32 highlight_colour = 0;
  UINT32 host220[7] = {};
  // Holds the name in 32 chars, from 248 up to font_weight at 280.
  char font_name[32] = {};
  SINT32 font_weight = 0;
  UINT32 font_charset = 0;
  SINT32 font_size = 0;
  UINT32 text_flags = 0;
  void* highlight_list = nullptr;
  UINT32 host300[3] = {};
  ElementCallback callback = nullptr;
  UINT32 host316[2] = {};
};

// With 4-byte packing, scale_x sits at 92, an offset natural alignment would not give a double;
// the y slot then starts at 104.
struct ELEMENT_SLIDER {
  ELEMENT_HEADER header;
  MODULE_VAR source_var_x;
  UINT32 reserved88 = 0;
  FLOAT64 scale_x = 0;
  UINT32 reserved100 = 0;
  MODULE_VAR source_var_y;
  UINT32 reserved132 = 0;
  FLOAT64 scale_y = 0;
  UINT32 host144[6] = {};
  ElementCallback callback_x = nullptr;
  ElementCallback callback_y = nullptr;
  UINT32 host176[4] = {};
};

// source_var at 60 is the icon's only source slot; the callback is at 132 and the record ends at
// 140.
struct ELEMENT_ICON {
  ELEMENT_HEADER header;
  MODULE_VAR source_var;
  UINT32 reserved88 = 0;
  UINT32 switch_mode = 0;
  UINT32 host96[4] = {};
  UINT32 image_count = 0;
  UINT32 host116[4] = {};
  ElementCallback callback = nullptr;
  UINT32 host136 = 0;
};

// Each axis has a source slot and a start/end pair of doubles; the y group repeats the x group 52
// bytes later (60 to 112).
struct ELEMENT_MOVING_IMAGE {
  ELEMENT_HEADER header;
  MODULE_VAR source_var_x;
  UINT32 reserved88 = 0;
  FLOAT64 x_range_start = 0;
  FLOAT64 x_range_end = 0;
  UINT32 reserved108 = 0;
  MODULE_VAR source_var_y;
  UINT32 reserved140 = 0;
  FLOAT64 y_range_start = 0;
  FLOAT64 y_range_end = 0;
  UINT32 host160[21] = {};
  ElementCallback callback_x = nullptr;
  ElementCallback callback_y = nullptr;
  UINT32 host252[4] = {};
};

// Three slots at 60, 100 and 140, each with a reserved word and a scale; the three callbacks sit
// together from 316.
struct ELEMENT_SPRITE {
  ELEMENT_HEADER header;
  MODULE_VAR source_var_x;
  UINT32 reserved88 = 0;
  FLOAT64 scale_x = 0;
  MODULE_VAR source_var_y;
  UINT32 reserved128 = 0;
  FLOAT64 scale_y = 0;
  MODULE_VAR source_var_0;
  UINT32 reserved168 = 0;
  FLOAT64 scale_0 = 0;
  FLOAT32 texture_scale_x = 0;
  FLOAT32 texture_scale_y = 0;
  UINT32 host188[32] = {};
  ElementCallback callback_x = nullptr;
  ElementCallback callback_y = nullptr;
  ElementCallback callback_0 = nullptr;
  UINT32 host328[6] = {};
};

// The module's import list: +0 the panel service table id, +4 the table
// address the simulator writes, then zero words (two in the older
// generation, five in the current one). The +4 word is kept at +4 on every
// target, so the record is packed to 4 bytes even on 64-bit hosts.
#pragma pack(push, 4)
template <int ZeroWords>
struct IMPORT_TABLE {
  UINT32 table_id = kPanelServiceTableId;
  // Written by the simulator; 4-byte packing keeps it at +4 even where a pointer would naturally
  // be aligned to 8.
  PANEL_SERVICES* services = nullptr;
  // Older: 4 + 4 + 8 = 16 bytes; current: 4 + 4 + 20 = 28. With 8-byte pointers this gives 20 and
  // 32.
  UINT32 zeros[ZeroWords] = {};
};
// The part of the import list that the gauges themselves read.
struct IMPORT_TABLE_HEAD {
  // Same first two fields and packing as IMPORT_TABLE, so it describes the start of either
  // generation's list.
  UINT32 table_id = kPanelServiceTableId;
  PANEL_SERVICES* services = nullptr;
};
#pragma pack(pop)
using IMPORT_TABLE_OLDER = IMPORT_TABLE<2>;
using IMPORT_TABLE_CURRENT = IMPORT_TABLE<5>;

// 32 bytes on 32-bit targets; with 8-byte pointers padding after module_id and after version gives
// 56, with gauge_headers at 40.
struct LINKAGE {
  UINT32 module_id = kModuleIdentifier;
  ModuleRoutine module_init = nullptr;
  ModuleRoutine module_deinit = nullptr;
  UINT32 flags = 0;
  UINT32 priority = 0;
  UINT32 version = kModuleVersion;
  // module_records fills only the first slot; the second stays null.
  GAUGEHDR* gauge_headers[2] = {};
};

#if GAUGE_RECORDS_32BIT
#pragma pack(pop)
#endif

// Size of an import list in the 32-bit layout, whatever this build's width.
constexpr std::size_t import_table_size_32(std::size_t native_size) {
  // Only one pointer field is present and the record is packed to 4, so removing the extra pointer
  // bytes gives the 32-bit size: 32 − 4 = 28 for the current list on 64-bit, 32-bit targets
  // subtract nothing.
  return native_size - (sizeof(void*) - 4);
}

#if GAUGE_RECORDS_32BIT
// Each check names the failing type and field in its message.
#define GAUGE_AT(type, field, off) static_assert(offsetof(type, field) == (off), #type "." #field)
#define GAUGE_SIZE(type, size) static_assert(sizeof(type) == (size), "size of " #type)

// Offsets 0, 4, 8, 12 and 20 follow from 4-byte packing, with the doubles not moved to 8-byte
// boundaries.
GAUGE_SIZE(MODULE_VAR, 28);
GAUGE_AT(MODULE_VAR, var_ptr, 4);
GAUGE_AT(MODULE_VAR, var_type, 8);
GAUGE_AT(MODULE_VAR, value, 12);
GAUGE_AT(MODULE_VAR, old_value, 20);

GAUGE_SIZE(NONLINEARITY, 24);
GAUGE_AT(NONLINEARITY, value, 8);
GAUGE_AT(NONLINEARITY, degrees, 16);

GAUGE_SIZE(FAILURE_RECORD, 8);

GAUGE_SIZE(MOUSERECT, 44);
GAUGE_AT(MOUSERECT, x, 4);
GAUGE_AT(MOUSERECT, height, 16);
GAUGE_AT(MOUSERECT, cursor, 20);
GAUGE_AT(MOUSERECT, help_id, 24);
GAUGE_AT(MOUSERECT, mouse_flags, 28);
GAUGE_AT(MOUSERECT, event_id, 32);
GAUGE_AT(MOUSERECT, function, 36);
GAUGE_AT(MOUSERECT, data, 40);

// header_version, reserved64 and reserved76 are not checked on their own; they are pinned between
// checked neighbours.
GAUGE_AT(GAUGEHDR, gauge_name, 4);
GAUGE_AT(GAUGEHDR, root_element_slot, 8);
GAUGE_AT(GAUGEHDR, query_routine, 12);
GAUGE_AT(GAUGEHDR, install_routine, 16);
GAUGE_AT(GAUGEHDR, initialize_routine, 20);
GAUGE_AT(GAUGEHDR, update_routine, 24);
GAUGE_AT(GAUGEHDR, generate_routine, 28);
GAUGE_AT(GAUGEHDR, draw_routine, 32);
GAUGE_AT(GAUGEHDR, kill_routine, 36);
GAUGE_AT(GAUGEHDR, reserved40, 40);
GAUGE_AT(GAUGEHDR, default_size, 44);
GAUGE_AT(GAUGEHDR, second_size, 48);
GAUGE_AT(GAUGEHDR, adjust_x, 52);
GAUGE_AT(GAUGEHDR, adjust_y, 56);
GAUGE_AT(GAUGEHDR, reserved60, 60);
GAUGE_AT(GAUGEHDR, position_x, 68);
GAUGE_AT(GAUGEHDR, position_y, 72);
GAUGE_AT(GAUGEHDR, mouse_rect, 80);
GAUGE_AT(GAUGEHDR, service_callback, 84);
GAUGE_AT(GAUGEHDR, user_and_host_data, 88);

// Every element record below starts its first source slot at 60, right after this header.
GAUGE_SIZE(ELEMENT_HEADER, 60);
GAUGE_AT(ELEMENT_HEADER, resource_id, 4);
GAUGE_AT(ELEMENT_HEADER, position, 8);
GAUGE_AT(ELEMENT_HEADER, previous_position, 16);
GAUGE_AT(ELEMENT_HEADER, offset, 24);
GAUGE_AT(ELEMENT_HEADER, gauge_header, 32);
GAUGE_AT(ELEMENT_HEADER, previous_element, 36);
GAUGE_AT(ELEMENT_HEADER, next_elements, 40);
GAUGE_AT(ELEMENT_HEADER, failure_records, 44);
GAUGE_AT(ELEMENT_HEADER, image_flags, 48);
GAUGE_AT(ELEMENT_HEADER, special_flags, 52);
GAUGE_AT(ELEMENT_HEADER, reserved, 56);

GAUGE_SIZE(ELEMENT_STATIC_IMAGE, 96);

GAUGE_SIZE(ELEMENT_NEEDLE, 236);
GAUGE_AT(ELEMENT_NEEDLE, source_var, 60);
GAUGE_AT(ELEMENT_NEEDLE, nonlinearity_table, 112);
GAUGE_AT(ELEMENT_NEEDLE, nonlinearity_count, 116);
GAUGE_AT(ELEMENT_NEEDLE, callback, 224);

GAUGE_SIZE(ELEMENT_STRING, 324);
GAUGE_AT(ELEMENT_STRING, source_vars, 60);
GAUGE_AT(ELEMENT_STRING, text, 184);
GAUGE_AT(ELEMENT_STRING, box_width, 192);
GAUGE_AT(ELEMENT_STRING, box_height, 196);
GAUGE_AT(ELEMENT_STRING, char_count, 200);
GAUGE_AT(ELEMENT_STRING, reserved204, 204);
GAUGE_AT(ELEMENT_STRING, fore_colour, 208);
GAUGE_AT(ELEMENT_STRING, back_colour, 212);
GAUGE_AT(ELEMENT_STRING, highlight_colour, 216);
GAUGE_AT(ELEMENT_STRING, font_name, 248);
GAUGE_AT(ELEMENT_STRING, font_weight, 280);
GAUGE_AT(ELEMENT_STRING, font_charset, 284);
GAUGE_AT(ELEMENT_STRING, font_size, 288);
GAUGE_AT(ELEMENT_STRING, text_flags, 292);
GAUGE_AT(ELEMENT_STRING, highlight_list, 296);
GAUGE_AT(ELEMENT_STRING, callback, 312);
// Each 28-byte MODULE_VAR follows the last with no gap: 60, 88 and 116.
static_assert(offsetof(ELEMENT_STRING, source_vars) + 28 == 88 &&
              offsetof(ELEMENT_STRING, source_vars) + 56 == 116, "string source slots at +60, +88, +116");

GAUGE_SIZE(ELEMENT_SLIDER, 192);
GAUGE_AT(ELEMENT_SLIDER, source_var_x, 60);
GAUGE_AT(ELEMENT_SLIDER, reserved88, 88);
GAUGE_AT(ELEMENT_SLIDER, scale_x, 92);
GAUGE_AT(ELEMENT_SLIDER, reserved100, 100);
GAUGE_AT(ELEMENT_SLIDER, source_var_y, 104);
GAUGE_AT(ELEMENT_SLIDER, reserved132, 132);
GAUGE_AT(ELEMENT_SLIDER, scale_y, 136);
GAUGE_AT(ELEMENT_SLIDER, callback_x, 168);
GAUGE_AT(ELEMENT_SLIDER, callback_y, 172);

GAUGE_SIZE(ELEMENT_ICON, 140);
GAUGE_AT(ELEMENT_ICON, source_var, 60);
GAUGE_AT(ELEMENT_ICON, reserved88, 88);
GAUGE_AT(ELEMENT_ICON, switch_mode, 92);
GAUGE_AT(ELEMENT_ICON, image_count, 112);
GAUGE_AT(ELEMENT_ICON, callback, 132);

GAUGE_SIZE(ELEMENT_MOVING_IMAGE, 268);
GAUGE_AT(ELEMENT_MOVING_IMAGE, source_var_x, 60);
GAUGE_AT(ELEMENT_MOVING_IMAGE, reserved88, 88);
GAUGE_AT(ELEMENT_MOVING_IMAGE, x_range_start, 92);
GAUGE_AT(ELEMENT_MOVING_IMAGE, x_range_end, 100);
GAUGE_AT(ELEMENT_MOVING_IMAGE, reserved108, 108);
GAUGE_AT(ELEMENT_MOVING_IMAGE, source_var_y, 112);
GAUGE_AT(ELEMENT_MOVING_IMAGE, reserved140, 140);
GAUGE_AT(ELEMENT_MOVING_IMAGE, y_range_start, 144);
GAUGE_AT(ELEMENT_MOVING_IMAGE, y_range_end, 152);
GAUGE_AT(ELEMENT_MOVING_IMAGE, callback_x, 244);
GAUGE_AT(ELEMENT_MOVING_IMAGE, callback_y, 248);

GAUGE_SIZE(ELEMENT_SPRITE, 352);
GAUGE_AT(ELEMENT_SPRITE, source_var_x, 60);
GAUGE_AT(ELEMENT_SPRITE, reserved88, 88);
GAUGE_AT(ELEMENT_SPRITE, scale_x, 92);
GAUGE_AT(ELEMENT_SPRITE, source_var_y, 100);
GAUGE_AT(ELEMENT_SPRITE, reserved128, 128);
GAUGE_AT(ELEMENT_SPRITE, scale_y, 132);
GAUGE_AT(ELEMENT_SPRITE, source_var_0, 140);
GAUGE_AT(ELEMENT_SPRITE, reserved168, 168);
GAUGE_AT(ELEMENT_SPRITE, scale_0, 172);
GAUGE_AT(ELEMENT_SPRITE, texture_scale_x, 180);
GAUGE_AT(ELEMENT_SPRITE, texture_scale_y, 184);
GAUGE_AT(ELEMENT_SPRITE, callback_x, 316);
GAUGE_AT(ELEMENT_SPRITE, callback_y, 320);
GAUGE_AT(ELEMENT_SPRITE, callback_0, 324);

// Match the byte counts module.h uses to place Linkage directly after ImportTable.
GAUGE_SIZE(IMPORT_TABLE_OLDER, 16);
GAUGE_SIZE(IMPORT_TABLE_CURRENT, 28);
GAUGE_AT(IMPORT_TABLE_CURRENT, services, 4);

GAUGE_SIZE(LINKAGE, 32);
GAUGE_AT(LINKAGE, module_init, 4);
GAUGE_AT(LINKAGE, module_deinit, 8);
GAUGE_AT(LINKAGE, flags, 12);
GAUGE_AT(LINKAGE, priority, 16);
GAUGE_AT(LINKAGE, version, 20);
GAUGE_AT(LINKAGE, gauge_headers, 24);

#undef GAUGE_AT
#undef GAUGE_SIZE
#endif

}  // namespace gauge
