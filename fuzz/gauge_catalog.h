// The gauges of the list (gauges/CMakeLists.txt) and the shared names each
// one owns, for the harnesses and the soak that load them in every order.
#pragma once

#include <string>
#include <vector>

#include "gauge_list.h"

namespace fuzz {

struct CatalogEntry {
  const char* gauge;
  std::vector<std::string> owned;  // registered at install, withdrawn at kill
};

inline const std::vector<CatalogEntry>& gauge_catalog() {
  static const std::vector<CatalogEntry> catalog = [] {
    std::vector<CatalogEntry> out;
    for (const gauge_list::Gauge& g : gauge_list::kGauges) {
      CatalogEntry e{g.name, {}};
      for (const char* name : g.owned)
        if (name) e.owned.emplace_back(name);
      out.push_back(std::move(e));
    }
    return out;
  }();
  return catalog;
}

// Every name some gauge registers or binds, the three outside ones included.
inline const std::vector<std::string>& shared_names() {
  static const std::vector<std::string> names = {
      "sbyloc", "seats", "smok", "autbrconf", "signsconf", "flapconf", "spoilconf", "angle",
      "radianti", "coseno", "windfact", "tas", "ilsbtn", "navgps", "abr"};
  return names;
}

}  // namespace fuzz
