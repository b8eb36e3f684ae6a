// The HTTP status a workbench request answers with: 200, or the refusal's.
#pragma once

#include <functional>
#include <optional>

#include "serve/workbench.h"

inline int status_of(const std::function<void()>& request) {
  try {
    request();
  } catch (const host::serve::RequestError& e) {
    return e.status;
  }
  return 200;
}

// The update a frame sends, as clients receive it (its pictures encoded);
// nothing when it sends nothing.
inline std::optional<host::serve::json> tick_message(host::serve::Workbench& wb, host::serve::Clock::time_point now) {
  auto update = wb.tick(now);
  if (!update) return std::nullopt;
  return host::serve::json::parse(*host::serve::encode_update(std::move(*update)).text);
}
