// Watches which names a loaded module withdraws when it is killed: the
// module's ImportTable is pointed at a copy of the host's service table
// whose unregister entry notes the name and then forwards to the host.
#pragma once

#include <dlfcn.h>

#include <string>
#include <vector>

#include "gauge/records.h"
#include "gauge/services.h"
#include "core/panel.h"

namespace fuzz {

class KillSpy {
 public:
  // Call right after the gauge is loaded.
  static void attach(const host::LoadedGauge& g) {
    auto* head = static_cast<gauge::IMPORT_TABLE_HEAD*>(g.module().find_export("ImportTable"));
    if (!head || !head->services) return;
    if (head->services != &table()) {
      table() = *head->services;
      forward() = head->services->unregister_var_by_name;
      table().unregister_var_by_name = &note;
    }
    head->services = &table();
  }

  // Names withdrawn since the last call, in call order.
  static std::vector<std::string> take() {
    std::vector<std::string> names;
    names.swap(withdrawn());
    return names;
  }

 private:
  static gauge::PANEL_SERVICES& table() {
    static gauge::PANEL_SERVICES t{};
    return t;
  }
  static gauge::UnregisterVarService& forward() {
    static gauge::UnregisterVarService f = nullptr;
    return f;
  }
  static std::vector<std::string>& withdrawn() {
    static std::vector<std::string> w;
    return w;
  }
  static void GAUGE_CALL note(const char* name) {
    withdrawn().push_back(name ? name : "(null)");
    if (forward()) forward()(name);
  }
};

}  // namespace fuzz
