// A space's picture: its managers set it (a multipart form with the file field "avatar",
// judged like topic covers) and take it away; it is served to anyone with its address, as an
// image on a web page would be.
#include <fmt/format.h>

#include "sandbox/routes.h"
#include "sandbox/server/image_upload.h"
#include "sandbox/spaces/space_record.h"
#include "sandbox/store/ids.h"

namespace plovrin::sandbox {

namespace {

Result<Reply> setAvatar(Call& call) {
  // Standing is settled before the upload is looked at, so someone who may not manage the space
  // gets that refusal and not a remark about the file.
  PLOVRIN_TRY(auto space, spaceToManage(call, call.param("space"), "change the picture of"));
  const Upload* avatar = call.upload("avatar");
  if (!avatar) return fieldError("avatar", "Send the picture as the file field avatar of a multipart form.");
  Problems problems;
  checkImageUpload(avatar, "avatar", "picture", problems);
  PLOVRIN_CHECK(problems.status());
  // The conflict clause keeps one row per space, so a second upload replaces the first. The
  // content type is worked out from the bytes, not from what the form claimed, because showAvatar
  // later serves it as stored. Each upload also draws a new random version; a replacement is
  // expected to appear at a new address.
  PLOVRIN_CHECK(call.db.exec(
      "INSERT INTO space_avatars (space_id, content_type, bytes, version) VALUES (?, ?, ?, ?) "
      "ON CONFLICT (space_id) DO UPDATE SET content_type = excluded.content_type, bytes = excluded.bytes, "
      "version = excluded.version",
      {space.id, imageType(avatar->bytes), Blob{avatar->bytes}, randomWord(8)}));
  PLOVRIN_TRY(auto json, spaceRecordJSON(call, space));
  return jsonReply(
      JSON{{"message", fmt::format("{} has a new picture.", space.name)}, {"data", std::move(json)}});
}

Result<Reply> removeAvatar(Call& call) {
  PLOVRIN_TRY(auto space, spaceToManage(call, call.param("space"), "change the picture of"));
  // Deleting where there is no picture matches no row and gets the same reply, so the call can be
  // repeated.
  PLOVRIN_CHECK(call.db.exec("DELETE FROM space_avatars WHERE space_id = ?", {space.id}));
  return jsonReply(JSON{{"message", fmt::format("{} has no picture now.", space.name)}});
}

Result<Reply> showAvatar(Call& call) {
  // The join on spaces hides the picture of a deleted space even while its row remains in
  // space_avatars.
  PLOVRIN_TRY(auto row, call.db.one("SELECT a.content_type, a.bytes FROM space_avatars a JOIN spaces s ON "
                                    "s.id = a.space_id WHERE s.pid = ? AND s.deleted_at IS NULL",
                                    {call.param("space")}));
  if (!row) return notFound("There is no such picture.");
  Reply reply;
  reply.raw = row->text("bytes");
  reply.contentType = row->text("content_type");
  return reply;
}

}  // namespace

void addSpaceAvatarRoutes(Router& router) {
  router.add("POST", "/v1/spaces/{space}/avatar", Access::signedIn, setAvatar);
  router.add("DELETE", "/v1/spaces/{space}/avatar", Access::signedIn, removeAvatar);
  router.add("GET", "/space-avatars/{space}", Access::anyone, showAvatar);
}

}  // namespace plovrin::sandbox
