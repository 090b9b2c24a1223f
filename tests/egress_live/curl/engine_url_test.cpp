#include "egress_live/curl/engine_url.h"

#include <array>
#include <string>
#include <string_view>
#include <variant>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace egress::live {
namespace {

TEST(EngineUrl, HasAnOriginAndMaybeAPlaceForATag) {
  struct Row {
    const char* url;
    const char* origin;
    bool hasTagPlace;
  };
  constexpr auto kRows = std::to_array<Row>({
      {"http://127.0.0.1:9090/proxies/{tag}", "http://127.0.0.1:9090", true},
      {"http://localhost?x={tag}", "http://localhost:80", true},
      {"https://localhost/{tag}/", "https://localhost:443", true},
      {"HTTP://LOCALHOST/{tag}", "http://LOCALHOST:80", true},
      {"http://[::1]:1/{tag}", "http://[::1]:1", true},
      {"http://[fe80::1%25eth0]/{tag}", "http://[fe80::1]:80", true},
      {"http://127.1/{tag}", "http://127.0.0.1:80", true},
      {"http://0x7f000001:65535/{tag}", "http://127.0.0.1:65535", true},
      {"http://localhost/{tag}/..", "http://localhost:80", true},
      {"http://localhost/", "http://localhost:80", false},
      {"http://localhost", "http://localhost:80", false},
      {"http://localhost/#{tag}", "http://localhost:80", false},
      {"http://localhost/%7Btag%7D", "http://localhost:80", false},
      {"http://localhost/{TAG}", "http://localhost:80", false},
  });
  for (const Row& row : kRows) {
    const auto read = readEngineUrl(row.url);
    const auto* const url = std::get_if<EngineUrl>(&read);
    ASSERT_NE(url, nullptr) << row.url << ": " << std::get<std::string>(read);
    EXPECT_EQ(originOf(*url), row.origin) << row.url;
    EXPECT_EQ(url->hasTagPlace, row.hasTagPlace) << row.url;
  }
}

TEST(EngineUrl, IsRefusedForAReasonWithoutItsText) {
  const std::string scheme = "the URL must begin with http:// or https://";
  const std::string user = "the URL has a user or a password; send credentials in a header";
  const std::string host = "the URL cannot be read: Bad hostname";
  const std::string port =
      "the URL cannot be read: Port number was not a decimal number between 0 and 65535";
  const std::string path = "the URL cannot be read: Bad path";
  struct Row {
    std::string url;
    std::string reason;
  };
  const auto rows = std::to_array<Row>({
      {"", scheme},
      {"localhost:9090/{tag}", scheme},
      {"127.0.0.1/{tag}", scheme},
      {"ftp://localhost/{tag}", scheme},
      {"other://localhost/{tag}", scheme},
      {"file:///{tag}", scheme},
      {"http://secret@localhost/{tag}", user},
      {"http://user:secret@localhost/{tag}", user},
      {"http://:secret@localhost/{tag}", user},
      {"http://{tag}/", host},
      {"http://a b/{tag}", host},
      {"http://a\r\nb/{tag}", host},
      {"http://localhost:65536/{tag}", port},
      {"http://localhost:{tag}/{tag}", port},
      {"http://localhost:0/{tag}", "the port of the URL is 0"},
      {"http://[fe80::1%25{tag}]/{tag}", "the zone of the URL's address has a {tag}"},
      {"http://[fe80::1%25e{tag}0]/", "the zone of the URL's address has a {tag}"},
      {"http://localhost/ {tag}", path},
      {"http://localhost/{tag}\n", path},
      {std::string("http://localhost/{tag}\0", 23), "the URL has a NUL byte"},
  });
  for (const Row& row : rows) {
    const auto read = readEngineUrl(row.url);
    const auto* const reason = std::get_if<std::string>(&read);
    ASSERT_NE(reason, nullptr) << row.url;
    EXPECT_EQ(*reason, row.reason) << row.url;
  }
}

// RFC 3986, section 2.3: letters, digits and "-._~" stay.
TEST(EngineUrl, HasTheTagPercentEncoded) {
  struct Row {
    std::string_view tag;
    std::string_view encoded;
  };
  constexpr auto kRows = std::to_array<Row>({
      {"proxy", "proxy"},
      {"azAZ09-._~", "azAZ09-._~"},
      {"", ""},
      {"a b/c?d#e", "a%20b%2Fc%3Fd%23e"},
      {"%41+&=", "%2541%2B%26%3D"},
      {"{tag}", "%7Btag%7D"},
      {"\xC3\xBC\xFF", "%C3%BC%FF"},
      {std::string_view("a\0\r\n", 4), "a%00%0D%0A"},
      {"..", ".."},
  });
  for (const Row& row : kRows) {
    const std::string encoded(row.encoded);
    EXPECT_EQ(urlFor("http://h/{tag}", row.tag), "http://h/" + encoded);
    EXPECT_EQ(urlFor("{tag}{tag}", row.tag), encoded + encoded);
    std::string expected = "http://h/";
    expected.append(encoded).append("x?y=").append(encoded).append("&z");
    EXPECT_EQ(urlFor("http://h/{tag}x?y={tag}&z", row.tag), expected);
  }
  EXPECT_EQ(urlFor("http://h/{ta}g}{tag", "proxy"), "http://h/{ta}g}{tag");
  const std::string longest(kMaxTagBytes, '/');
  EXPECT_EQ(urlFor("{tag}", longest).size(), 3 * kMaxTagBytes);
}

TEST(EngineUrl, LocalNamesAreLocalhostAndThoseBelowIt) {
  for (const char* const host : {"localhost", "LocalHost", "a.localhost", "a.b.LOCALHOST"}) {
    EXPECT_TRUE(isLocalName(host)) << host;
  }
  for (const char* const host :
       {"", "localhost.", "alocalhost", "localhost.a", "local", "127.0.0.1", "::1"}) {
    EXPECT_FALSE(isLocalName(host)) << host;
  }
}

TEST(EngineUrl, LoopbackAddressesStayOnThisHost) {
  for (const char* const text : {"127.0.0.1", "127.255.255.255", "127.0.0.0", "::1",
                                 "::ffff:127.0.0.1", "::ffff:127.9.9.9", "::1%lo"}) {
    EXPECT_TRUE(isLoopback(parseNumericAddress(text))) << text;
  }
  for (const char* const text :
       {"", "localhost", "126.255.255.255", "128.0.0.0", "0.0.0.0", "192.0.2.1", "::", "::2",
        "fe80::1", "1::1", "::127.0.0.1", "::ffff:128.0.0.1", "::fffe:127.0.0.1", "7f00::1",
        "2001:db8::1"}) {
    EXPECT_FALSE(isLoopback(parseNumericAddress(text))) << text;
  }
}

}  // namespace
}  // namespace egress::live
