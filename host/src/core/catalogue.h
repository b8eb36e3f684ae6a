// The catalogue of every simulator variable (token) the gauges read and
// every key event they send: number, our name for it, value form, unit,
// range and meaning. The host, the docs and the tests all read this one list.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace host {

// How a token travels in the value field of a variable record.
enum class TokenForm { number, integer, text };

const char* form_name(TokenForm form);

struct TokenInfo {
  std::uint32_t token;
  const char* name;  // snake_case, from the role
  TokenForm form;
  const char* unit;
  double low, high;  // sensible range (unused for text)
  const char* description;
};

// What the systems stand-in does when an event is sent.
enum class EventEffect {
  toggle,      // acts_on becomes 1 if it was 0, else 0
  step,        // acts_on += step, kept within its token's range
  step_wrap,   // acts_on += step, wrapping within [low, high + 1)
  sync_speed,  // acts_on takes the airspeed, to whole knots
};

const char* effect_name(EventEffect effect);

struct EventInfo {
  std::uint32_t event;
  const char* name;
  std::uint32_t acts_on;  // token
  EventEffect effect;
  double step;  // for the step effects
  const char* description;
};

std::span<const TokenInfo> all_tokens();
std::span<const EventInfo> all_events();

// nullptr when the catalogue has no such token or event.
const TokenInfo* find_token(std::uint32_t token);
const TokenInfo* find_token(std::string_view name);
const EventInfo* find_event(std::uint32_t event);
const EventInfo* find_event(std::string_view name);

// A token or event given by number or by name; throws host::Error naming the
// closest names when there is none.
const TokenInfo& resolve_token(const std::string& key);
const EventInfo& resolve_event(const std::string& key);

// Up to three of `candidates` nearest to `wanted`, as "a, b or c".
std::string closest_names(std::string_view wanted, std::span<const std::string_view> candidates);

}  // namespace host
