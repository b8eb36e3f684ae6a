// constexpr builders for a gauge's records, so that a gauge file reads like
// the instrument's table: one line per element, one line per mouse area.
// Everything here produces constant-initialised static data; the host-state
// words of every record stay zero.
//
// The rules the simulator's reader holds the records to (and the .gau check
// and the host's loaders refuse) are checked here, where the record is
// written: a record that breaks one does not compile, and the compiler's
// message names the rule, as the static_assert text or as the name of the
// function in namespace gauge::rule that the builder calls for it.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <type_traits>

#include "gauge/records.h"

namespace gauge {

// A broken rule in a value the builder only sees as an argument: calling
// one of these (never defined, not constexpr) stops the constant
// evaluation, and the compiler names the function in its error.
namespace rule {
void icon_has_2_to_5_images();
void mouse_area_has_an_arrow_or_hand_cursor();
void mouse_area_names_differ_within_a_gauge();
void mouse_area_name_is_not_empty();
}  // namespace rule

inline constexpr std::size_t kNeedleTableMinPoints = 2;
inline constexpr std::size_t kNeedleTableMaxPoints = 9;
inline constexpr UINT32 kIconMinImages = 2;
inline constexpr UINT32 kIconMaxImages = 5;
inline constexpr std::size_t kMaxElements = 1000;

struct Box {
  SINT32 x = 0, y = 0, width = 0, height = 0;
};

// One source slot of a slider or sprite axis: token and pixels per unit.
struct ScaledSlot {
  UINT32 token = 0;
  FLOAT64 scale = 0;
};

// One axis of a moving image: token and the values at both ends of travel.
struct RangeSlot {
  UINT32 token = 0;
  FLOAT64 start = 0;
  FLOAT64 end = 0;
};

constexpr MODULE_VAR token(UINT32 id) {
  MODULE_VAR v;
  v.id = id;
  return v;
}

constexpr ELEMENT_HEADER element_header(UINT32 kind, SINT32 resource, PIXPOINT position, PIXPOINT offset,
                                        UINT32 flags) {
  ELEMENT_HEADER h;
  h.element_type = kind;
  h.resource_id = resource;
  h.position = position;
  h.offset = offset;
  h.image_flags = flags;
  return h;
}

constexpr ELEMENT_STATIC_IMAGE static_image(SINT32 image, PIXPOINT position, UINT32 flags = kImageStandard) {
  ELEMENT_STATIC_IMAGE e;
  e.header = element_header(kStaticImage, image, position, {}, flags);
  return e;
}

// A needle's table of points, taken from the gauge's array (the needle
// record points at it).
struct NeedleTable {
  NONLINEARITY* points = nullptr;
  UINT32 count = 0;

  template <std::size_t N>
  constexpr NeedleTable(NONLINEARITY (&table)[N]) : points(table), count(N) {
    static_assert(N >= kNeedleTableMinPoints && N <= kNeedleTableMaxPoints,
                  "rule: a needle table has 2 to 9 points (the simulator reads no more)");
  }
  template <std::size_t N>
  constexpr NeedleTable(std::array<NONLINEARITY, N>& table) : points(table.data()), count(N) {
    static_assert(N >= kNeedleTableMinPoints && N <= kNeedleTableMaxPoints,
                  "rule: a needle table has 2 to 9 points (the simulator reads no more)");
  }
};

struct NeedleSpec {
  SINT32 image = 0;
  PIXPOINT position;  // pivot on the gauge
  PIXPOINT pivot;     // pivot inside the needle bitmap
  UINT32 token = 0;
  NeedleTable table;
  ElementCallback callback = nullptr;
  UINT32 flags = kImageStandard;
};

constexpr ELEMENT_NEEDLE needle(const NeedleSpec& s) {
  ELEMENT_NEEDLE e;
  e.header = element_header(kNeedle, s.image, s.position, s.pivot, s.flags);
  e.source_var = token(s.token);
  e.nonlinearity_table = s.table.points;
  e.nonlinearity_count = s.table.count;
  e.callback = s.callback;
  return e;
}

constexpr NONLINEARITY needle_point(SINT32 x, SINT32 y, FLOAT64 value) {
  NONLINEARITY n;
  n.x = x;
  n.y = y;
  n.value = value;
  return n;
}

// Windows colour values 0x00BBGGRR used by the string elements.
namespace colour {
inline constexpr UINT32 white = 0x00FFFFFF;
inline constexpr UINT32 green = 0x0000FF00;
inline constexpr UINT32 light_green = 0x0000FF80;
inline constexpr UINT32 cyan = 0x00FFFF00;
inline constexpr UINT32 amber = 0x000080FF;
inline constexpr UINT32 orange = 0x004080FF;
inline constexpr UINT32 salmon = 0x0091B5FF;
inline constexpr UINT32 magenta = 0x00FF00FF;
}  // namespace colour

inline constexpr UINT32 kStringTextFlags = 0x4240;

// A string element's font face: a name that fits the record's 32-byte,
// NUL-padded field.
struct FontName {
  const char* name;

  template <std::size_t N>
  consteval FontName(const char (&text)[N]) : name(text) {
    static_assert(N >= 2, "rule: a string element names a font");
    static_assert(N <= sizeof(ELEMENT_STRING::font_name), "rule: a font name fits 31 characters");
  }
};

struct StringSpec {
  PIXPOINT position;  // top-left of the text box
  UINT32 token = 0;
  SINT32 width = 0;
  SINT32 height = 0;
  UINT32 colour = colour::white;
  FontName font = "Quartz";
  SINT32 weight = 400;
  ElementCallback callback = nullptr;
  UINT32 flags = kImageStandard;
};

constexpr ELEMENT_STRING string_element(const StringSpec& s) {
  ELEMENT_STRING e;
  e.header = element_header(kString, -1, s.position, {}, s.flags);
  e.source_vars[0] = token(s.token);
  e.box_width = s.width;
  e.box_height = s.height;
  e.fore_colour = s.colour;
  for (std::size_t i = 0; i + 1 < sizeof e.font_name && s.font.name[i] != '\0'; ++i)
    e.font_name[i] = s.font.name[i];
  e.font_weight = s.weight;
  e.font_charset = 1;
  e.text_flags = kStringTextFlags;
  e.callback = s.callback;
  return e;
}

struct SliderSpec {
  SINT32 image = 0;
  PIXPOINT position;
  ScaledSlot x, y;
  ElementCallback callback_x = nullptr;
  ElementCallback callback_y = nullptr;
  UINT32 flags = kImageStandard;
};

constexpr ELEMENT_SLIDER slider(const SliderSpec& s) {
  ELEMENT_SLIDER e;
  e.header = element_header(kSlider, s.image, s.position, {}, s.flags);
  e.source_var_x = token(s.x.token);
  e.scale_x = s.x.scale;
  e.source_var_y = token(s.y.token);
  e.scale_y = s.y.scale;
  e.callback_x = s.callback_x;
  e.callback_y = s.callback_y;
  return e;
}

inline constexpr UINT32 kIconSwitchByIndex = 3;

// How many images an icon switches between.
struct IconImages {
  UINT32 count;

  consteval IconImages(UINT32 n) : count(n) {
    if (n < kIconMinImages || n > kIconMaxImages) rule::icon_has_2_to_5_images();
  }
};

struct IconSpec {
  SINT32 image = 0;
  PIXPOINT position;
  UINT32 token = 0;
  IconImages images = 2;
  ElementCallback callback = nullptr;
  UINT32 flags = kImageStandard;
};

constexpr ELEMENT_ICON icon(const IconSpec& s) {
  ELEMENT_ICON e;
  e.header = element_header(kIcon, s.image, s.position, {}, s.flags);
  e.source_var = token(s.token);
  e.switch_mode = kIconSwitchByIndex;
  e.image_count = s.images.count;
  e.callback = s.callback;
  return e;
}

struct MovingImageSpec {
  SINT32 image = 0;  // the strip; its window is image + 1
  PIXPOINT position;
  RangeSlot x, y;
  ElementCallback callback_x = nullptr;
  ElementCallback callback_y = nullptr;
  UINT32 flags = kImageStandard;
};

constexpr ELEMENT_MOVING_IMAGE moving_image(const MovingImageSpec& s) {
  ELEMENT_MOVING_IMAGE e;
  e.header = element_header(kMovingImage, s.image, s.position, {}, s.flags);
  e.source_var_x = token(s.x.token);
  e.x_range_start = s.x.start;
  e.x_range_end = s.x.end;
  e.source_var_y = token(s.y.token);
  e.y_range_start = s.y.start;
  e.y_range_end = s.y.end;
  e.callback_x = s.callback_x;
  e.callback_y = s.callback_y;
  return e;
}

struct SpriteSpec {
  SINT32 image = 0;  // the texture; its window is image + 1
  PIXPOINT position;
  PIXPOINT centre;  // texture centre, about which it turns
  ScaledSlot x, y, rotation;
  ElementCallback callback_x = nullptr;
  ElementCallback callback_y = nullptr;
  ElementCallback callback_0 = nullptr;
  UINT32 flags = kImageStandardLuminous;
};

constexpr ELEMENT_SPRITE sprite(const SpriteSpec& s) {
  ELEMENT_SPRITE e;
  e.header = element_header(kSprite, s.image, s.position, s.centre, s.flags);
  e.source_var_x = token(s.x.token);
  e.scale_x = s.x.scale;
  e.source_var_y = token(s.y.token);
  e.scale_y = s.y.scale;
  e.source_var_0 = token(s.rotation.token);
  e.scale_0 = s.rotation.scale;
  e.texture_scale_x = 1.0f;
  e.texture_scale_y = 1.0f;
  e.callback_x = s.callback_x;
  e.callback_y = s.callback_y;
  e.callback_0 = s.callback_0;
  return e;
}

// The element chain: each record followed in the module's data by its own
// {next, NULL} list and its own failure list {0, 0}. The constructor links
// the records in the order given (root first) and points each one at the
// gauge header; it runs at compile time on a constinit object.
template <class... E>
struct ElementChain;

template <>
struct ElementChain<> {
  constexpr explicit ElementChain(GAUGEHDR*) {}
};

template <class E>
inline constexpr bool kIsElementRecord =
    std::is_same_v<E, ELEMENT_STATIC_IMAGE> || std::is_same_v<E, ELEMENT_NEEDLE> || std::is_same_v<E, ELEMENT_STRING> ||
    std::is_same_v<E, ELEMENT_SLIDER> || std::is_same_v<E, ELEMENT_ICON> || std::is_same_v<E, ELEMENT_MOVING_IMAGE> ||
    std::is_same_v<E, ELEMENT_SPRITE>;

template <class E, class... Rest>
struct ElementChain<E, Rest...> {
  static_assert(kIsElementRecord<E>, "rule: an element chain holds element records only (built with the builders)");
  static_assert(sizeof...(Rest) < kMaxElements, "rule: an element chain holds at most 1000 elements");

  E record;
  ELEMENT_HEADER* next_list[2] = {};
  FAILURE_RECORD failures[1] = {};
  ElementChain<Rest...> rest;

  constexpr ElementChain(GAUGEHDR* gauge_header, E first, Rest... others)
      : record(first), rest(gauge_header, others...) {
    record.header.gauge_header = gauge_header;
    record.header.failure_records = failures;
    if constexpr (sizeof...(Rest) > 0) {
      next_list[0] = &rest.record.header;
      record.header.next_elements = next_list;
    }
  }

  // The root is what the simulator draws first, the gauge's background.
  constexpr ELEMENT_HEADER* root() {
    static_assert(std::is_same_v<E, ELEMENT_STATIC_IMAGE>, "rule: an element chain starts with a static image");
    return &record.header;
  }
};

template <class... E>
ElementChain(GAUGEHDR*, E...) -> ElementChain<E...>;

// Mouse rectangle lists: parent, optional tooltip, children, end of parent, end.
extern "C" UINT32 gauge_empty_tooltip_arguments;

// One child area. Its name says what the area is ("speed knob, push"): the
// host shows it and scenarios click by it. The records carry no name; the
// names travel beside them (GAUGE_AREA_NAMES), so the records keep their
// layout. An area without a name is known by its number only.
struct MouseArea {
  Box box;
  SINT32 cursor = kCursorHand;
  MouseCallback callback = nullptr;
  const char* name = nullptr;
};

// The records the gauge header points at, and the areas' names in the same
// order (null for an unnamed area). A Windows module carries the names as a
// resource instead, so there they are only checked.
template <std::size_t Records, std::size_t Areas>
struct MouseList {
  std::array<MOUSERECT, Records> records;
#if !defined(_WIN32)
  std::array<const char*, Areas> names;
#endif
};

constexpr MOUSERECT mouse_record(UINT32 kind) {
  MOUSERECT r;
  r.kind = kind;
  r.cursor = kCursorNone;
  return r;
}

constexpr MOUSERECT mouse_child(const MouseArea& a) {
  if (a.cursor != kCursorUpArrow && a.cursor != kCursorDownArrow && a.cursor != kCursorHand)
    rule::mouse_area_has_an_arrow_or_hand_cursor();
  MOUSERECT r;
  r.kind = kMouseChild;
  r.x = a.box.x;
  r.y = a.box.y;
  r.width = a.box.width;
  r.height = a.box.height;
  r.cursor = a.cursor;
  // Step areas (arrow cursors) repeat while held; buttons take one click.
  r.mouse_flags = (a.cursor == kCursorUpArrow || a.cursor == kCursorDownArrow) ? kMouseLeftRepeat : kMouseLeftSingle;
  r.function.callback = a.callback;
  return r;
}

constexpr bool same_text(const char* a, const char* b) {
  for (; *a && *a == *b; ++a, ++b) {
  }
  return *a == *b;
}

// A scenario clicks an area by its name, so two areas of a gauge never
// share one.
template <std::size_t N>
constexpr std::array<const char*, N> mouse_area_names(const std::array<MouseArea, N>& areas) {
  std::array<const char*, N> names{};
  for (std::size_t i = 0; i < N; ++i) {
    names[i] = areas[i].name;
    if (!names[i]) continue;
    if (!*names[i]) rule::mouse_area_name_is_not_empty();
    for (std::size_t j = 0; j < i; ++j)
      if (names[j] && same_text(names[j], names[i])) rule::mouse_area_names_differ_within_a_gauge();
  }
  return names;
}

template <std::size_t Records, class... Areas>
constexpr MouseList<Records, sizeof...(Areas)> with_names(const std::array<MOUSERECT, Records>& records,
                                                          Areas... areas) {
  const auto names = mouse_area_names(std::array<MouseArea, sizeof...(Areas)>{areas...});
#if defined(_WIN32)
  (void)names;
  return {records};
#else
  return {records, names};
#endif
}

template <class... Areas>
constexpr MouseList<sizeof...(Areas) + 3, sizeof...(Areas)> mouse_list(Areas... areas) {
  return with_names(std::array<MOUSERECT, sizeof...(Areas) + 3>{mouse_record(kMouseParent), mouse_child(areas)...,
                                                                 mouse_record(kMouseEndOfParent),
                                                                 mouse_record(kMouseEndOfList)},
                    areas...);
}

template <class... Areas>
constexpr MouseList<sizeof...(Areas) + 4, sizeof...(Areas)> mouse_list_with_tooltip(const char* text,
                                                                                    Areas... areas) {
  MOUSERECT tip = mouse_record(kMouseTooltip);
  tip.function.tooltip_text = text;
  tip.data = &gauge_empty_tooltip_arguments;
  return with_names(std::array<MOUSERECT, sizeof...(Areas) + 4>{mouse_record(kMouseParent), tip, mouse_child(areas)...,
                                                                 mouse_record(kMouseEndOfParent),
                                                                 mouse_record(kMouseEndOfList)},
                    areas...);
}

}  // namespace gauge
