// The panel.cfg a workbench was started with, as it edits and saves it:
// the bytes last read or written, the edits not yet saved, and a copy of
// the file as it was (panel.cfg.bak), made once a session before the first
// save replaces it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "files/panel_config_edit.h"

namespace host {

class PanelConfigFile {
 public:
  explicit PanelConfigFile(std::filesystem::path path);

  const std::filesystem::path& path() const { return path_; }
  // The text with the edits not yet saved; edit it through this.
  PanelConfigText& text() { return text_; }
  std::string bytes() const { return text_.bytes(); }
  bool edits_pending() const { return text_.bytes() != last_bytes_; }

  // The file's bytes differ from those last read or written (a file that
  // cannot be read counts as changed).
  bool changed_on_disk() const;
  // Reads the file again, dropping any edit. Throws host::Error.
  void reload();

  enum class SaveResult { saved, unchanged };
  // Writes the edited text in place of the file, keeping panel.cfg.bak the
  // first time. With nothing edited nothing is written. Throws
  // ChangedOnDisk, and writes nothing, when the file changed since it was
  // read; host::Error when it cannot be written.
  SaveResult save();

  struct ChangedOnDisk : std::runtime_error {
    using std::runtime_error::runtime_error;
  };

 private:
  std::optional<std::string> read_disk() const;

  std::filesystem::path path_;
  std::string last_bytes_;
  PanelConfigText text_;
  bool backed_up_ = false;
};

}  // namespace host
