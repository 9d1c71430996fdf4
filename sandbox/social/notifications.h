// Notifications: made by the events that concern a user (a friend request, its acceptance, a
// recommendation, a reaction on one's rating or note, an invitation to a space), listed newest
// first with the unread count, marked read or unread, and opened: opening one marks it read and
// gives the address it points at on the sandbox's host.
#pragma once

#include <cstdint>
#include <string>

#include "sandbox/server/router.h"

namespace plovrin::sandbox {

struct NewNotification {
  std::string kind;     // friend_request, friend_accepted, recommendation, reaction, space_invitation
  std::string title;    // "Friend request"
  std::string message;  // "Robin Vale wants to be your friend."
  std::string path;     // where it points on the sandbox's host: "/@robin"
};

// Adds a notification for the user, unread, made now.
Status notify(const Call& call, int64_t userID, const NewNotification& notification);

// The notification that someone invited the user into a space; `path` is where the invitation
// is answered.
Status notifySpaceInvitation(const Call& call, int64_t userID, const User& inviter,
                             const std::string& spaceName, const std::string& path);

// The address on the sandbox's web pages of a user's profile: "/@robin".
std::string profilePathOf(const std::string& username);

}  // namespace plovrin::sandbox
