// Every gauge fed finite values at the edges of the number range (±1e308,
// ±1e30, subnormals, -0) on each number it reads, one input at a time and
// all at once: the drawing (kept pictures and the plain way) never ends in
// cairo's error state, and each element shows ink exactly when it does
// with its results brought to plain magnitudes: none vanishes because a
// value became an angle, a place or a scale cairo cannot take.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <ostream>
#include <limits>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "core/catalogue.h"
#include "core/panel.h"
#include "drawing/renderer.h"
#include "gauge_catalog.h"

namespace fuzz {
void PrintTo(const CatalogEntry& entry, std::ostream* out) { *out << entry.gauge; }
}  // namespace fuzz

namespace {

using fuzz::CatalogEntry;

constexpr double kHugeValues[] = {1e308, -1e308, 1e30, -1e30, std::numeric_limits<double>::denorm_min(),
                                  -std::numeric_limits<double>::denorm_min(), -0.0};

struct Surface {
  cairo_surface_t* surface;
  cairo_t* cr;
  Surface(int w, int h) : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h)), cr(cairo_create(surface)) {}
  ~Surface() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
  bool has_ink() {
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < cairo_image_surface_get_height(surface); ++y)
      for (int x = 0; x < cairo_image_surface_get_width(surface); ++x)
        if (reinterpret_cast<const std::uint32_t*>(data + y * stride)[x] >> 24) return true;
    return false;
  }
};

class HugeValues : public ::testing::TestWithParam<CatalogEntry> {
 protected:
  void SetUp() override {
    panel_.add_outside_name("ilsbtn", 1);  // the ILS elements read their tokens only with the button on
    panel_.add_outside_name("navgps", 0);
    panel_.add_outside_name("abr", 0);
    std::set<std::uint32_t> read;
    panel_.sim().note_reads(&read);
    gauge_ = &panel_.load(GetParam().gauge);
    panel_.frames(2);
    panel_.sim().note_reads(nullptr);
    for (const std::uint32_t token : read)
      if (const host::TokenInfo* t = host::find_token(token); t && t->form == host::TokenForm::number)
        inputs_.push_back(*t);
    if (inputs_.empty()) GTEST_SKIP() << GetParam().gauge << " reads no number variable";
  }

  // Draws the gauge both ways; a drawing that ends in cairo's error state throws.
  void draw_both_ways(const std::string& where) {
    const auto [w, h] = renderer_.gauge_size(*gauge_);
    for (const host::DrawMode mode : {host::DrawMode::fast, host::DrawMode::reference}) {
      Surface out(w, h);
      EXPECT_NO_THROW(renderer_.draw(out.cr, *gauge_, 0, 0, w, h, {.mode = mode})) << where;
      EXPECT_EQ(cairo_status(out.cr), CAIRO_STATUS_SUCCESS) << where;
    }
  }

  // Which shown elements put ink on the gauge, each drawn alone.
  std::vector<bool> inked(std::span<const host::ElementState> elements) {
    const auto [w, h] = renderer_.gauge_size(*gauge_);
    std::vector<bool> ink(elements.size(), false);
    for (std::size_t i = 0; i < elements.size(); ++i) {
      if (!elements[i].evaluated || elements[i].hidden()) continue;
      Surface out(w, h);
      host::draw_elements(out.cr, elements, renderer_.images(*gauge_), {.mode = host::DrawMode::reference}, i, i + 1);
      EXPECT_EQ(cairo_status(out.cr), CAIRO_STATUS_SUCCESS) << GetParam().gauge << " element " << i;
      ink[i] = out.has_ink();
    }
    return ink;
  }

  // A callback result as a merely large (or plain zero) one: what a huge
  // value should draw like (a strip at its end, a slider off the gauge, a
  // needle at its stop or somewhere round the dial).
  static double tamed(double v) {
    constexpr double kLarge = 1e7;
    if (std::abs(v) > kLarge) return std::copysign(kLarge, v);
    return std::abs(v) < std::numeric_limits<double>::min() ? 0.0 : v;
  }

  // The gauge drawn both ways with no error, and each shown element drawn
  // alone showing ink exactly when it does with its results tamed.
  void check_state(const std::string& state) {
    const std::string where = std::string(GetParam().gauge) + " " + state;
    draw_both_ways(where);
    const auto& elements = gauge_->elements();
    std::vector<host::ElementState> plain(elements.begin(), elements.end());
    for (host::ElementState& s : plain)
      s.value = tamed(s.value), s.x = tamed(s.x), s.y = tamed(s.y), s.rotation = tamed(s.rotation);
    const std::vector<bool> now = inked(elements), expected = inked(plain);
    for (std::size_t i = 0; i < elements.size(); ++i) {
      const host::ElementState& s = elements[i];
      EXPECT_EQ(now[i], expected[i]) << where << ": element " << i << " (type " << s.element->element_type
                                     << ", value " << s.value << ", x " << s.x << ", y " << s.y << ", rotation "
                                     << s.rotation << ") draws otherwise than with plain values";
    }
  }

  static std::string text(double value) {
    char out[32];
    std::snprintf(out, sizeof out, "%g", value);
    return out;
  }

  void set_every_input(double value) {
    for (const host::TokenInfo& t : inputs_) panel_.sim().set_number(t.token, value);
  }

  host::Panel panel_{{.modules_dir = GAUGE_MODULES_DIR}};
  host::Renderer renderer_;
  host::LoadedGauge* gauge_ = nullptr;
  std::vector<host::TokenInfo> inputs_;
};

TEST_P(HugeValues, EachInputAlone) {
  for (const host::TokenInfo& t : inputs_) {
    for (const double value : kHugeValues) {
      panel_.sim().set_number(t.token, value);
      panel_.frames(2);
      check_state(std::string(t.name) + "=" + text(value));
    }
    panel_.sim().set_number(t.token, 0.0);
  }
}

TEST_P(HugeValues, EveryInputAtOnce) {
  for (const double value : kHugeValues) {
    set_every_input(value);
    panel_.frames(2);
    check_state("every input=" + text(value));
  }
}

INSTANTIATE_TEST_SUITE_P(EveryGauge, HugeValues, ::testing::ValuesIn(fuzz::gauge_catalog()),
                         [](const auto& info) { return std::string(info.param.gauge); });

}  // namespace
