// The key to a workbench served beyond loopback.
#include <gtest/gtest.h>

#include "serve/access_token.h"

namespace {

using namespace host::serve;

// Two calls in a row must give different tokens, and each must be 32 characters long, the same
// length as the token used in the cases below.
TEST(AccessToken, IsRandomAndLongEnough) {
  const std::string a = make_access_token(), b = make_access_token();
  EXPECT_EQ(a.size(), 32u);
  EXPECT_NE(a, b);
}

TEST(AccessToken, ARequestCarriesItInItsCookieOrItsAddress) {
  const std::string token = "0123456789abcdef0123456789abcdef";
  struct Case {
    const char* target;
    const char* cookie;
    bool carries;
  };
  // A token counts only when a whole cookie value or query value equals it. One digit off, an
  // extra trailing digit, a cookie named xpanel_token, a parameter named tokens and an empty
  // panel_token all fail. The cookie may sit among others separated by "; ".
  const Case cases[] = {
      {"/", "panel_token=0123456789abcdef0123456789abcdef", true},
      {"/api/state", "theme=dark; panel_token=0123456789abcdef0123456789abcdef; x=1", true},
      {"/?token=0123456789abcdef0123456789abcdef", "", true},
      {"/panel?window=Window01&token=0123456789abcdef0123456789abcdef", "", true},
      {"/", "", false},
      {"/", "panel_token=0123456789abcdef0123456789abcdee", false},     // one digit off
      {"/", "panel_token=0123456789abcdef0123456789abcdef0", false},    // longer
      {"/", "xpanel_token=0123456789abcdef0123456789abcdef", false},    // another cookie
      {"/?tokens=0123456789abcdef0123456789abcdef", "", false},
      {"/api/state?since=0", "panel_token=", false},
  };
  for (const Case& c : cases) EXPECT_EQ(carries_token(c.target, c.cookie, token), c.carries) << c.target << " / " << c.cookie;
  EXPECT_TRUE(token_in_target("/?token=0123456789abcdef0123456789abcdef", token));
  EXPECT_FALSE(token_in_target("/", token));
  // Path=/ sends the cookie with every request to the server, and HttpOnly keeps it from page
  // scripts.
  EXPECT_EQ(token_cookie(token), "panel_token=" + token + "; Path=/; HttpOnly; SameSite=Strict");
}

TEST(AccessToken, OnlyListeningBeyondLoopbackNeedsIt) {
  EXPECT_FALSE(listens_beyond_loopback("127.0.0.1"));
  EXPECT_FALSE(listens_beyond_loopback("localhost"));
  EXPECT_FALSE(listens_beyond_loopback("::1"));
  EXPECT_TRUE(listens_beyond_loopback("0.0.0.0"));
  EXPECT_TRUE(listens_beyond_loopback("192.168.1.20"));
  EXPECT_TRUE(is_loopback_peer("127.0.0.1"));
  EXPECT_TRUE(is_loopback_peer("::ffff:127.0.0.1"));
  EXPECT_FALSE(is_loopback_peer("192.168.1.20"));
}

}  // namespace
