// The workbench's request handling on arbitrary requests, in-process: the
// input is a request as it comes over the wire (a request line, header
// lines, an empty line, the body), handed to the same handler `panel serve`
// uses, against one workbench kept for the whole run (three gauges and the
// examples folder), with a frame run after each request. Findings are
// crashes, sanitizer reports and broken invariants:
// - the handler throws, or answers 500 (something it did not expect);
// - an answer that is not one line of valid UTF-8 JSON, or a refusal that
//   is not `{"error": "…"}` alone;
// - a refused request that changed the panel (its state, the event log);
// - a text that is not UTF-8 in what the workbench hands the JSON library
//   (the state, the layout, a new client's first message), which the
//   answers' last safety net would otherwise hide as U+FFFD.
#include <boost/beast/http.hpp>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "files/code_page.h"
#include "serve/request_handler.h"

namespace {

namespace http = boost::beast::http;
using host::serve::Clock;
using host::serve::json;
using host::serve::Request;
using host::serve::Response;

[[noreturn]] void finding(const std::string& what) {
  std::fprintf(stderr, "request_fuzz finding: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

// Beast of this Boost version has its own string_view.
boost::beast::string_view beast_view(std::string_view s) { return {s.data(), s.size()}; }

std::string_view next_line(std::string_view& text) {
  const auto end = text.find('\n');
  std::string_view line = text.substr(0, end);
  text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

// The request the input spells, or false when it is not one the network
// side would pass on (no request line, a name Beast does not take).
bool read_request(std::string_view input, Request& req) {
  std::string_view request_line = next_line(input);
  const auto space = request_line.find(' ');
  if (space == std::string_view::npos) return false;
  try {
    req.version(11);
    req.method_string(beast_view(request_line.substr(0, space)));
    const std::string_view rest = request_line.substr(space + 1);
    req.target(beast_view(rest.substr(0, rest.find(' '))));  // the version after it is HTTP/1.1
    for (std::string_view line; !input.empty() && !(line = next_line(input)).empty();) {
      const auto colon = line.find(':');
      if (colon == std::string_view::npos || colon == 0) return false;
      std::string_view value = line.substr(colon + 1);
      while (value.starts_with(' ')) value.remove_prefix(1);
      req.insert(beast_view(line.substr(0, colon)), beast_view(value));
    }
  } catch (const std::exception&) {
    return false;
  }
  req.body() = std::string(input);
  return true;
}

void check_answer(const Response& res) {
  const std::string& body = res.body();
  const int status = res.result_int();
  if (status == 500) finding("an unexpected failure: " + body);
  if (res[http::field::content_type] != "application/json") {
    if (status != 200) finding("a refusal that is not JSON");
    return;  // the page, the background picture
  }
  if (body.empty() || body.find('\n') != body.size() - 1) finding("an answer of other than one line");
  if (!host::is_utf8(body)) finding("an answer that is not UTF-8");
  json parsed;
  try {
    parsed = json::parse(body);
  } catch (const std::exception&) {
    finding("an answer that is not JSON");
  }
  if (status >= 400 && !(parsed.is_object() && parsed.size() == 1 && parsed.contains("error") && parsed["error"].is_string()))
    finding("a refusal other than {\"error\": text}");
}

// What a refused request must leave as it was.
json panel_state(host::serve::Workbench& wb) {
  json state = wb.state();
  state["layout"] = wb.layout();
  return state;
}

// Dumped strictly: a text the workbench did not convert throws here.
void check_texts(const json& value, const char* what) {
  try {
    (void)value.dump();
  } catch (const json::exception& e) {
    finding(std::string(what) + " holds a text that is not UTF-8: " + e.what());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static host::serve::Workbench wb({.modules_dir = GAUGE_MODULES_DIR,
                                    .gauges = {"Marrowick", "Orlenbay", "Gorsemere"},
                                    .examples_dir = EXAMPLES_DIR});
  static const host::serve::RequestGuard guard("127.0.0.1", 8080);
  static Clock::time_point now = Clock::now();
  now += std::chrono::milliseconds(56);  // a frame of the panel's time per request

  Request req;
  if (!read_request({reinterpret_cast<const char*>(data), size}, req)) return 0;
  const json before = panel_state(wb);
  Response res;
  try {
    res = host::serve::answer(wb, guard, req, now);
  } catch (const std::exception& e) {
    finding(std::string("the handler threw: ") + e.what());
  }
  check_answer(res);
  const json after = panel_state(wb);
  if (res.result_int() >= 400 && after != before) finding("a refused request changed the panel: " + res.body());
  check_texts(after, "the state or layout");
  if (res.result_int() == 200) check_texts(wb.hello(), "the first message");
  try {
    wb.tick(now);
  } catch (const std::exception& e) {
    finding(std::string("the frame after the request threw: ") + e.what());
  }
  return 0;
}
