// The workbench on the network: the page, the JSON API and the stream of
// changes (a WebSocket at /api/stream), all on one thread with the panel.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "serve/workbench.h"

namespace host::serve {

struct ServerOptions {
  std::string host = "127.0.0.1";
  unsigned short port = 8080;  // 0: any free port
  std::vector<std::string> allowed_hosts;
};

// Serves until SIGINT or SIGTERM. `ready` gets the URL once listening.
void serve(Workbench& workbench, const ServerOptions& options, const std::function<void(const std::string&)>& ready);

}  // namespace host::serve
