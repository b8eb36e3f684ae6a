// Hostile requests against an in-process workbench: each gets a one-line
// refusal in valid JSON, changes nothing, and the workbench goes on serving.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "files/code_page.h"
#include "serve/request_handler.h"
#include "serve_status.h"

namespace {

namespace http = boost::beast::http;
using host::serve::Clock;
using host::serve::json;
using host::serve::Request;
using host::serve::RequestGuard;
using host::serve::Response;
using host::serve::Workbench;

constexpr unsigned short kPort = 8080;
const std::string kHost = "127.0.0.1:8080";

// Requests are built as HTTP/1.1 (11), with Host set to the served address and a JSON content type
// unless other headers are passed. The headers are applied after Host so a case can replace it,
// and prepare_payload sets Content-Length from the body.
Request make(http::verb method, std::string target, std::string body = {},
             std::vector<std::pair<std::string, std::string>> headers = {{"Content-Type", "application/json"}}) {
  Request req{method, target, 11};
  req.set(http::field::host, kHost);
  for (const auto& [name, value] : headers) req.set(name, value);
  req.body() = std::move(body);
  req.prepare_payload();
  return req;
}

struct Served {
  Workbench wb{{.modules_dir = GAUGE_MODULES_DIR, .gauges = {"Marrowick", "Orlenbay", "Gorsemere"}}};
  RequestGuard guard{"127.0.0.1", kPort};
  Response ask(const Request& req) { return host::serve::answer(wb, guard, req, Clock::now()); }
  // A read must succeed with 200. If its body does not parse as JSON, json::parse throws and the
  // test fails there.
  json get(const std::string& target) {
    const Response res = ask(make(http::verb::get, target));
    EXPECT_EQ(res.result_int(), 200) << target << ": " << res.body();
    return json::parse(res.body());
  }
};

// deep(3) is "[[[]]]": n levels of nesting in 2n bytes, used here with 257, 300 and 100,000
// levels.
std::string deep(int levels) { return std::string(levels, '[') + std::string(levels, ']'); }
std::string many(const std::string& piece, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += piece;
  return out;
}

TEST(HostileRequests, EachIsRefusedInOneLineAndChangesNothing) {
  Served s;
  const json before = s.get("/api/state");
  // Forty bytes: twenty two-byte UTF-8 sequences, placed where numbers or short values are
  // expected.
  const std::string e20 = many("\xc3\xa9", 20);  // "é" twenty times
  const struct {
    const char* what;
    Request request;
    int status;
  } cases[] = {
      {"Host with byte 0xFF", make(http::verb::get, "/api/layout", {}, {{"Host", "a\xff"}}), 403},
      {"Origin with byte 0xE9", make(http::verb::get, "/api/layout", {}, {{"Origin", "http://\xe9"}}), 403},
      {"foreign Origin on a read", make(http::verb::get, "/api/state", {}, {{"Origin", "http://evil.example"}}), 403},
      {"message cut inside a character (frames)", make(http::verb::post, "/api/frames", R"({"count": ")" + e20 + R"("})"), 400},
      {"message cut inside a character (set)", make(http::verb::post, "/api/set", R"({"pitch": ")" + e20 + R"("})"), 400},
      {"message cut inside a character (scenario frames)",
       make(http::verb::post, "/api/scenario", R"({"scenario": {"steps": [{"frames": ")" + e20 + R"("}]}})"), 400},
      {"body not UTF-8", make(http::verb::post, "/api/set", "{\"pitch\": \"\xff\"}"), 400},
      {"key not UTF-8", make(http::verb::post, "/api/write", "{\"caf\xe9\": 1}"), 400},
      {"name outside the code page", make(http::verb::post, "/api/write", R"({"日本": 1})"), 404},
      {"nested 100,000 deep", make(http::verb::post, "/api/scenario", R"({"scenario": )" + deep(100000) + "}"), 400},
      {"nested 257 deep", make(http::verb::post, "/api/set", deep(257)), 400},
      {"click repeated ten million times in a scenario",
       make(http::verb::post, "/api/scenario",
            R"({"scenario": {"steps": [{"click": {"gauge": "Marrowick", "area": 7, "repeat": 10000000}}]}})"), 400},
      {"click repeated past the limit", make(http::verb::post, "/api/click", R"({"gauge": "Marrowick", "area": 7, "repeat": 1001})"), 400},
      {"key given twice", make(http::verb::post, "/api/set", R"({"pitch": 1, "pitch": 2})"), 400},
      {"cursor not a number", make(http::verb::get, "/api/state?since=-1"), 400},
      {"cursor with bytes", make(http::verb::get, "/api/state?since=\xff"), 400},
      {"picture of no placement", make(http::verb::get, "/api/picture?placement=3"), 404},
      {"picture without a number", make(http::verb::get, "/api/picture?placement=x\xff"), 400},
      {"picture of nothing named", make(http::verb::get, "/api/picture"), 400},
      {"picture from another site", make(http::verb::get, "/api/picture?placement=0", {}, {{"Origin", "http://evil.example"}}), 403},
      {"unknown path with bytes", make(http::verb::get, "/\xff\xfe"), 404},
      {"unknown call", make(http::verb::post, "/api/\xc3", "{}"), 404},
      {"other method", make(http::verb::delete_, "/api/state"), 405},
      {"change as a form", make(http::verb::post, "/api/set", "pitch=5", {{"Content-Type", "text/plain"}}), 415},
      {"scenario not offered", make(http::verb::post, "/api/scenario", R"({"file": "../../etc/passwd"})"), 404},
      {"unknown variable", make(http::verb::post, "/api/set", R"({"pitch": 5, "warp": 1})"), 404},
  };
  // Each answer must have the expected status and a one-line body ending in a newline. The body
  // must be valid UTF-8 and a JSON object whose only key is "error", with no parser exception
  // text. A layout read after every case must still answer 200.
  for (const auto& c : cases) {
    const Response res = s.ask(c.request);
    EXPECT_EQ(res.result_int(), c.status) << c.what << ": " << res.body();
    const std::string& body = res.body();
    ASSERT_FALSE(body.empty()) << c.what;
    // find returns the first newline, so equality with size - 1 means the only newline is the last
    // byte.
    EXPECT_EQ(body.find('\n'), body.size() - 1) << c.what << ": one line";
    EXPECT_TRUE(host::is_utf8(body)) << c.what;
    const json parsed = json::parse(body);
    EXPECT_TRUE(parsed.contains("error")) << c.what;
    EXPECT_EQ(parsed.size(), 1u) << c.what;
    EXPECT_EQ(body.find("[json.exception"), std::string::npos) << c.what << ": " << body;
    // Still serving.
    EXPECT_EQ(s.ask(make(http::verb::get, "/api/layout")).result_int(), 200) << "after " << c.what;
  }
  // After all the cases, gauges, named values, key events and the event cursor are as before, so
  // no refused request left a change.
  const json after = s.get("/api/state");
  EXPECT_EQ(after["gauges"], before["gauges"]);
  EXPECT_EQ(after["named"], before["named"]);
  EXPECT_EQ(after["key_events"], json::array());
  EXPECT_EQ(s.get("/api/state")["next"], before["next"]);
}

// Texts in the gauges' code page reach JSON converted: the change is applied
// and answered, and every page load after it works.
TEST(HostileRequests, CodePageTextsAreConvertedOnTheWayOut) {
  // A value containing é is accepted and comes back unchanged in the answer as UTF-8. Every
  // returned value is searched because the answer's key for it is not fixed here.
  Served s;
  const Response set = s.ask(make(http::verb::post, "/api/set", R"({"nav1_identifier": "IKé"})"));
  ASSERT_EQ(set.result_int(), 200) << set.body();
  EXPECT_TRUE(host::is_utf8(set.body()));
  bool found = false;
  const json values = json::parse(set.body());
  for (const auto& [token, value] : values.items()) found = found || value == "IKé";
  EXPECT_TRUE(found) << "the identifier comes back as it was sent";
  // The scenario sets a non-ASCII named value to 3 outside and writes 4 in its one step. Two ticks
  // run it, after which the named value reads 4.
  const Response scenario = s.ask(make(http::verb::post, "/api/scenario",
                                       R"({"scenario": {"outside": {"café": 3}, "steps": [{"write": {"café": 4}}]}})"));
  EXPECT_EQ(scenario.result_int(), 200) << scenario.body();
  tick_message(s.wb, Clock::now());
  tick_message(s.wb, Clock::now());
  EXPECT_EQ(s.get("/api/state")["named"]["café"], 4);
  // The shared first message must stay valid UTF-8 once a non-ASCII name appears in the state.
  EXPECT_TRUE(host::is_utf8(*s.wb.hello_message()));
  const Response write = s.ask(make(http::verb::post, "/api/write", R"({"café": 5})"));
  ASSERT_EQ(write.result_int(), 200) << write.body();
  EXPECT_EQ(json::parse(write.body())["café"], 5);
}

// A click with repeat 3 plus one more click on the same knob half fold into one key event record
// of four steps. Reading from cursor start+2 sees only the last two, count 2, and next is start+4,
// so a read from there is empty.
TEST(HostileRequests, ReadsChangeNothingAndCarryTheirHeaders) {
  Served s;
  const std::uint64_t start = s.get("/api/state")["next"];
  // A knob's half repeats while held: four steps fold into one record.
  s.ask(make(http::verb::post, "/api/click", R"({"gauge": "Marrowick", "area": "speed knob, right half", "repeat": 3})"));
  s.ask(make(http::verb::post, "/api/click", R"({"gauge": "Marrowick", "area": "speed knob, right half"})"));
  const json first = s.get("/api/state"), second = s.get("/api/state");
  EXPECT_EQ(first["key_events"], second["key_events"]) << "two reads in a row answer the same";
  const json since = s.get("/api/state?since=" + std::to_string(start + 2));
  ASSERT_EQ(since["key_events"].size(), 1u) << since["key_events"].dump();
  EXPECT_EQ(since["key_events"][0]["count"], 2) << "a folded record counts only what came after the cursor";
  EXPECT_EQ(since["next"], start + 4);
  EXPECT_EQ(s.get("/api/state?since=" + std::to_string(start + 4))["key_events"], json::array());
  // Every read, including the page, the background and a placement's picture, carries same-origin
  // resource policy and nosniff.
  for (const char* target : {"/api/state", "/api/layout", "/index.html", "/api/background.png", "/api/picture?placement=2"}) {
    const Response res = s.ask(make(http::verb::get, target));
    EXPECT_EQ(res["Cross-Origin-Resource-Policy"], "same-origin") << target;
    EXPECT_EQ(res["X-Content-Type-Options"], "nosniff") << target;
  }
}

// The first message every client gets is made once and shared.
TEST(HostileRequests, NewClientsShareOneFirstMessage) {
  // hello_message returns the same shared object twice. After a change, a tick returns true and
  // the message is made anew.
  Served s;
  const auto a = s.wb.hello_message(), b = s.wb.hello_message();
  EXPECT_EQ(a.get(), b.get());
  s.ask(make(http::verb::post, "/api/set", R"({"pitch": 10})"));
  ASSERT_TRUE(tick_message(s.wb, Clock::now()));
  EXPECT_NE(s.wb.hello_message().get(), a.get()) << "made again once something changed";
}

TEST(HostileRequests, UnreadableExampleNamesAreNotOffered) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("workbench-examples-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // A file name with byte 0xE9 is not valid UTF-8, so it must be left out of the offered list.
  std::ofstream(dir / "caf\xe9.json") << R"({"steps": []})";
  std::ofstream(dir / "plain.json") << R"({"steps": []})";
  // deep.json is offered, but playing it is refused with 400 because of its 300 levels of nesting.
  std::ofstream(dir / "deep.json") << "{\"steps\": " << deep(300) << "}";
  // Served provides only its guard here. The second workbench is the one that reads the examples
  // folder.
  Served s;
  Workbench wb({.modules_dir = GAUGE_MODULES_DIR, .gauges = {"Gorsemere"}, .examples_dir = dir});
  EXPECT_EQ(wb.scenarios(), json::array({"deep.json", "plain.json"}));
  const Response res = host::serve::answer(wb, s.guard, make(http::verb::post, "/api/scenario", R"({"file": "deep.json"})"),
                                           Clock::now());
  EXPECT_EQ(res.result_int(), 400) << res.body();
  EXPECT_TRUE(host::is_utf8(wb.hello().dump()));
  fs::remove_all(dir);
}

}  // namespace
