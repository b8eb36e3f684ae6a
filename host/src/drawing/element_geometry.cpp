#include "drawing/element_geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace host {
namespace {

using namespace gauge;

double degrees(double radians) { return radians * 180.0 / std::numbers::pi; }

struct NeedlePoint {
  double value, angle;
};

// A needle whose every table segment turns one degree per unit (within 5%)
// shows a bearing or a heading difference: values beyond its table go on
// round the dial at that rate (a selected-heading marker fed 0 to 720 by a
// table that ends at 240). Every other dial has stops at its table's ends.
bool turns_like_a_compass(const std::vector<NeedlePoint>& points) {
  constexpr double kTolerance = 0.05;
  bool any = false;
  for (std::size_t i = 1; i < points.size(); ++i) {
    const double span = points[i].value - points[i - 1].value;
    if (span == 0) continue;
    const double rate = (points[i].angle - points[i - 1].angle) / span;
    if (std::abs(rate - 1.0) > kTolerance) return false;
    any = true;
  }
  return any;
}

// The table's points by rising value, each angle unwrapped from the one before.
std::vector<NeedlePoint> needle_points(std::span<const NONLINEARITY> table, PIXPOINT pivot) {
  using Point = NeedlePoint;
  std::vector<Point> points;
  for (const NONLINEARITY& n : table)
    points.push_back({n.value, degrees(std::atan2(n.y - pivot.y, n.x - pivot.x))});
  std::stable_sort(points.begin(), points.end(), [](const Point& a, const Point& b) { return a.value < b.value; });
  // Dials turn clockwise as the value rises: each step between neighbours
  // is taken clockwise, so a two-point scale that spans more than half a
  // turn over the top is swept over the top.
  for (std::size_t i = 1; i < points.size(); ++i) {
    double d = std::fmod(points[i].angle - points[i - 1].angle, 360.0);
    if (d < 0) d += 360.0;
    points[i].angle = points[i - 1].angle + d;
  }
  return points;
}

}  // namespace

bool needle_goes_round(std::span<const NONLINEARITY> table, PIXPOINT pivot) {
  return turns_like_a_compass(needle_points(table, pivot));
}

double needle_angle(std::span<const NONLINEARITY> table, PIXPOINT pivot, double value) {
  if (table.empty()) return 0.0;
  const std::vector<NeedlePoint> points = needle_points(table, pivot);
  if (points.size() == 1) return points[0].angle;
  if (!turns_like_a_compass(points)) value = std::clamp(value, points.front().value, points.back().value);
  std::size_t i = 1;
  while (i + 1 < points.size() && value > points[i].value) ++i;
  const NeedlePoint& a = points[i - 1];
  const NeedlePoint& b = points[i];
  if (b.value == a.value) return value <= a.value ? a.angle : b.angle;
  return a.angle + turn_degrees(value - a.value, (b.angle - a.angle) / (b.value - a.value));
}

double moving_image_offset(double value, double start, double end, int strip_length, int window_length) {
  if (start == end) return 0.0;
  const double fraction = std::clamp((value - start) / (end - start), 0.0, 1.0);
  return bounded_shift(-fraction * std::max(0, strip_length - window_length));
}

double turn_degrees(double units, double degrees_per_unit) {
  const double turn = units * degrees_per_unit;
  if (std::isfinite(turn) || !std::isfinite(units) || !std::isfinite(degrees_per_unit)) return turn;
  // units = k × (360 / rate) + rest turns the needle k whole turns and then rest × rate.
  return std::fmod(units, 360.0 / std::abs(degrees_per_unit)) * degrees_per_unit;
}

double radians(double degrees) { return std::fmod(degrees, 360.0) * std::numbers::pi / 180.0; }

double bounded_shift(double pixels) {
  if (std::isnan(pixels)) return 0.0;
  return std::clamp(pixels, -kFarthestShift, kFarthestShift);
}

}  // namespace host
