/*
 * Keeps token values in one map per value form. refresh answers a gauge's read by looking up the
 * token's form in the catalogue and writing the value into the record's double slot.
 */
#include "core/sim_variables.h"

#include <cstring>

namespace host {

void SimVariables::set_number(std::uint32_t token, double value) { numbers_[token] = value; }
void SimVariables::set_integer(std::uint32_t token, std::uint32_t value) { integers_[token] = value; }
void SimVariables::set_text(std::uint32_t token, std::optional<std::string> text) {
  texts_[token] = std::move(text);
}

double SimVariables::number(std::uint32_t token) const {
  auto it = numbers_.find(token);
  return it == numbers_.end() ? 0.0 : it->second;
}

void SimVariables::refresh(gauge::MODULE_VAR& var) const {
  if (reads_) reads_->insert(var.id);
  var.old_value = var.value;
  var.value = 0.0;
  const TokenInfo* info = find_token(var.id);
  // A token the catalogue does not know is read as a number, and so as 0 unless set_number stored
  // it.
  const TokenForm form = info ? info->form : TokenForm::number;
  switch (form) {
    case TokenForm::number:
      var.value = number(var.id);
      break;
    case TokenForm::integer: {
      auto it = integers_.find(var.id);
      const std::uint32_t bits = it == integers_.end() ? 0 : it->second;
      // The 32 bits are copied unchanged into the first four bytes of value's storage, not
      // converted to a double; the other bytes stay zero from the reset above.
      std::memcpy(&var.value, &bits, sizeof bits);
      break;
    }
    case TokenForm::text: {
      auto it = texts_.find(var.id);
      const char* text = (it != texts_.end() && it->second) ? it->second->c_str() : nullptr;
      // The string's pointer itself goes into value, so a gauge holds into texts_; a later
      // set_text on the same token replaces that string.
      std::memcpy(&var.value, &text, sizeof text);
      break;
    }
  }
}

}  // namespace host
