#include "api/url.h"

#include <gtest/gtest.h>

namespace plovrin::api {
namespace {

TEST(QueryEncoding, KeysAscendingValuesInOrderSpacesAsPlus) {
  Query query{{"sort", {"name"}}, {"search", {"past lives", "a&b=c"}}, {"page", {"2"}}, {"empty", {}}};
  EXPECT_EQ(encodeQuery(query), "page=2&search=past+lives&search=a%26b%3Dc&sort=name");
  EXPECT_EQ(encodeQuery({}), "");
}

TEST(QueryEncoding, EscapesLikeFormEncoding) {
  EXPECT_EQ(queryEscape("AZaz09-_.~"), "AZaz09-_.~");
  EXPECT_EQ(queryEscape("a b/c?d#e+f%"), "a+b%2Fc%3Fd%23e%2Bf%25");
  EXPECT_EQ(queryEscape("\xC3\xA9"), "%C3%A9");
  EXPECT_EQ(queryUnescape("a+b%2Fc%C3%A9%zz"), "a b/c\xC3\xA9%zz");
}

TEST(Origins, SchemeHostAndPortDecide) {
  EXPECT_EQ(originOf("https://API.example.com/v1/me"), (Origin{"https", "api.example.com", 443}));
  EXPECT_EQ(originOf("http://127.0.0.1:8080/x?y"), (Origin{"http", "127.0.0.1", 8080}));
  EXPECT_EQ(originOf("http://user:pw@host"), (Origin{"http", "host", 80}));
  EXPECT_EQ(originOf("http://[::1]:9/"), (Origin{"http", "::1", 9}));
  EXPECT_EQ(originOf("https://a.example:443/"), originOf("https://a.example/"));
  EXPECT_NE(originOf("https://a.example/"), originOf("http://a.example/"));
  EXPECT_NE(originOf("http://127.0.0.1:1/"), originOf("http://127.0.0.1:2/"));
  EXPECT_EQ(originOf("/relative").scheme, "");
  // A port past 65535 is no port, however many digits it has.
  EXPECT_EQ(originOf("http://h:65535/").port, 65535);
  EXPECT_EQ(originOf("http://h:65536/").port, -1);
  EXPECT_EQ(originOf("http://h:99999/").port, -1);
  EXPECT_EQ(originOf("http://h:655359/").port, -1);
}

TEST(Resolve, FollowsRFC3986) {
  const std::string base = "http://a/b/c/d;p?q";
  struct Case {
    const char* reference;
    const char* want;
  } cases[] = {
      {"g", "http://a/b/c/g"},
      {"./g", "http://a/b/c/g"},
      {"g/", "http://a/b/c/g/"},
      {"/g", "http://a/g"},
      {"//g", "http://g"},
      {"?y", "http://a/b/c/d;p?y"},
      {"g?y", "http://a/b/c/g?y"},
      {"#s", "http://a/b/c/d;p?q"},
      {"", "http://a/b/c/d;p?q"},
      {"../g", "http://a/b/g"},
      {"../../g", "http://a/g"},
      {"../../../g", "http://a/g"},
      {"/./g", "http://a/g"},
      {"g/../h", "http://a/b/c/h"},
      {"https://x:8/y", "https://x:8/y"},
      {"http://b/../c?d#e", "http://b/c?d"},
      // A path that comes out beginning with "//" must not turn into a host.
      {"http:/.//evil.test/x", "http:/.//evil.test/x"},
      {"http:/..//evil.test/x", "http:/.//evil.test/x"},
  };
  for (const auto& c : cases) EXPECT_EQ(resolveReference(base, c.reference), c.want) << c.reference;
}

TEST(Redact, HidesThePasswordOnly) {
  EXPECT_EQ(redactURL("https://user:secret@host/v1/me?x=1"), "https://user:xxxxx@host/v1/me?x=1");
  EXPECT_EQ(redactURL("https://user@host/v1/me"), "https://user@host/v1/me");
  EXPECT_EQ(redactURL("https://host/v1/me"), "https://host/v1/me");
}

}  // namespace
}  // namespace plovrin::api
