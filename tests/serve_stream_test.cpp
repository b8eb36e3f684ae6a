// The workbench's stream: what a client that falls behind is sent (the
// newest state, merged), and a live server streaming a scenario's start
// frame by frame, not in a burst after a stall.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <atomic>
#include <csignal>
#include <future>
#include <thread>

#include "serve/http_server.h"
#include "serve/stream_update.h"

namespace {

using host::serve::json;
using host::serve::PendingUpdate;
using host::serve::PicturePatch;
using host::serve::StreamUpdate;

PicturePatch patch(int x, int y, int w, int h, const std::string& data) {
  return {{x, y, w, h}, std::make_shared<const std::string>(data)};
}

StreamUpdate update(json rest, host::serve::PicturePatches pictures = {}) {
  return {.rest = std::move(rest), .pictures = std::move(pictures)};
}

json key_event(int value, std::uint64_t seq, std::uint64_t count = 1) {
  return {{"gauge", "Marrowick"}, {"event", 65580}, {"value", value}, {"count", count}, {"frame", seq}, {"seq", seq}};
}

TEST(PendingUpdate, AClientBehindGetsTheNewestStateInOneMessage) {
  PendingUpdate pending;
  pending.add(update({{"variables", {{"78", 1}, {"116", 2}}}, {"status", {{"frame", 1}}},
                      {"events", {key_event(0, 1)}}, {"dumps", "a\n"}},
                     {{0, patch(10, 10, 5, 5, "small")}, {1, patch(0, 0, 4, 4, "old")}}));
  pending.add(update({{"variables", {{"78", 3}}}, {"status", {{"frame", 2}}}, {"events", {key_event(0, 3, 2), key_event(1, 4)}},
                      {"dumps", "b\n"}},
                     {{0, patch(0, 0, 40, 40, "covers it")}}));
  EXPECT_TRUE(pending.wanting_cut().empty()) << "a newer rectangle holding the older one replaces it";
  const json message = json::parse(pending.take());
  EXPECT_TRUE(pending.empty());
  EXPECT_EQ(message["type"], "update");
  EXPECT_EQ(message["variables"], json({{"78", 3}, {"116", 2}}));
  EXPECT_EQ(message["status"]["frame"], 2);
  EXPECT_EQ(message["dumps"], "a\nb\n");
  // The same event on following occurrences folds into one record with its count.
  ASSERT_EQ(message["events"].size(), 2u) << message["events"].dump();
  EXPECT_EQ(message["events"][0]["count"], 3);
  EXPECT_EQ(message["events"][0]["seq"], 3);
  EXPECT_EQ(message["pictures"]["0"], json({{"x", 0}, {"y", 0}, {"width", 40}, {"height", 40}, {"format", "png"},
                                            {"data", "covers it"}}));
  EXPECT_EQ(message["pictures"]["1"]["data"], "old");
}

TEST(PendingUpdate, RectanglesThatDoNotNestWaitForTheWholePicture) {
  PendingUpdate pending;
  pending.add(update({{"status", {{"frame", 1}}}}, {{0, patch(0, 0, 10, 10, "left")}, {1, patch(0, 0, 2, 2, "other")}}));
  pending.add(update({{"status", {{"frame", 2}}}}, {{0, patch(30, 5, 10, 10, "right")}}));
  EXPECT_EQ(pending.wanting_cut(), std::vector<std::size_t>{0});
  // While the cut is made, the rest goes; later changes of the placement are in the cut.
  pending.add(update({}, {{0, patch(2, 2, 3, 3, "in the cut")}}));
  EXPECT_TRUE(pending.wanting_cut().empty());
  const json first = json::parse(pending.take());
  EXPECT_FALSE(first["pictures"].contains("0"));
  EXPECT_EQ(first["pictures"]["1"]["data"], "other");
  EXPECT_FALSE(pending.ready());
  pending.give_cut(0, patch(0, 0, 60, 40, "whole"));
  ASSERT_TRUE(pending.ready());
  EXPECT_EQ(json::parse(pending.take())["pictures"]["0"]["data"], "whole");
  EXPECT_TRUE(pending.empty());
}

// Changes lay over the picture before them: a later one cannot stand in for
// an earlier one, however much it covers, so the client gets a cut.
TEST(PendingUpdate, ChangesWaitForACutInsteadOfReplacingWhatIsPending) {
  PendingUpdate pending;
  pending.add(update({}, {{0, patch(10, 10, 5, 5, "first")}}));
  PicturePatch changes = patch(0, 0, 40, 40, "second");
  changes.changes = true;
  pending.add(update({}, {{0, changes}}));
  EXPECT_EQ(pending.wanting_cut(), std::vector<std::size_t>{0});
  pending.give_cut(0, patch(0, 0, 40, 40, "whole"));
  EXPECT_EQ(json::parse(pending.take())["pictures"]["0"]["format"], "png");
}

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

// `panel serve` of the airliner's panel on a thread of its own, until SIGTERM.
class LiveServer {
 public:
  LiveServer() {
    std::promise<std::string> url;
    thread_ = std::thread([this, &url] {
      host::serve::serve(workbench_, {.port = 0}, [&](const std::string& u) { url.set_value(u); });
    });
    const std::string printed = url.get_future().get();  // http://127.0.0.1:PORT/
    port_ = printed.substr(printed.rfind(':') + 1, printed.size() - printed.rfind(':') - 2);
  }
  ~LiveServer() {
    std::raise(SIGTERM);  // the server's own handler ends its loop
    thread_.join();
  }
  const std::string& port() const { return port_; }

  json post(const std::string& target, const json& body) {
    asio::io_context io;
    beast::tcp_stream stream(io);
    stream.connect(tcp::resolver(io).resolve("127.0.0.1", port_));
    http::request<http::string_body> req{http::verb::post, target, 11};
    req.set(http::field::host, "127.0.0.1:" + port_);
    req.set(http::field::content_type, "application/json");
    req.body() = body.dump();
    req.prepare_payload();
    http::write(stream, req);
    beast::flat_buffer buffer;
    http::response<http::string_body> res;
    http::read(stream, buffer, res);
    return json::parse(res.body());
  }

 private:
  host::serve::Workbench workbench_{{.modules_dir = GAUGE_MODULES_DIR,
                                     .panel_cfg = std::filesystem::path(EXAMPLES_DIR) / "airliner/panel.cfg",
                                     .examples_dir = std::filesystem::path(EXAMPLES_DIR)}};
  std::string port_;
  std::thread thread_;
};

// Every gauge of a fresh panel is drawn and sent whole as a scenario starts:
// the stream still brings the frames as they happen, each arriving while
// the panel is on that frame or a few past it (more on a busy machine), not
// tens of frames late in a burst after a stall. A machine too busy to
// encode every frame in time skips a few (the newest state goes out).
TEST(LiveStream, AnUpdateFollowsEveryFrameAsAScenarioStarts) {
  LiveServer server;
  asio::io_context io;
  websocket::stream<tcp::socket> ws(io);
  asio::connect(ws.next_layer(), tcp::resolver(io).resolve("127.0.0.1", server.port()));
  // A stream that stops fails the test at the next read instead of holding it.
  const timeval deadline{.tv_sec = 60, .tv_usec = 0};
  ::setsockopt(ws.next_layer().native_handle(), SOL_SOCKET, SO_RCVTIMEO, &deadline, sizeof deadline);
  ws.handshake("127.0.0.1:" + server.port(), "/api/stream");
  beast::flat_buffer buffer;
  const auto next_message = [&] {
    buffer.clear();
    ws.read(buffer);
    return json::parse(beast::buffers_to_string(buffer.data()));
  };
  ASSERT_EQ(next_message()["type"], "hello");
  const std::string name = "airliner/ils_approach.json";
  ASSERT_EQ(server.post("/api/scenario", {{"file", name}})["scenario"]["name"], name);

  // Where the panel is, sampled beside the stream so that its reading never
  // waits; the pause is the sampling interval, nothing is decided by it.
  std::atomic<long> panel_frame = 0;
  std::atomic<bool> watching = true;
  std::thread poller([&] {
    for (; watching; std::this_thread::sleep_for(std::chrono::milliseconds(5)))
      panel_frame = server.post("/api/control", json::object())["frame"].get<long>();
  });
  std::vector<long> frames;
  long most_behind = 0;
  while (frames.empty() || frames.back() < 60) {
    const json m = next_message();
    if (!m.contains("status") || m["status"]["scenario"].is_null() || m["status"]["scenario"]["name"] != name) continue;
    frames.push_back(m["status"]["frame"]);
    most_behind = std::max(most_behind, panel_frame - frames.back());
  }
  watching = false;
  poller.join();
  ws.close(websocket::close_code::normal);
  ASSERT_LE(frames.front(), 2);
  for (std::size_t i = 1; i < frames.size(); ++i)
    EXPECT_LE(frames[i] - frames[i - 1], 6) << "frames " << frames[i - 1] << " to " << frames[i] << " came as one";
  // The stall this guards against left updates 25 to 140 frames behind.
  EXPECT_LE(most_behind, 15) << "an update arrived when the panel had gone on that many frames";
}

}  // namespace
