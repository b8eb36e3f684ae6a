// The key to a workbench that listens beyond loopback (a tablet or a second
// screen on the same network): a random token printed in the URL once,
// kept by the browser in a cookie, and required on every request and
// stream. Loopback clients need none, as when listening on loopback only.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace host::serve {

// 128 random bits from the system's generator, as 32 hex digits.
std::string make_access_token();

// Whether listening on `bind_host` reaches beyond this machine.
bool listens_beyond_loopback(const std::string& bind_host);
bool is_loopback_peer(std::string_view address);

// The machine's address on the local network (the first IPv4 interface up
// that is not loopback), for the printed URL; nullopt without one.
std::optional<std::string> lan_address();

inline constexpr std::string_view kTokenCookie = "panel_token";

// Whether the request carries the token: in its Cookie header, or as
// ?token= in its target (the printed URL). Compared in constant time.
bool carries_token(std::string_view target, std::string_view cookie_header, std::string_view token);
// Whether the token came in the target, so the answer should set the cookie.
bool token_in_target(std::string_view target, std::string_view token);
// The Set-Cookie value that keeps the token for this site only.
std::string token_cookie(std::string_view token);

}  // namespace host::serve
