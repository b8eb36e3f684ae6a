// The needle tables of the HSI and the RMI, read as the host reads them:
// each value interpolated between its neighbours by value (the tables need
// not be sorted) must point where a bearing of that value lies from the
// needle's pivot, clockwise from the top. Catches a mistyped point, a point
// on the wrong side, or a pivot that does not match its table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "modules/gauge_module.h"

namespace {

using namespace gauge;

double clockwise_from_top(const ELEMENT_NEEDLE& n, const NONLINEARITY& p) {
  const double deg =
      std::atan2(double(p.x - n.header.position.x), double(n.header.position.y - p.y)) * 180 / std::numbers::pi;
  return deg < 0 ? deg + 360 : deg;
}

double circular_difference(double a, double b) {
  const double d = std::fmod(std::fabs(a - b), 360.0);
  return std::min(d, 360 - d);
}

// Direction for `value`: linear in value between the entries around it,
// the last segment continued beyond the end.
double pointed_direction(const ELEMENT_NEEDLE& n, double value) {
  std::vector<const NONLINEARITY*> points;
  for (UINT32 i = 0; i < n.nonlinearity_count; ++i) points.push_back(&n.nonlinearity_table[i]);
  std::sort(points.begin(), points.end(), [](auto* a, auto* b) { return a->value < b->value; });
  std::vector<double> angle;  // unwrapped, increasing with value
  for (auto* p : points) {
    double a = clockwise_from_top(n, *p);
    if (!angle.empty())
      while (a < angle.back() - 1) a += 360;
    angle.push_back(a);
  }
  std::size_t i = 1;
  while (i + 1 < points.size() && value > points[i]->value) ++i;
  const double t = (value - points[i - 1]->value) / (points[i]->value - points[i - 1]->value);
  return angle[i - 1] + t * (angle[i] - angle[i - 1]);
}

struct Needle {
  const char* gauge;
  std::size_t element;
  double last_value;  // what the callback can return at most
  double tolerance;   // degrees
};

class BearingTable : public ::testing::TestWithParam<Needle> {};

TEST_P(BearingTable, EveryValuePointsAtItsBearing) {
  const Needle& p = GetParam();
  host::GaugeModule module(GAUGE_MODULES_DIR, p.gauge);
  const auto& n = *reinterpret_cast<const ELEMENT_NEEDLE*>(module.elements().at(p.element));
  ASSERT_EQ(n.header.element_type, kNeedle);
  for (UINT32 i = 0; i < n.nonlinearity_count; ++i)
    EXPECT_LE(circular_difference(clockwise_from_top(n, n.nonlinearity_table[i]), n.nonlinearity_table[i].value), 3)
        << "entry " << i;
  for (double v = 0; v <= p.last_value; v += 0.5)
    EXPECT_LE(circular_difference(pointed_direction(n, v), v), p.tolerance) << "value " << v;
}

INSTANTIATE_TEST_SUITE_P(
    Instruments, BearingTable,
    ::testing::Values(Needle{"Quennaby", 2, 360, 3},  // course arrow (F)
                      Needle{"Quennaby", 3, 360, 3},  // double-line pointer (G)
                      Needle{"Quennaby", 5, 360, 3},  // single pointer (H)
                      // Selected-heading marker (J): values up to 720, all
                      // past 240 drawn by continuing the last segment, whose
                      // 121 degrees per 120 units drift to about 6.5 degrees.
                      Needle{"Quennaby", 6, 720, 7},
                      Needle{"Rastovel", 2, 360, 3},   // double-line pointer (K)
                      Needle{"Rastovel", 3, 360, 3}),  // single pointer (L)
    [](const auto& info) {
      return std::string(info.param.gauge) + "_element_" + std::to_string(info.param.element);
    });

}  // namespace
