/*
 * Answers one HTTP request apart from the network. answer first runs refuse_foreign (Host, Origin,
 * then access token). route then splits the target into path and query and picks the first kRoutes
 * entry matching both path and method. For POST it parses the body as JSON before calling the
 * Workbench member, so a bad body is refused before anything changes. A GET that matches no route
 * is looked up as a page asset. Every response is built by with_headers, and every exception
 * becomes an error_response with a status.
 */
#include "serve/request_handler.h"

#include "serve/access_token.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>

#include "files/code_page.h"
#include "files/error.h"
#include "files/json_input.h"
#include "serve/access_token.h"
#include "serve/web_assets.h"

namespace host::serve {
namespace {

namespace http = boost::beast::http;

// Beast of this Boost version has its own string_view.
std::string_view view(boost::beast::string_view s) { return {s.data(), s.size()}; }
// The reverse conversion, for setting header values from std::string_view.
boost::beast::string_view beast_view(std::string_view s) { return {s.data(), s.size()}; }

// Every answer: never cached, never read as another type, and not to be
// embedded by another site's page (an <img> or a no-cors fetch of a read).
Response with_headers(const Request& req, http::status status, std::string_view type, std::string body) {
  // The reply uses the request's HTTP version and keep-alive choice. prepare_payload sets
  // Content-Length from the body.
  Response res{status, req.version()};
  res.set(http::field::content_type, beast_view(type));
  res.set(http::field::cache_control, "no-store");
  res.set("X-Content-Type-Options", "nosniff");
  res.set("Cross-Origin-Resource-Policy", "same-origin");
  res.keep_alive(req.keep_alive());
  res.body() = std::move(body);
  res.prepare_payload();
  return res;
}

Response json_response(const Request& req, const json& body) {
  return with_headers(req, http::status::ok, "application/json", json_text(body) + "\n");
}

// A header or path quoted in a refusal: any bytes, at most a short line of them.
std::string quoted(std::string_view value, std::size_t max_bytes = 80) {
  // Cut to at most 80 bytes by cut_utf8 before being made printable.
  return "'" + printable_utf8(cut_utf8(value, max_bytes)) + "'";
}

// What one call is given.
struct Call {
  Workbench& wb;
  const Request& req;
  std::string_view path, query;
  const json& body;  // null for reads
  // The time the request is handled at, passed in by the caller; only press uses it.
  Clock::time_point now;
};

// The whole number N of a query `key=N`, if that is all the query is.
template <typename Number>
std::optional<Number> whole_number_query(std::string_view query, std::string_view key) {
  // The query must be exactly the key followed by digits: "since=12" gives 12. "since=",
  // "since=12&x=1" and "since=-1" all give nothing, and so does a number too large for Number,
  // which from_chars reports as an error.
  if (!query.starts_with(key)) return std::nullopt;
  const std::string_view digits = query.substr(key.size());
  Number n = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  if (ec != std::errc() || end != digits.data() + digits.size() || digits.empty()) return std::nullopt;
  return n;
}

// `since=N` (or nothing: since 0, everything still kept).
std::uint64_t since_of(std::string_view query) {
  // No query at all means since 0. Any other query must be "since=N", or the call is refused.
  if (query.empty()) return 0;
  if (const auto since = whole_number_query<std::uint64_t>(query, "since=")) return *since;
  throw RequestError(400, "/api/state takes ?since=N with a whole number N, not ?" + printable_utf8(cut_utf8(query, 40)));
}

Response ok(const Call& c, const json& body) { return json_response(c.req, body); }

// A window's picture without its gauges (`N`: the window's number).
Response background(const Call& c) {
  // The whole path is the lookup key. A path the workbench has no background for is refused with
  // 404.
  const std::string* png = c.wb.background_at(std::string(c.path));
  if (!png) throw RequestError(404, "no such window: " + quoted(c.path));
  return with_headers(c.req, http::status::ok, "image/png", *png);
}

// `placement=N`: a placement's number in the layout.
std::size_t placement_of(std::string_view query) {
  // Unlike since, an empty query is refused here, since a placement must be named.
  if (const auto placement = whole_number_query<std::size_t>(query, "placement=")) return *placement;
  throw RequestError(400, "/api/picture takes ?placement=N with the placement's number N from the layout, not " +
                              (query.empty() ? std::string("nothing") : "?" + printable_utf8(cut_utf8(query, 40))));
}

// A placement's whole current picture.
Response picture(const Call& c) {
  return with_headers(c.req, http::status::ok, "image/png", c.wb.picture_png(placement_of(c.query)));
}

// The calls, as docs/serve.md lists them. Reads change nothing; changes take
// a JSON body, checked whole before anything is applied.
struct Route {
  http::verb method;
  std::string_view path;
  Response (*answer)(const Call&);
};
// Searched in order, and the first entry matching both path and method wins. Both background paths
// share one handler, and /api/layout appears once per method.
constexpr std::array kRoutes = {
    Route{http::verb::get, "/api/state", [](const Call& c) { return ok(c, c.wb.state(since_of(c.query))); }},
    Route{http::verb::get, "/api/layout", [](const Call& c) { return ok(c, c.wb.layout()); }},
    Route{http::verb::get, "/api/scenarios", [](const Call& c) { return ok(c, c.wb.scenarios()); }},
    Route{http::verb::get, "/api/background.png", background},
    Route{http::verb::get, "/api/background/N.png", background},
    Route{http::verb::get, "/api/picture", picture},
    Route{http::verb::post, "/api/set", [](const Call& c) { return ok(c, c.wb.set(c.body)); }},
    Route{http::verb::post, "/api/write", [](const Call& c) { return ok(c, c.wb.write(c.body)); }},
    Route{http::verb::post, "/api/click", [](const Call& c) { return ok(c, c.wb.click(c.body)); }},
    Route{http::verb::post, "/api/press", [](const Call& c) { return ok(c, c.wb.press(c.body, c.now)); }},
    Route{http::verb::post, "/api/release", [](const Call& c) { return ok(c, c.wb.release(c.body)); }},
    Route{http::verb::post, "/api/frames", [](const Call& c) { return ok(c, c.wb.frames(c.body)); }},
    Route{http::verb::post, "/api/control", [](const Call& c) { return ok(c, c.wb.control(c.body)); }},
    Route{http::verb::post, "/api/scenario", [](const Call& c) { return ok(c, c.wb.play_scenario(c.body)); }},
    Route{http::verb::post, "/api/scenario/stop", [](const Call& c) { return ok(c, c.wb.stop_scenario()); }},
    Route{http::verb::post, "/api/reset", [](const Call& c) { return ok(c, c.wb.reset(c.body)); }},
    Route{http::verb::post, "/api/layout", [](const Call& c) { return ok(c, c.wb.edit_layout(c.body)); }},
    Route{http::verb::post, "/api/save", [](const Call& c) { return ok(c, c.wb.save_layout(c.body)); }},
    Route{http::verb::post, "/api/recording", [](const Call& c) { return ok(c, c.wb.recording(c.body)); }},
    // The stream is taken over by the server before a request gets here.
    Route{http::verb::get, kStreamPath,
          [](const Call&) -> Response { throw RequestError(400, "the stream is a WebSocket: ask with an upgrade"); }},
};

// A route's path, where `N` stands for a number of one to four digits.
bool matches(std::string_view pattern, std::string_view path) {
  // Only the first 'N' is a placeholder. Against "/api/background/N.png", "/api/background/12.png"
  // matches. "/api/background/.png" fails the length check, "/api/background/12345.png" has five
  // digits, and "/api/background/1a.png" has a non-digit.
  const auto n = pattern.find('N');
  if (n == std::string_view::npos) return pattern == path;
  const std::string_view before = pattern.substr(0, n), after = pattern.substr(n + 1);
  if (!path.starts_with(before) || !path.ends_with(after) || path.size() < before.size() + after.size() + 1) return false;
  const std::string_view digits = path.substr(before.size(), path.size() - before.size() - after.size());
  return digits.size() <= 4 && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

json body_of(const Request& req) {
  // The type is checked before any parsing, and a wrong type is answered with 415.
  if (!RequestGuard::is_json(view(req[http::field::content_type])))
    throw RequestError(415, "changes are sent as application/json");
  try {
    // Parse failures, reported as Error, become 400 with their message.
    return parse_json_document(req.body(), "the request body");
  } catch (const Error& e) {
    throw RequestError(400, e.what());
  }
}

Response page_asset(const Request& req, std::string_view path) {
  const WebAsset* asset = find_web_asset(path);
  if (!asset) throw RequestError(404, "no such page or resource: " + quoted(path));
  // Pages override no-store with no-cache and add a policy that keeps loads and connections to
  // this origin and forbids framing.
  Response res = with_headers(req, http::status::ok, asset->content_type, std::string(asset->body));
  res.set(http::field::cache_control, "no-cache");
  res.set("Content-Security-Policy",
          "default-src 'self'; img-src 'self' data: blob:; connect-src 'self'; frame-ancestors 'none'");
  return res;
}

Response route(Workbench& wb, const Request& req, Clock::time_point now) {
  const std::string_view target = view(req.target());
  // Split at the first '?': "/api/state?since=3" gives path "/api/state" and query "since=3".
  // Without '?', the query is empty.
  const auto mark = target.find('?');
  const std::string_view path = target.substr(0, mark);
  const std::string_view query = mark == std::string_view::npos ? std::string_view() : target.substr(mark + 1);
  const bool get = req.method() == http::verb::get, post = req.method() == http::verb::post;
  // Checked before route lookup, so every other method gets 405 whatever the path.
  if (!get && !post) return error_response(req, 405, "use GET or POST");
  // A path may take both methods (GET /api/layout reads it, POST edits it).
  const auto on_path = [&](const Route& r) { return matches(r.path, path); };
  const auto found = std::find_if(kRoutes.begin(), kRoutes.end(),
                                  [&](const Route& r) { return on_path(r) && r.method == req.method(); });
  // No exact match: a path known under the other method gets 405 naming that method. An unknown
  // GET is tried as a page asset, and an unknown POST is a 404.
  if (found == kRoutes.end()) {
    const auto other = std::find_if(kRoutes.begin(), kRoutes.end(), on_path);
    if (other != kRoutes.end())
      return error_response(req, 405, std::string(path) + " takes " + (other->method == http::verb::get ? "GET" : "POST"));
    if (get) return page_asset(req, path);
    throw RequestError(404, "no such API call: " + quoted(path));
  }
  // Reads get a null body, as Call documents.
  const json body = post ? body_of(req) : json();
  return found->answer({wb, req, path, query, body, now});
}

}  // namespace

Response error_response(const Request& req, int status, std::string_view message) {
  // The message is made one line and printable before it goes into the JSON body.
  const json body = {{"error", printable_utf8(Error::one_line(std::string(message)))}};
  return with_headers(req, static_cast<http::status>(status), "application/json", json_text(body) + "\n");
}

std::optional<Response> refuse_foreign(const RequestGuard& guard, const Request& req) {
  // The checks run in order: Host, then Origin, then the token, which is checked only when one is
  // required.
  const std::string_view host = view(req[http::field::host]), origin = view(req[http::field::origin]);
  if (!guard.host_allowed(host)) return error_response(req, 403, "unexpected Host " + quoted(host));
  if (!guard.origin_allowed(origin)) return error_response(req, 403, "requests from " + quoted(origin) + " are refused");
  if (!guard.token().empty() && !carries_token(view(req.target()), view(req[http::field::cookie]), guard.token()))
    return error_response(req, 403, "this workbench is opened with the address it printed when it started (its access token)");
  return std::nullopt;
}

Response answer(Workbench& wb, const RequestGuard& guard, const Request& req, Clock::time_point now) {
  try {
    // Foreign requests are answered before routing, so they never reach the workbench.
    if (auto refusal = refuse_foreign(guard, req)) return std::move(*refusal);
    Response res = route(wb, req, now);
    // The printed address carries the token once; the browser keeps it.
    if (!guard.token().empty() && token_in_target(view(req.target()), guard.token()))
      res.set(http::field::set_cookie, token_cookie(guard.token()));
    return res;
  } catch (const RequestError& e) {
    return error_response(req, e.status, e.what());
  } catch (const std::bad_alloc&) {
    return error_response(req, 503, "not enough memory for this request");
  } catch (const std::exception& e) {
    return error_response(req, 500, e.what());
  }
}

}  // namespace host::serve
