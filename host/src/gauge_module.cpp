/*
 * Loads a gauge module with dlopen and checks its exported records before the host uses them. The
 * constructor resolves ImportTable and Linkage, copies the Linkage record, and checks its
 * identifiers and its single gauge header. It then sets the module's generation from how many
 * routines are set, and walks the element chain and the mouse list into elements_, mouse_ and
 * children_. Any failure after dlopen closes the handle before the error propagates. set_services
 * later writes the host's service table pointer into ImportTable at offset 4, just past the table
 * id checked here.
 */
#include "host/gauge_module.h"

#include <dlfcn.h>

#include <cstring>
#include <set>

#include "host/error.h"

namespace host {
namespace {

// Caps on walks over module records. A chain longer than kMaxElements is reported as a loop, and a
// mouse list with no end record within kMaxMouseRecords is refused.
constexpr std::size_t kMaxElements = 4096;
constexpr std::size_t kMaxMouseRecords = 1024;

// Compares raw bytes, so any set bit anywhere in the object makes it non-zero, whatever the
// field's type.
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

// Treats a whole block of host words as raw bytes: a single non-zero byte marks the record as
// carrying host state.
template <class T>
bool host_words_clean(const T& words) {
  return all_zero(&words, sizeof words);
}

// A module image carries no host state: a record with host words set is
// malformed. Returns what is wrong, or an empty string.
std::string host_state_problem(gauge::ELEMENT_HEADER* e) {
  using namespace gauge;
  // Checked for every kind before the switch. An element whose header already holds a previous
  // position or link is refused even when its kind-specific fields are clean.
  if (e->previous_position.x || e->previous_position.y || e->previous_element) return "previous position or link";
  switch (e->element_type) {
    case kStaticImage:
      return host_words_clean(reinterpret_cast<ELEMENT_STATIC_IMAGE*>(e)->host) ? "" : "host words";
    case kNeedle: {
      auto* n = reinterpret_cast<ELEMENT_NEEDLE*>(e);
      if (!slot_is_clean(n->source_var)) return "source variable";
      if (!host_words_clean(n->host88) || !host_words_clean(n->host120)) return "host words";
      // Only the degrees column of each nonlinearity entry must be zero. A null table or a count
      // of zero skips the loop.
      for (UINT32 i = 0; n->nonlinearity_table && i < n->nonlinearity_count; ++i)
        if (n->nonlinearity_table[i].degrees) return "needle table degrees";
      return "";
    }
    case kString: {
      auto* s = reinterpret_cast<ELEMENT_STRING*>(e);
      for (const auto& v : s->source_vars)
        if (!slot_is_clean(v)) return "source variable";
      // Source variables are checked first, so a record with both problems reports "source
      // variable" rather than "text buffer".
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
      // Any other kind is refused here, so read_chain accepts only the seven kinds handled above.
      return "unknown element kind " + std::to_string(e->element_type);
  }
}

}  // namespace

// Indexes the names by kind: 0 gives static_image, 6 gives sprite, and any value from 7 up gives
// "unknown".
const char* element_kind_name(gauge::UINT32 kind) {
  static constexpr const char* kNames[] = {"static_image", "needle", "string", "slider",
                                           "icon",         "moving_image", "sprite"};
  return kind < std::size(kNames) ? kNames[kind] : "unknown";
}

GaugeModule::GaugeModule(const std::filesystem::path& dir, const std::string& name) : name_(name) {
  // The name becomes a file name under dir. Slashes, backslashes and the two dot names are
  // therefore refused before any path is built.
  if (name.empty() || name.find_first_of("/\\") != std::string::npos || name == "." || name == "..")
    throw Error("'" + name + "' is not a gauge name");
  const auto path = dir / (name + ".so");
  std::error_code ec;  // a name too long for a file is no module either
  // The error_code overload does not throw. An error such as a too-long name leaves exists false,
  // and it is reported as an unknown gauge.
  if (!std::filesystem::exists(path, ec)) throw Error("unknown gauge '" + name + "': no module " + path.string());
  // RTLD_NOW resolves every symbol at load, so missing imports fail here. RTLD_LOCAL keeps the
  // module's symbols out of later lookups.
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) throw Error("cannot load " + path.string() + ": " + dlerror());
  // From here the handle is open, and the catch below closes it on any error, since no destructor
  // runs for a constructor that throws.
  try {
    import_table_ = static_cast<unsigned char*>(dlsym(handle_, "ImportTable"));
    auto* linkage = static_cast<unsigned char*>(dlsym(handle_, "Linkage"));
    if (!import_table_ || !linkage) throw Error(name + ": module exports no ImportTable or Linkage");
    std::memcpy(&linkage_, linkage, sizeof linkage_);  // may sit at a 4-byte boundary
    gauge::UINT32 table_id = 0;
    // The first four bytes of ImportTable are its id. They are copied out with memcpy, which makes
    // no alignment demand on the address.
    std::memcpy(&table_id, import_table_, sizeof table_id);
    if (table_id != gauge::kPanelServiceTableId) throw Error(name + ": ImportTable does not name the panel services");
    // Linkage must lie after ImportTable and at most 64 bytes beyond it. import_table_size_32
    // turns that gap into the table's size.
    if (linkage <= import_table_ || linkage - import_table_ > 64)
      throw Error(name + ": Linkage does not follow ImportTable");
    import_table_size_ = gauge::import_table_size_32(static_cast<std::size_t>(linkage - import_table_));
    if (linkage_.module_id != gauge::kModuleIdentifier || linkage_.version != gauge::kModuleVersion)
      throw Error(name + ": Linkage is not a version 0x800 module record");
    header_ = linkage_.gauge_headers[0];
    // gauge_headers[1] must be null, so exactly one header is accepted.
    if (!header_ || linkage_.gauge_headers[1]) throw Error(name + ": Linkage must list exactly one gauge header");
    if (header_->header_version != gauge::kHeaderVersion) throw Error(name + ": gauge header is not version 800");
    // Both the slot and the element it points to must be non-null.
    if (!header_->root_element_slot || !*header_->root_element_slot) throw Error(name + ": gauge has no root element");
    if (!header_->service_callback) throw Error(name + ": gauge has no service callback");

    const void* routines[] = {reinterpret_cast<const void*>(header_->query_routine),
                              reinterpret_cast<const void*>(header_->install_routine),
                              reinterpret_cast<const void*>(header_->initialize_routine),
                              reinterpret_cast<const void*>(header_->update_routine),
                              reinterpret_cast<const void*>(header_->generate_routine),
                              reinterpret_cast<const void*>(header_->draw_routine),
                              reinterpret_cast<const void*>(header_->kill_routine)};
    // Counts the seven routine pointers. All seven set marks the older generation and none set
    // marks the current one; anything between, such as 3 of 7, is refused.
    int filled = 0;
    for (const void* r : routines) filled += r != nullptr;
    if (filled != 0 && filled != 7) throw Error(name + ": gauge routines must be all set or all empty");
    generation_ = filled == 7 ? gauge::Generation::older : gauge::Generation::current;

    // The chain is read before the mouse list. Both rely on header_, which was set and checked
    // above.
    read_chain();
    read_mouse_list();
  } catch (...) {
    dlclose(handle_);
    throw;
  }
}

GaugeModule::~GaugeModule() {
  // Closes the module opened by the constructor.
  if (handle_) dlclose(handle_);
}

void GaugeModule::set_services(gauge::PANEL_SERVICES* table) {
  // Copies the pointer's own bytes to ImportTable + 4, after the 4-byte id, which is where the
  // module finds the host's services. memcpy makes no alignment demand on that address.
  std::memcpy(import_table_ + 4, &table, sizeof table);
}

void GaugeModule::read_chain() {
  // Follows next_elements[0] from the root, appending to elements_ in chain order. seen catches a
  // cycle.
  std::set<gauge::ELEMENT_HEADER*> seen;
  for (gauge::ELEMENT_HEADER* e = *header_->root_element_slot; e;) {
    // Both a repeated element and a 4097th distinct element end the walk as a loop.
    if (!seen.insert(e).second || seen.size() > kMaxElements) throw Error(name_ + ": element chain loops");
    const std::string index = std::to_string(elements_.size());
    if (const std::string problem = host_state_problem(e); !problem.empty())
      throw Error(name_ + ": element " + index + " is malformed: " + problem);
    // Every element must name a failure list. It is refused here before it is stored.
    if (!e->failure_records) throw Error(name_ + ": element " + index + " has no failure list");
    elements_.push_back(e);
    // A null next list ends the chain, and so does a list whose first entry is null, because e
    // then becomes null.
    if (!e->next_elements) break;
    // Two non-null entries would branch the chain, which a single elements_ list cannot hold.
    if (e->next_elements[0] && e->next_elements[1])
      throw Error(name_ + ": element " + index + " lists more than one next element");
    e = e->next_elements[0];
  }
}

void GaugeModule::read_mouse_list() {
  // Reads the mouse records as one contiguous array up to the end-of-list record, which is not
  // stored. A child record goes into both mouse_ and children_.
  gauge::MOUSERECT* r = header_->mouse_rect;
  // With no mouse list, mouse_ and children_ stay empty.
  if (!r) return;
  for (std::size_t i = 0;; ++i, ++r) {
    // After 1024 records without an end marker the walk stops and the module is refused.
    if (i >= kMaxMouseRecords) throw Error(name_ + ": mouse list has no end record");
    if (r->kind == gauge::kMouseEndOfList) break;
    mouse_.push_back(r);
    if (r->kind == gauge::kMouseChild) children_.push_back(r);
  }
  // The first stored record must be the parent. A list that starts with its end record leaves
  // mouse_ empty and passes.
  if (!mouse_.empty() && mouse_.front()->kind != gauge::kMouseParent)
    throw Error(name_ + ": mouse list does not start with its parent record");
}

}  // namespace host
