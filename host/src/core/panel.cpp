/*
 * Runs gauge modules on a panel. Loading opens a module's library, gives each string element a
 * host-owned text buffer with a guard tail, hands the module the shared service table and runs its
 * lifecycle calls; frames and unloading drive the rest. The service table carries no context, so
 * its entries are free functions that forward to the thread-local calling panel, which CallScope
 * sets, together with the calling gauge and the current platform, around every call into a module.
 * run_guarded wraps each batch of calls: on a ModuleFault, stop_faulted takes the gauge off and
 * tells the observers before the fault is rethrown. Names, key events and sounds a module produces
 * are attributed to caller_.
 */
#include "core/panel.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <optional>
#include <utility>

#include "gauge/platform_standin.h"
#include "gauge/text.h"
#include "core/follower.h"
#include "files/error.h"

namespace host {
namespace {

using namespace gauge;

// The panel whose gauge's code is running on this thread (see CallScope).
thread_local Panel* calling_panel = nullptr;
// Shared by every panel in the process and starts at 1, so serials differ across panels. The
// atomic increment keeps them distinct when loads happen on different threads.
std::atomic<std::uint64_t> next_load_serial = 1;
constexpr const char* kSoundModule = "GaugeSound";
constexpr unsigned char kGuardByte = 0xA5;
// Each string element gets kHostTextCapacity usable bytes followed by kTextGuardBytes bytes filled
// with kGuardByte. update_elements checks that tail after every string callback.
constexpr std::size_t kTextBufferBytes = kHostTextCapacity + kTextGuardBytes;

// The element-list services the older generation's routines reach.
constexpr char kQuery[] = "query", kInstall[] = "install", kInitialize[] = "initialize", kUpdate[] = "update",
               kGenerate[] = "generate", kPlot[] = "plot", kKill[] = "kill";

// A service called with no module code running on this thread has no panel
// to act on and does nothing.
template <const char* Service>
UINT32 GAUGE_CALL svc_element_list(ELEMENT_HEADER* root) {
  if (calling_panel) calling_panel->on_element_list(Service, root);
  return 1;
}

// Each instantiation bakes its service name in, because the table entry is given no name. This
// variant serves entries that take an extra word (install, generate); the word is ignored.
template <const char* Service>
UINT32 GAUGE_CALL svc_element_list_word(ELEMENT_HEADER* root, UINT32) {
  if (calling_panel) calling_panel->on_element_list(Service, root);
  return 1;
}
// The event is logged on the calling panel and attributed to whichever gauge is in scope there.
UINT32 GAUGE_CALL svc_key_event(UINT32 event, UINT32 value) {
  if (calling_panel) calling_panel->on_key_event(event, value);
  return 1;
}
// The second argument is not used. on_register treats storage as a single 32-bit word.
void GAUGE_CALL svc_register(void* storage, UINT32, const char* name) {
  if (calling_panel) calling_panel->on_register(storage, name);
}
void GAUGE_CALL svc_bind(MODULE_VAR* record, const char* name) {
  if (calling_panel) calling_panel->on_bind(record, name);
}
void GAUGE_CALL svc_lookup(MODULE_VAR* record) {
  if (calling_panel) calling_panel->on_lookup(record);
}
void GAUGE_CALL svc_unregister(const char* name) {
  if (calling_panel) calling_panel->on_unregister(name);
}

// Makes a platform current on this thread for the scope's life.
class PlatformScope {
 public:
  // make_current returns the platform it replaces, and the destructor puts that one back, so
  // scopes nest.
  explicit PlatformScope(platform_standin::Platform* platform) : previous_(platform_standin::make_current(platform)) {}
  ~PlatformScope() { platform_standin::make_current(previous_); }
  PlatformScope(const PlatformScope&) = delete;
  PlatformScope& operator=(const PlatformScope&) = delete;

 private:
  platform_standin::Platform* previous_;
};

// Every source slot of an element, in record order (at most three; no heap,
// as this runs for every element of every frame).
struct SourceSlots {
  // A fixed three-slot array is enough because no element type has more than three source slots (a
  // string element or a sprite).
  std::array<MODULE_VAR*, 3> slots{};
  std::size_t count = 0;
  MODULE_VAR* const* begin() const { return slots.data(); }
  MODULE_VAR* const* end() const { return slots.data() + count; }
};

// The pointers point into the element record itself, so refreshing a slot writes the value
// straight into the module's memory. For example, a slider yields two slots, x then y. Types
// without source variables yield count 0, and the loop over them does nothing.
SourceSlots source_slots(ELEMENT_HEADER* e) {
  switch (e->element_type) {
    case kNeedle:
      return {{&reinterpret_cast<ELEMENT_NEEDLE*>(e)->source_var}, 1};
    case kString: {
      auto* s = reinterpret_cast<ELEMENT_STRING*>(e);
      return {{&s->source_vars[0], &s->source_vars[1], &s->source_vars[2]}, 3};
    }
    case kSlider: {
      auto* s = reinterpret_cast<ELEMENT_SLIDER*>(e);
      return {{&s->source_var_x, &s->source_var_y}, 2};
    }
    case kIcon:
      return {{&reinterpret_cast<ELEMENT_ICON*>(e)->source_var}, 1};
    case kMovingImage: {
      auto* m = reinterpret_cast<ELEMENT_MOVING_IMAGE*>(e);
      return {{&m->source_var_x, &m->source_var_y}, 2};
    }
    case kSprite: {
      auto* s = reinterpret_cast<ELEMENT_SPRITE*>(e);
      return {{&s->source_var_x, &s->source_var_y, &s->source_var_0}, 3};
    }
    default:
      return {};
  }
}

// Each callback of an element is a guarded call of its own; `call` names it.
double call(const ModuleCall& running, ElementCallback callback, ELEMENT_HEADER* e) {
  // A null callback gives 0.0 without entering the module, so that axis or value of the state
  // reads 0.
  return callback ? call_module(running, [&] { return callback(e); }) : 0.0;
}

// Labels the guarded call with the gauge name, what is running and an element or area index. The
// index is -1 when the caller gives none, so a fault report names the exact call.
template <class Fn>
decltype(auto) call_gauge(const LoadedGauge& g, const char* what, Fn&& code, int index = -1) {
  return call_module(ModuleCall{g.name().c_str(), what, index}, std::forward<Fn>(code));
}

// Only labels the call for a fault report. An unknown id still gets called, under a generic label.
const char* service_call_name(SINT32 id) {
  switch (id) {
    case PANEL_SERVICE_PRE_INSTALL: return "pre-install service";
    case PANEL_SERVICE_PRE_INITIALIZE: return "pre-initialize service";
    case PANEL_SERVICE_PRE_UPDATE: return "pre-update service";
    case PANEL_SERVICE_PRE_DRAW: return "pre-draw service";
    case PANEL_SERVICE_PRE_KILL: return "pre-kill service";
    default: return "service callback";
  }
}

}  // namespace

// Returns the buffer load assigned for string elements, or null for any other element type.
const char* ElementState::text() const {
  if (element->element_type != kString) return nullptr;
  return reinterpret_cast<ELEMENT_STRING*>(element)->text;
}

// Set around every call into a module: the services and platform calls the
// module makes reach `panel`, on behalf of its gauge `g` (null while the
// panel sets itself up). Scopes nest and restore what was before, so one
// thread may run several panels in turn.
class Panel::CallScope {
 public:
  // The initialisers run in member order: the calling panel and caller_ are swapped in first, then
  // platform_ makes this panel's platform current. The destructor body restores caller_ and the
  // calling panel, and the platform is restored last, when platform_ is destroyed.
  CallScope(Panel& panel, LoadedGauge* g)
      : panel_(panel),
        previous_panel_(std::exchange(calling_panel, &panel)),
        previous_caller_(std::exchange(panel.caller_, g)),
        platform_(panel.platform_) {}
  ~CallScope() {
    panel_.caller_ = previous_caller_;
    calling_panel = previous_panel_;
  }
  CallScope(const CallScope&) = delete;
  CallScope& operator=(const CallScope&) = delete;

 private:
  Panel& panel_;
  Panel* previous_panel_;
  LoadedGauge* previous_caller_;
  PlatformScope platform_;
};

Panel::Panel(PanelOptions options)
    : options_(std::move(options)), platform_(platform_standin::create_platform()) {
  // Every entry is a forwarder bound to no panel. The same table contents would work for any
  // panel, because the calling panel is chosen at call time.
  services_.element_list_query = svc_element_list<kQuery>;
  services_.element_list_install = svc_element_list_word<kInstall>;
  services_.element_list_initialize = svc_element_list<kInitialize>;
  services_.element_list_update = svc_element_list<kUpdate>;
  services_.element_list_generate = svc_element_list_word<kGenerate>;
  services_.element_list_plot = svc_element_list<kPlot>;
  services_.element_list_kill = svc_element_list<kKill>;
  services_.trigger_key_event = svc_key_event;
  services_.register_var_by_name = svc_register;
  services_.initialize_var_by_name = svc_bind;
  services_.lookup_var = svc_lookup;
  services_.unregister_var_by_name = svc_unregister;
  // set_library_dir, set_library_absent and set_sound_observer act on the current platform, so
  // this panel's platform is made current first.
  PlatformScope scope(platform_);
  platform_standin::set_library_dir(options_.modules_dir.string());
  // With sound_module false, modules that look for GaugeSound find it absent.
  platform_standin::set_library_absent(kSoundModule, !options_.sound_module);
  // The observer attributes a sound to caller_. A sound played while no gauge is in scope gets an
  // empty gauge name. The file goes into the log before the observers are called, so they see it
  // as sounds_.back().
  platform_standin::set_sound_observer([this](const std::string& file, std::uint32_t) {
    sounds_.push_back({caller_ ? caller_->name() : std::string(), file});
    for (const auto& observe : sound_observers_) observe(sounds_.back());
  });
}

Panel::~Panel() {
  fault_observers_.clear();  // their owner may be half destroyed already
  try {
    unload_all();
  } catch (const Error&) {  // a gauge that faulted on its way out is gone all the same
  }
  // Destroyed only after unload_all, so the modules are released while their platform still
  // exists.
  platform_standin::destroy_platform(platform_);
}

void Panel::unload_all() {
  std::optional<ModuleFault> first_fault;
  while (!gauges_.empty()) {
    // The pointer is kept so the Error branch can tell whether unload already removed this gauge.
    const LoadedGauge* last = gauges_.back().get();
    try {
      unload(last->name());
    } catch (const ModuleFault& fault) {
      if (!first_fault) first_fault = fault;
    } catch (const Error&) {
      // If unload threw after erasing the gauge, the back is a different gauge and stays. If the
      // gauge is still last, it is dropped here, so the loop always shrinks and cannot retry the
      // same gauge forever.
      if (!gauges_.empty() && gauges_.back().get() == last) gauges_.pop_back();
    }
  }
  if (first_fault) throw *first_fault;
}

// Runs `calls` (calls into g's module) as g's, with a landing point for
// them all; a fault takes g off the panel before ModuleFault goes on.
template <class Fn>
void Panel::run_guarded(LoadedGauge& g, Fn&& calls) {
  // The scope covers the catch handler too, so stop_faulted and the fault observers run while this
  // panel is still the calling panel.
  CallScope scope(*this, &g);
  try {
    land_module_faults(calls);
  } catch (const ModuleFault& fault) {
    stop_faulted(g, fault);
    throw;
  }
}

void Panel::stop_faulted(LoadedGauge& g, const ModuleFault& fault) {
  // Names go first so that no binding is left pointing at a word inside the faulted module. The
  // module is moved out before the erase, so destroying the LoadedGauge does not close it; abandon
  // takes it instead.
  names_.forget(&g);
  std::unique_ptr<GaugeModule> module = std::move(g.module_);
  std::erase_if(gauges_, [&](const auto& p) { return p.get() == &g; });
  GaugeModule::abandon(std::move(module));
  tell_fault(fault);
}

void Panel::tell_fault(const ModuleFault& fault) {
  for (const auto& observe : fault_observers_) observe(fault);
}

void Panel::add_fault_observer(std::function<void(const ModuleFault&)> observer) {
  fault_observers_.push_back(std::move(observer));
}

// Linear search by name; returns null when absent. Names are unique because load rejects a name
// already loaded.
LoadedGauge* Panel::find(const std::string& name) {
  for (auto& g : gauges_)
    if (g->name() == name) return g.get();
  return nullptr;
}

bool Panel::is_loaded(const std::string& name) const {
  return std::any_of(gauges_.begin(), gauges_.end(), [&](const auto& g) { return g->name() == name; });
}

LoadedGauge& Panel::gauge(const std::string& name) {
  if (LoadedGauge* g = find(name)) return *g;
  throw Error("gauge '" + name + "' is not loaded");
}

LoadedGauge& Panel::load(const std::string& name) {
  if (find(name)) throw Error("gauge '" + name + "' is already loaded");
  auto g = std::make_unique<LoadedGauge>();
  // Assigned before the module is constructed, so a load that fails still uses up a serial.
  g->serial_ = next_load_serial++;
  try {
    g->module_ = std::make_unique<GaugeModule>(options_.modules_dir, name);
  } catch (const ModuleFault& fault) {  // in its constructors: nothing of it was loaded
    // The gauge was never added to gauges_, so there is nothing to take off. The unique_ptr
    // releases what was made.
    tell_fault(fault);
    throw;
  }
  // elements_ follows the module's element order, so ElementState indices match the element
  // indices used in fault reports.
  for (ELEMENT_HEADER* e : g->module_->elements()) {
    g->elements_.push_back({e});
    if (e->element_type == kString) {
      auto buffer = std::make_unique<char[]>(kTextBufferBytes);
      // The usable part is zeroed, so every string element starts as an empty string. The guard
      // bytes hold kGuardByte.
      std::memset(buffer.get(), 0, kHostTextCapacity);
      std::memset(buffer.get() + kHostTextCapacity, kGuardByte, kTextGuardBytes);
      reinterpret_cast<ELEMENT_STRING*>(e)->text = buffer.get();
      g->text_buffers_.push_back(std::move(buffer));
    }
  }
  // Set before any routine runs, so the load routines below already reach the forwarding table.
  g->module_->set_services(&services_);
  LoadedGauge& loaded = *g;
  // The gauge is on the panel before its first routine, so a fault during loading lets
  // stop_faulted find and erase it. In that case run_guarded rethrows and the reference is never
  // returned.
  gauges_.push_back(std::move(g));

  GAUGEHDR* h = loaded.module_->header();
  const bool older = loaded.generation() == Generation::older;
  run_guarded(loaded, [&] {
    if (older) call_gauge(loaded, "query routine", [&] { h->query_routine(); });
    call_service(loaded, PANEL_SERVICE_PRE_INSTALL);
    if (older) call_gauge(loaded, "install routine", [&] { h->install_routine(0); });
    call_service(loaded, PANEL_SERVICE_PRE_INITIALIZE);
    if (older) call_gauge(loaded, "initialize routine", [&] { h->initialize_routine(); });
  });
  return loaded;
}

void Panel::unload(const std::string& name) {
  LoadedGauge* g = find(name);
  if (!g) throw Error("gauge '" + name + "' is not loaded");
  run_guarded(*g, [&] {
    call_service(*g, PANEL_SERVICE_PRE_KILL);
    if (g->generation() == Generation::older) call_gauge(*g, "kill routine", [&] { g->module_->header()->kill_routine(); });
  });
  names_.forget(g);  // whatever it did not withdraw itself
  // The element text pointers are cleared before the library closes, because the host buffers die
  // with the LoadedGauge erased below.
  for (ELEMENT_HEADER* e : g->module_->elements())
    if (e->element_type == kString) reinterpret_cast<ELEMENT_STRING*>(e)->text = nullptr;
  std::unique_ptr<GaugeModule> module = std::move(g->module_);
  std::erase_if(gauges_, [&](const auto& p) { return p.get() == g; });
  // close runs outside run_guarded, so its fault is handled here. The module is abandoned rather
  // than destroyed, and the fault is reported as in stop_faulted.
  try {
    module->close();  // its destructors
  } catch (const ModuleFault& fault) {
    GaugeModule::abandon(std::move(module));
    tell_fault(fault);
    throw;
  }
}

void Panel::run_as(LoadedGauge& g, const std::function<void()>& code) {
  run_guarded(g, [&] { call_gauge(g, "call from the host", code); });
}

void Panel::call_service(LoadedGauge& g, SINT32 id) {
  GAUGEHDR* h = g.module_->header();
  // The service callback receives the header itself and the id; the third argument is always 0.
  call_gauge(g, service_call_name(id), [&] { h->service_callback(h, id, 0); });
}

void Panel::update_elements(LoadedGauge& g) {
  std::size_t index = 0;
  // One label reused across the loop, with its index set per element, so a fault names the element
  // that was running.
  ModuleCall callback{g.name().c_str(), "element callback"};
  for (ElementState& state : g.elements_) {
    callback.index = static_cast<int>(index);
    ELEMENT_HEADER* e = state.element;
    for (MODULE_VAR* slot : source_slots(e))
      if (slot->id != 0) sim_.refresh(*slot);
    switch (e->element_type) {
      case kNeedle:
        state.value = call(callback, reinterpret_cast<ELEMENT_NEEDLE*>(e)->callback, e);
        break;
      case kString: {
        auto* s = reinterpret_cast<ELEMENT_STRING*>(e);
        state.value = call(callback, s->callback, e);
        const char* guard = s->text + kHostTextCapacity;
        // A write is an overrun if no terminator is left in the usable bytes or if any guard byte
        // changed. The text is cut at the last usable byte, so later readers of text() stop inside
        // the buffer. Then an Error naming the gauge and element index is thrown.
        const bool overrun = std::memchr(s->text, '\0', kHostTextCapacity) == nullptr ||
                             std::any_of(guard, guard + kTextGuardBytes, [](char c) { return c != char(kGuardByte); });
        if (overrun) {
          s->text[kHostTextCapacity - 1] = '\0';
          throw Error(g.name() + ": element " + std::to_string(index) + " wrote past its text buffer");
        }
        break;
      }
      case kIcon:
        state.value = call(callback, reinterpret_cast<ELEMENT_ICON*>(e)->callback, e);
        break;
      case kSlider: {
        auto* s = reinterpret_cast<ELEMENT_SLIDER*>(e);
        state.x = call(callback, s->callback_x, e);
        state.y = call(callback, s->callback_y, e);
        break;
      }
      case kMovingImage: {
        auto* m = reinterpret_cast<ELEMENT_MOVING_IMAGE*>(e);
        state.x = call(callback, m->callback_x, e);
        state.y = call(callback, m->callback_y, e);
        break;
      }
      case kSprite: {
        auto* s = reinterpret_cast<ELEMENT_SPRITE*>(e);
        state.x = call(callback, s->callback_x, e);
        state.y = call(callback, s->callback_y, e);
        state.rotation = call(callback, s->callback_0, e);
        break;
      }
      default:
        break;
    }
    // Set only after every callback of the element returned. Element types with no callbacks are
    // still marked as evaluated.
    state.evaluated = true;
    ++index;
  }
}

void Panel::frame() {
  // The follower moves the aircraft before the start observers and the gauges see the frame.
  if (follow_) follow_selections(sim_);
  for (const auto& observe : frame_start_observers_) observe();
  std::optional<ModuleFault> first_fault;
  // i advances only when a gauge finishes. A faulted gauge has already been erased, so the next
  // one now sits at index i. For example, if B of A, B, C faults at i=1, C moves to 1 and runs
  // next.
  for (std::size_t i = 0; i < gauges_.size();) {
    try {
      run_gauge_frame(*gauges_[i]);
      ++i;
    } catch (const ModuleFault& fault) {  // that gauge is off the panel; the next took its place
      if (!first_fault) first_fault = fault;
    }
  }
  // The count still advances, and the observers still run, in a frame where a gauge faulted.
  ++frame_count_;
  for (const auto& observe : frame_observers_) observe(frame_count_);
  if (first_fault) throw *first_fault;
}

void Panel::run_gauge_frame(LoadedGauge& g) {
  GAUGEHDR* h = g.module_->header();
  const bool older = g.generation() == Generation::older;
  run_guarded(g, [&] {
    call_service(g, PANEL_SERVICE_PRE_UPDATE);
    // The older generation runs its own routines. Its update routine reaches the element-list
    // update service, which runs update_elements through on_element_list. The newer generation has
    // its callbacks run here directly.
    if (older) {
      call_gauge(g, "update routine", [&] { h->update_routine(); });
      call_gauge(g, "generate routine", [&] { h->generate_routine(0); });
    } else {
      update_elements(g);
    }
    call_service(g, PANEL_SERVICE_PRE_DRAW);
    if (older) call_gauge(g, "draw routine", [&] { h->draw_routine(); });
  });
}

void Panel::add_frame_observer(std::function<void(long)> observer) { frame_observers_.push_back(std::move(observer)); }

void Panel::add_frame_start_observer(std::function<void()> observer) {
  frame_start_observers_.push_back(std::move(observer));
}

void Panel::frames(int count) {
  for (int i = 0; i < count; ++i) frame();
}

void Panel::click_area(const std::string& gauge_name, int area, int repeat) {
  LoadedGauge& g = gauge(gauge_name);
  const auto& children = g.module_->mouse_children();
  // Areas are counted from 1. For example, with 3 areas, 0 and 4 are rejected with a message
  // giving the count.
  if (area < 1 || static_cast<std::size_t>(area) > children.size())
    throw Error(gauge_name + " has " + std::to_string(children.size()) + " mouse area(s); there is no area " +
                std::to_string(area));
  MOUSERECT* r = children[area - 1];
  // The area repeats only if every bit of kMouseLeftRepeat is set in its flags.
  const bool repeats = (r->mouse_flags & kMouseLeftRepeat) == kMouseLeftRepeat;
  // A repeating area is called at least once. For example, repeat 0 gives 1 call and repeat 5
  // gives 5, while a non-repeating area gets 1 call either way.
  const int calls = repeats ? std::max(1, repeat) : 1;
  // The click lands at the area's centre in area-local pixels; for example, width 40 and height 20
  // give (20, 10).
  PIXPOINT point{r->width / 2, r->height / 2};
  if (!r->function.callback) return;
  // All repeats share one guarded batch, so a fault partway through stops the remaining calls.
  run_guarded(g, [&] {
    for (int i = 0; i < calls; ++i)
      call_gauge(g, "mouse area", [&] { r->function.callback(&point, r->mouse_flags); }, area);
  });
}

bool Panel::click_point(const std::string& gauge_name, int x, int y) {
  LoadedGauge& g = gauge(gauge_name);
  const auto& children = g.module_->mouse_children();
  for (std::size_t i = 0; i < children.size(); ++i) {
    MOUSERECT* r = children[i];
    // The first area in list order that holds the point wins. Right and bottom edges are excluded:
    // an area at x=10 with width 20 covers 10 to 29.
    if (x < r->x || y < r->y || x >= r->x + r->width || y >= r->y + r->height) continue;
    PIXPOINT point{x - r->x, y - r->y};
    const int area = static_cast<int>(i) + 1;
    if (r->function.callback)
      run_guarded(g, [&] { call_gauge(g, "mouse area", [&] { r->function.callback(&point, r->mouse_flags); }, area); });
    // Returns true once an area holds the point, even if that area has no callback.
    return true;
  }
  return false;
}

void Panel::add_outside_name(const std::string& name, std::int32_t value) {
  // Each word gets its own allocation, so its address stays fixed as the vector grows. The panel
  // is the owner, so forgetting a gauge never withdraws it. If a module already owns the name,
  // this word waits in line.
  outside_words_.push_back(std::make_unique<std::uint32_t>(static_cast<std::uint32_t>(value)));
  names_.register_name(name, outside_words_.back().get(), this);
}

void Panel::write_named(const std::string& name, std::int32_t value) {
  // The word is the current owner's, so the value is seen by every binding to that name.
  std::uint32_t* word = names_.storage(name);
  if (!word) throw Error("no module has registered the name '" + name + "'");
  *word = static_cast<std::uint32_t>(value);
}

// Hands over everything logged since the last take and leaves the log empty.
std::vector<KeyEvent> Panel::take_key_events() { return std::exchange(key_events_, {}); }
std::vector<SoundPlayed> Panel::take_sounds() { return std::exchange(sounds_, {}); }

Panel::SoundModuleStatus Panel::sound_module() const {
  // reference_count and terminate_sounds_calls read the current platform, so this panel's platform
  // is made current for the query.
  PlatformScope scope(platform_);
  const int refs = platform_standin::reference_count(kSoundModule);
  return {refs > 0, refs, platform_standin::terminate_sounds_calls()};
}

void Panel::add_sound_observer(std::function<void(const SoundPlayed&)> observer) {
  sound_observers_.push_back(std::move(observer));
}

void Panel::add_key_event_observer(std::function<void(const KeyEvent&)> observer) {
  key_event_observers_.push_back(std::move(observer));
}

void Panel::on_key_event(std::uint32_t event, std::uint32_t value) {
  KeyEvent sent{caller_ ? caller_->name() : std::string(), event, value, 1};
  // Folds only into the latest record. For example, three identical events in a row give one
  // record with count 3, while the observers are still called three times, each with count 1.
  if (!key_events_.empty() && key_events_.back().gauge == sent.gauge && key_events_.back().event == event &&
      key_events_.back().value == value)
    ++key_events_.back().count;
  else
    key_events_.push_back(sent);
  for (const auto& observe : key_event_observers_) observe(sent);
}

void Panel::on_register(void* storage, const char* name) {
  if (!name) return;
  // The registration belongs to the gauge in scope, so forgetting that gauge withdraws it. A null
  // name is ignored.
  names_.register_name(name, static_cast<std::uint32_t*>(storage), caller_);
}

void Panel::on_bind(MODULE_VAR* record, const char* name) {
  if (!name) return;
  names_.bind(record, name, caller_);
}

void Panel::on_lookup(MODULE_VAR* record) {
  // Fills the record from the panel's simulator variables; a null record is ignored.
  if (record) sim_.refresh(*record);
}

void Panel::on_unregister(const char* name) {
  if (name) names_.unregister_name(name, caller_);
}

void Panel::on_element_list(const char* service, ELEMENT_HEADER* root) {
  for (auto& g : gauges_) {
    // The gauge is found by matching root against the first element of each module. A root that
    // matches no gauge is not counted, and nothing runs.
    if (g->module_->elements().empty() || g->module_->elements().front() != root) continue;
    ++g->element_list_calls_[service];
    // Only the update service runs the element callbacks; the other services are just counted.
    if (std::strcmp(service, kUpdate) == 0) update_elements(*g);
    return;
  }
}

}  // namespace host
