// Who may talk to the workbench: only pages it served itself, reached by a
// name it was started under. A page from another site (Origin) or a name
// that a foreign site pointed at this address (DNS rebinding, Host) is
// refused before anything else is looked at.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace host::serve {

class RequestGuard {
 public:
  // `bind_host` is the address listened on; `extra_hosts` further names
  // (--allow-host) under which clients reach it.
  RequestGuard(const std::string& bind_host, unsigned short port, const std::vector<std::string>& extra_hosts = {});

  // Listening beyond loopback: every request must carry this token (see
  // access_token.h). Empty: none is needed.
  void require_token(std::string token) { token_ = std::move(token); }
  const std::string& token() const { return token_; }

  bool host_allowed(std::string_view host_header) const;
  // A request without an Origin (a script, curl) passes.
  bool origin_allowed(std::string_view origin_header) const;
  // State changes come as JSON only: a plain form post from another page
  // cannot carry that type without the browser asking first.
  static bool is_json(std::string_view content_type);

 private:
  std::vector<std::string> hosts_;    // "name:port"
  std::vector<std::string> origins_;  // "http://name:port"
  std::string token_;
};

}  // namespace host::serve
