// The HTTP status a workbench request answers with: 200, or the refusal's.
#pragma once

#include <functional>

#include "serve/workbench.h"

inline int status_of(const std::function<void()>& request) {
  try {
    request();
  } catch (const host::serve::RequestError& e) {
    return e.status;
  }
  return 200;
}
