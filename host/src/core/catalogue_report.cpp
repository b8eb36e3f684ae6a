/*
 * Renders the catalogue two ways for the user: `catalogue_json` builds one ordered JSON array with
 * every token followed by every event, and `catalogue_table` builds two space-aligned text tables.
 * Both walk `all_tokens()` and `all_events()` in catalogue order and name an event's target
 * through `find_token`. The helpers here format numbers with `%g`, integer ranges in hex and steps
 * with an explicit sign, and `aligned` pads the columns.
 */
#include "core/catalogue_report.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/catalogue.h"

namespace host {
namespace {

using json = nlohmann::ordered_json;

// `%g` gives the short form, e.g. 0.5 gives "0.5", 16384 gives "16384" and 1e6 gives "1e+06".
std::string number_text(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", value);
  return buffer;
}

// Integer tokens show their range as four hex digits, e.g. low 0 and high 255 give
// "0x0000..0x00FF". Number tokens use `%g`, e.g. "-180..180", and text tokens have no range.
std::string range_text(const TokenInfo& t) {
  if (t.form == TokenForm::text) return "-";
  if (t.form == TokenForm::integer) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "0x%04X..0x%04X", static_cast<unsigned>(t.low), static_cast<unsigned>(t.high));
    return buffer;
  }
  return number_text(t.low) + ".." + number_text(t.high);
}

std::string step_text(const EventInfo& e) {
  if (e.effect != EventEffect::step && e.effect != EventEffect::step_wrap) return "-";
  return (e.step > 0 ? "+" : "") + number_text(e.step);
}

// Rows of cells, columns padded to their widest cell; the last column is free.
std::string aligned(const std::vector<std::vector<std::string>>& rows) {
  // `widths` grows whenever a row is longer than every row before it, so rows of different lengths
  // are allowed.
  std::vector<std::size_t> widths;
  for (const auto& row : rows)
    for (std::size_t i = 0; i < row.size(); ++i) {
      if (widths.size() <= i) widths.push_back(0);
      widths[i] = std::max(widths[i], row[i].size());
    }
  std::string out;
  for (const auto& row : rows) {
    for (std::size_t i = 0; i < row.size(); ++i) {
      out += row[i];
      // Each column is padded to its widest cell plus two spaces, e.g. width 11 and cell "NAME"
      // give 9 spaces. The last cell gets no padding, so no line has trailing spaces.
      if (i + 1 < row.size()) out += std::string(widths[i] - row[i].size() + 2, ' ');
    }
    out += '\n';
  }
  return out;
}

}  // namespace

json catalogue_json() {
  json out = json::array();
  for (const TokenInfo& t : all_tokens()) {
    // Text tokens have no range, so the JSON gets null here rather than a [low, high] pair.
    json range = t.form == TokenForm::text ? json(nullptr) : json::array({t.low, t.high});
    out.push_back({{"token", t.token},
                   {"name", t.name},
                   {"form", form_name(t.form)},
                   {"unit", t.unit},
                   {"range", range},
                   {"description", t.description}});
  }
  for (const EventInfo& e : all_events()) {
    // The step is null for toggle and sync_speed, matching the "-" that `step_text` gives in the
    // table.
    const bool steps = e.effect == EventEffect::step || e.effect == EventEffect::step_wrap;
    out.push_back({{"event", e.event},
                   {"name", e.name},
                   {"acts_on", find_token(e.acts_on)->name},
                   {"effect", effect_name(e.effect)},
                   {"step", steps ? json(e.step) : json(nullptr)},
                   {"description", e.description}});
  }
  return out;
}

std::string catalogue_table() {
  std::vector<std::vector<std::string>> tokens = {{"TOKEN", "NAME", "FORM", "UNIT", "RANGE", "DESCRIPTION"}};
  for (const TokenInfo& t : all_tokens())
    tokens.push_back({std::to_string(t.token), t.name, form_name(t.form), *t.unit ? t.unit : "-", range_text(t),
                      t.description});
  std::vector<std::vector<std::string>> events = {{"EVENT", "NAME", "ACTS ON", "EFFECT", "STEP", "DESCRIPTION"}};
  for (const EventInfo& e : all_events())
    events.push_back({std::to_string(e.event), e.name, find_token(e.acts_on)->name, effect_name(e.effect), step_text(e),
                      e.description});
  // A blank line separates the variables table from the key-event table.
  return aligned(tokens) + '\n' + aligned(events);
}

}  // namespace host
