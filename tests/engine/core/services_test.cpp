/*
 * Installs an openUrl hook that records what it receives, then checks which strings
 * engine::services::openUrl hands on to it. Plain http and https addresses arrive in order and
 * return the hook's true; other schemes, blanks, line breaks and the empty string return false
 * without a call.
 */
#include <gtest/gtest.h>

#include "engine/core/services.h"

TEST(ServicesTest, OnlyPlainWebAddressesReachTheBrowser) {
  engine::services::reset();
  std::vector<std::string> opened;
  engine::services::install({.openUrl = [&](const std::string& u) {
    opened.push_back(u);
    return true;
  }});
  struct Case {
    const char* url;
    bool opens;
  };
  const Case cases[] = {{"https://rotline.example/privacy", true},
                        {"http://rotline.example/", true},
                        {"file:///etc/passwd", false},
                        {"javascript:alert(1)", false},
                        {"https://x.example/a b", false},
                        {"https://x.example/\n--flag", false},
                        {"; rm -rf /", false},
                        {"", false}};
  for (const auto& c : cases) EXPECT_EQ(engine::services::openUrl(c.url), c.opens) << c.url;
  EXPECT_EQ(opened, (std::vector<std::string>{"https://rotline.example/privacy", "http://rotline.example/"}));
  // The hook refers to the local opened, so it must not stay installed once this test returns.
  engine::services::reset();
}
