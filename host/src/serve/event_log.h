// The key events and sounds of the served panel, numbered as they happen
// and kept (the latest ones) for whoever asks for those after a number it
// was given. Reading changes nothing, so any number of readers (the page,
// scripts, the stream) each follow the log at their own pace.
#pragma once

#include <cstdint>
#include <deque>
#include <nlohmann/json.hpp>
#include <string>

#include "core/panel.h"

namespace host::serve {

class EventLog {
 public:
  explicit EventLog(std::size_t kept_records = 10000) : kept_(kept_records) {}

  void add(const KeyEvent& event, long frame);
  void add(const SoundPlayed& sound, long frame);

  // The number of the latest occurrence: asked for as `since`, it answers
  // what happens from now on.
  std::uint64_t next() const { return occurrences_; }
  std::uint64_t key_event_total() const { return key_events_; }

  // Records whose occurrences come after `since`, oldest first; a folded
  // record counts only those. Each carries `seq`, the number of its last
  // occurrence (a record's occurrences are numbered without gaps).
  nlohmann::json key_events_since(std::uint64_t since) const;
  nlohmann::json sounds_since(std::uint64_t since) const;
  // Both in the order they happened, as the stream sends them.
  nlohmann::json all_since(std::uint64_t since) const;

 private:
  struct KeyRecord {
    std::string gauge;
    std::uint32_t event = 0, value = 0;
    std::uint64_t first = 0, last = 0;
    long frame = 0;
  };
  struct SoundRecord {
    std::string gauge, file;  // the file in UTF-8
    std::uint64_t seq = 0;
    long frame = 0;
  };
  static nlohmann::json to_json(const KeyRecord& r, std::uint64_t since);
  static nlohmann::json to_json(const SoundRecord& r, bool as_event);

  std::size_t kept_;
  std::deque<KeyRecord> keys_;
  std::deque<SoundRecord> sounds_;
  std::uint64_t occurrences_ = 0, key_events_ = 0;
};

}  // namespace host::serve
