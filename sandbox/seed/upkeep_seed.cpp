/*
 * Adds two feedback rows and a starter state for the primary user, dated backwards from one
 * reading of the settings' clock. The user is looked up first because the rows carry that id, and
 * each feedback row gets its own fresh "fb-" id.
 */
#include "sandbox/seed/upkeep_seed.h"

#include "sandbox/sign_in/accounts.h"
#include "sandbox/store/ids.h"

namespace plovrin::sandbox {

namespace {

constexpr int64_t kUpkeepDay = 24 * 3600;

}  // namespace

Status writeUpkeepDemo(Database& db, const Settings& settings) {
  // Read once, so the ages below are measured from the same moment.
  int64_t now = settings.clock();
  PLOVRIN_TRY(auto me, primaryUser(db, now));
  const char* context = R"({"page":"cli","theme":"terminal","viewport":"terminal"})";
  PLOVRIN_TRY(auto answered, newBareID(db, "feedback", "fb-"));
  // The values follow the column list, so replied_at comes before created_at: written 14 days ago,
  // answered 12 days ago.
  PLOVRIN_CHECK(db.exec(
      "INSERT INTO feedback (pid, user_id, kind, type, status, message, context, reply, replied_at, "
      "created_at) "
      "VALUES (?, ?, 'feedback', 'idea', 'answered', ?, ?, ?, ?, ?)",
      {answered, me.id,
       "Could a smart collection take the films I rated this year?\nA recap list would be lovely.", context,
       "Thank you! It can: make a smart collection with the rule experienced_year set to this year.",
       now - 12 * kUpkeepDay, now - 14 * kUpkeepDay}));
  PLOVRIN_TRY(auto waiting, newBareID(db, "feedback", "fb-"));
  PLOVRIN_CHECK(db.exec(
      "INSERT INTO feedback (pid, user_id, kind, type, status, message, context, created_at) "
      "VALUES (?, ?, 'feedback', 'problem', 'received', ?, ?, ?)",
      {waiting, me.id, "The cover of Piranesi shows sideways on my phone.", context, now - 2 * kUpkeepDay}));
  // OR IGNORE leaves a conflicting row as it is instead of failing.
  return db.exec("INSERT OR IGNORE INTO starter_states (user_id, completed_at) VALUES (?, ?)",
                 {me.id, now - 90 * kUpkeepDay});
}

}  // namespace plovrin::sandbox
