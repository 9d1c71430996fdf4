// Writing to the team: feedback (an idea, a problem or anything else, with an optional
// screenshot) and reports of notes, profiles, collections and topics that break the rules. Both
// are kept, and the one who sent them lists them with where each stands and the team's reply.
#include <fmt/format.h>

#include "sandbox/collections/collection_access.h"
#include "sandbox/routes.h"
#include "sandbox/server/clock.h"
#include "sandbox/server/fields.h"
#include "sandbox/server/image_upload.h"
#include "sandbox/store/ids.h"
#include "sandbox/store/records.h"
#include "sandbox/store/text.h"

namespace plovrin::sandbox {

namespace {

// Message and details are measured after trimming, the context as compact JSON. Going over the
// first two is reported as a problem; a context that is too long is dropped.
constexpr size_t kFeedbackLimit = 5000;
constexpr size_t kDetailsLimit = 2000;
constexpr size_t kContextLimit = 2000;
// These lists serve both the check and the wording of its message, so a new word shows up in both.
const Words kFeedbackTypes = {"idea", "problem", "other"};
// A new target also needs its own branch in reportTargetSeen, where whatever is not a profile,
// collection or topic is looked up as a note.
const Words kReportTargets = {"note", "profile", "collection", "topic"};
const Words kReportReasons = {"spam", "harassment", "inappropriate", "copyright", "other"};

// Builds the one shape used for feedback and reports, in the list and after sending. It needs a
// full row, and gives only whether a screenshot exists, not its bytes.
JSON feedbackJSON(const Row& row) {
  auto time = [&](const char* column) {
    return row.isNull(column) ? JSON(nullptr) : JSON(isoTime(row.integer(column)));
  };
  return JSON{{"id", row.text("pid")},
              {"type", row.text("type")},
              {"status", row.text("status")},
              {"reason", optionalText(row.optText("reason"))},
              {"message", optionalText(row.optText("message"))},
              {"reply", optionalText(row.optText("reply"))},
              {"repliedAt", time("replied_at")},
              {"createdAt", time("created_at")},
              {"targetType", optionalText(row.optText("target_type"))},
              {"targetId", optionalText(row.optText("target_id"))},
              {"hasScreenshot", !row.isNull("screenshot_type")}};
}

// The page, theme and viewport the message was sent from, kept as sent when it is small.
std::optional<std::string> contextOf(const JSON& body, Problems& problems) {
  // The contains test has to come first: reading a missing key from a const JSON object is
  // undefined.
  if (!body.contains("context") || body["context"].is_null()) return std::nullopt;
  if (!body["context"].is_object()) {
    problems.add("context", "The context is an object of texts.");
    return std::nullopt;
  }
  // By default dump throws on text that is not valid UTF-8; with replace, the bad bytes become
  // replacement characters and the message can still be kept.
  std::string text = body["context"].dump(-1, ' ', false, JSON::error_handler_t::replace);
  // Too large a context is left out without a problem, so it does not cost the sender the message
  // itself.
  if (text.size() > kContextLimit) return std::nullopt;
  return text;
}

// Lists feedback and reports together, newest first, as the query does not filter by kind.
Result<Reply> listFeedback(Call& call) {
  PLOVRIN_TRY(auto rows,
              call.db.query("SELECT * FROM feedback WHERE user_id = ? ORDER BY id DESC", {call.me().id}));
  JSON items = JSON::array();
  for (const auto& row : rows) items.push_back(feedbackJSON(row));
  return jsonReply(JSON{{"data", std::move(items)}});
}

// Gathers the problems of all fields, the screenshot included, before anything is stored, so the
// sender sees them in one answer.
Result<Reply> sendFeedback(Call& call) {
  Problems problems;
  Fields fields(call.body, problems);
  std::string type = fields.text("type").value_or("");
  if (!isOneOf(type, kFeedbackTypes))
    problems.add("type", fmt::format("The type is {}.", listed(kFeedbackTypes)));
  std::string message = trimmed(fields.text("message").value_or(""));
  if (message.empty()) {
    problems.add("message", "Write a message.");
  } else if (message.size() > kFeedbackLimit) {
    problems.add("message", fmt::format("The message is at most {} characters.", kFeedbackLimit));
  }
  auto context = contextOf(call.body, problems);
  // Null when no screenshot was sent, which is allowed; both screenshot columns are then stored as
  // null.
  const Upload* screenshot = call.upload("screenshot");
  checkImageUpload(screenshot, "screenshot", "screenshot", problems);
  PLOVRIN_CHECK(problems.status());
  PLOVRIN_TRY(auto pid, newBareID(call.db, "feedback", "fb-"));
  // The image type is worked out from the bytes themselves. feedbackJSON later reads that column
  // to tell whether there is a screenshot, so the two columns must be filled together.
  PLOVRIN_CHECK(
      call.db.exec("INSERT INTO feedback (pid, user_id, kind, type, status, message, context, "
                   "screenshot_type, screenshot, "
                   "created_at) VALUES (?, ?, 'feedback', ?, 'received', ?, ?, ?, ?, ?)",
                   {pid, call.me().id, type, message, context,
                    screenshot ? std::optional<std::string>(imageType(screenshot->bytes)) : std::nullopt,
                    screenshot ? Param(Blob{screenshot->bytes}) : Param(nullptr), call.now}));
  // Read back so that the answer has the same form as an item of the list. The row was just
  // inserted under this pid, hence no test for an empty result.
  PLOVRIN_TRY(auto row, call.db.one("SELECT * FROM feedback WHERE pid = ?", {pid}));
  return jsonReply(JSON{{"message", "Thank you: the team reads every message, and replies here."},
                        {"data", feedbackJSON(*row)}},
                   201);
}

// Whether the caller can see what is reported: their own and their spaces' things, and what
// others show beyond themselves.
Result<bool> reportTargetSeen(const Call& call, const std::string& type, const std::string& id) {
  // For a profile it is enough that the name belongs to a user.
  if (type == "profile") {
    PLOVRIN_TRY(auto user, userNamed(call.db, id));
    return user.has_value();
  }
  if (type == "collection") {
    PLOVRIN_TRY(auto row,
                call.db.one("SELECT visibility FROM collections WHERE pid = ? AND deleted_at IS NULL", {id}));
    if (!row) return false;
    // Here an unlisted collection counts as seen by anyone who has its id; only a private one
    // depends on the caller's own access. Topics and notes are stricter, as the last lines show.
    if (row->text("visibility") != "private") return true;
    return visibleCollection(call, id).ok();
  }
  // A note takes its topic's visibility when it is shared with the topic or is the caller's own;
  // otherwise it counts as private, even in a public topic. The parameters are numbered because
  // the caller's id, ?2, appears in the text before the note's id, ?1.
  const char* sql =
      type == "topic"
          ? "SELECT t.visibility, c.pid AS category FROM topics t JOIN categories c ON c.id = t.category_id "
            "WHERE t.pid = ? AND t.deleted_at IS NULL AND c.deleted_at IS NULL"
          : "SELECT CASE WHEN n.visibility = 'topic' OR n.user_id = ?2 THEN t.visibility ELSE 'private' END "
            "AS "
            "visibility, c.pid AS category FROM notes n JOIN topics t ON t.id = n.topic_id JOIN categories c "
            "ON "
            "c.id = t.category_id WHERE n.pid = ?1 AND n.deleted = 0 AND t.deleted_at IS NULL";
  PLOVRIN_TRY(auto row, type == "topic" ? call.db.one(sql, {id}) : call.db.one(sql, {id, call.me().id}));
  if (!row) return false;
  // Private and unlisted things are left to the category: whoever can see that can report what is
  // in it. A failed lookup there counts as not seen.
  if (row->text("visibility") != "private" && row->text("visibility") != "unlisted") return true;
  return visibleCategory(call, row->text("category")).ok();
}

// Checks the fields first, then whether the target can be seen, then whether it is the caller's
// own profile or already reported. The type must be valid before reportTargetSeen runs, since it
// picks the query by it.
Result<Reply> sendReport(Call& call) {
  Problems problems;
  Fields fields(call.body, problems);
  std::string type = fields.text("target_type").value_or("");
  if (!isOneOf(type, kReportTargets)) {
    problems.add("target_type", fmt::format("What is reported is {}.", listed(kReportTargets)));
  }
  std::string id = trimmed(fields.text("target_id").value_or(""));
  if (id.empty()) problems.add("target_id", "Name what is reported.");
  std::string reason = fields.text("reason").value_or("");
  if (!isOneOf(reason, kReportReasons)) {
    problems.add("reason", fmt::format("The reason is {}.", listed(kReportReasons)));
  }
  std::optional<std::string> details = fields.text("details");
  if (details) details = trimmed(*details);
  // Blank details become none at all, so that the stored message does not end in a bare colon.
  if (details && details->empty()) details.reset();
  if (details && details->size() > kDetailsLimit) {
    problems.add("details", fmt::format("The details are at most {} characters.", kDetailsLimit));
  }
  auto context = contextOf(call.body, problems);
  PLOVRIN_CHECK(problems.status());
  PLOVRIN_TRY(auto seen, reportTargetSeen(call, type, id));
  // The same answer serves a thing that does not exist and one hidden from the caller, so it does
  // not reveal which it is.
  if (!seen) return notFound(fmt::format("There is no {} {} that you can see.", type, id));
  // Folded on both sides, so the caller's own name in other letter case is caught too.
  if (type == "profile" && folded(id) == folded(call.me().username)) {
    return fieldError("target_id", "You cannot report yourself.");
  }
  // Only a report still marked received blocks another one. Once its status changes, the same
  // caller can report the same thing again.
  PLOVRIN_TRY(auto earlier, call.db.one("SELECT 1 FROM feedback WHERE user_id = ? AND kind = 'report' AND "
                                        "target_type = ? AND target_id = ? AND status = 'received'",
                                        {call.me().id, type, id}));
  // Sending a report twice is answered as a success, without data and without a second row.
  if (earlier) return jsonReply(JSON{{"message", "You reported this already; the team is looking at it."}});
  PLOVRIN_TRY(auto pid, newBareID(call.db, "feedback", "rep-"));
  // The details are kept only inside this text: a topic abc with the details Copied gives "topic
  // abc: Copied". The reason and the target also have columns of their own.
  std::string message = fmt::format("{} {}", type, id) + (details ? ": " + *details : "");
  PLOVRIN_CHECK(
      call.db.exec("INSERT INTO feedback (pid, user_id, kind, type, status, reason, message, "
                   "target_type, target_id, context, created_at) VALUES (?, ?, 'report', 'report', "
                   "'received', ?, ?, ?, ?, ?, ?)",
                   {pid, call.me().id, reason, message, type, id, context, call.now}));
  PLOVRIN_TRY(auto row, call.db.one("SELECT * FROM feedback WHERE pid = ?", {pid}));
  return jsonReply(JSON{{"message", "Reported. The team will look at it."}, {"data", feedbackJSON(*row)}},
                   201);
}

}  // namespace

// Reports have a route for sending but none for listing; they come back through GET /v1/feedback.
void addFeedbackRoutes(Router& router) {
  router.add("GET", "/v1/feedback", Access::signedIn, listFeedback);
  router.add("POST", "/v1/feedback", Access::signedIn, sendFeedback);
  router.add("POST", "/v1/reports", Access::signedIn, sendReport);
}

}  // namespace plovrin::sandbox
