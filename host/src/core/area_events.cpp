#include "core/area_events.h"

#include <string_view>

#include "core/catalogue.h"
#include "core/panel.h"

namespace host {
namespace {

// Every variable that is a plain on/off state, at 0 or at 1.
void set_switches(SimVariables& sim, double value) {
  for (const TokenInfo& t : all_tokens())
    if (std::string_view(t.unit) == "0/1") sim.set_number(t.token, value);
}

// A fresh load of the gauge with the selectors in `selectors` clicked once,
// then area `area` clicked: the events that click sent.
std::set<std::uint32_t> events_of_click(const std::filesystem::path& modules_dir, const std::string& gauge,
                                        const std::vector<int>& selectors, double switches, int area) {
  Panel panel({.modules_dir = modules_dir});
  set_switches(panel.sim(), switches);
  panel.load(gauge);
  panel.frame();
  for (int s : selectors) panel.click_area(gauge, s);
  panel.frame();
  panel.take_key_events();
  panel.click_area(gauge, area);
  std::set<std::uint32_t> events;
  for (const KeyEvent& k : panel.take_key_events()) events.insert(k.event);
  return events;
}

}  // namespace

std::vector<std::set<std::uint32_t>> explore_area_events(const std::filesystem::path& modules_dir,
                                                         const std::string& gauge) {
  std::size_t areas = 0;
  {
    Panel panel({.modules_dir = modules_dir});
    areas = panel.load(gauge).module().mouse_children().size();
  }
  std::vector<std::set<std::uint32_t>> events(areas);
  std::vector<int> selectors;
  for (std::size_t a = 1; a <= areas; ++a) {
    events[a - 1] = events_of_click(modules_dir, gauge, {}, 0, static_cast<int>(a));
    if (events[a - 1].empty()) selectors.push_back(static_cast<int>(a));
  }
  // Four selectors at most: sixteen states cover every gauge of the panel.
  if (selectors.size() > 4) selectors.resize(4);
  for (unsigned subset = 0; subset < (1u << selectors.size()); ++subset) {
    std::vector<int> clicked;
    for (std::size_t i = 0; i < selectors.size(); ++i)
      if (subset & (1u << i)) clicked.push_back(selectors[i]);
    for (const double switches : {0.0, 1.0})
      for (std::size_t a = 1; a <= areas; ++a)
        events[a - 1].merge(events_of_click(modules_dir, gauge, clicked, switches, static_cast<int>(a)));
  }
  return events;
}

}  // namespace host
