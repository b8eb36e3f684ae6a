/*
 * Tracks named variables shared between modules. Each name holds registrations, which are storage
 * words with their owners, and bindings, which are gauge variable records with their readers. Only
 * the first registration is live: `repoint` writes its word and type into every bound record, or
 * null and type 0 when nothing is registered. A binding may therefore come before any registration
 * and start working once one arrives. Every change to a name's registrations repoints its
 * bindings, and `forget` removes whatever one module owns or reads.
 */
#include "core/named_variables.h"

#include <algorithm>

namespace host {

// For example, module A registers a name and then module B registers it too. Bindings point at A's
// word, and when A unregisters they move to B's word.
void NamedVariables::repoint(Entry& entry) {
  std::uint32_t* word = entry.registrations.empty() ? nullptr : entry.registrations.front().storage;
  for (Binding& b : entry.bindings) {
    b.record->var_ptr = word;
    b.record->var_type = word ? gauge::kNamedVariableType : 0;
  }
}

void NamedVariables::register_name(const std::string& name, std::uint32_t* storage, Owner owner) {
  // A null word is ignored. Otherwise `entries_[name]` creates the entry on first use.
  if (!storage) return;
  Entry& entry = entries_[name];
  entry.registrations.push_back({storage, owner});
  repoint(entry);
}

void NamedVariables::unregister_name(const std::string& name, Owner owner) {
  auto it = entries_.find(name);
  if (it == entries_.end()) return;
  auto& regs = it->second.registrations;
  // Removes only the first registration by this owner, so an owner that registered twice needs two
  // calls.
  auto found = std::find_if(regs.begin(), regs.end(), [&](const Registration& r) { return r.owner == owner; });
  if (found == regs.end()) return;
  regs.erase(found);
  repoint(it->second);
}

void NamedVariables::bind(gauge::MODULE_VAR* record, const std::string& name, Owner reader) {
  if (!record) return;
  Entry& entry = entries_[name];
  auto& binds = entry.bindings;
  // Drops any earlier binding of this record under this name, so the record is listed once and is
  // repointed.
  binds.erase(std::remove_if(binds.begin(), binds.end(), [&](const Binding& b) { return b.record == record; }),
              binds.end());
  binds.push_back({record, reader});
  repoint(entry);
}

void NamedVariables::forget(Owner module) {
  for (auto& [name, entry] : entries_) {
    // Removed bindings are not touched. Repointing is needed only when a registration went away,
    // since that can change the front word.
    std::erase_if(entry.bindings, [&](const Binding& b) { return b.reader == module; });
    const auto before = entry.registrations.size();
    std::erase_if(entry.registrations, [&](const Registration& r) { return r.owner == module; });
    if (entry.registrations.size() != before) repoint(entry);
  }
}

std::uint32_t* NamedVariables::storage(const std::string& name) const {
  auto it = entries_.find(name);
  // Returns null both for unknown names and for names that have bindings but no registration.
  if (it == entries_.end() || it->second.registrations.empty()) return nullptr;
  return it->second.registrations.front().storage;
}

std::optional<std::int32_t> NamedVariables::read(const std::string& name) const {
  if (const std::uint32_t* word = storage(name)) return static_cast<std::int32_t>(*word);
  return std::nullopt;
}

std::map<std::string, std::int32_t> NamedVariables::snapshot() const {
  std::map<std::string, std::int32_t> out;
  for (const auto& [name, entry] : entries_)
    if (!entry.registrations.empty()) out[name] = static_cast<std::int32_t>(*entry.registrations.front().storage);
  return out;
}

}  // namespace host
