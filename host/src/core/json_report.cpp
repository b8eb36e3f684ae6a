/*
 * Builds JSON views of gauge modules and panels. `inspect_json` reads a loaded module's header,
 * linkage, element records and mouse records. `dump_json` reads a running panel's element state,
 * named variables, key events and sounds. Token and event numbers are paired with catalogue names,
 * doubles that may be non-finite go through `number_json`, and texts from a module are converted
 * from code page 1252 to UTF-8. `ordered_json` keeps keys in insertion order, so the output
 * follows the order in which the code builds it.
 */
#include "core/json_report.h"

#include <cmath>

#include "gauge/platform_standin.h"
#include "core/catalogue.h"
#include "files/code_page.h"

namespace host {
namespace {

using json = nlohmann::ordered_json;
using namespace gauge;

// Texts from a module (names, captions, file names) are in the gauges' code page.
std::string module_text(const char* bytes) { return bytes ? utf8_from_cp1252(bytes) : std::string(); }

// An event or token outside the catalogue shows null for its name.
json event_name(UINT32 event) {
  const EventInfo* e = find_event(event);
  return e ? json(e->name) : json(nullptr);
}

json pair(SINT32 a, SINT32 b) { return json::array({a, b}); }

// Lists the source slots' ids in the order given; `source_names` later lines up a name with each
// of them by position.
json sources(std::initializer_list<const MODULE_VAR*> slots) {
  json out = json::array();
  for (const MODULE_VAR* s : slots) out.push_back(s->id);
  return out;
}

// The catalogue's name of each source token; null for an empty slot (0).
json source_names(const json& tokens) {
  json out = json::array();
  for (const json& t : tokens) {
    const TokenInfo* info = find_token(t.get<UINT32>());
    out.push_back(info ? json(info->name) : json(nullptr));
  }
  return out;
}

// Every kind gets these common fields. Only the kinds handled below add `sources` and
// kind-specific fields, so an unknown kind has neither.
json element_json(std::size_t index, ELEMENT_HEADER* e) {
  json j = {{"index", index},
            {"kind", element_kind_name(e->element_type)},
            {"resource", e->resource_id},
            {"position", pair(e->position.x, e->position.y)},
            {"offset", pair(e->offset.x, e->offset.y)},
            {"flags", e->image_flags}};
  switch (e->element_type) {
    case kNeedle: {
      // Each cast reads the record as the layout that its `element_type` names.
      auto* n = reinterpret_cast<ELEMENT_NEEDLE*>(e);
      j["sources"] = sources({&n->source_var});
      json table = json::array();
      // When the table pointer is null, the table is empty whatever the count says. Each point
      // becomes [x, y, value].
      for (UINT32 i = 0; n->nonlinearity_table && i < n->nonlinearity_count; ++i) {
        const NONLINEARITY& p = n->nonlinearity_table[i];
        table.push_back(json::array({p.x, p.y, number_json(p.value)}));
      }
      j["table"] = table;
      break;
    }
    case kString: {
      auto* s = reinterpret_cast<ELEMENT_STRING*>(e);
      j["sources"] = sources({&s->source_vars[0], &s->source_vars[1], &s->source_vars[2]});
      j["box"] = pair(s->box_width, s->box_height);
      j["fore_colour"] = s->fore_colour;
      j["back_colour"] = s->back_colour;
      // `strnlen` bounds the read to the fixed-size `font_name` field, so a name that fills the
      // field without a terminator is still cut at its end.
      j["font"] = utf8_from_cp1252({s->font_name, strnlen(s->font_name, sizeof s->font_name)});
      j["font_weight"] = s->font_weight;
      j["text_flags"] = s->text_flags;
      break;
    }
    case kSlider: {
      auto* s = reinterpret_cast<ELEMENT_SLIDER*>(e);
      j["sources"] = sources({&s->source_var_x, &s->source_var_y});
      j["scale_x"] = number_json(s->scale_x);
      j["scale_y"] = number_json(s->scale_y);
      break;
    }
    case kIcon: {
      auto* i = reinterpret_cast<ELEMENT_ICON*>(e);
      j["sources"] = sources({&i->source_var});
      j["image_count"] = i->image_count;
      j["switch_mode"] = i->switch_mode;
      break;
    }
    case kMovingImage: {
      auto* m = reinterpret_cast<ELEMENT_MOVING_IMAGE*>(e);
      j["sources"] = sources({&m->source_var_x, &m->source_var_y});
      j["range_x"] = json::array({number_json(m->x_range_start), number_json(m->x_range_end)});
      j["range_y"] = json::array({number_json(m->y_range_start), number_json(m->y_range_end)});
      break;
    }
    case kSprite: {
      auto* s = reinterpret_cast<ELEMENT_SPRITE*>(e);
      j["sources"] = sources({&s->source_var_x, &s->source_var_y, &s->source_var_0});
      j["scale_x"] = number_json(s->scale_x);
      j["scale_y"] = number_json(s->scale_y);
      j["scale_0"] = number_json(s->scale_0);
      break;
    }
    default:
      break;
  }
  // Done once after the switch, so every kind that has sources also gets `source_names`, index for
  // index.
  if (j.contains("sources")) j["source_names"] = source_names(j["sources"]);
  return j;
}

// Any kind not named here, known or not, is reported as "end".
const char* mouse_kind_name(UINT32 kind) {
  switch (kind) {
    case kMouseParent: return "parent";
    case kMouseTooltip: return "tooltip";
    case kMouseChild: return "child";
    case kMouseEndOfParent: return "end_parent";
    default: return "end";
  }
}

// This first pass keeps the last tooltip record that has text. Every child area below then reports
// that same tooltip.
json mouse_json(const GaugeModule& module, const AreaEvents* area_events) {
  json tooltip = nullptr;
  for (const MOUSERECT* r : module.mouse_records())
    if (r->kind == kMouseTooltip && r->function.tooltip_text) tooltip = module_text(r->function.tooltip_text);
  json out = json::array();
  int area = 0;
  for (const MOUSERECT* r : module.mouse_records()) {
    json j = {{"kind", mouse_kind_name(r->kind)},
              {"box", json::array({r->x, r->y, r->width, r->height})},
              {"cursor", r->cursor},
              {"flags", r->mouse_flags}};
    if (r->kind == kMouseTooltip && r->function.tooltip_text) j["text"] = module_text(r->function.tooltip_text);
    if (r->kind == kMouseChild) {
      // Child areas are numbered from 1 in the order of their records, and `area_name` is asked
      // with that number.
      const char* name = module.area_name(++area);
      j["area"] = area;
      j["name"] = name ? json(name) : json(nullptr);
      j["tooltip"] = tooltip;
      // `area_events` is indexed from 0, so area 3 reads entry 2. An area beyond the list gets no
      // "events" key at all, which differs from an empty list.
      if (area_events && static_cast<std::size_t>(area) <= area_events->size()) {
        json events = json::array();
        for (UINT32 e : (*area_events)[area - 1]) events.push_back({{"event", e}, {"name", event_name(e)}});
        j["events"] = events;
      }
    }
    out.push_back(j);
  }
  // The output always ends with this zero-sized end record, appended after the module's own
  // records.
  out.push_back({{"kind", "end"}, {"box", json::array({0, 0, 0, 0})}, {"cursor", kCursorNone}, {"flags", 0}});
  return out;
}

}  // namespace

json number_json(double value) {
  // JSON has no NaN or infinity, and nlohmann would write them as null, so they are spelled out as
  // strings instead.
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  return value;
}

json inspect_json(const GaugeModule& module, const AreaEvents* area_events) {
  const GAUGEHDR* h = module.header();
  const LINKAGE& l = module.linkage();
  // Seven booleans, one per routine in the order query, install, initialize, update, generate,
  // draw and kill. Only whether each is present is recorded.
  json routines = json::array();
  for (const void* r : {reinterpret_cast<const void*>(h->query_routine), reinterpret_cast<const void*>(h->install_routine),
                        reinterpret_cast<const void*>(h->initialize_routine), reinterpret_cast<const void*>(h->update_routine),
                        reinterpret_cast<const void*>(h->generate_routine), reinterpret_cast<const void*>(h->draw_routine),
                        reinterpret_cast<const void*>(h->kill_routine)})
    routines.push_back(r != nullptr);
  json elements = json::array();
  for (std::size_t i = 0; i < module.elements().size(); ++i) elements.push_back(element_json(i, module.elements()[i]));
  // `gauge_count` only checks the first slot of `gauge_headers`, so it is 0 or 1. `resources` is
  // always an empty array.
  return {{"module", module.name()},
          {"generation", module.generation() == Generation::older ? "older" : "current"},
          {"import_table_size", module.import_table_size()},
          {"linkage",
           {{"module_id", l.module_id}, {"flags", l.flags}, {"priority", l.priority}, {"version", l.version},
            {"gauge_count", l.gauge_headers[0] ? 1 : 0}}},
          {"gauge",
           {{"name", module_text(h->gauge_name)},
            {"version", h->header_version},
            {"default_size", h->default_size},
            {"routines", routines},
            {"has_service_callback", h->service_callback != nullptr}}},
          {"elements", elements},
          {"mouse", mouse_json(module, area_events)},
          {"resources", json::array()}};
}

json dump_json(Panel& panel, const std::string& label, DumpEvents events, std::span<const PanelWindow> windows) {
  json gauges = json::object();
  // Gauges are keyed by name, so a later gauge with the same name replaces an earlier one in the
  // output.
  for (const auto& g : panel.gauges()) {
    json elements = json::array();
    for (std::size_t i = 0; i < g->elements().size(); ++i) {
      const ElementState& s = g->elements()[i];
      const UINT32 kind = s.element->element_type;
      json j = {{"index", i},
                {"kind", element_kind_name(kind)},
                {"resource", s.element->resource_id},
                {"flags", s.element->image_flags},
                {"hidden", s.hidden()},
                {"bright", s.bright()}};
      switch (kind) {
        case kNeedle:
        case kIcon:
          j["value"] = number_json(s.value);
          break;
        case kString:
          j["value"] = number_json(s.value);
          j["text"] = module_text(s.text());
          break;
        // A sprite adds its rotation, then falls through to share the x and y of sliders and
        // moving images.
        case kSprite:
          j["rotation"] = number_json(s.rotation);
          [[fallthrough]];
        case kSlider:
        case kMovingImage:
          j["x"] = number_json(s.x);
          j["y"] = number_json(s.y);
          break;
        default:
          break;
      }
      elements.push_back(j);
    }
    gauges[g->name()] = {{"elements", elements}, {"windows", windows_placing(windows, g->name())}};
  }
  json named = json::object();
  for (const auto& [name, value] : panel.names().snapshot()) named[utf8_from_cp1252(name)] = value;
  json keys = json::array(), sounds = json::array();
  // With `leave`, the take calls are skipped, so the events stay queued for the next dump and both
  // lists here stay empty.
  if (events == DumpEvents::take) {
    for (const KeyEvent& k : panel.take_key_events())
      keys.push_back({{"gauge", k.gauge}, {"event", k.event}, {"name", event_name(k.event)}, {"value", k.value},
                      {"count", k.count}});
    for (const SoundPlayed& s : panel.take_sounds())
      sounds.push_back({{"gauge", s.gauge}, {"file", utf8_from_cp1252(s.file)}});
  }
  const auto sound = panel.sound_module();
  return {{"dump", label},
          {"frame", panel.frame_count()},
          {"gauges", gauges},
          {"named", named},
          {"key_events", keys},
          {"sounds", sounds},
          {"sound_module",
           {{"loaded", sound.loaded}, {"load_count", sound.load_count}, {"terminate_calls", sound.terminate_calls}}}};
}

}  // namespace host
