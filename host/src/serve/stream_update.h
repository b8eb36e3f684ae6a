// The messages of the workbench's stream, and what a client has yet to
// receive. A frame's update is made once for every client: the changed
// rectangles of the gauges' pictures are copied on the frame and encoded
// elsewhere (serve/picture_encoder.h). A client whose connection is still
// busy with an earlier message gets later updates merged instead of queued
// (pictures by placement and rectangle, values by token, named variables by
// name, events folded with counts, the newest status), so a slow client
// skips frames and the next thing it is sent is the newest state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "drawing/render_options.h"

namespace host::serve {

using json = nlohmann::json;

// A rectangle of a placement's picture with its pixels copied (cairo's
// premultiplied ARGB, row after row), for encoding on another thread.
struct PictureCut {
  std::size_t placement = 0;
  PixelBox box;  // pixels of the placement's picture
  std::vector<std::uint32_t> pixels;
  // The same rectangle as every client last had it, when that is known:
  // the patch can then carry only the pixels that changed.
  std::vector<std::uint32_t> before;
};

// A rectangle of a placement's picture as it goes out, encoded once and
// shared by every client that is sent it: a PNG of all of it, or only the
// pixels that changed (serve/picture_changes.h), in base64.
struct PicturePatch {
  PixelBox box;
  std::shared_ptr<const std::string> data;
  bool changes = false;  // lays over the picture before it, so it cannot stand in for an earlier patch
  const char* format() const { return changes ? "changes" : "png"; }
};
using PicturePatches = std::map<std::size_t, PicturePatch>;  // by placement

std::string base64(const std::string& bytes);
bool box_contains(const PixelBox& outer, const PixelBox& inner);
PixelBox box_union(const PixelBox& a, const PixelBox& b);  // the smallest box holding both
std::string cut_png(const PictureCut& cut);
PicturePatch encode_cut(const PictureCut& cut);

// A message before its pictures are encoded: what one frame changed (an
// update), or all a new client needs (a hello).
struct FrameUpdate {
  std::string type = "update";
  json rest = json::object();  // every field but `type` and `pictures`
  std::vector<PictureCut> cuts;
};

// A message with its pictures encoded, and its text as it goes out.
struct StreamUpdate {
  std::string type = "update";
  json rest = json::object();
  PicturePatches pictures;
  std::shared_ptr<const std::string> text;
};

// `{"type": …, …rest, "pictures": {"<placement>": {x, y, width, height,
// format, data}}}`; pictures only when there are some.
std::string message_text(const std::string& type, const json& rest, const PicturePatches& pictures);
// Encodes the pictures and writes the text (on the encoder's thread);
// should it throw, `frame` is as it was.
StreamUpdate encode_update(FrameUpdate&& frame);

// What one client has yet to receive while its connection is busy.
class PendingUpdate {
 public:
  bool empty() const { return pictures_.empty() && rest_.empty(); }
  // A later update. A placement whose pending rectangle the new one does
  // not replace (it is not a whole rectangle holding the pending one)
  // needs the placement's whole picture instead (see wanting_cut; the
  // server cuts it once for every client that wants it).
  void add(const StreamUpdate& update);
  // Placements waiting for their whole picture; each is asked for once,
  // and its patch arrives through give_cut.
  std::vector<std::size_t> wanting_cut();
  // The whole picture asked for, drawn as it was after every update added
  // so far: it replaces what was pending (nothing: the picture is gone,
  // and so is what was pending of it).
  void give_cut(std::size_t placement, std::optional<PicturePatch> patch);
  // Whether there is something to send now (a placement waiting for its
  // cut waits, the rest goes).
  bool ready() const;
  // The next message: everything ready, taken.
  std::string take();
  // Bytes held, as a bound against a client that never reads.
  std::size_t bytes() const;

 private:
  struct Picture {
    PicturePatch patch;     // valid unless `wanting` or `asked`
    bool wanting = false;   // needs the whole picture
    bool asked = false;     // the cut is being made
  };
  std::map<std::size_t, Picture> pictures_;
  json rest_ = json::object();
};

}  // namespace host::serve
