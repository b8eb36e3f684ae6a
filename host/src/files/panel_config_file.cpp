/*
 * Ties a PanelConfigText to its file on disk: the constructor and reload read the bytes, edits go
 * to the text, and save writes them back only when they differ from last_bytes_ and the file on
 * disk still matches last_bytes_.
 */
#include "files/panel_config_file.h"

#include "files/error.h"
#include "files/input_files.h"
#include "files/safe_output.h"

namespace host {

// Members are initialised in declaration order, path_ then last_bytes_ then text_, and each
// initialiser here relies on the one before.
PanelConfigFile::PanelConfigFile(std::filesystem::path path)
    : path_(std::move(path)),
      last_bytes_(read_input_file(path_, kMaxPanelConfigBytes, "panel configuration")),
      text_(last_bytes_) {}

std::optional<std::string> PanelConfigFile::read_disk() const {
  try {
    return read_input_file(path_, kMaxPanelConfigBytes, "panel configuration");
  } catch (const Error&) {
    return std::nullopt;
  }
}

bool PanelConfigFile::changed_on_disk() const { return read_disk() != last_bytes_; }

// The file is read before anything is replaced, so a failed read keeps the text and its edits.
void PanelConfigFile::reload() {
  std::string bytes = read_input_file(path_, kMaxPanelConfigBytes, "panel configuration");
  text_ = PanelConfigText(bytes);
  last_bytes_ = std::move(bytes);
}

PanelConfigFile::SaveResult PanelConfigFile::save() {
  const std::string bytes = text_.bytes();
  if (bytes == last_bytes_) return SaveResult::unchanged;
  if (changed_on_disk())
    throw ChangedOnDisk(path_.filename().string() + " changed on disk since it was read: reload it before saving");
  // Named on the command line: written where it is, not confined to a folder.
  const OutputFolder folder;
  // backed_up_ is set only after the copy is written, so a failed copy throws before the file
  // itself is touched, and the copy is tried again at the next save.
  if (!backed_up_) {
    std::filesystem::path backup = path_;
    backup += ".bak";
    folder.write(backup, last_bytes_, /*confined=*/false);
    backed_up_ = true;
  }
  folder.write(path_, bytes, /*confined=*/false);
  // Later checks for changes on disk compare against what was just written.
  last_bytes_ = bytes;
  return SaveResult::saved;
}

}  // namespace host
