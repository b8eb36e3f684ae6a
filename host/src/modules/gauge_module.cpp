/*
 * Validates a gauge module through a ModuleImage, checking every pointer in its records against
 * the module's memory (writable data, readable bytes, code) before reading what lies behind it.
 * The constructor checks the name, requires a regular file, opens the image and finds ImportTable
 * and Linkage. read_module_records then checks the Linkage, the one gauge header and its routines,
 * and walks the element chain and the mouse list into a ModuleRecordSet. Area names, from an
 * export or else a resource, must match the child mouse areas one for one. abandon keeps faulted
 * modules until exit without destroying them.
 */
#include "modules/gauge_module.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>
#include <set>

#include "files/error.h"
#include "gauge/area_names.h"

namespace host {
namespace {

constexpr std::size_t kMaxElements = 4096;
constexpr std::size_t kMaxMouseRecords = 1024;
// The longest failure list searched for its zero-key end record.
constexpr std::size_t kMaxFailureRecords = 256;
constexpr std::size_t kMaxRecordText = 4096;  // gauge names, tooltips

// Converts through unsigned char, so bytes above 0x7F never reach tolower as negative values.
std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Compares raw bytes, so any set bit in the object counts, whatever the field's type.
bool all_zero(const void* bytes, std::size_t size) {
  const auto* p = static_cast<const unsigned char*>(bytes);
  for (std::size_t i = 0; i < size; ++i)
    if (p[i]) return false;
  return true;
}

// A variable slot passes only when its pointer, its type and the bytes of both stored values are
// all zero.
bool slot_is_clean(const gauge::MODULE_VAR& v) {
  return v.var_ptr == nullptr && v.var_type == 0 && all_zero(&v.value, sizeof v.value) &&
         all_zero(&v.old_value, sizeof v.old_value);
}

// Treats a block of host words as raw bytes: one non-zero byte marks host state in the image.
template <class T>
bool host_words_clean(const T& words) {
  return all_zero(&words, sizeof words);
}

// A module image carries no host state: a record with host words set is
// malformed. Returns what is wrong, or an empty string.
std::string host_state_problem(gauge::ELEMENT_HEADER* e) {
  using namespace gauge;
  // Checked for every kind before the switch, on header fields that element_pointer_problem has
  // already bounded.
  if (e->previous_position.x || e->previous_position.y || e->previous_element) return "previous position or link";
  switch (e->element_type) {
    case kStaticImage:
      return host_words_clean(reinterpret_cast<ELEMENT_STATIC_IMAGE*>(e)->host) ? "" : "host words";
    case kNeedle: {
      auto* n = reinterpret_cast<ELEMENT_NEEDLE*>(e);
      if (!slot_is_clean(n->source_var)) return "source variable";
      if (!host_words_clean(n->host88) || !host_words_clean(n->host120)) return "host words";
      // Only the degrees column must be zero. The table's bounds were checked earlier, in
      // element_pointer_problem.
      for (UINT32 i = 0; n->nonlinearity_table && i < n->nonlinearity_count; ++i)
        if (n->nonlinearity_table[i].degrees) return "needle table degrees";
      return "";
    }
    case kString: {
      auto* s = reinterpret_cast<ELEMENT_STRING*>(e);
      for (const auto& v : s->source_vars)
        if (!slot_is_clean(v)) return "source variable";
      // Source variables are checked first, so a record with both problems reports "source
      // variable".
      return s->text ? "text buffer" : "";
    }
    case kSlider: {
      auto* s = reinterpret_cast<ELEMENT_SLIDER*>(e);
      return slot_is_clean(s->source_var_x) && slot_is_clean(s->source_var_y) ? "" : "source variable";
    }
    case kIcon:
      return slot_is_clean(reinterpret_cast<ELEMENT_ICON*>(e)->source_var) ? "" : "source variable";
    case kMovingImage: {
      auto* m = reinterpret_cast<ELEMENT_MOVING_IMAGE*>(e);
      return slot_is_clean(m->source_var_x) && slot_is_clean(m->source_var_y) ? "" : "source variable";
    }
    case kSprite: {
      auto* s = reinterpret_cast<ELEMENT_SPRITE*>(e);
      return slot_is_clean(s->source_var_x) && slot_is_clean(s->source_var_y) && slot_is_clean(s->source_var_0)
                 ? ""
                 : "source variable";
    }
    default:
      // Unreachable from read_chain, which has already refused unknown kinds through
      // element_record_size.
      return "unknown element kind " + std::to_string(e->element_type);
  }
}

// The size of the record each kind is cast to. 0 marks an unknown kind, which
// element_pointer_problem refuses before reading past the header.
std::size_t element_record_size(gauge::UINT32 kind) {
  using namespace gauge;
  switch (kind) {
    case kStaticImage: return sizeof(ELEMENT_STATIC_IMAGE);
    case kNeedle: return sizeof(ELEMENT_NEEDLE);
    case kString: return sizeof(ELEMENT_STRING);
    case kSlider: return sizeof(ELEMENT_SLIDER);
    case kIcon: return sizeof(ELEMENT_ICON);
    case kMovingImage: return sizeof(ELEMENT_MOVING_IMAGE);
    case kSprite: return sizeof(ELEMENT_SPRITE);
    default: return 0;
  }
}

// Turns a function pointer into a plain address for the memory checks.
template <class Callback>
const void* code_address(Callback callback) {
  return reinterpret_cast<const void*>(callback);
}

// The callbacks an element record names, each of which must be module code.
std::vector<const void*> element_callbacks(gauge::ELEMENT_HEADER* e) {
  using namespace gauge;
  // Static images name no callback and get an empty list, as unknown kinds do.
  switch (e->element_type) {
    case kNeedle: return {code_address(reinterpret_cast<ELEMENT_NEEDLE*>(e)->callback)};
    case kString: return {code_address(reinterpret_cast<ELEMENT_STRING*>(e)->callback)};
    case kSlider: {
      auto* s = reinterpret_cast<ELEMENT_SLIDER*>(e);
      return {code_address(s->callback_x), code_address(s->callback_y)};
    }
    case kIcon: return {code_address(reinterpret_cast<ELEMENT_ICON*>(e)->callback)};
    case kMovingImage: {
      auto* m = reinterpret_cast<ELEMENT_MOVING_IMAGE*>(e);
      return {code_address(m->callback_x), code_address(m->callback_y)};
    }
    case kSprite: {
      auto* s = reinterpret_cast<ELEMENT_SPRITE*>(e);
      return {code_address(s->callback_x), code_address(s->callback_y), code_address(s->callback_0)};
    }
    default: return {};
  }
}

// Every pointer an element record holds, checked before anything behind
// it is read; returns what is wrong, or an empty string.
std::string element_pointer_problem(gauge::ELEMENT_HEADER* e, const ModuleMemory& memory) {
  using namespace gauge;
  // The full record for the element's kind must be writable module data, not just its header.
  const std::size_t size = element_record_size(e->element_type);
  if (size == 0) return "unknown element kind " + std::to_string(e->element_type);
  if (!memory.holds_writable(e, size)) return "its record runs outside the module's writable data";
  // A gauge header pointer is optional, but a set one must point at a whole GAUGEHDR.
  if (e->gauge_header && !memory.holds(e->gauge_header, sizeof(GAUGEHDR))) return "its gauge header lies outside the module";
  // A next-element list ends with a null entry after its one element.
  if (e->next_elements && (!memory.holds_array(e->next_elements, 1) ||
                           (e->next_elements[0] && !memory.holds_array(e->next_elements, 2))))
    return "its next-element list lies outside the module";
  if (!e->failure_records) return "it has no failure list";
  // Walks the failure list one record at a time, checking each record's bounds before reading its
  // key, until a zero key. 256 records without one count as no end.
  for (std::size_t i = 0;; ++i) {
    if (i == kMaxFailureRecords) return "its failure list has no end";
    if (!memory.holds(e->failure_records + i, sizeof(FAILURE_RECORD)))
      return "its failure list runs outside the module";
    if (e->failure_records[i].key == 0) break;
  }
  // A needle's table must hold nonlinearity_count entries from its pointer. A null table passes.
  if (e->element_type == kNeedle) {
    auto* n = reinterpret_cast<ELEMENT_NEEDLE*>(e);
    if (n->nonlinearity_table && !memory.holds_array(n->nonlinearity_table, n->nonlinearity_count))
      return "its needle table runs outside the module";
  }
  // Null callbacks pass. Set ones must point into module code.
  for (const void* callback : element_callbacks(e))
    if (callback && !memory.holds_code(callback)) return "a callback lies outside the module's code";
  return "";
}

}  // namespace

const char* element_kind_name(gauge::UINT32 kind) {
  static constexpr const char* kNames[] = {"static_image", "needle", "string", "slider",
                                           "icon",         "moving_image", "sprite"};
  return kind < std::size(kNames) ? kNames[kind] : "unknown";
}

GaugeModule::GaugeModule(const std::filesystem::path& dir, const std::string& name) : name_(name) {
  // The name is checked before it becomes part of a path.
  check_gauge_name(name);
  const auto path = dir / module_file_name(name);
  std::error_code ec;  // a name too long for a file is no module either
  // With an error code, a failing status call does not throw. It gives a status that exists()
  // reports as false, so the path is treated as missing.
  const auto status = std::filesystem::status(path, ec);
  if (!std::filesystem::exists(status)) throw Error("unknown gauge '" + name + "': no module " + path.string());
  // dlopen would wait for ever on a FIFO.
  if (!std::filesystem::is_regular_file(status)) throw Error(path.string() + " is not a regular file");
  image_ = open_module_image(path, name);
  {
    auto* import_table = static_cast<unsigned char*>(image_->find_export("ImportTable"));
    auto* linkage = static_cast<unsigned char*>(image_->find_export("Linkage"));
    if (!import_table || !linkage) throw Error(name + ": module exports no ImportTable or Linkage");
    // memory_ is taken before read_module_records, so every pointer check uses the image's own
    // segments.
    memory_ = image_->memory();
    records_ = read_module_records(name, import_table, linkage, memory_);
  }
  // Area names are optional. When found, they are checked against the number of child mouse
  // records read above.
  if (auto names = read_area_names(name, *image_, memory_, records_.children.size())) area_names_ = std::move(*names);
}

const char* GaugeModule::area_name(int area) const {
  // Areas are numbered from 1, so area 1 is area_names_[0]. Zero, negative numbers, numbers past
  // the list and empty names all give null.
  if (area < 1 || static_cast<std::size_t>(area) > area_names_.size()) return nullptr;
  const std::string& name = area_names_[area - 1];
  return name.empty() ? nullptr : name.c_str();
}

GaugeModule::~GaugeModule() = default;

void GaugeModule::abandon(std::unique_ptr<GaugeModule> faulted) {
  // A faulted module is moved into kept and never freed, so its image is never closed. The mutex
  // serialises abandons coming from several threads.
  static std::mutex mutex;
  // Never destroyed, so still reachable (no leak) at exit.
  static auto* kept = new std::vector<std::unique_ptr<GaugeModule>>;
  std::lock_guard lock(mutex);
  kept->push_back(std::move(faulted));
}

void GaugeModule::set_services(gauge::PANEL_SERVICES* table) {
  // Copies the pointer's bytes to ImportTable + 4. read_module_records has already checked that
  // those bytes are writable module data.
  std::memcpy(records_.import_table + 4, &table, sizeof table);
}

// Each refusal carries a reason. For example, "a/b" fails as holding a separator, and "a.b" passes
// the loop but fails as having a suffix.
void check_gauge_name(const std::string& name) {
  const auto refuse = [&](const std::string& why) { throw Error("'" + name + "' is not a gauge name: " + why); };
  if (name.empty() || name == "." || name == "..") refuse("a gauge name is a plain name");
  for (const char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) refuse("it holds a control character");
    if (c == '/' || c == '\\' || c == ':') refuse("it holds a path separator");
  }
  // A dot anywhere is refused, so a name cannot carry a file suffix of its own.
  if (name.find('.') != std::string::npos) refuse("a gauge name has no suffix");
}

namespace {

// Follows next_elements[0] from the root into r.elements in chain order. seen catches a cycle, and
// kMaxElements a chain too long to be a real one.
void read_chain(const std::string& name, ModuleRecordSet& r, const ModuleMemory& memory) {
  std::set<gauge::ELEMENT_HEADER*> seen;
  for (gauge::ELEMENT_HEADER* e = *r.header->root_element_slot; e;) {
    if (!seen.insert(e).second || seen.size() > kMaxElements) throw Error(name + ": element chain loops");
    const std::string index = std::to_string(r.elements.size());
    // Only the header's bounds are checked here. element_pointer_problem reads element_type from
    // it to check the full record.
    if (!memory.holds_writable(e, sizeof *e))
      throw Error(name + ": element " + index + " lies outside the module's writable data");
    if (const std::string problem = element_pointer_problem(e, memory); !problem.empty())
      throw Error(name + ": element " + index + " is malformed: " + problem);
    // Host state is judged only after every pointer it follows, such as the needle table, has
    // passed its bounds check.
    if (const std::string problem = host_state_problem(e); !problem.empty())
      throw Error(name + ": element " + index + " is malformed: " + problem);
    r.elements.push_back(e);
    if (!e->next_elements) break;
    // Reading index 1 is safe because element_pointer_problem checked two entries whenever the
    // first is non-null. Two non-null entries would branch the chain.
    if (e->next_elements[0] && e->next_elements[1])
      throw Error(name + ": element " + index + " lists more than one next element");
    e = e->next_elements[0];
  }
}

// Reads the mouse records as a contiguous array up to the end record, which is not stored. Child
// records go into both mouse and children.
void read_mouse_list(const std::string& name, ModuleRecordSet& r, const ModuleMemory& memory) {
  gauge::MOUSERECT* m = r.header->mouse_rect;
  if (!m) return;
  for (std::size_t i = 0;; ++i, ++m) {
    if (i >= kMaxMouseRecords) throw Error(name + ": mouse list has no end record");
    // Each record, including the end record, is bounds-checked whole before its kind is read.
    if (!memory.holds(m, sizeof *m)) throw Error(name + ": mouse list runs outside the module before its end record");
    if (m->kind == gauge::kMouseEndOfList) break;
    const std::string which = name + ": mouse record " + std::to_string(i);
    // A tooltip's text, when set, must pass holds_text within kMaxRecordText bytes.
    if (m->kind == gauge::kMouseTooltip && m->function.tooltip_text &&
        !memory.holds_text(m->function.tooltip_text, kMaxRecordText))
      throw Error(which + ": its tooltip text does not lie inside the module");
    // A tooltip record may point at a 4-byte data word. Only a set pointer is checked.
    if (m->kind == gauge::kMouseTooltip && m->data && !memory.holds(m->data, sizeof(gauge::UINT32)))
      throw Error(which + ": its data word lies outside the module");
    if (m->kind == gauge::kMouseChild && m->function.callback && !memory.holds_code(code_address(m->function.callback)))
      throw Error(which + ": its callback lies outside the module's code");
    r.mouse.push_back(m);
    if (m->kind == gauge::kMouseChild) r.children.push_back(m);
  }
  // The first stored record must be the parent. A list that starts with its end record leaves
  // mouse empty and passes.
  if (!r.mouse.empty() && r.mouse.front()->kind != gauge::kMouseParent)
    throw Error(name + ": mouse list does not start with its parent record");
}

}  // namespace

ModuleRecordSet read_module_records(const std::string& name, unsigned char* import_table, unsigned char* linkage_at,
                                    const ModuleMemory& memory) {
  // fail throws, so each check below ends the read at the first problem.
  const auto fail = [&](const std::string& what) { throw Error(name + ": " + what); };
  ModuleRecordSet r;
  r.import_table = import_table;
  // The host writes its service table address at ImportTable + 4.
  if (!memory.holds_writable(import_table, 4 + sizeof(void*))) fail("ImportTable lies outside the module's writable data");
  // Linkage is bounds-checked before its copy is taken.
  if (!memory.holds(linkage_at, sizeof r.linkage)) fail("Linkage lies outside the module");
  std::memcpy(&r.linkage, linkage_at, sizeof r.linkage);  // may sit at a 4-byte boundary
  gauge::UINT32 table_id = 0;
  std::memcpy(&table_id, import_table, sizeof table_id);
  if (table_id != gauge::kPanelServiceTableId) fail("ImportTable does not name the panel services");
  // Linkage must come after ImportTable, no more than 64 bytes on. That gap sets
  // import_table_size.
  if (linkage_at <= import_table || linkage_at - import_table > 64) fail("Linkage does not follow ImportTable");
  r.import_table_size = gauge::import_table_size_32(static_cast<std::size_t>(linkage_at - import_table));
  if (r.linkage.module_id != gauge::kModuleIdentifier || r.linkage.version != gauge::kModuleVersion)
    fail("Linkage is not a version 0x800 module record");
  gauge::GAUGEHDR* h = r.linkage.gauge_headers[0];
  if (!h || r.linkage.gauge_headers[1]) fail("Linkage must list exactly one gauge header");
  // The header is bounds-checked before any of its fields is read.
  if (!memory.holds(h, sizeof *h)) fail("the gauge header lies outside the module");
  r.header = h;
  if (h->header_version != gauge::kHeaderVersion) fail("gauge header is not version 800");
  if (h->gauge_name && !memory.holds_text(h->gauge_name, kMaxRecordText))
    fail("the gauge name does not lie inside the module");
  if (!h->root_element_slot) fail("gauge has no root element");
  // The slot is bounds-checked before it is dereferenced for the root element.
  if (!memory.holds(h->root_element_slot, sizeof *h->root_element_slot))
    fail("the root element slot lies outside the module");
  if (!*h->root_element_slot) fail("gauge has no root element");
  if (!h->service_callback) fail("gauge has no service callback");

  // Eight addresses: the seven routines plus the service callback. Every set one must be module
  // code, but only the first seven decide the generation.
  const void* routines[] = {code_address(h->query_routine),    code_address(h->install_routine),
                            code_address(h->initialize_routine), code_address(h->update_routine),
                            code_address(h->generate_routine), code_address(h->draw_routine),
                            code_address(h->kill_routine),     code_address(h->service_callback)};
  for (const void* routine : routines)
    if (routine && !memory.holds_code(routine)) fail("a gauge routine lies outside the module's code");
  int filled = 0;
  // For example, 7 set gives the older generation, 0 the current one, and 4 is refused.
  for (std::size_t i = 0; i < 7; ++i) filled += routines[i] != nullptr;
  if (filled != 0 && filled != 7) fail("gauge routines must be all set or all empty");
  r.generation = filled == 7 ? gauge::Generation::older : gauge::Generation::current;

  // The chain and the mouse list are walked only after the header holding their pointers has
  // passed every check above.
  read_chain(name, r, memory);
  read_mouse_list(name, r, memory);
  return r;
}

namespace {

constexpr std::uint32_t kResourceData = 10;  // RT_RCDATA

// Returns nullopt when there is no GaugeAreaNames export, so the resource is tried next. A table
// that is present but broken throws.
std::optional<std::vector<std::string>> exported_area_names(const std::string& name, const ModuleImage& image,
                                                            const ModuleMemory& memory) {
  const auto* table = static_cast<const gauge::AreaNameTable*>(image.find_export("GaugeAreaNames"));
  if (!table) return std::nullopt;
  const auto fail = [&](const std::string& what) { throw Error(name + ": its area names " + what); };
  if (!memory.holds(table, sizeof *table)) fail("lie outside the module");
  // A count above kMaxMouseRecords is refused before the names array is bounds-checked.
  if (table->count > kMaxMouseRecords) fail("list " + std::to_string(table->count) + " areas");
  if (table->count && !memory.holds_array(table->names, table->count)) fail("lie outside the module");
  std::vector<std::string> names;
  for (gauge::UINT32 i = 0; i < table->count; ++i) {
    const char* text = table->names[i];
    if (text && !memory.holds_text(text, kMaxRecordText)) fail("lie outside the module");
    // A null name is kept as an empty string, which leaves that area unnamed.
    names.emplace_back(text ? text : "");
  }
  return names;
}

// The resource holds each name followed by a NUL.
std::optional<std::vector<std::string>> resource_area_names(const std::string& name, const ModuleImage& image) {
  const auto bytes = image.find_resource(kResourceData, gauge::kAreaNamesResourceId);
  if (!bytes) return std::nullopt;
  // An empty resource gives no names. Otherwise the last byte must be a NUL, so every search in
  // the split below ends inside the bytes.
  if (!bytes->empty() && bytes->back() != 0) throw Error(name + ": its area names do not end with a NUL");
  std::vector<std::string> names;
  // Splits at each NUL: the bytes a NUL NUL b NUL give "a", "" and "b".
  for (auto at = bytes->begin(); at != bytes->end();) {
    const auto end = std::find(at, bytes->end(), 0);
    names.emplace_back(at, end);
    at = end + 1;
  }
  return names;
}

void check_area_names(const std::string& name, const std::vector<std::string>& names, std::size_t child_areas) {
  const auto fail = [&](const std::string& what) { throw Error(name + ": its area names " + what); };
  // There must be exactly one name per child area, in mouse-list order.
  if (names.size() != child_areas)
    fail("list " + std::to_string(names.size()) + " name(s); its mouse list has " + std::to_string(child_areas) +
         " area(s)");
  std::set<std::string> seen;
  for (const std::string& n : names) {
    if (n.size() > kMaxRecordText) fail("hold a name too long");
    for (const char c : n)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) fail("hold a control character");
    // Empty names may repeat. Any other duplicate is refused.
    if (!n.empty() && !seen.insert(n).second) fail("name two areas '" + n + "'");
  }
}

}  // namespace

// The export wins over the resource. With neither, the result is nullopt and no check runs.
std::optional<std::vector<std::string>> read_area_names(const std::string& name, const ModuleImage& image,
                                                        const ModuleMemory& memory, std::size_t child_areas) {
  auto names = exported_area_names(name, image, memory);
  if (!names) names = resource_area_names(name, image);
  if (names) check_area_names(name, *names, child_areas);
  return names;
}

// Returns the name unchanged when name.so exists. Otherwise it returns the stem of the first entry
// the iteration finds whose name matches case-insensitively, so "Gauge" can find gauge.so and give
// "gauge". With no match, or a folder that cannot be read, the name comes back unchanged.
std::string find_module_name(const std::filesystem::path& dir, const std::string& name) {
  std::error_code ec;
  if (std::filesystem::exists(dir / (name + ".so"), ec)) return name;
  const std::string wanted = lower(name + ".so");
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string file = it->path().filename().string();
    // Dropping three characters removes the ".so" that the lowercase match guarantees is there.
    if (lower(file) == wanted) return file.substr(0, file.size() - 3);
  }
  return name;
}

}  // namespace host
