/*
 * Makes and checks the workbench's access token. make_access_token draws 16 bytes from getrandom
 * and writes them as 32 lowercase hex digits. carries_token looks for the token first in the
 * Cookie header and then in the target's query, and compares with same_secret. token_cookie builds
 * the Set-Cookie value that keeps the token. The loopback tests decide by the address text alone,
 * and lan_address picks the address for the printed URL.
 */
#include "serve/access_token.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/random.h>

#include <cstdio>

#include "files/error.h"

namespace host::serve {
namespace {

bool same_secret(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char differ = 0;
  // The XOR of every byte pair is or-ed together, so the loop always runs the full length whatever
  // bytes differ; only a length mismatch returns early.
  for (std::size_t i = 0; i < a.size(); ++i) differ |= static_cast<unsigned char>(a[i] ^ b[i]);
  return differ == 0;
}

// The value of `name` among `;`-separated cookies, or of `name` among
// `&`-separated query fields.
std::optional<std::string_view> field(std::string_view list, char separator, std::string_view name) {
  while (!list.empty()) {
    // find gives npos when no separator is left; clamping to the size makes the last item run to
    // the end.
    const std::size_t end = std::min(list.find(separator), list.size());
    std::string_view item = list.substr(0, end);
    // The step skips the separator and is clamped, so the last item empties the list instead of
    // overrunning it.
    list.remove_prefix(std::min(end + 1, list.size()));
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    // The name must be followed by '=' and at least one character, so "token=" with an empty value
    // and "tokens=x" do not match.
    if (item.size() > name.size() && item.starts_with(name) && item[name.size()] == '=') return item.substr(name.size() + 1);
  }
  return std::nullopt;
}

std::optional<std::string_view> query_token(std::string_view target) {
  // Only the part after the first '?' is searched; a target without one carries no token.
  const std::size_t q = target.find('?');
  if (q == std::string_view::npos) return std::nullopt;
  return field(target.substr(q + 1), '&', "token");
}

}  // namespace

std::string make_access_token() {
  unsigned char bytes[16];
  // A short count or a failure throws rather than returning a token with fewer random bytes.
  if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes))
    throw Error("cannot make an access token: the system's random generator did not answer");
  std::string hex;
  char digits[3];
  for (const unsigned char b : bytes) {
    // Two hex digits plus the terminator fill the 3-byte buffer, so byte 0x0a becomes "0a".
    std::snprintf(digits, sizeof digits, "%02x", b);
    hex += digits;
  }
  return hex;
}

bool is_loopback_peer(std::string_view address) {
  return address.starts_with("127.") || address == "::1" || address.starts_with("::ffff:127.");
}

bool listens_beyond_loopback(const std::string& bind_host) {
  return !(bind_host == "localhost" || is_loopback_peer(bind_host));
}

std::optional<std::string> lan_address() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return std::nullopt;
  std::optional<std::string> found;
  // The loop condition checks found, so the first interface that passes ends the search.
  for (const ifaddrs* a = list; a && !found; a = a->ifa_next) {
    if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET || !(a->ifa_flags & IFF_UP) || (a->ifa_flags & IFF_LOOPBACK))
      continue;
    char text[INET_ADDRSTRLEN];
    const auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
    if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) found = text;
  }
  freeifaddrs(list);
  return found;
}

bool carries_token(std::string_view target, std::string_view cookie_header, std::string_view token) {
  const auto from_cookie = field(cookie_header, ';', kTokenCookie);
  // A cookie holding a wrong token does not block a correct token in the query.
  if (from_cookie && same_secret(*from_cookie, token)) return true;
  const auto from_target = query_token(target);
  return from_target && same_secret(*from_target, token);
}

// Only the target is checked, so a request that carries the token in its cookie alone is not sent
// the cookie again.
bool token_in_target(std::string_view target, std::string_view token) {
  const auto from_target = query_token(target);
  return from_target && same_secret(*from_target, token);
}

std::string token_cookie(std::string_view token) {
  return std::string(kTokenCookie) + "=" + std::string(token) + "; Path=/; HttpOnly; SameSite=Strict";
}

}  // namespace host::serve
