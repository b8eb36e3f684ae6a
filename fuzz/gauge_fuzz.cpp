// Drives any of the twenty gauges with whatever the simulator might hand
// them: every token the gauges read set to awkward numbers (NaN, infinities,
// ±1e308, denormals, word edges), any 32-bit frequency word, null, empty,
// long and format-like station texts, writes to the shared names, clicks on
// every area (held areas repeated) and on any point, stray service calls,
// and loads and unloads in any order.
//
// A finding is a sanitizer report, a text written past the host's buffer
// (the host checks a guard after every string callback), any exception from
// a well-formed step, or a gauge that, once every gauge is gone, leaves the
// sound module referenced or did not withdraw the names it owns.
//
// Input: byte 0 chooses the panel (sound module present, outside names and
// their values follow); then one operation per byte with its operands.
//
// Built twice. `gauge`: every input starts a panel of its own and loads and
// unloads what it asks for, so each input stands alone (loading a module
// costs about a millisecond). `gauge_flight` (GAUGE_FUZZ_FLIGHT): one panel
// of all twenty stays loaded for the whole run, as in a long flight; each
// input starts from fresh simulator variables and its loads and unloads are
// skipped, so values, clicks and names are tried a hundred times faster.
// Gauge state words then carry over from earlier inputs, as they would in
// the simulator; replaying the corpus in order reproduces them.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "gauge/platform_standin.h"
#include "gauge/text.h"
#include "gauge_catalog.h"
#include "files/error.h"
#include "core/panel.h"
#include "core/sim_variables.h"
#include "kill_spy.h"
#ifdef GAUGE_FUZZ_TRACE
#include "fuzz_trace.h"
#endif

namespace {

using fuzz::Input;

[[noreturn]] void finding(const std::string& what) {
  std::fprintf(stderr, "gauge_fuzz finding: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

const std::vector<std::uint32_t>& number_tokens() {
  static const std::vector<std::uint32_t> tokens = [] {
    std::vector<std::uint32_t> t;
    for (std::uint32_t n = 1; n < 2000; ++n)
      if (const host::TokenInfo* info = host::find_token(n); info && info->form == host::TokenForm::number)
        t.push_back(n);
    return t;
  }();
  return tokens;
}

enum Op : std::uint8_t {
  kLoad, kUnload, kReload, kSetNumber, kSetNumberAll, kSetFrequency, kSetText, kFrames,
  kClickArea, kClickPoint, kWriteNamed, kOutsideName, kStrayService, kOpCount
};

struct Run {
  host::Panel& panel;
  Input& in;
  std::set<std::string> outside;  // names registered by the stand-in for outside gauges
  int frames_left = 64;           // keeps one input fast

  const fuzz::CatalogEntry& pick_gauge() {
    const auto& c = fuzz::gauge_catalog();
    return c[in.byte() % c.size()];
  }

  void load(const fuzz::CatalogEntry& e) {
    fuzz::KillSpy::attach(panel.load(e.gauge));
  }

  // Unloads and checks that the gauge withdrew, itself, every name it owns.
  void unload(const fuzz::CatalogEntry& e) {
    fuzz::KillSpy::take();
    panel.unload(e.gauge);
    const std::vector<std::string> withdrawn = fuzz::KillSpy::take();
    if (std::set<std::string>(withdrawn.begin(), withdrawn.end()) != std::set<std::string>(e.owned.begin(), e.owned.end()) ||
        withdrawn.size() != e.owned.size())
      finding(std::string(e.gauge) + " did not withdraw exactly the names it owns");
  }

  void set_text() {
    const std::uint32_t token = (in.byte() & 1) ? 56 : 47;
    switch (in.byte() % 6) {
      case 0: panel.sim().set_text(token, std::nullopt); break;
      case 1: panel.sim().set_text(token, std::string()); break;
      case 2: panel.sim().set_text(token, in.bytes(512)); break;
      case 3: panel.sim().set_text(token, std::string(in.u16() % 8192, 'W')); break;
      case 4: panel.sim().set_text(token, "%s%s%n%x%p%300d"); break;
      default: panel.sim().set_text(token, std::string(gauge::kHostTextCapacity - 1 + in.byte() % 3, '#')); break;
    }
  }

  void click_area(const fuzz::CatalogEntry& e) {
    const std::uint8_t area_byte = in.byte();
    const int repeat = 1 + in.byte() % 64;
    if (!panel.is_loaded(e.gauge)) return;
    const int areas = static_cast<int>(panel.gauge(e.gauge).module().mouse_children().size());
    if ((area_byte & 0x80) != 0) {
      // An area the gauge does not have is refused with a message.
      const int bad = (area_byte & 1) ? 0 : areas + 1 + (area_byte & 0x7F);
      try {
        panel.click_area(e.gauge, bad, repeat);
      } catch (const host::Error&) {
        return;
      }
      finding(std::string(e.gauge) + ": area " + std::to_string(bad) + " was accepted");
    }
    if (areas == 0) return;
    panel.click_area(e.gauge, 1 + area_byte % areas, repeat);
  }

  void click_point(const fuzz::CatalogEntry& e) {
    const std::uint8_t mode = in.byte();
    if (!panel.is_loaded(e.gauge)) return;
    const auto& children = panel.gauge(e.gauge).module().mouse_children();
    int x, y;
    if (mode & 1 || children.empty()) {
      x = in.i32();
      y = in.i32();
    } else {
      // Near an area: inside, on its edges or just beyond them.
      const gauge::MOUSERECT* r = children[in.byte() % children.size()];
      x = r->x + static_cast<std::int8_t>(in.byte()) % (r->width + 3);
      y = r->y + static_cast<std::int8_t>(in.byte()) % (r->height + 3);
    }
    panel.click_point(e.gauge, x, y);
  }

  void step() {
    switch (in.byte() % kOpCount) {
#ifdef GAUGE_FUZZ_FLIGHT
      case kLoad:
      case kUnload:
      case kReload:
        in.byte();
        break;
#else
      case kLoad: {
        const auto& e = pick_gauge();
        if (!panel.is_loaded(e.gauge)) load(e);
        break;
      }
      case kUnload: {
        const auto& e = pick_gauge();
        if (panel.is_loaded(e.gauge)) unload(e);
        break;
      }
      case kReload: {
        const auto& e = pick_gauge();
        if (panel.is_loaded(e.gauge)) unload(e);
        load(e);
        break;
      }
#endif
      case kSetNumber: {
        const auto& tokens = number_tokens();
        const std::uint32_t token = tokens[in.byte() % tokens.size()];
        panel.sim().set_number(token, in.number());
        break;
      }
      case kSetNumberAll: {
        const double v = in.number();
        for (std::uint32_t token : number_tokens()) panel.sim().set_number(token, v);
        break;
      }
      case kSetFrequency:
        panel.sim().set_integer(24, in.u32());
        break;
      case kSetText:
        set_text();
        break;
      case kFrames: {
        const int n = 1 + in.byte() % 4;
        for (int i = 0; i < n && frames_left > 0; ++i, --frames_left) panel.frame();
#ifdef GAUGE_FUZZ_TRACE
        fuzz::trace_state(panel);
#endif
        break;
      }
      case kClickArea:
        click_area(pick_gauge());
        break;
      case kClickPoint:
        click_point(pick_gauge());
        break;
      case kWriteNamed: {
        const auto& names = fuzz::shared_names();
        const std::string& name = names[in.byte() % names.size()];
        const std::int32_t value = in.i32();
        if (panel.names().storage(name)) panel.write_named(name, value);
        break;
      }
      case kOutsideName: {
        // An outside gauge registering a name after some of ours did: it
        // waits in line behind the owner, or owns a name nobody held.
        const auto& names = fuzz::shared_names();
        const std::string& name = names[in.byte() % names.size()];
        const std::int32_t value = in.i32();
        if (outside.insert(name).second) panel.add_outside_name(name, value);
        break;
      }
      case kStrayService: {
        // Identifiers the gauges must ignore.
        const auto& e = pick_gauge();
        static constexpr gauge::SINT32 ignored[] = {0, 1, 3, 5, 7, 8, 9, 11, 13, 14, 255, -1, 0x7FFFFFFF};
        const gauge::SINT32 id = ignored[in.byte() % std::size(ignored)];
        if (!panel.is_loaded(e.gauge)) break;
        host::LoadedGauge& g = panel.gauge(e.gauge);
        gauge::GAUGEHDR* h = g.module().header();
        const gauge::UINT32 extra = in.u32();
        panel.run_as(g, [&] { h->service_callback(h, id, extra); });
        break;
      }
      default:
        break;
    }
  }

  // Every gauge unloaded, in panel order or the reverse; then nothing of
  // theirs may remain.
  void finish(bool reverse) {
    std::vector<std::string> loaded;
    for (const auto& g : panel.gauges()) loaded.push_back(g->name());
    if (reverse) std::reverse(loaded.begin(), loaded.end());
    for (const std::string& name : loaded)
      for (const auto& e : fuzz::gauge_catalog())
        if (name == e.gauge) unload(e);
    const auto sound = panel.sound_module();
    if (sound.load_count != 0) finding("sound module still referenced " + std::to_string(sound.load_count) + " time(s)");
    for (const auto& [name, value] : panel.names().snapshot())
      if (!outside.count(name)) finding("name '" + name + "' still owned with every gauge unloaded");
  }
};

}  // namespace

#ifdef GAUGE_FUZZ_FLIGHT

namespace {

// The whole panel, loaded once; checked and unloaded when the run ends.
struct Flight {
  host::Panel panel{{.modules_dir = GAUGE_MODULES_DIR}};
  Input no_input{nullptr, 0};
  Run run{panel, no_input};

  Flight() {
    for (const char* name : {"ilsbtn", "navgps", "abr"}) {
      run.outside.insert(name);
      panel.add_outside_name(name, 1);
    }
    for (const auto& e : fuzz::gauge_catalog()) run.load(e);
  }
};

Flight* flight = nullptr;

void end_flight() {
  try {
    flight->run.finish(false);
  } catch (const std::exception& e) {
    finding(std::string("exception: ") + e.what());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!flight) {
    flight = new Flight;
    std::atexit(end_flight);
  }
  host::Panel& panel = flight->panel;
  // Fresh simulator variables; text nodes stay where gauges may still point.
  for (std::uint32_t token : number_tokens()) panel.sim().set_number(token, 0);
  panel.sim().set_integer(24, 0);
  panel.sim().set_text(47, std::nullopt);
  panel.sim().set_text(56, std::nullopt);
  Input in(data, size);
  in.byte();  // the setup byte: the panel is already set up
  Run run{panel, in, flight->run.outside, 2};
  try {
    for (int ops = 0; ops < 64 && !in.empty(); ++ops) run.step();
  } catch (const std::exception& e) {
    finding(std::string("exception: ") + e.what());
  }
  flight->run.outside = run.outside;
  // What the gauges sent is not kept from one input to the next.
  panel.take_key_events();
  panel.take_sounds();
  return 0;
}

#else

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  const std::uint8_t setup = in.byte();
  try {
    host::Panel panel({.modules_dir = GAUGE_MODULES_DIR, .sound_module = (setup & 1) == 0});
    Run run{panel, in};
    static const char* const kOutside[] = {"ilsbtn", "navgps", "abr"};
    for (int i = 0; i < 3; ++i)
      if (setup & (2 << i)) {
        run.outside.insert(kOutside[i]);
        panel.add_outside_name(kOutside[i], in.i32());
      }
    for (int ops = 0; ops < 256 && !in.empty(); ++ops) run.step();
    run.finish((setup & 0x10) != 0);
  } catch (const std::exception& e) {
    finding(std::string("exception: ") + e.what());
  }
  return 0;
}

#endif
