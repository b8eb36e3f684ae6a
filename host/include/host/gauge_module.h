// One gauge module loaded from a shared library: its exported records, the
// element chain and mouse list it declares, checked for shape at load.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "gauge/module.h"
#include "gauge/records.h"

namespace host {

class GaugeModule {
 public:
  // Loads <dir>/<name>.so and reads its records; throws host::Error naming
  // what is wrong (missing file, missing export, malformed record).
  GaugeModule(const std::filesystem::path& dir, const std::string& name);
  ~GaugeModule();
  GaugeModule(const GaugeModule&) = delete;
  GaugeModule& operator=(const GaugeModule&) = delete;

  const std::string& name() const { return name_; }
  void* handle() const { return handle_; }
  gauge::Generation generation() const { return generation_; }
  std::size_t import_table_size() const { return import_table_size_; }  // 32-bit layout
  const gauge::LINKAGE& linkage() const { return linkage_; }
  gauge::GAUGEHDR* header() const { return header_; }
  const std::vector<gauge::ELEMENT_HEADER*>& elements() const { return elements_; }
  const std::vector<gauge::MOUSERECT*>& mouse_records() const { return mouse_; }
  const std::vector<gauge::MOUSERECT*>& mouse_children() const { return children_; }

  // Hands the module the host's service table (word +4 of ImportTable).
  void set_services(gauge::PANEL_SERVICES* table);

 private:
  void read_chain();
  void read_mouse_list();

  std::string name_;
  void* handle_ = nullptr;
  unsigned char* import_table_ = nullptr;
  gauge::LINKAGE linkage_{};
  gauge::GAUGEHDR* header_ = nullptr;
  gauge::Generation generation_ = gauge::Generation::current;
  std::size_t import_table_size_ = 0;
  std::vector<gauge::ELEMENT_HEADER*> elements_;
  std::vector<gauge::MOUSERECT*> mouse_;
  std::vector<gauge::MOUSERECT*> children_;
};

const char* element_kind_name(gauge::UINT32 kind);

}  // namespace host
