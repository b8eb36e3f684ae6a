// Which requests the workbench lets through: its own pages under the names
// it was started with, scripts without an Origin, and JSON for changes.
#include <gtest/gtest.h>

#include "serve/request_guard.h"

namespace {

using host::serve::RequestGuard;

// The Host header must name a known host and exactly the port. Case does not matter, bracketed ::1
// passes, and names from the third argument are added. A missing or other port, a trailing space,
// or a name that only begins with localhost is refused.
TEST(RequestGuard, HostHeaderMustNameTheServerAndItsPort) {
  const RequestGuard guard("127.0.0.1", 8080, {"cockpit.lan"});
  const struct {
    const char* host;
    bool allowed;
  } cases[] = {
      {"127.0.0.1:8080", true},     {"localhost:8080", true},   {"LOCALHOST:8080", true},
      {"[::1]:8080", true},         {"cockpit.lan:8080", true}, {"127.0.0.1:8081", false},
      {"127.0.0.1", false},         {"evil.example:8080", false}, {"", false},
      {"localhost.evil.example:8080", false}, {"127.0.0.1:8080 ", false},
  };
  for (const auto& c : cases) EXPECT_EQ(guard.host_allowed(c.host), c.allowed) << '"' << c.host << '"';
}

// An empty Origin passes as a non-browser client. Otherwise scheme, host and port must match
// exactly, so https, another port, "null" or a host continued after the port is refused.
TEST(RequestGuard, OriginMustBeThePagesOwn) {
  const RequestGuard guard("127.0.0.1", 8080);
  const struct {
    const char* origin;
    bool allowed;
  } cases[] = {
      {"", true},  // not a browser page: a script or curl
      {"http://127.0.0.1:8080", true},  {"http://localhost:8080", true},
      {"https://127.0.0.1:8080", false}, {"http://127.0.0.1:9999", false},
      {"http://evil.example", false},    {"null", false},
      {"http://127.0.0.1:8080.evil.example", false},
  };
  for (const auto& c : cases) EXPECT_EQ(guard.origin_allowed(c.origin), c.allowed) << '"' << c.origin << '"';
}

TEST(RequestGuard, ListeningEverywhereAddsNoWildcardName) {
  const RequestGuard guard("0.0.0.0", 80);
  EXPECT_FALSE(guard.host_allowed("0.0.0.0:80"));
  EXPECT_TRUE(guard.host_allowed("localhost"));  // port 80 may be left out
  EXPECT_TRUE(guard.origin_allowed("http://localhost"));
}

// The media type is compared without regard to case, and parameters after ";" are ignored. The
// type must equal application/json, so application/jsonp fails.
TEST(RequestGuard, ChangesComeAsJsonOnly) {
  const struct {
    const char* type;
    bool json;
  } cases[] = {
      {"application/json", true},  {"application/json; charset=utf-8", true}, {"Application/JSON", true},
      {"text/plain", false},       {"application/x-www-form-urlencoded", false}, {"multipart/form-data", false},
      {"", false},                 {"application/jsonp", false},
  };
  for (const auto& c : cases) EXPECT_EQ(RequestGuard::is_json(c.type), c.json) << '"' << c.type << '"';
}

}  // namespace
