// Navigation display records: the virtual-cockpit chain repeats the main
// panel's element for element (bar three and the rose bitmap), the load-time
// flags and string boxes, and the two example scenarios run through the
// panel command.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/panel.h"

namespace {

using namespace gauge;
using host::LoadedGauge;
using host::Panel;
using nlohmann::json;

// What the host reads from an element, without the links and callbacks that
// differ between two modules.
json describe(ELEMENT_HEADER* e) {
  // Only header fields go into every description. Links and callbacks are left out, so two
  // separately loaded modules can compare equal element by element.
  json j = {{"kind", e->element_type},         {"resource", e->resource_id}, {"x", e->position.x},
            {"y", e->position.y},              {"ox", e->offset.x},          {"oy", e->offset.y},
            {"flags", e->image_flags}};
  // Each known kind adds its own fields; any other kind keeps just the header fields through the
  // default branch.
  switch (e->element_type) {
    case kNeedle: {
      auto* n = reinterpret_cast<ELEMENT_NEEDLE*>(e);
      j["token"] = n->source_var.id;
      // A nonlinearity_count of zero never creates "table", so such an element has no "table" key
      // at all rather than an empty array.
      for (UINT32 i = 0; i < n->nonlinearity_count; ++i) {
        const NONLINEARITY& p = n->nonlinearity_table[i];
        j["table"].push_back({p.x, p.y, p.value});
      }
      break;
    }
    case kString: {
      auto* s = reinterpret_cast<ELEMENT_STRING*>(e);
      // All three source-variable slots are recorded, so a difference in any slot fails the
      // comparison.
      j["tokens"] = {s->source_vars[0].id, s->source_vars[1].id, s->source_vars[2].id};
      j["box"] = {s->box_width, s->box_height};
      j["colours"] = {s->fore_colour, s->back_colour, s->highlight_colour};
      // font_name goes into a std::string so it is compared by its text.
      j["font"] = {std::string(s->font_name), s->font_weight, s->font_charset, s->text_flags};
      break;
    }
    case kSlider: {
      auto* s = reinterpret_cast<ELEMENT_SLIDER*>(e);
      j["axes"] = {s->source_var_x.id, s->scale_x, s->source_var_y.id, s->scale_y};
      break;
    }
    case kIcon: {
      auto* i = reinterpret_cast<ELEMENT_ICON*>(e);
      j["icon"] = {i->source_var.id, i->switch_mode, i->image_count};
      break;
    }
    case kSprite: {
      auto* s = reinterpret_cast<ELEMENT_SPRITE*>(e);
      j["axes"] = {s->source_var_x.id, s->scale_x, s->source_var_y.id, s->scale_y, s->source_var_0.id, s->scale_0};
      j["texture_scale"] = {s->texture_scale_x, s->texture_scale_y};
      break;
    }
    default:
      break;
  }
  return j;
}

// The result keeps the order of g.elements(), so index i describes element i of the loaded chain.
std::vector<json> chain(LoadedGauge& g) {
  std::vector<json> out;
  for (const auto& s : g.elements()) out.push_back(describe(s.element));
  return out;
}

TEST(NavigationDisplayRecords, VirtualCockpitRepeatsTheMainPanelChain) {
  Panel panel({.modules_dir = GAUGE_MODULES_DIR});
  std::vector<json> main_panel = chain(panel.load("Kestrovel"));
  const std::vector<json> virtual_cockpit = chain(panel.load("Lorrimack"));
  ASSERT_EQ(main_panel.size(), 31u);
  // Glide-slope scale and pointer (#9, #10) and GPS caption (#31) are absent.
  main_panel.erase(main_panel.begin() + 30);
  // #31 was erased first, so indices 8 and 9 still name #9 and #10; in the other order #31 would
  // already have moved to index 28.
  main_panel.erase(main_panel.begin() + 8, main_panel.begin() + 10);
  // Three of 31 removed leaves 28, which the virtual cockpit chain must match.
  ASSERT_EQ(virtual_cockpit.size(), main_panel.size());
  // Patching the main panel copy leaves element #2's bitmap as the only expected difference, so
  // the loop compares everything else unchanged.
  main_panel[1]["resource"] = 0x2400;  // its own rose bitmap
  for (std::size_t i = 0; i < main_panel.size(); ++i)
    EXPECT_EQ(virtual_cockpit[i], main_panel[i]) << "element #" << i + 1 << " of Lorrimack";
}

TEST(NavigationDisplayRecords, LoadTimeFlagsAndStringBoxes) {
  Panel panel({.modules_dir = GAUGE_MODULES_DIR});
  for (const char* name : {"Kestrovel", "Lorrimack"}) {
    LoadedGauge& g = panel.load(name);
    for (std::size_t i = 0; i < g.elements().size(); ++i) {
      ELEMENT_HEADER* e = g.element(i).element;
      EXPECT_EQ(e->image_flags, kImageStandard) << name << " element index " << i;
      if (e->element_type != kString) continue;
      auto* s = reinterpret_cast<ELEMENT_STRING*>(e);
      // Every string box ends at x 295: a text placed at x 235 would need a box 60 wide.
      EXPECT_EQ(e->position.x + s->box_width, 295) << name << " element index " << i;
      EXPECT_EQ(s->box_height, 20);
    }
    // Three records: a parent, its end, then the list end, with no child area between them.
    EXPECT_EQ(g.module().header()->mouse_rect[0].kind, kMouseParent);
    EXPECT_EQ(g.module().header()->mouse_rect[1].kind, kMouseEndOfParent);
    EXPECT_EQ(g.module().header()->mouse_rect[2].kind, kMouseEndOfList);
  }
}

// ---- The example scenarios through the panel command ----

std::vector<json> run_example(const std::string& file) {
  // Adjacent macro literals join at compile time; only the executable and the file name need
  // std::string concatenation.
  const std::string cmd =
      std::string(PANEL_EXECUTABLE) + " run " EXAMPLES_DIR "/" + file + " --modules " GAUGE_MODULES_DIR;
  std::string out;
  FILE* pipe = popen(cmd.c_str(), "r");
  std::array<char, 4096> buf{};
  while (size_t n = fread(buf.data(), 1, buf.size(), pipe)) out.append(buf.data(), n);
  // A nonzero exit status fails the test, but whatever output arrived is still parsed.
  EXPECT_EQ(WEXITSTATUS(pclose(pipe)), 0) << file;
  std::vector<json> dumps;
  std::size_t start = 0;
  // Each newline-terminated line is one JSON dump, and a final piece without a newline is dropped:
  // "A\nB\n" gives two dumps, "A\nB" gives one.
  for (std::size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1)
    dumps.push_back(json::parse(out.substr(start, end - start)));
  return dumps;
}

// Numbers are 1-based as in the comments, so number 17 reads index 16.
bool shown(const json& elements, int number) { return !elements[number - 1]["hidden"].get<bool>(); }
std::string text(const json& elements, int number) { return elements[number - 1]["text"]; }

TEST(NavigationDisplayScenarios, VorStationAhead) {
  const std::vector<json> dumps = run_example("nd_vor_station.json");
  ASSERT_EQ(dumps.size(), 2u);
  const json& k = dumps[0]["gauges"]["Kestrovel"]["elements"];
  EXPECT_TRUE(shown(k, 17));  // VOR1 source
  EXPECT_FALSE(shown(k, 16));
  EXPECT_EQ(text(k, 18), "111.75");
  EXPECT_EQ(text(k, 20), "GLS");
  EXPECT_EQ(text(k, 24), "24.6");
  EXPECT_TRUE(shown(k, 30));  // no second station yet: dashes
  EXPECT_FALSE(shown(k, 9));
  // Indexed directly, so k[6] is element #7.
  EXPECT_DOUBLE_EQ(k[6]["value"].get<double>(), 5.0);  // course 5 degrees right of the nose
  const json& second = dumps[1]["gauges"]["Kestrovel"]["elements"];
  EXPECT_EQ(text(second, 27), "OKL");
  EXPECT_EQ(text(second, 28), "41.3");
  EXPECT_FALSE(shown(second, 30));
  EXPECT_EQ(dumps[1]["named"]["tas"], 474);
}

TEST(NavigationDisplayScenarios, IlsWithGlideSlope) {
  const std::vector<json> dumps = run_example("nd_ils_approach.json");
  ASSERT_EQ(dumps.size(), 2u);
  const json& k = dumps[0]["gauges"]["Kestrovel"]["elements"];
  EXPECT_TRUE(shown(k, 16));  // ILS source
  EXPECT_EQ(text(k, 18), "110.95");
  EXPECT_TRUE(shown(k, 9));
  EXPECT_TRUE(shown(k, 10));
  // k[9] is element #10, the pointer shown just above.
  EXPECT_DOUBLE_EQ(k[9]["y"].get<double>(), 35.0);
  EXPECT_FALSE(shown(k, 31));
  EXPECT_TRUE(shown(dumps[1]["gauges"]["Kestrovel"]["elements"], 31));
}

}  // namespace
