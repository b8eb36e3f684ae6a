/*
 * Encodes frame updates into the stream's JSON text and keeps, for each busy client, one merged
 * update still to send. encode_update turns each copied rectangle into a base64 patch: only the
 * changed pixels when a before image allows, else a PNG. message_text splices those patches into
 * the text by hand. PendingUpdate merges later updates by key, and for each placement keeps either
 * one patch covering everything pending or a flag that the whole picture is needed. wanting_cut,
 * give_cut and take then move each such placement from wanting to asked to sent.
 */
#include "serve/stream_update.h"

#include <algorithm>

#include "drawing/png_writer.h"
#include "serve/picture_changes.h"

namespace host::serve {
namespace {

// What a client that fell behind still gets of the lists that only grow.
constexpr std::size_t kPendingEvents = 10000;
constexpr std::size_t kPendingNotices = 100;
constexpr std::size_t kPendingDumpBytes = 1 << 20;

// Two records of the same gauge, event (or sound file) and value whose
// occurrences follow each other fold into one: a held knob makes one record.
bool folds(const json& older, const json& newer) {
  // value(key, json()) yields null for a missing key, so two records that both lack "file" compare
  // equal.
  const auto same = [&](const char* key) { return older.value(key, json()) == newer.value(key, json()); };
  // The newer record must begin right after the older one ends. Example: a newer record with seq
  // 12 and count 2 covers 11 and 12, so it folds only onto an older record whose seq is 10.
  return same("gauge") && same("event") && same("file") && same("value") &&
         newer.value("seq", 0ull) - newer.value("count", 1ull) == older.value("seq", 0ull);
}

void append_events(json& kept, const json& records) {
  if (!kept.is_array()) kept = json::array();
  for (const json& record : records) {
    if (!kept.empty() && folds(kept.back(), record)) {
      json& last = kept.back();
      // Counts add up, and seq and frame move to the newer record, so the folded record ends at
      // the last occurrence and later records can fold onto it.
      last["count"] = last.value("count", 1ull) + record.value("count", 1ull);
      last["seq"] = record["seq"];
      last["frame"] = record["frame"];
      continue;
    }
    kept.push_back(record);
  }
  // Only the newest kPendingEvents records stay; older ones are erased from the front.
  if (kept.size() > kPendingEvents) kept.erase(kept.begin(), kept.end() - kPendingEvents);
}

void append_dumps(json& kept, const std::string& more) {
  std::string text = kept.is_string() ? kept.get<std::string>() + more : more;
  if (text.size() > kPendingDumpBytes) {
    // Searching from size minus the cap keeps at most the cap, starting just after a newline. If
    // that tail holds no newline, all of the text is dropped rather than keeping a partial line.
    const auto cut = text.find('\n', text.size() - kPendingDumpBytes);  // whole lines only, the newest
    text.erase(0, cut == std::string::npos ? text.size() : cut + 1);
  }
  kept = std::move(text);
}

void merge_rest(json& into, const json& newer) {
  for (const auto& [key, value] : newer.items()) {
    json& kept = into[key];
    // Variables and named values merge key by key, so a token changed in two frames keeps only its
    // newest value.
    if (key == "variables" || key == "named") {
      if (!kept.is_object()) kept = json::object();
      kept.update(value);
    } else if (key == "events") {
      append_events(kept, value);
    } else if (key == "notices") {
      if (!kept.is_array()) kept = json::array();
      for (const json& notice : value) kept.push_back(notice);
      if (kept.size() > kPendingNotices) kept.erase(kept.begin(), kept.end() - kPendingNotices);
    } else if (key == "dumps") {
      append_dumps(kept, value.get<std::string>());
    } else if (key == "fresh") {
      // fresh stays true once any merged update had it, so the client still learns that the
      // earlier names are gone.
      kept = kept.is_boolean() ? json(kept.get<bool>() || value.get<bool>()) : value;
    } else {
      kept = value;  // layout, status: the newest stands
    }
  }
}

void append_patch(std::string& out, std::size_t placement, const PicturePatch& p) {
  // Written by hand: base64 data needs no escaping, and the possibly large string is appended
  // directly rather than held in a json value.
  out += '"' + std::to_string(placement) + "\":{\"x\":" + std::to_string(p.box.x) + ",\"y\":" + std::to_string(p.box.y) +
         ",\"width\":" + std::to_string(p.box.width) + ",\"height\":" + std::to_string(p.box.height) +
         ",\"format\":\"" + p.format() + "\",\"data\":\"";
  out += *p.data;
  out += "\"}";
}

}  // namespace

std::string base64(const std::string& bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Four output characters per started group of three bytes; for example, 4 input bytes reserve 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  // Whole three-byte groups only. Writing the test as i + 2 < size avoids the unsigned underflow
  // that size - 2 would give on short input.
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned v = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8 | (unsigned char)bytes[i + 2];
    for (int shift : {18, 12, 6, 0}) out += kAlphabet[(v >> shift) & 63];
  }
  // Handles one or two leftover bytes: one leftover gives two characters and "==", two give three
  // characters and "=".
  if (i < bytes.size()) {
    const bool two = i + 1 < bytes.size();
    const unsigned v = (unsigned char)bytes[i] << 16 | (two ? (unsigned char)bytes[i + 1] << 8 : 0);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += two ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

bool box_contains(const PixelBox& outer, const PixelBox& inner) {
  return outer.x <= inner.x && outer.y <= inner.y && outer.x + outer.width >= inner.x + inner.width &&
         outer.y + outer.height >= inner.y + inner.height;
}

PixelBox box_union(const PixelBox& a, const PixelBox& b) {
  // An empty box (zero or negative width or height) adds nothing, so a union can be built up
  // starting from an empty box.
  if (a.width <= 0 || a.height <= 0) return b;
  if (b.width <= 0 || b.height <= 0) return a;
  const int x = std::min(a.x, b.x), y = std::min(a.y, b.y);
  return {x, y, std::max(a.x + a.width, b.x + b.width) - x, std::max(a.y + a.height, b.y + b.height) - y};
}

std::string cut_png(const PictureCut& cut) {
  // The row stride is width * 4 bytes, because each pixel is one 32-bit value.
  return encode_png(reinterpret_cast<const unsigned char*>(cut.pixels.data()), cut.box.width, cut.box.height,
                    cut.box.width * 4);
}

PicturePatch encode_cut(const PictureCut& cut) {
  // When encode_changes yields nothing, the whole rectangle goes as a PNG instead.
  if (auto changes = encode_changes(cut.before, cut.pixels))
    return {cut.box, std::make_shared<const std::string>(base64(*changes)), /*changes=*/true};
  return {cut.box, std::make_shared<const std::string>(base64(cut_png(cut)))};
}

std::string message_text(const std::string& type, const json& rest, const PicturePatches& pictures) {
  json head = rest;
  head["type"] = type;
  // A byte that is not UTF-8 becomes U+FFFD rather than ending the server.
  std::string out = head.dump(-1, ' ', false, json::error_handler_t::replace);
  if (pictures.empty()) return out;
  // Adds 16 bytes for the pictures wrapper and 96 per patch for its keys and numbers, estimates
  // meant to make reallocations during the appends rare.
  std::size_t size = out.size() + 16;
  for (const auto& [placement, patch] : pictures) size += patch.data->size() + 96;
  out.reserve(size);
  // The dump always ends with '}'. It is removed so that "pictures" joins the same object, and the
  // final "}}" closes both objects.
  out.pop_back();  // the closing brace
  out += ",\"pictures\":{";
  bool first = true;
  for (const auto& [placement, patch] : pictures) {
    if (!std::exchange(first, false)) out += ',';
    append_patch(out, placement, patch);
  }
  out += "}}";
  return out;
}

StreamUpdate encode_update(FrameUpdate&& frame) {
  PicturePatches pictures;  // first: should encoding fail, the frame is as it was
  for (const PictureCut& cut : frame.cuts) pictures[cut.placement] = encode_cut(cut);
  StreamUpdate out{.type = std::move(frame.type), .rest = std::move(frame.rest), .pictures = std::move(pictures)};
  if (!out.type.empty())  // rectangles for a client's merged update need no text of their own
    out.text = std::make_shared<const std::string>(message_text(out.type, out.rest, out.pictures));
  return out;
}

void PendingUpdate::add(const StreamUpdate& update) {
  merge_rest(rest_, update.rest);
  for (const auto& [placement, patch] : update.pictures) {
    // try_emplace leaves an existing entry untouched. fresh is true only when the placement had
    // nothing pending, and then the new patch simply stands.
    const auto [it, fresh] = pictures_.try_emplace(placement, Picture{patch});
    Picture& p = it->second;
    if (fresh || p.asked) continue;  // a cut being made covers it
    // Only a full PNG whose box contains the pending box may replace it. A changes patch, or a
    // smaller box, would leave the client missing pixels, so the placement waits for its whole
    // picture instead.
    if (!p.wanting && !patch.changes && box_contains(patch.box, p.patch.box))
      p.patch = patch;
    else
      p.wanting = true;
  }
}

std::vector<std::size_t> PendingUpdate::wanting_cut() {
  std::vector<std::size_t> out;
  for (auto& [placement, p] : pictures_)
    if (p.wanting) {
      // Moving from wanting to asked with an empty patch makes ready and take skip the placement,
      // and add ignore new patches for it, until give_cut supplies the cut.
      p.wanting = false;
      p.asked = true;
      p.patch = {};
      out.push_back(placement);
    }
  return out;
}

void PendingUpdate::give_cut(std::size_t placement, std::optional<PicturePatch> patch) {
  // Replacing the whole entry clears wanting and asked, so the cut goes out with the next take.
  if (patch)
    pictures_[placement] = Picture{*patch};
  else
    pictures_.erase(placement);
}

bool PendingUpdate::ready() const {
  // A picture counts as ready only when it is neither wanting nor asked.
  return !rest_.empty() || std::any_of(pictures_.begin(), pictures_.end(), [](const auto& p) {
           return !p.second.wanting && !p.second.asked;
         });
}

std::string PendingUpdate::take() {
  PicturePatches ready;
  for (auto it = pictures_.begin(); it != pictures_.end();) {
    if (it->second.wanting || it->second.asked) {
      ++it;
      continue;
    }
    ready.emplace(it->first, std::move(it->second.patch));
    it = pictures_.erase(it);
  }
  // rest_ is reset to an empty object, so after a take only pictures still waiting for their cut
  // remain.
  return message_text("update", std::exchange(rest_, json::object()), ready);
}

std::size_t PendingUpdate::bytes() const {
  std::size_t n = 0;
  for (const auto& [placement, p] : pictures_) n += p.patch.data ? p.patch.data->size() : 0;
  if (const auto dumps = rest_.find("dumps"); dumps != rest_.end() && dumps->is_string())
    n += dumps->get_ref<const std::string&>().size();
  // Each event is counted as 128 bytes, an estimate, since the events' text is only produced in
  // take.
  if (const auto events = rest_.find("events"); events != rest_.end()) n += events->size() * 128;
  return n;
}

}  // namespace host::serve
