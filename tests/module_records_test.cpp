// The loader follows a module's pointers only inside the module's own
// mapped segments: the bounds of those segments, and a module whose
// constructor points each kind of record somewhere wild.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "files/error.h"
#include "modules/gauge_module.h"
#include "modules/module_memory.h"

namespace {

using host::MappedSegment;
using host::ModuleMemory;

const void* at(std::uintptr_t address) { return reinterpret_cast<const void*>(address); }

// Each segment is {begin, end, writable, code}, as the checks below show. The end is exclusive, so
// 0x2000 already lies outside the first segment, and 0x4000 belongs only to the third segment.
TEST(ModuleMemory, HoldsOnlyWhatLiesWhollyInsideOneSegment) {
  // Two segments with a gap, and one that touches the second.
  const ModuleMemory memory({{0x1000, 0x2000, true, false}, {0x3000, 0x4000, false, true}, {0x4000, 0x5000, false, false}});
  // One address range, and whether holds must accept it.
  struct Case {
    std::uintptr_t address;
    std::size_t bytes;
    bool held;
  };
  // Worked cases: {0x1ff0, 16} ends exactly at the exclusive end 0x2000 and is held, while 17
  // bytes reach 0x2001. {0x3ff8, 16} is covered by segments two and three together, yet it is
  // refused because no single segment holds all of it. With SIZE_MAX bytes the end overflows, so
  // the range must be refused instead of wrapping to a small end.
  const Case cases[] = {
      {0x1000, 1, true},     {0x1ff0, 16, true},  {0x1ff0, 17, false},  // runs past the end
      {0x0fff, 1, false},    {0x2000, 1, false},  {0x2800, 8, false},   // before, in the gap
      {0x3ff8, 16, false},                                               // across two segments
      {0x1000, SIZE_MAX, false},
  };
  // The address is printed in hex so a failure names the case in the same form as the table.
  for (const Case& c : cases) EXPECT_EQ(memory.holds(at(c.address), c.bytes), c.held) << std::hex << c.address;
  EXPECT_TRUE(memory.holds_writable(at(0x1800), 8));
  EXPECT_FALSE(memory.holds_writable(at(0x3800), 8)) << "code is not written";
  EXPECT_TRUE(memory.holds_code(at(0x3000)));
  EXPECT_FALSE(memory.holds_code(at(0x1000))) << "data is no callback";
  // 0x4000 is the exclusive end of the code segment and the first byte of a segment that is
  // neither writable nor code.
  EXPECT_FALSE(memory.holds_code(at(0x4000)));
  // holds_array counts 8-byte elements. SIZE_MAX / 4 elements times 8 overflows size_t, and the
  // call must refuse rather than check a wrapped size.
  EXPECT_FALSE(memory.holds_array(static_cast<const std::uint64_t*>(at(0x1000)), SIZE_MAX / 4)) << "count overflow";
  // 512 elements of 8 bytes are 4096 bytes, exactly 0x1000 to 0x2000. The 513th element runs 8
  // bytes past the end.
  EXPECT_TRUE(memory.holds_array(static_cast<const std::uint64_t*>(at(0x1000)), 512));
  EXPECT_FALSE(memory.holds_array(static_cast<const std::uint64_t*>(at(0x1000)), 513));
}

// holds_text reads the bytes to find a NUL, so the segment is built around the array's real
// address. The second argument caps the length: "abc" needs 3 characters, so a limit of 2 refuses
// it.
TEST(ModuleMemory, TextMustEndInsideTheSegmentItStartsIn) {
  static char bytes[8] = {'a', 'b', 'c', 0, 'd', 'e', 'f', 'g'};
  const auto begin = reinterpret_cast<std::uintptr_t>(bytes);
  const ModuleMemory memory({{begin, begin + sizeof bytes, false, false}});
  EXPECT_TRUE(memory.holds_text(bytes, 100));
  EXPECT_FALSE(memory.holds_text(bytes, 2)) << "longer than allowed";
  // From bytes + 4 the text "defg" has no NUL before the segment's end.
  EXPECT_FALSE(memory.holds_text(bytes + 4, 100)) << "no NUL before the segment ends";
  // bytes + 8 is the segment's exclusive end, so even an empty text cannot start there.
  EXPECT_FALSE(memory.holds_text(bytes + 8, 100));
}

// of_library builds its segments from the loaded image. The module's exported records and its
// routine must fall inside those segments, and nothing from the stack or from other code may.
TEST(ModuleMemory, ALibrarysSegmentsHoldItsRecordsAndCodeAndNothingElse) {
  const std::string path = std::string(GAUGE_MODULES_DIR) + "/Orlenbay.so";
  // RTLD_NOW resolves every symbol during dlopen, so a load failure shows up here with dlerror's
  // text. RTLD_LOCAL keeps the module's symbols out of the global namespace.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << dlerror();
  const ModuleMemory memory = ModuleMemory::of_library(handle);
  const void* linkage = dlsym(handle, "Linkage");
  const void* import_table = dlsym(handle, "ImportTable");
  // Two segments at least, because the checks below need writable data and code at once.
  EXPECT_GE(memory.segments().size(), 2u);
  EXPECT_TRUE(memory.holds(linkage, sizeof(gauge::LINKAGE)));
  EXPECT_TRUE(memory.holds_writable(import_table, 12));
  // Follows the first gauge header pointer out of Linkage to reach a routine inside the module.
  const auto* header = static_cast<const gauge::LINKAGE*>(linkage)->gauge_headers[0];
  EXPECT_TRUE(memory.holds_code(reinterpret_cast<const void*>(header->service_callback)));
  int local = 0;
  EXPECT_FALSE(memory.holds(&local, sizeof local)) << "the stack";
  EXPECT_FALSE(memory.holds(&memory, 1)) << "the host's own data";
  // dlopen's address is code in a different shared object. holds_code must therefore test
  // membership in this module's segments, not just whether the memory is executable.
  EXPECT_FALSE(memory.holds_code(reinterpret_cast<const void*>(&dlopen))) << "another library's code";
  // The segments describe this mapping, so memory means nothing once the library is closed.
  dlclose(handle);
}

// FIXTURE_WILD names the record the fixture's constructor makes wild.
TEST(ModuleRecords, AModuleWithAWildPointerIsRefusedNamingIt) {
  // Pairs a FIXTURE_WILD value with the exact error text the loader must give.
  struct Case {
    const char* wild;
    const char* message;
  };
  // Elements are numbered from 0, with the root as element 0, so "element 1" is the next element
  // in the chain.
  const Case cases[] = {
      {"header", "FixtureWild: the gauge header lies outside the module"},
      {"header_elsewhere", "FixtureWild: the gauge header lies outside the module"},
      {"name", "FixtureWild: the gauge name does not lie inside the module"},
      {"root_slot", "FixtureWild: the root element slot lies outside the module"},
      {"root", "FixtureWild: element 0 lies outside the module's writable data"},
      {"next", "FixtureWild: element 1 is malformed: its next-element list lies outside the module"},
      {"failures", "FixtureWild: element 1 is malformed: its failure list runs outside the module"},
      {"needle_table", "FixtureWild: element 1 is malformed: its needle table runs outside the module"},
      {"mouse", "FixtureWild: mouse list runs outside the module before its end record"},
      {"tooltip", "FixtureWild: mouse record 1: its tooltip text does not lie inside the module"},
      {"mouse_callback", "FixtureWild: mouse record 2: its callback lies outside the module's code"},
      {"service", "FixtureWild: a gauge routine lies outside the module's code"},
      {"area_name", "FixtureWild: its area names lie outside the module"},
      {"area_name_control", "FixtureWild: its area names hold a control character"},
  };
  for (const Case& c : cases) {
    ::setenv("FIXTURE_WILD", c.wild, 1);
    // Only host::Error is caught. Any other exception escapes and fails the test, and a
    // construction that returns normally reaches ADD_FAILURE.
    try {
      host::GaugeModule module(FIXTURE_MODULES_DIR, "FixtureWild");
      ADD_FAILURE() << c.wild << " was accepted";
    } catch (const host::Error& e) {
      EXPECT_STREQ(e.what(), c.message) << c.wild;
    }
  }
  ::setenv("FIXTURE_WILD", "none", 1);
  // "none" shows that every refusal above comes from the wild pointer and not from the fixture.
  EXPECT_NO_THROW(host::GaugeModule(FIXTURE_MODULES_DIR, "FixtureWild")) << "the fixture itself is well formed";
  ::unsetenv("FIXTURE_WILD");
}

// The names come from the module, in the order of its mouse list.
TEST(AreaNames, ComeFromTheModulesOwnTable) {
  const host::GaugeModule quennaby(GAUGE_MODULES_DIR, "Quennaby");
  const std::vector<std::string> expected = {"course knob, right half", "course knob, left half",
                                             "heading knob, right half", "heading knob, left half"};
  // The names are copied into strings so that all four can be compared in order.
  EXPECT_EQ(std::vector<std::string>(quennaby.area_names().begin(), quennaby.area_names().end()), expected);
  // area_name counts from 1: 3 gives the third entry. 0 and 5, which is one past the four names,
  // give null.
  EXPECT_STREQ(quennaby.area_name(3), "heading knob, right half");
  EXPECT_EQ(quennaby.area_name(0), nullptr);
  EXPECT_EQ(quennaby.area_name(5), nullptr);
}

// A module built without the table (an older build, someone else's gauge)
// loads, and its areas are known by number only.
TEST(AreaNames, AModuleWithoutThemLoadsWithNumberedAreas) {
  const host::GaugeModule older(FIXTURE_MODULES_DIR, "FixtureOlder");
  // With no GaugeAreaNames export the loader still builds the mouse children and leaves area_names
  // empty.
  EXPECT_EQ(older.find_export("GaugeAreaNames"), nullptr);
  EXPECT_EQ(older.mouse_children().size(), 2u);
  EXPECT_TRUE(older.area_names().empty());
  EXPECT_EQ(older.area_name(1), nullptr);
}

TEST(GaugeName, IsAPlainName) {
  const char* refused[] = {"", ".", "..", "Orlenbay.so", "Orlenbay.", "a/b", "a\\b", "C:Orlenbay", "Orl\nenbay",
                           "Orl\x7f"};
  for (const char* name : refused) EXPECT_THROW(host::check_gauge_name(name), host::Error) << name;
  // The explicit length 12 keeps the embedded NUL. A const char* would stop there and read as the
  // valid "Orlenbay".
  EXPECT_THROW(host::check_gauge_name(std::string("Orlenbay\0.so", 12)), host::Error) << "a NUL inside";
  // Underscores, hyphens, digits and spaces all pass.
  for (const char* name : {"Orlenbay", "Fixture_Wild-2", "B 737"}) EXPECT_NO_THROW(host::check_gauge_name(name)) << name;
}

}  // namespace
