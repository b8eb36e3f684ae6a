// One gauge module loaded from a shared library: its exported records, the
// element chain and mouse list it declares, checked for shape at load.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "gauge/module.h"
#include "gauge/records.h"
#include "modules/module_image.h"
#include "modules/module_memory.h"

namespace host {

// A module's records as read and checked.
struct ModuleRecordSet {
  unsigned char* import_table = nullptr;
  gauge::LINKAGE linkage{};
  gauge::GAUGEHDR* header = nullptr;
  gauge::Generation generation = gauge::Generation::current;
  std::size_t import_table_size = 0;  // 32-bit layout
  std::vector<gauge::ELEMENT_HEADER*> elements;
  std::vector<gauge::MOUSERECT*> mouse;
  std::vector<gauge::MOUSERECT*> children;
};

// Reads the records of a module whose exports lie at `import_table` and
// `linkage`, following each pointer only once the record behind it is known
// to lie inside `memory` (gauge header, element chain, next lists, failure
// lists, needle tables, mouse list up to its end record, texts; callbacks
// inside its code). Throws host::Error naming the module and what is wrong.
ModuleRecordSet read_module_records(const std::string& name, unsigned char* import_table, unsigned char* linkage,
                                    const ModuleMemory& memory);

// The names of a module's child mouse areas, in list order ("" for an
// unnamed area), from its exported table GaugeAreaNames (native) or its
// area-names resource (Windows); nullopt when it carries neither. Throws
// host::Error for a table that lies outside the module, lists another
// number of areas than `child_areas`, or holds a name twice or one that is
// no printable text.
std::optional<std::vector<std::string>> read_area_names(const std::string& name, const ModuleImage& image,
                                                        const ModuleMemory& memory, std::size_t child_areas);

// A gauge name is a plain name: no control character, no path separator,
// no suffix. Throws host::Error saying why not.
void check_gauge_name(const std::string& name);

class GaugeModule {
 public:
  // Loads <dir>/<name>.so (<name>.gau in the Windows-module build) and reads
  // its records; throws host::Error naming what is wrong (missing file,
  // missing export, malformed record), ModuleFault when its start-up code
  // faults.
  GaugeModule(const std::filesystem::path& dir, const std::string& name);
  ~GaugeModule();  // closes the module if not closed
  // Runs the module's shut-down code and unmaps it; throws ModuleFault when
  // that code faults (then give the module to abandon()).
  void close() { image_->close(); }
  // Keeps a module whose code faulted for the rest of the process, mapped
  // and never called again: its destructor would run its code.
  static void abandon(std::unique_ptr<GaugeModule> faulted);
  GaugeModule(const GaugeModule&) = delete;
  GaugeModule& operator=(const GaugeModule&) = delete;

  const std::string& name() const { return name_; }
  const ModuleImage& image() const { return *image_; }
  // Address of an exported name (ImportTable, Linkage, …), or null.
  void* find_export(const char* export_name) const { return image_->find_export(export_name); }
  const ModuleMemory& memory() const { return memory_; }
  gauge::Generation generation() const { return records_.generation; }
  std::size_t import_table_size() const { return records_.import_table_size; }  // 32-bit layout
  const gauge::LINKAGE& linkage() const { return records_.linkage; }
  gauge::GAUGEHDR* header() const { return records_.header; }
  const std::vector<gauge::ELEMENT_HEADER*>& elements() const { return records_.elements; }
  const std::vector<gauge::MOUSERECT*>& mouse_records() const { return records_.mouse; }
  const std::vector<gauge::MOUSERECT*>& mouse_children() const { return records_.children; }
  // The child areas' names as the module carries them ("" for an unnamed
  // one); empty when it carries none (an older or foreign module, whose
  // areas are known by number only).
  std::span<const std::string> area_names() const { return area_names_; }
  // The name of child area `area` (counted from 1), or null.
  const char* area_name(int area) const;

  // Hands the module the host's service table (word +4 of ImportTable).
  void set_services(gauge::PANEL_SERVICES* table);

 private:
  std::string name_;
  std::unique_ptr<ModuleImage> image_;
  ModuleMemory memory_;
  ModuleRecordSet records_;
  std::vector<std::string> area_names_;
};

const char* element_kind_name(gauge::UINT32 kind);

// The module file in `dir` whose name matches `name` without regard to
// case, as Windows finds it; `name` itself when none does.
std::string find_module_name(const std::filesystem::path& dir, const std::string& name);

}  // namespace host
