// A space's picture over HTTP: set from a multipart form, judged like topic covers, served at
// the address the space names, replaced at a new address, and taken away.
#include <gtest/gtest.h>

#include "sandbox/testing/test_space_club.h"

namespace plovrin::sandbox {
namespace {

const std::string kAvatarPng("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\0\1\0\0\0\1\x08\x06\0\0\0\x1F\x15\xC4\x89",
                             33);
const std::string kAvatarGif("GIF89a\1\0\1\0\0\0\0;", 14);

TEST(SpaceAvatar, APictureIsServedAtTheAddressTheSpaceNamesUntilTakenAway) {
  SpaceClub club;
  Answer set =
      club.multipart("ash", club.path("/avatar"), {{"avatar", kAvatarPng, "club.png", "text/plain"}});
  ASSERT_EQ(set.status, 200) << set.text;
  std::string url = set.body["data"]["avatarUrl"];
  ASSERT_EQ(url.rfind(club.sandbox.baseURL() + "/space-avatars/" + club.club, 0), 0u) << url;
  EXPECT_EQ(club.get("robin", club.path()).body["data"]["avatarUrl"], url);
  Answer image = club.sandbox.get(url.substr(club.sandbox.baseURL().size()));
  EXPECT_EQ(image.text, kAvatarPng);
  EXPECT_EQ(image.header("Content-Type"), "image/png");  // by its bytes, not by what was claimed

  // Another picture is at another address, so that no old copy stands in for it.
  Answer replaced = club.multipart("sandbox", club.path("/avatar"), {{"avatar", kAvatarGif, "club.gif", ""}});
  ASSERT_EQ(replaced.status, 200) << replaced.text;
  EXPECT_NE(replaced.body["data"]["avatarUrl"], url);
  EXPECT_EQ(club.sandbox.get(url.substr(club.sandbox.baseURL().size())).header("Content-Type"), "image/gif");

  Answer removed = club.del("ash", club.path("/avatar"));
  ASSERT_EQ(removed.status, 200) << removed.text;
  EXPECT_EQ(club.get("ash", club.path()).body["data"]["avatarUrl"], nullptr);
  EXPECT_EQ(club.sandbox.get(url.substr(club.sandbox.baseURL().size())).status, 404);
}

TEST(SpaceAvatar, WhatIsNotAPictureUpToFiveMegabytesIsRefused) {
  SpaceClub club;
  std::string tooBig = kAvatarPng + std::string(5 * 1024 * 1024, '\0');
  struct Case {
    httplib::MultipartFormDataItems form;
    const char* says;
  } cases[] = {
      {{{"avatar", "just text", "notes.png", "image/png"}}, "JPEG, PNG, WebP or GIF"},
      {{{"avatar", "", "empty.png", "image/png"}}, "JPEG, PNG, WebP or GIF"},
      {{{"avatar", tooBig, "huge.png", "image/png"}}, "5 MB"},
      {{{"cover", kAvatarPng, "club.png", "image/png"}}, "avatar"},
      {{{"name", "no file at all", "", ""}}, "avatar"},
  };
  for (const auto& c : cases) {
    Answer refused = club.multipart("sandbox", club.path("/avatar"), c.form);
    EXPECT_EQ(refused.status, 422) << c.says << ": " << refused.text.substr(0, 300);
    EXPECT_TRUE(refused.body["errors"].contains("avatar")) << refused.text.substr(0, 300);
    EXPECT_NE(refused.text.find(c.says), std::string::npos) << refused.text.substr(0, 300);
  }
  EXPECT_EQ(club.get("sandbox", club.path()).body["data"]["avatarUrl"], nullptr);
  // A picture of exactly 5 MB is taken.
  std::string largest = kAvatarPng + std::string(5 * 1024 * 1024 - kAvatarPng.size(), '\0');
  EXPECT_EQ(
      club.multipart("sandbox", club.path("/avatar"), {{"avatar", largest, "big.png", "image/png"}}).status,
      200);
}

}  // namespace
}  // namespace plovrin::sandbox
