/*
 * Keeps key events and sounds in two bounded deques, numbered from one shared occurrence counter
 * so that they can be merged in order. A key event with count N takes N consecutive numbers.
 * Readers pass the last number they saw, and each since-method binary-searches for the first
 * record past it.
 */
#include "serve/event_log.h"

#include <algorithm>

#include "files/code_page.h"
#include "serve/catalogue_view.h"

namespace host::serve {

using nlohmann::json;

void EventLog::add(const KeyEvent& k, long frame) {
  // A zero count takes no numbers and makes no record.
  if (k.count == 0) return;
  const std::uint64_t first = occurrences_ + 1;
  occurrences_ += k.count;
  key_events_ += k.count;
  // A held knob makes one record, not thousands: the same event straight
  // after the last record's occurrences joins it.
  if (!keys_.empty()) {
    KeyRecord& last = keys_.back();
    // If the last record covers 5..7 and the same gauge, event and value arrive with count 2,
    // first is 8 and the record becomes 5..9. A sound in between would have taken 8 and broken the
    // chain.
    if (last.last + 1 == first && last.gauge == k.gauge && last.event == k.event && last.value == k.value) {
      last.last = occurrences_;
      return;
    }
  }
  keys_.push_back({k.gauge, k.event, k.value, first, occurrences_, frame});
  // The oldest record goes once more than kept_ are held; a reader whose since is older just gets
  // the oldest ones still kept.
  if (keys_.size() > kept_) keys_.pop_front();
}

void EventLog::add(const SoundPlayed& s, long frame) {
  ++occurrences_;
  sounds_.push_back({s.gauge, utf8_from_cp1252(s.file), occurrences_, frame});
  if (sounds_.size() > kept_) sounds_.pop_front();
}

json EventLog::to_json(const KeyRecord& r, std::uint64_t since) {
  // For a record covering 5..9 asked since 7, from is 8, so count is 2 and seq is 9: a partly seen
  // record reports only its new occurrences.
  const std::uint64_t from = std::max(r.first, since + 1);
  return {{"gauge", r.gauge}, {"event", r.event},          {"name", event_name(r.event)}, {"value", r.value},
          {"count", r.last - from + 1}, {"frame", r.frame}, {"seq", r.last}};
}

json EventLog::to_json(const SoundRecord& r, bool as_event) {
  if (!as_event) return {{"gauge", r.gauge}, {"file", r.file}, {"frame", r.frame}, {"seq", r.seq}};
  // As an event, a sound gets value 0 and count 1 so that it has the same fields as a key record
  // in the merged list.
  return {{"gauge", r.gauge}, {"file", r.file}, {"value", 0}, {"count", 1}, {"frame", r.frame}, {"seq", r.seq}};
}

namespace {

// The first record with an occurrence after `since` (records are in order).
template <typename Records, typename Last>
auto first_after(const Records& records, std::uint64_t since, Last last) {
  // partition_point needs records ordered by their number, which holds because records are only
  // appended with growing numbers.
  return std::partition_point(records.begin(), records.end(), [&](const auto& r) { return last(r) <= since; });
}

}  // namespace

json EventLog::key_events_since(std::uint64_t since) const {
  json out = json::array();
  for (auto it = first_after(keys_, since, [](const KeyRecord& r) { return r.last; }); it != keys_.end(); ++it)
    out.push_back(to_json(*it, since));
  return out;
}

json EventLog::sounds_since(std::uint64_t since) const {
  json out = json::array();
  for (auto it = first_after(sounds_, since, [](const SoundRecord& r) { return r.seq; }); it != sounds_.end(); ++it)
    out.push_back(to_json(*it, false));
  return out;
}

json EventLog::all_since(std::uint64_t since) const {
  json out = json::array();
  auto k = first_after(keys_, since, [](const KeyRecord& r) { return r.last; });
  auto s = first_after(sounds_, since, [](const SoundRecord& r) { return r.seq; });
  while (k != keys_.end() || s != sounds_.end()) {
    // The record with the smaller number goes first; once sounds run out, only key records remain.
    if (s == sounds_.end() || (k != keys_.end() && k->last < s->seq))
      out.push_back(to_json(*k++, since));
    else
      out.push_back(to_json(*s++, true));
  }
  return out;
}

}  // namespace host::serve
