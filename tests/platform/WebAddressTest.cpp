/*
 * Checks WebAddress::scheme and WebAddress::isWeb on the same addresses. scheme gives the text
 * before the colon exactly as written, or empty when that text is not a scheme. isWeb needs an
 * http or https scheme in any case, two slashes and a non-empty host.
 */
#include "platform/WebAddress.h"

#include <gtest/gtest.h>

#include <string>

namespace farrowcast {
namespace {

struct AddressRow {
  const char* name;
  std::string address;
  std::string scheme;
  bool web;
};

class WebAddressTest : public ::testing::TestWithParam<AddressRow> {};

TEST_P(WebAddressTest, ReadsSchemeAndHost) {
  EXPECT_EQ(WebAddress::scheme(GetParam().address), GetParam().scheme);
  EXPECT_EQ(WebAddress::isWeb(GetParam().address), GetParam().web);
}

// A user part or port around the host does not count as a host, so "me@" or ":80" alone leaves
// none, while a bracketed IPv6 address does count. "a/b:c" has a slash before its colon and
// "1http" starts with a digit, so neither has a scheme.
INSTANTIATE_TEST_SUITE_P(
    Addresses, WebAddressTest,
    ::testing::Values(AddressRow{"http_with_host_is_web", "http://show.test/a.mp3", "http", true},
                      AddressRow{"https_in_capitals_is_web", "HTTPS://show.test", "HTTPS", true},
                      AddressRow{"user_and_port_around_the_host", "http://me:pw@show.test:8080/", "http",
                                 true},
                      AddressRow{"bracketed_ip6_host", "http://[::1]:8080/a", "http", true},
                      AddressRow{"no_host_is_not_web", "http:///a.mp3", "http", false},
                      AddressRow{"only_a_port_is_not_web", "http://:80/a.mp3", "http", false},
                      AddressRow{"only_a_user_is_not_web", "http://me@/a.mp3", "http", false},
                      AddressRow{"no_slashes_is_not_web", "http:show.test/a.mp3", "http", false},
                      AddressRow{"file_is_not_web", "file:///home/show/a.mp3", "file", false},
                      AddressRow{"ftp_is_not_web", "ftp://show.test/a.mp3", "ftp", false},
                      AddressRow{"relative_path_has_no_scheme", "episodes/a.mp3", "", false},
                      AddressRow{"colon_in_the_path_is_no_scheme", "a/b:c", "", false},
                      AddressRow{"scheme_starts_with_a_letter", "1http://show.test/", "", false},
                      AddressRow{"empty_is_nothing", "", "", false}),
    [](const ::testing::TestParamInfo<AddressRow>& row) { return row.param.name; });

}  // namespace
}  // namespace farrowcast
