// Every record the program prints, checked member by member: a member that is left out when
// empty stays out when the service sends it as "" or [] (an empty value is no value).
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "api/activity_records.h"
#include "api/client.h"
#include "api/collections_records.h"
#include "api/library_records.h"
#include "api/notes_records.h"
#include "api/person.h"
#include "api/search_records.h"
#include "api/social_records.h"
#include "api/spaces_records.h"
#include "api/topic_upkeep_records.h"
#include "api/tracking_records.h"
#include "api/upkeep_records.h"
#include "support/record_codec.h"

namespace plovrin::api {
namespace {

template <class T>
class PrintedRecord : public testing::Test {};

using PrintedRecords = testing::Types<
    Dimension, Category, CategoryDetail, Topic, Work, Tracking, DimensionScore, Rating, TopicDetail,
    MergeCandidate, DuplicateGroup, Space, Member, Invitation, Members, InviteLink, InvitePreview, Person,
    TrackedTopic, Account, Outcome, Collection, Tier, CollectionDetail, TierAssignment, Note, Friend,
    FriendRequest, PersonRelationship, PersonFound, FriendSuggestion, Friends, ProfileUser, ProfileStats,
    PublicList, ProfileRating, Profile, TasteMatch, Comparison, RecommendedTopic, Recommendation, SentTopic,
    SentRecommendation, RecommendationDestination, Recommendations, Reactor, Reactions, ReactionSummary,
    PlannedTopic, Notification, FeedEntry, Feed, Headline, StatsPeriod, TopCategory, Stats, RecapTopic, Recap,
    SearchResult, CoverSuggestion, BulkOutcome, TrashItem, FeedbackItem, Import, ImportPage, SteamLink,
    SteamGame, SteamDestination, SteamLibrary, SteamCategory, SteamImport, StarterDimension, StarterPreset,
    StarterStatus>;
TYPED_TEST_SUITE(PrintedRecord, PrintedRecords);

TYPED_TEST(PrintedRecord, MembersLeftOutWhenEmptyStayOutWhenSentEmpty) {
  // What a record with nothing in it prints: the members missing here are the ones left out
  // when empty.
  const JSON bare = toJSON(TypeParam{});
  for (std::string_view name : jsonMemberNames(static_cast<const TypeParam*>(nullptr))) {
    if (bare.contains(name)) continue;
    for (const JSON& empty : {JSON(""), JSON::array()}) {
      TypeParam record{};
      // A member of another kind refuses the value; nothing to check then.
      if (!fromJSON(JSON{{std::string(name), empty}}, record)) continue;
      // A number member reads "" as 0, which is a value; only the empty value itself matters.
      JSON printed = toJSON(record);
      auto member = printed.find(name);
      EXPECT_FALSE(member != printed.end() && *member == empty)
          << "\"" << name << "\" printed as " << member->dump();
    }
  }
}

}  // namespace
}  // namespace plovrin::api
