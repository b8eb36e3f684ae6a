// The twenty gauges and the shared names each one owns, for the harnesses
// and the soak that load them in every order.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace fuzz {

struct CatalogEntry {
  const char* gauge;
  std::vector<std::string> owned;  // registered at install, withdrawn at kill
};

inline const std::vector<CatalogEntry>& gauge_catalog() {
  static const std::vector<CatalogEntry> catalog = {
      {"Brimlow", {}},
      {"Caddervin", {"seats", "smok"}},
      {"Dunmarel", {}},
      {"Eskavon", {}},
      {"Fallowtine", {}},
      {"Gorsemere", {}},
      {"Halvenor", {}},
      {"Ilvarett", {}},
      {"Jessamund", {"autbrconf", "signsconf", "flapconf", "spoilconf"}},
      {"Kestrovel", {"angle", "radianti", "coseno", "windfact", "tas"}},
      {"Lorrimack", {"angle", "radianti", "coseno", "windfact", "tas"}},
      {"Marrowick", {}},
      {"Norbeleth", {}},
      {"Orlenbay", {"sbyloc"}},
      {"Ostrade", {}},
      {"Pellavine", {"sbyloc"}},
      {"Quennaby", {}},
      {"Rastovel", {}},
      {"Sellamoor", {}},
      {"Tovarine", {}},
  };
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
