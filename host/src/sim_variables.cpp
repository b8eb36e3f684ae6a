#include "host/sim_variables.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace host {
namespace {

using enum TokenForm;

constexpr std::array kTokens = std::to_array<TokenInfo>({
    {1, number, "steadily advancing counter"},
    {24, integer, "first navigation receiver frequency (BCD)"},
    {31, number, "first receiver station distance"},
    {35, number, "second receiver station distance"},
    {39, number, "green single pointer bearing"},
    {40, number, "lateral deviation"},
    {41, number, "vertical deviation"},
    {47, text, "first receiver station identifier"},
    {49, number, "first receiver signal"},
    {56, text, "second receiver station identifier"},
    {58, number, "second receiver signal"},
    {59, number, "double-line pointer bearing"},
    {60, number, "short director bar / take-off state"},
    {61, number, "airspeed, knots"},
    {74, number, "altitude, feet"},
    {75, number, "barometric setting"},
    {78, number, "pitch, degrees"},
    {80, number, "bank, degrees"},
    {81, number, "heading, degrees"},
    {103, number, "autopilot engaged"},
    {105, number, "navigation mode engaged"},
    {106, number, "heading mode engaged"},
    {107, number, "selected heading"},
    {108, number, "altitude mode engaged"},
    {109, number, "selected altitude"},
    {112, number, "approach mode engaged"},
    {115, number, "speed mode engaged"},
    {116, number, "selected speed"},
    {117, number, "Mach mode engaged"},
    {118, number, "selected Mach number"},
    {120, number, "selected vertical speed"},
    {123, number, "autothrust engaged"},
    {128, number, "engine lever 1"},
    {163, number, "engine lever 2"},
    {198, number, "engine lever 3"},
    {233, number, "engine lever 4"},
    {323, number, "parking brake"},
    {324, number, "speed brake armed"},
    {325, number, "speed brake position"},
    {326, number, "position tested by the landing memo"},
    {328, number, "flap position"},
    {331, number, "landing gear position"},
    {341, number, "total air temperature"},
    {343, number, "wind speed"},
    {344, number, "wind direction"},
    {354, number, "marker beacon"},
    {364, number, "standby warning-flag gate"},
    {550, number, "single-line pointer bearing"},
    {556, number, "vertical speed, feet per second"},
    {567, number, "engine 1 EGT"},
    {577, number, "engine 2 EGT"},
    {587, number, "engine 3 EGT"},
    {597, number, "engine 4 EGT"},
    {614, number, "radio altitude, metres"},
    {615, number, "decision height"},
    {625, number, "twin-engine display engine 1 N2"},
    {626, number, "engine 1 N1"},
    {627, number, "engine 1 N2"},
    {638, number, "engine 1 fuel flow"},
    {645, number, "engine 2 N1"},
    {646, number, "engine 2 N2"},
    {657, number, "engine 2 fuel flow"},
    {664, number, "engine 3 N1"},
    {665, number, "engine 3 N2"},
    {676, number, "engine 3 fuel flow"},
    {683, number, "engine 4 N1"},
    {684, number, "engine 4 N2"},
    {695, number, "engine 4 fuel flow"},
    {791, number, "fuel quantity"},
    {792, number, "flight director on"},
    {793, number, "flight director pitch command"},
    {794, number, "flight director bank command"},
    {832, number, "ground speed, m/s"},
    {849, number, "lateral deviation for localizer capture"},
    {850, number, "vertical deviation for glide-slope capture"},
    {853, number, "TO/FROM indication"},
    {854, number, "selected course"},
});

}  // namespace

const TokenInfo* find_token(std::uint32_t token) {
  auto it = std::find_if(kTokens.begin(), kTokens.end(), [&](const TokenInfo& t) { return t.token == token; });
  return it == kTokens.end() ? nullptr : &*it;
}

void SimVariables::set_number(std::uint32_t token, double value) { numbers_[token] = value; }
void SimVariables::set_integer(std::uint32_t token, std::uint32_t value) { integers_[token] = value; }
void SimVariables::set_text(std::uint32_t token, std::optional<std::string> text) {
  texts_[token] = std::move(text);
}

double SimVariables::number(std::uint32_t token) const {
  auto it = numbers_.find(token);
  return it == numbers_.end() ? 0.0 : it->second;
}

// Refreshes one gauge variable: the previous value moves to old_value, then value is zeroed and
// refilled in the token's form. The zeroing matters for the integer case, whose 4-byte copy leaves
// the double's other bytes as they were.
void SimVariables::refresh(gauge::MODULE_VAR& var) const {
  var.old_value = var.value;
  var.value = 0.0;
  const TokenInfo* info = find_token(var.id);
  const TokenForm form = info ? info->form : TokenForm::number;
  switch (form) {
    case TokenForm::number:
      var.value = number(var.id);
      break;
    case TokenForm::integer: {
      auto it = integers_.find(var.id);
      const std::uint32_t bits = it == integers_.end() ? 0 : it->second;
      // The 32 bits are copied into the double's storage, not converted to a number, so the gauge
      // must read them back as an integer; an unset token gives all-zero bits.
      std::memcpy(&var.value, &bits, sizeof bits);
      break;
    }
    case TokenForm::text: {
      auto it = texts_.find(var.id);
      const char* text = (it != texts_.end() && it->second) ? it->second->c_str() : nullptr;
      // The double's storage carries a pointer into texts_, not a copy. It holds only until that
      // token's text is set again or this object goes away. A nullopt or unset text gives a null
      // pointer.
      std::memcpy(&var.value, &text, sizeof text);
      break;
    }
  }
}

}  // namespace host
