// Named 32-bit words shared between modules.
//
// Rules of this host:
// - The first module to register a name owns it. A later registration of
//   the same name (the two navigation displays, the two standby indicators)
//   waits in line and takes the name over when the owners before it withdraw.
// - A bound record always points at the current owner's word, or holds no
//   storage (var_ptr NULL) while nobody owns the name; bindings made before
//   the owner registers are connected when it does, and bindings to a word
//   whose owner withdraws move to the next owner or to no storage. Readers
//   therefore never hold the address of an unloaded module's word.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "gauge/records.h"

namespace host {

class NamedVariables {
 public:
  using Owner = const void*;

  void register_name(const std::string& name, std::uint32_t* storage, Owner owner);
  void unregister_name(const std::string& name, Owner owner);
  void bind(gauge::MODULE_VAR* record, const std::string& name, Owner reader);

  // A module going away: every registration and binding it still holds.
  void forget(Owner module);

  std::uint32_t* storage(const std::string& name) const;
  std::optional<std::int32_t> read(const std::string& name) const;
  // Names that are owned now, with their values, sorted by name.
  std::map<std::string, std::int32_t> snapshot() const;

 private:
  struct Registration {
    std::uint32_t* storage;
    Owner owner;
  };
  struct Binding {
    gauge::MODULE_VAR* record;
    Owner reader;
  };
  struct Entry {
    std::vector<Registration> registrations;  // front owns the name
    std::vector<Binding> bindings;
  };
  void repoint(Entry& entry);

  std::map<std::string, Entry> entries_;
};

}  // namespace host
