// The page's editors for simulator variables: slider steps a user can land
// round values with.
#include <gtest/gtest.h>

#include "serve/catalogue_view.h"

namespace {

TEST(VariableSliders, StepOnRoundValues) {
  const std::pair<const char*, double> cases[] = {
      {"altitude", 100}, {"heading", 1}, {"airspeed", 1}, {"on_ground", 1}, {"marker_beacon", 1}, {"selected_mach", 0.01},
  };
  for (const auto& [name, step] : cases) {
    const auto* v = host::serve::find_variable(name);
    ASSERT_NE(v, nullptr) << name;
    EXPECT_DOUBLE_EQ(v->step, step) << name;
  }
}

TEST(VariableSliders, EverySliderHasAStepThatFitsItsRange) {
  for (const auto& v : host::serve::all_variables()) {
    if (!v.min) continue;
    const double steps = (*v.max - *v.min) / v.step;
    EXPECT_GE(steps, 1) << v.name;
    EXPECT_LE(steps, 2000) << v.name;
  }
}

}  // namespace
