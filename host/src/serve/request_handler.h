// What the workbench answers to one HTTP request, apart from the network:
// who may ask (Host, Origin), which call, its JSON body, and the answer's
// headers. Nothing a request holds ends the server: every failure becomes
// a one-line refusal, and a refused request changes nothing.
#pragma once

#include <boost/beast/http.hpp>
#include <optional>
#include <string_view>

#include "serve/request_guard.h"
#include "serve/workbench.h"

namespace host::serve {

using Request = boost::beast::http::request<boost::beast::http::string_body>;
using Response = boost::beast::http::response<boost::beast::http::string_body>;

// Largest request body (a scenario dropped onto the page fits).
inline constexpr std::size_t kMaxRequestBody = 1 << 20;
// Largest request head (request line and headers).
inline constexpr std::size_t kMaxRequestHead = 16 * 1024;
// Where the WebSocket stream is asked for.
inline constexpr std::string_view kStreamPath = "/api/stream";

// A refusal when the request comes from elsewhere (its Host or Origin);
// nothing when it may go on. Every request is asked, reads included.
std::optional<Response> refuse_foreign(const RequestGuard& guard, const Request& request);

// The answer to a request that is not a stream upgrade. Never throws.
Response answer(Workbench& workbench, const RequestGuard& guard, const Request& request, Clock::time_point now);

// `{"error": message}` with the status; the message made one line of UTF-8.
Response error_response(const Request& request, int status, std::string_view message);

}  // namespace host::serve
