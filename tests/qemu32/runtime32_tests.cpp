// The gauges as a 32-bit build, run under qemu-i386: every record is read
// and written at its byte offset (not through the runtime's structs), and a
// small stand-in for the simulator's service table drives the service
// callback, the element and mouse callbacks and the older-generation
// routines directly.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "gauge/platform_standin.h"

// Every offset and pointer word below assumes 4-byte pointers.
static_assert(sizeof(void*) == 4, "this program checks the 32-bit layout");

namespace {

using Bytes = std::uint8_t*;

// Reads through memcpy at a byte offset, so neither alignment nor any struct layout is assumed.
std::uint32_t u32(const void* base, std::size_t off) {
  std::uint32_t v;
  std::memcpy(&v, static_cast<const std::uint8_t*>(base) + off, 4);
  return v;
}
double f64(const void* base, std::size_t off) {
  double v;
  std::memcpy(&v, static_cast<const std::uint8_t*>(base) + off, 8);
  return v;
}
void put_u32(void* base, std::size_t off, std::uint32_t v) { std::memcpy(static_cast<std::uint8_t*>(base) + off, &v, 4); }
void put_f64(void* base, std::size_t off, double v) { std::memcpy(static_cast<std::uint8_t*>(base) + off, &v, 8); }
// Turns a stored 32-bit word back into a pointer. word_of goes the other way.
Bytes ptr(const void* base, std::size_t off) { return reinterpret_cast<Bytes>(static_cast<std::uintptr_t>(u32(base, off))); }
std::uint32_t word_of(const void* p) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p)); }

// Splits on commas and skips empty names. For example, "A,,B," gives A and B.
std::vector<std::string> split_list(const char* list) {
  std::vector<std::string> out;
  std::stringstream in(list);
  for (std::string name; std::getline(in, name, ',');)
    if (!name.empty()) out.push_back(name);
  return out;
}

// The older generation as the gauges' sources declare it (the build reads it).
bool is_older(const std::string& name) {
  // The list is built on first use and shared by all later calls.
  static const std::vector<std::string> older = split_list(GAUGES_OLDER);
  return std::find(older.begin(), older.end(), name) != older.end();
}

constexpr std::uint32_t kBright = 0x4;
constexpr std::uint32_t kHidden = 0x40000000;
// Size of the text buffer handed to string elements. The tests also add 64 guard bytes after it.
constexpr std::size_t kTextCapacity = 320;

// Service ids passed to a module's service callback.
enum Service : std::int32_t { kPreInstall = 2, kPreInitialize = 4, kPreUpdate = 6, kPreDraw = 10, kPreKill = 12 };

// Per element kind: source-variable slots and value callbacks, by offset.
const std::map<std::uint32_t, std::vector<std::size_t>> kSlots = {
    {0, {}}, {1, {60}}, {2, {60, 88, 116}}, {3, {60, 104}}, {4, {60}}, {5, {60, 112}}, {6, {60, 100, 140}}};
// Offsets of each element kind's value callbacks. For example, kind 3 has two, at +168 and +172.
const std::map<std::uint32_t, std::vector<std::size_t>> kCallbacks = {
    {0, {}}, {1, {224}}, {2, {312}}, {3, {168, 172}}, {4, {132}}, {5, {244, 248}}, {6, {316, 320, 324}}};

std::vector<std::string> built_gauges() { return split_list(GAUGES_BUILT); }

// ---- The simulator's side: variables, names, key events, element lists ----

struct ListCall {
  // The byte offset of the table entry that was called, which identifies the service.
  std::size_t offset;
  void* root;
  // The word passed to the service, or 0 for services that take none.
  std::uint32_t word;
};

struct Simulator {
  // Token values by id. An id not in the map reads as default_value.
  std::map<std::uint32_t, double> tokens;
  double default_value = 0.0;
  std::vector<std::uint32_t> looked_up;
  // Storage published under each name, removed again on unregister.
  std::map<std::string, void*> named;
  std::vector<std::pair<std::string, std::uint32_t>> registered;  // name, type
  std::vector<std::string> unregistered;
  std::vector<std::uint32_t> key_events;
  std::vector<ListCall> list_calls;
};
// Table entries are plain function pointers with no context, so they reach the fixture's simulator
// through this global. SetUp sets it and TearDown clears it.
Simulator* sim = nullptr;

template <std::size_t Offset>
std::uint32_t list_service(void* root) {
  sim->list_calls.push_back({Offset, root, 0});
  // Returns a distinct word for each service. For example, offset 96 returns 0x1060, so a caller
  // can check the result was passed back unchanged.
  return 0x1000 + Offset;
}
template <std::size_t Offset>
std::uint32_t list_service_word(void* root, std::uint32_t word) {
  sim->list_calls.push_back({Offset, root, word});
  return 0x1000 + Offset;
}
std::uint32_t trigger_key_event(std::uint32_t id, std::uint32_t value) {
  sim->key_events.push_back(id);
  EXPECT_EQ(value, 0u);
  return 0;
}
// Records the storage and type under the name. A later initialize looks the name up here.
void register_var_by_name(void* storage, std::uint32_t type, const char* name) {
  sim->named[name] = storage;
  sim->registered.emplace_back(name, type);
}
void initialize_var_by_name(void* record, const char* name) {
  auto it = sim->named.find(name);
  // Writes the published storage's address into record + 4, or 0 when no module registered the
  // name.
  put_u32(record, 4, it == sim->named.end() ? 0 : word_of(it->second));
}
void lookup_var(void* record) {
  const std::uint32_t id = u32(record, 0);
  sim->looked_up.push_back(id);
  auto it = sim->tokens.find(id);
  // The old value at +20 takes the current value at +12 before +12 is overwritten. Swapping these
  // two lines would lose the previous value.
  put_f64(record, 20, f64(record, 12));
  put_f64(record, 12, it == sim->tokens.end() ? sim->default_value : it->second);
}
void unregister_var_by_name(const char* name) {
  sim->unregistered.emplace_back(name);
  sim->named.erase(name);
}

template <class F>
void set_entry(void** table, std::size_t offset, F* fn) {
  // Offsets are byte offsets into a table of 4-byte pointers. For example, 148 becomes entry 37.
  table[offset / 4] = reinterpret_cast<void*>(fn);
}

// ---- One loaded gauge module, read at byte offsets ----

class Module {
 public:
  explicit Module(const std::string& name) : name_(name) {
    const std::string path = std::string(GAUGE_MODULES_DIR) + "/" + name + ".so";
    // RTLD_NOW resolves every symbol at load time, so an unresolved import fails here. On failure,
    // loaded() stays false and load() reports dlerror.
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) return;
    import_table_ = static_cast<Bytes>(dlsym(handle_, "ImportTable"));
    linkage_ = static_cast<Bytes>(dlsym(handle_, "Linkage"));
  }
  ~Module() {
    if (handle_) dlclose(handle_);
  }
  // Copying is deleted because two copies would each dlclose the same handle.
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  bool loaded() const { return import_table_ && linkage_; }
  const std::string& name() const { return name_; }
  Bytes import_table() const { return import_table_; }
  Bytes linkage() const { return linkage_; }
  // The header is reached through Linkage + 24. The root slot is at header + 8 and holds the first
  // element, and the mouse records start at header + 80.
  Bytes header() const { return ptr(linkage_, 24); }
  Bytes root_slot() const { return ptr(header(), 8); }
  Bytes root() const { return ptr(root_slot(), 0); }
  Bytes mouse() const { return ptr(header(), 80); }

  std::vector<Bytes> chain() const {
    std::vector<Bytes> out;
    // Follows next until null, stopping at 1000 elements so a looped chain cannot run forever.
    for (Bytes e = root(); e && out.size() < 1000; e = next(e)) out.push_back(e);
    return out;
  }
  static Bytes next(Bytes element) {
    // An element's +40 points to a list whose first word is the next element. A null list ends the
    // chain.
    Bytes list = ptr(element, 40);
    return list ? ptr(list, 0) : nullptr;
  }

  // The service table's address goes into ImportTable + 4, where the module finds its services.
  void install(void** table) { put_u32(import_table_, 4, word_of(table)); }

  void service(std::int32_t id) {
    // The service callback at header + 84 is called with the header, the service id and a zero
    // word.
    auto fn = reinterpret_cast<void (*)(void*, std::int32_t, std::uint32_t)>(ptr(header(), 84));
    fn(header(), id, 0);
  }

  static double call_element(Bytes element, std::size_t callback_offset) {
    auto fn = reinterpret_cast<double (*)(void*)>(ptr(element, callback_offset));
    return fn(element);
  }

  // Child mouse records (kind 2), in list order.
  std::vector<Bytes> mouse_children() const {
    std::vector<Bytes> out;
    // Mouse records are 44 bytes each. The list ends at a record whose first word is 0.
    for (Bytes r = mouse(); u32(r, 0) != 0; r += 44)
      if (u32(r, 0) == 2) out.push_back(r);
    return out;
  }
  static std::uint32_t click(Bytes record) {
    std::int32_t point[2] = {1, 1};
    // The callback at record + 36 receives a point of (1, 1) and the record's word at +28.
    auto fn = reinterpret_cast<std::uint32_t (*)(void*, std::uint32_t)>(ptr(record, 36));
    return fn(point, u32(record, 28));
  }

 private:
  std::string name_;
  void* handle_ = nullptr;
  Bytes import_table_ = nullptr;
  Bytes linkage_ = nullptr;
};

// A fresh simulator and service table per test; every module is loaded
// fresh, so its static data starts as in the file.
class GaugeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sim = &sim_;
    platform_standin::reset();
    platform_standin::set_library_dir(GAUGE_MODULES_DIR);
    // Collects every sound a gauge plays as a (file, flags) pair.
    platform_standin::set_sound_observer([this](const std::string& file, std::uint32_t flags) {
      sounds_.emplace_back(file, flags);
    });
    // Only the entries at 100 and 112 pass a word through. The others take the root alone.
    set_entry(table_, 96, &list_service<96>);
    set_entry(table_, 100, &list_service_word<100>);
    set_entry(table_, 104, &list_service<104>);
    set_entry(table_, 108, &list_service<108>);
    set_entry(table_, 112, &list_service_word<112>);
    set_entry(table_, 116, &list_service<116>);
    set_entry(table_, 124, &list_service<124>);
    set_entry(table_, 144, &trigger_key_event);
    set_entry(table_, 148, &register_var_by_name);
    set_entry(table_, 156, &initialize_var_by_name);
    set_entry(table_, 160, &lookup_var);
    set_entry(table_, 164, &unregister_var_by_name);
  }
  void TearDown() override {
    // The observer captures this fixture, so it is cleared before the fixture goes away.
    platform_standin::set_sound_observer(nullptr);
    sim = nullptr;
  }

  std::unique_ptr<Module> load(const std::string& name) {
    auto m = std::make_unique<Module>(name);
    // Uses EXPECT rather than ASSERT, so each caller asserts loaded() itself before touching
    // offsets.
    EXPECT_TRUE(m->loaded()) << name << ": " << dlerror();
    return m;
  }

  // Install, initialize and one update, as the simulator does before drawing.
  void start(Module& m) {
    // Same order as the simulator: install the table, then pre-install, pre-initialize and one
    // update. Services called before install would find no table.
    m.install(table_);
    m.service(kPreInstall);
    m.service(kPreInitialize);
    m.service(kPreUpdate);
  }

  void* named(const std::string& name) {
    auto it = sim_.named.find(name);
    return it == sim_.named.end() ? nullptr : it->second;
  }

  Simulator sim_;
  // 64 entries cover every offset used, the highest being 164 (entry 41). Entries not set stay
  // null.
  void* table_[64] = {};
  std::vector<std::pair<std::string, std::uint32_t>> sounds_;
};

// ---- Every gauge built for this run ----

class EveryGauge : public GaugeTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(EveryGauge, RecordsSitAtTheirOffsets) {
  auto m = load(GetParam());
  ASSERT_TRUE(m->loaded());
  const bool older = is_older(GetParam());
  // Before install, the ImportTable's words after the first are all zero. Older modules have 16
  // bytes of ImportTable and the others 28.
  EXPECT_EQ(u32(m->import_table(), 0), 0xFu);
  EXPECT_EQ(m->linkage() - m->import_table(), older ? 16 : 28) << "Linkage must follow ImportTable directly";
  for (std::size_t off = 4; off < (older ? 16u : 28u); off += 4) EXPECT_EQ(u32(m->import_table(), off), 0u) << off;

  EXPECT_EQ(u32(m->linkage(), 0), 0x13u);
  EXPECT_NE(u32(m->linkage(), 4), 0u);
  EXPECT_NE(u32(m->linkage(), 8), 0u);
  EXPECT_EQ(u32(m->linkage(), 12), 0u);
  EXPECT_EQ(u32(m->linkage(), 16), 0u);
  EXPECT_EQ(u32(m->linkage(), 20), 0x800u);
  EXPECT_EQ(u32(m->linkage(), 28), 0u);

  Bytes h = m->header();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(u32(h, 0), 800u);
  EXPECT_STREQ(reinterpret_cast<const char*>(ptr(h, 4)), GetParam().c_str());
  EXPECT_EQ(u32(h, 44), 100u);
  for (std::size_t off = 12; off <= 36; off += 4)
    EXPECT_EQ(u32(h, off) != 0, older) << "routine slot +" << off;
  EXPECT_NE(u32(h, 80), 0u);
  EXPECT_NE(u32(h, 84), 0u);

  // Module init and deinit do nothing, and can be called.
  reinterpret_cast<void (*)()>(ptr(m->linkage(), 4))();
  reinterpret_cast<void (*)()>(ptr(m->linkage(), 8))();
}

TEST_P(EveryGauge, HostWordsStartZeroAndChainIsSingle) {
  auto m = load(GetParam());
  ASSERT_TRUE(m->loaded());
  const auto chain = m->chain();
  ASSERT_FALSE(chain.empty());
  // The first element must be kind 0. Every element must point back to the header at +32, with its
  // host words at +16, +20 and +36 still zero.
  EXPECT_EQ(u32(chain.front(), 0), 0u) << "root is a static image";
  for (std::size_t i = 0; i < chain.size(); ++i) {
    Bytes e = chain[i];
    SCOPED_TRACE("element " + std::to_string(i));
    const std::uint32_t kind = u32(e, 0);
    ASSERT_TRUE(kSlots.count(kind)) << kind;
    EXPECT_EQ(ptr(e, 32), m->header());
    EXPECT_EQ(u32(e, 16), 0u);
    EXPECT_EQ(u32(e, 20), 0u);
    EXPECT_EQ(u32(e, 36), 0u);
    const std::uint32_t flags = u32(e, 48);
    EXPECT_TRUE(flags == 0x83 || flags == 0x4083) << std::hex << flags;
    Bytes failures = ptr(e, 44);
    ASSERT_NE(failures, nullptr);
    EXPECT_EQ(u32(failures, 0), 0u);
    EXPECT_EQ(u32(failures, 4), 0u);
    // Each source-variable slot starts empty: pointer at +4, type at +8, value at +12 and old
    // value at +20.
    for (std::size_t slot : kSlots.at(kind)) {
      EXPECT_EQ(u32(e, slot + 4), 0u) << "var_ptr of slot +" << slot;
      EXPECT_EQ(u32(e, slot + 8), 0u) << "var_type of slot +" << slot;
      EXPECT_EQ(f64(e, slot + 12), 0.0) << "value of slot +" << slot;
      EXPECT_EQ(f64(e, slot + 20), 0.0) << "old value of slot +" << slot;
    }
    if (kind == 2) {
      EXPECT_EQ(u32(e, 184), 0u) << "text pointer";
    }
    Bytes list = ptr(e, 40);
    if (i + 1 < chain.size()) {
      ASSERT_NE(list, nullptr);
      // Every list but the last holds one element, its second word being zero, so the chain never
      // branches.
      EXPECT_EQ(u32(list, 4), 0u) << "next list holds one element";
    } else {
      EXPECT_EQ(list, nullptr);
    }
  }
}

TEST_P(EveryGauge, ServiceLifecycleBindsAndReleases) {
  auto m = load(GetParam());
  ASSERT_TRUE(m->loaded());
  const bool older = is_older(GetParam());
  m->install(table_);
  m->service(kPreInstall);
  // Every variable a module publishes is registered with type 19.
  for (const auto& [name, type] : sim_.registered) EXPECT_EQ(type, 19u) << name;

  m->service(kPreInitialize);
  // Only newer modules take a reference to GaugeSound while initializing. Older ones never load
  // it.
  EXPECT_EQ(platform_standin::reference_count("GaugeSound"), older ? 0 : 1);

  sim_.looked_up.clear();
  m->service(kPreUpdate);
  for (std::uint32_t id : sim_.looked_up) EXPECT_NE(id, 0u);
  EXPECT_EQ(platform_standin::reference_count("GaugeSound"), older ? 0 : 1);
  m->service(kPreDraw);

  const long terminate_before = platform_standin::terminate_sounds_calls();
  m->service(kPreKill);
  EXPECT_EQ(platform_standin::terminate_sounds_calls() - terminate_before, older ? 0 : 1);
  EXPECT_EQ(platform_standin::reference_count("GaugeSound"), 0) << "the sound module's count ends where it started";
  // Each registered name is unregistered on pre-kill, so no published storage is left behind.
  EXPECT_EQ(sim_.unregistered.size(), sim_.registered.size());
  EXPECT_TRUE(sim_.named.empty());
  if (older) {
    EXPECT_EQ(platform_standin::load_calls("GaugeSound"), 0);
  }
}

TEST_P(EveryGauge, CallbacksChangeOnlyBrightAndHidden) {
  const bool older = is_older(GetParam());
  // Each value gets a freshly loaded module, so one run's static data cannot affect the next.
  for (double value : {0.0, 1.0, -250.0, 50000.0}) {
    SCOPED_TRACE("every variable " + std::to_string(value));
    auto m = load(GetParam());
    ASSERT_TRUE(m->loaded());
    sim_.default_value = value;
    start(*m);
    m->service(kPreDraw);
    char text[kTextCapacity + 64];
    for (Bytes e : m->chain()) {
      const std::uint32_t kind = u32(e, 0);
      // String elements get a text buffer before their callback runs.
      if (kind == 2) put_u32(e, 184, word_of(text));
      for (std::size_t slot : kSlots.at(kind)) put_f64(e, slot + 12, value);
      for (std::size_t cb : kCallbacks.at(kind)) {
        const std::uint32_t before = u32(e, 48);
        const double result = Module::call_element(e, cb);
        // Bits that flipped during the callback. Newer callbacks may flip only the bright and
        // hidden bits, and older ones none.
        const std::uint32_t changed = before ^ u32(e, 48);
        EXPECT_FALSE(std::isnan(result)) << "kind " << kind << " callback +" << cb;
        if (older)
          EXPECT_EQ(changed, 0u) << "older-generation callbacks leave the flags alone";
        else
          EXPECT_EQ(changed & ~(kBright | kHidden), 0u) << "kind " << kind << " callback +" << cb;
      }
    }
  }
}

TEST_P(EveryGauge, StringTextStaysInsideTheHostBuffer) {
  auto m = load(GetParam());
  ASSERT_TRUE(m->loaded());
  std::vector<Bytes> strings;
  for (Bytes e : m->chain())
    if (u32(e, 0) == 2) strings.push_back(e);
  if (strings.empty()) GTEST_SKIP() << "no string elements";
  for (double value : {0.0, -1e9, 1e12, 123.456}) {
    sim_.default_value = value;
    start(*m);
    for (Bytes e : strings) {
      unsigned char buffer[kTextCapacity + 64];
      // The 0x5A fill marks any byte the callback writes. The text must end with a NUL within the
      // first 320 bytes, and the 64 guard bytes must stay untouched.
      std::memset(buffer, 0x5A, sizeof buffer);
      put_u32(e, 184, word_of(buffer));
      // Offset 72 is the value of the first slot (60 + 12).
      put_f64(e, 72, value);
      Module::call_element(e, 312);
      EXPECT_NE(std::memchr(buffer, 0, kTextCapacity), nullptr) << "text is NUL-terminated inside the buffer";
      for (std::size_t i = kTextCapacity; i < sizeof buffer; ++i) ASSERT_EQ(buffer[i], 0x5A) << "write past the buffer";
      // Clears the text pointer so no element keeps pointing at this stack buffer.
      put_u32(e, 184, 0);
    }
  }
}

TEST_P(EveryGauge, MouseCallbacksReturnZeroAndPlayOnlyFiles) {
  auto m = load(GetParam());
  ASSERT_TRUE(m->loaded());
  start(*m);
  for (Bytes record : m->mouse_children()) {
    EXPECT_EQ(Module::click(record), 0u);
    // The word at record + 40 must still be zero after the click.
    EXPECT_EQ(u32(record, 40), 0u);
  }
  for (const auto& [file, flags] : sounds_) {
    EXPECT_EQ(flags, 0x20001u) << file;
    // Every sound played has these exact flags, and its file name starts with "sound\".
    EXPECT_EQ(file.rfind("sound\\", 0), 0u) << file;
  }
  for (std::uint32_t id : sim_.key_events) EXPECT_NE(id, 0u);
}

// Each test is named after its gauge.
INSTANTIATE_TEST_SUITE_P(Gauges, EveryGauge, ::testing::ValuesIn(built_gauges()),
                         [](const auto& info) { return info.param; });

// ---- Older-generation routines ----

class OlderRoutines : public GaugeTest, public ::testing::WithParamInterface<std::string> {};
// No older-generation gauge may be built, which would leave this suite without instances.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(OlderRoutines);

// Each older routine in header slots +12 to +36 must call exactly one list service, passing the
// element currently in the root slot and returning the service's result.
TEST_P(OlderRoutines, ForwardTheRootAsTheSlotHoldsItNow) {
  auto m = load(GetParam());
  ASSERT_TRUE(m->loaded());
  m->install(table_);
  struct Routine {
    std::size_t slot;
    std::size_t service;
    bool takes_word;
  };
  const Routine routines[] = {{12, 96, false},  {16, 100, true}, {20, 104, false}, {24, 108, false},
                              {28, 112, true},  {32, 116, false}, {36, 124, false}};
  Bytes root = m->root();
  for (bool swapped : {false, true}) {
    // The routine reads the slot at each call: put another element there.
    Bytes expected = swapped ? Module::next(root) : root;
    // The swapped pass is skipped when the chain has only one element.
    if (swapped && !expected) continue;
    put_u32(m->root_slot(), 0, word_of(expected));
    for (const Routine& r : routines) {
      sim_.list_calls.clear();
      // A different word for each routine shows that the word reaches the service as given.
      const std::uint32_t word = 0xC0DE0000u + static_cast<std::uint32_t>(r.slot);
      std::uint32_t result;
      if (r.takes_word)
        result = reinterpret_cast<std::uint32_t (*)(std::uint32_t)>(ptr(m->header(), r.slot))(word);
      else
        result = reinterpret_cast<std::uint32_t (*)()>(ptr(m->header(), r.slot))();
      ASSERT_EQ(sim_.list_calls.size(), 1u) << "routine +" << r.slot;
      EXPECT_EQ(sim_.list_calls[0].offset, r.service) << "routine +" << r.slot;
      EXPECT_EQ(sim_.list_calls[0].root, expected) << "routine +" << r.slot;
      if (r.takes_word) {
        EXPECT_EQ(sim_.list_calls[0].word, word);
      }
      EXPECT_EQ(result, 0x1000u + r.service) << "the service's result comes back unchanged";
    }
  }
  // Puts the original root back in the slot.
  put_u32(m->root_slot(), 0, word_of(root));
}

std::vector<std::string> built_older() {
  std::vector<std::string> out;
  for (const auto& name : built_gauges())
    if (is_older(name)) out.push_back(name);
  return out;
}
INSTANTIATE_TEST_SUITE_P(Gauges, OlderRoutines, ::testing::ValuesIn(built_older()),
                         [](const auto& info) { return info.param; });

// ---- The standby attitude indicator at its offsets ----

class StandbyAttitude : public GaugeTest {
 protected:
  void SetUp() override {
    GaugeTest::SetUp();
    const auto built = built_gauges();
    // Skips the tests when this gauge is absent from the build. Otherwise the chain must have
    // exactly 10 elements, matching the indices used below.
    if (std::find(built.begin(), built.end(), "Orlenbay") == built.end()) GTEST_SKIP() << "Orlenbay not built";
    m_ = load("Orlenbay");
    ASSERT_TRUE(m_->loaded());
    chain_ = m_->chain();
    ASSERT_EQ(chain_.size(), 10u);
  }
  std::unique_ptr<Module> m_;
  std::vector<Bytes> chain_;
};

TEST_F(StandbyAttitude, AttitudeSpriteClampsPitchAndBank) {
  Bytes attitude = chain_[1];
  ASSERT_EQ(u32(attitude, 0), 6u);
  EXPECT_EQ(u32(attitude, 48), 0x4083u);
  struct Case {
    double pitch, bank, shown_pitch, shown_bank;
  };
  // Pitch is clamped to ±90 and bank to ±180. For example, 120 and -200 show as 90 and -180, while
  // in-range values pass through unchanged.
  for (const Case& c : {Case{120, -200, 90, -180}, Case{-12.5, 33.25, -12.5, 33.25}, Case{-90, 180, -90, 180}}) {
    sim_.tokens = {{78, c.pitch}, {80, c.bank}};
    start(*m_);
    EXPECT_EQ(Module::call_element(attitude, 320), c.shown_pitch);
    EXPECT_EQ(Module::call_element(attitude, 324), c.shown_bank);
    // Each call sets only the bright bit on top of the element's 0x4083 flags.
    EXPECT_EQ(u32(attitude, 48), 0x4083u | kBright);
  }
}

TEST_F(StandbyAttitude, WarningFlagFollowsItsGatesAndShowsItsSource) {
  Bytes flag = chain_[9];
  ASSERT_EQ(u32(flag, 0), 4u);
  struct Case {
    double c, a, b;
    bool hidden;
  };
  // The flag is hidden when c is 1 or either gate reaches 5. At 4.9 it still shows.
  for (const Case& k : {Case{0, 0, 0, false}, Case{0, 4.9, 4.9, false}, Case{0, 5, 0, true}, Case{0, 0, 5, true},
                        Case{1, 0, 0, true}}) {
    sim_.tokens = {{364, k.c}, {626, k.a}, {645, k.b}};
    start(*m_);
    put_f64(flag, 72, 1.0);
    // The callback returns its source value, here the 1.0 placed at +72.
    EXPECT_EQ(Module::call_element(flag, 132), 1.0);
    EXPECT_EQ((u32(flag, 48) & kHidden) != 0, k.hidden) << k.c << " " << k.a << " " << k.b;
    EXPECT_NE(u32(flag, 48) & kBright, 0u);
  }
}

TEST_F(StandbyAttitude, KnobTogglesThePublishedSwitchAndTheDeviationDisplay) {
  start(*m_);
  auto* sbyloc = static_cast<std::uint32_t*>(named("sbyloc"));
  ASSERT_NE(sbyloc, nullptr);
  const auto children = m_->mouse_children();
  ASSERT_EQ(children.size(), 1u);
  EXPECT_EQ(u32(children[0], 28), 0x20000000u);
  Bytes knob = chain_[8];
  Bytes deviation = chain_[3];
  // Each click toggles sbyloc: 1, then 0, then 1. The knob reads 1 or 0 to match, and the
  // deviation display shows only while sbyloc is 1.
  for (std::uint32_t expected : {1u, 0u, 1u}) {
    EXPECT_EQ(Module::click(children[0]), 0u);
    EXPECT_EQ(*sbyloc, expected);
    EXPECT_EQ(Module::call_element(knob, 132), expected ? 1.0 : 0.0);
    Module::call_element(deviation, 316);
    EXPECT_EQ((u32(deviation, 48) & kHidden) == 0, expected == 1u);
  }
}

TEST_F(StandbyAttitude, FirstDrawZeroesThePublishedSwitchOnce) {
  start(*m_);
  auto* sbyloc = static_cast<std::uint32_t*>(named("sbyloc"));
  ASSERT_NE(sbyloc, nullptr);
  *sbyloc = 1;
  // start() ends with an update, not a draw, so this is the first draw, and it zeroes sbyloc.
  m_->service(kPreDraw);
  EXPECT_EQ(*sbyloc, 0u);
  *sbyloc = 1;
  // A second draw leaves the value set to 1 in place.
  m_->service(kPreDraw);
  EXPECT_EQ(*sbyloc, 1u);
}

}  // namespace
