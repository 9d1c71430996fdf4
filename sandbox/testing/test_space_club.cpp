/*
 * Builds the club through the API itself, as its members would: sandbox creates the space, each
 * member is invited and accepts, and one is promoted. Tokens are fetched on a person's first
 * request and kept until forgetSignIns drops them.
 */
#include "sandbox/testing/test_space_club.h"

#include <gtest/gtest.h>

namespace plovrin::sandbox {

SpaceClub::SpaceClub() {
  Answer form = get("sandbox", "/v1/spaces/create");
  EXPECT_EQ(form.status, 200) << form.text;
  JSON filled = form.body["form"];
  filled["name"] = "Book Club";
  Answer made = post("sandbox", "/v1/spaces", filled);
  EXPECT_EQ(made.status, 201) << made.text;
  // The id must be set before the joins, since path() builds every club address from it.
  club = made.body["data"].value("id", "");
  for (const char* member : {"ash", "robin", "jules"}) join(member);
  // Only an existing member can be given a role, so this follows the joins.
  Answer promoted = put("sandbox", path("/members/ash"), {{"role", "admin"}});
  EXPECT_EQ(promoted.status, 200) << promoted.text;
}

// The reference stays valid while other people are added to the map, but not past forgetSignIns.
const std::string& SpaceClub::tokenOf(const std::string& who) {
  auto found = tokens_.find(who);
  if (found == tokens_.end()) found = tokens_.emplace(who, sandbox.signIn(who).access).first;
  return found->second;
}

Answer SpaceClub::send(const std::string& who, const std::string& method, const std::string& path,
                       const JSON& body) {
  const std::string& token = tokenOf(who);
  return sandbox.send(method, path, method == "GET" || method == "DELETE" ? nullptr : &body, token);
}

Answer SpaceClub::multipart(const std::string& who, const std::string& path,
                            const httplib::MultipartFormDataItems& items) {
  // The sandbox's multipart takes no token of its own, so the default is switched, and stays
  // switched afterwards.
  sandbox.token = tokenOf(who);
  return sandbox.multipart(path, items);
}

std::string SpaceClub::invite(const std::string& username) {
  Answer sent = post("sandbox", path("/invitations"), {{"username", username}});
  EXPECT_EQ(sent.status, 201) << sent.text;
  return sent.body["data"].value("id", "");
}

void SpaceClub::join(const std::string& username) {
  std::string invitation = invite(username);
  Answer accepted = post(username, "/v1/space-invitations/" + invitation + "/accept");
  EXPECT_EQ(accepted.status, 200) << accepted.text;
}

}  // namespace plovrin::sandbox
