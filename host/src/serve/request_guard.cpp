/*
 * Builds the accepted Host and Origin header values once, from the loopback names, the bound
 * address and any extra names, each joined with the port. Incoming headers are then lowercased and
 * must equal one of those strings exactly. is_json checks a Content-Type's media type, ignoring
 * its parameters.
 */
#include "serve/request_guard.h"

#include <algorithm>
#include <cctype>

namespace host::serve {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  // The cast to unsigned char keeps std::tolower defined for bytes above 127.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

std::string bracketed(const std::string& host) {
  // A name containing ':' is an IPv6 literal and is written as a Host header writes it: "fe80::1"
  // becomes "[fe80::1]". Names already bracketed stay as they are.
  return host.find(':') != std::string::npos && !host.starts_with("[") ? "[" + host + "]" : host;
}

}  // namespace

RequestGuard::RequestGuard(const std::string& bind_host, unsigned short port, const std::vector<std::string>& extra) {
  std::vector<std::string> names = {"127.0.0.1", "localhost", "[::1]"};
  // Wildcard listen addresses are not names a client reaches the server by, so only the loopback
  // and extra names cover them.
  if (bind_host != "0.0.0.0" && bind_host != "::") names.push_back(bracketed(lower(bind_host)));
  for (const auto& h : extra) names.push_back(bracketed(lower(h)));
  for (const auto& n : names) {
    const std::string with_port = n + ":" + std::to_string(port);
    hosts_.push_back(with_port);
    origins_.push_back("http://" + with_port);
    // Browsers omit the default port 80, so both "localhost:80" and plain "localhost" are
    // accepted.
    if (port == 80) {
      hosts_.push_back(n);
      origins_.push_back("http://" + n);
    }
  }
}

bool RequestGuard::host_allowed(std::string_view host_header) const {
  return std::find(hosts_.begin(), hosts_.end(), lower(host_header)) != hosts_.end();
}

bool RequestGuard::origin_allowed(std::string_view origin_header) const {
  if (origin_header.empty()) return true;
  return std::find(origins_.begin(), origins_.end(), lower(origin_header)) != origins_.end();
}

bool RequestGuard::is_json(std::string_view content_type) {
  // Drops parameters after ';', lowercases and trims trailing blanks: "Application/JSON ;
  // charset=utf-8" gives "application/json". Leading blanks are not trimmed and fail the match.
  const std::string type = lower(content_type.substr(0, content_type.find(';')));
  const auto end = type.find_last_not_of(" \t");
  return type.substr(0, end == std::string::npos ? 0 : end + 1) == "application/json";
}

}  // namespace host::serve
