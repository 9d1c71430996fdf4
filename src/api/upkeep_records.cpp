/*
 * Gives the trash, feedback, import, Steam and starter records their JSON form. One table per
 * struct pairs a wire key with the member that holds it, and the codec behind the macro reads and
 * writes the record from that table. The tables go with the declarations made beside the structs,
 * so other sources can use the records through the header alone. Records nest by member type: an
 * import page holds an import, and a Steam library holds its games and destinations.
 */
#include "api/upkeep_records.h"

#include "support/record_codec.h"

namespace plovrin::api {

// The order listed is the order written: a trash item prints as id, type, name, deletedAt,
// daysLeft, and a test compares that exact text. A member added to the struct needs an entry here
// too, or it keeps its default and does not reach the output. Number members also take a number
// sent as text, so daysLeft "29" is read as 29. With kOmitEmpty, used below for counts and
// message, an empty value drops the key instead of being written.
PLOVRIN_RECORD(TrashItem, field("id", &TrashItem::ID), field("type", &TrashItem::Type),
               field("name", &TrashItem::Name), field("deletedAt", &TrashItem::DeletedAt),
               field("daysLeft", &TrashItem::DaysLeft))

PLOVRIN_RECORD(FeedbackItem, field("id", &FeedbackItem::ID), field("type", &FeedbackItem::Type),
               field("status", &FeedbackItem::Status), field("reason", &FeedbackItem::Reason),
               field("message", &FeedbackItem::Message), field("reply", &FeedbackItem::Reply),
               field("repliedAt", &FeedbackItem::RepliedAt), field("createdAt", &FeedbackItem::CreatedAt))

PLOVRIN_RECORD(Import, field("id", &Import::ID), field("source", &Import::Source),
               field("status", &Import::Status), field("fileName", &Import::FileName),
               field("total", &Import::Total), field("counts", &Import::Counts, kOmitEmpty),
               field("processed", &Import::Processed), field("created", &Import::Created),
               field("updated", &Import::Updated), field("skipped", &Import::Skipped),
               field("failed", &Import::Failed), field("hasReport", &Import::HasReport),
               field("createdAt", &Import::CreatedAt), field("finishedAt", &Import::FinishedAt))

PLOVRIN_RECORD(ImportPage, field("import", &ImportPage::Import), field("preview", &ImportPage::Preview),
               field("message", &ImportPage::Message, kOmitEmpty))

PLOVRIN_RECORD(SteamLink, field("steamId", &SteamLink::SteamID), field("profileUrl", &SteamLink::ProfileURL),
               field("syncedAt", &SteamLink::SyncedAt))

PLOVRIN_RECORD(SteamGame, field("appId", &SteamGame::AppID), field("name", &SteamGame::Name),
               field("hours", &SteamGame::Hours), field("playedRecently", &SteamGame::PlayedRecently),
               field("imported", &SteamGame::Imported))

PLOVRIN_RECORD(SteamDestination, field("id", &SteamDestination::ID), field("name", &SteamDestination::Name),
               field("spaceName", &SteamDestination::SpaceName))

PLOVRIN_RECORD(SteamLibrary, field("problem", &SteamLibrary::Problem), field("games", &SteamLibrary::Games),
               field("destinations", &SteamLibrary::Destinations))

PLOVRIN_RECORD(SteamCategory, field("id", &SteamCategory::ID), field("name", &SteamCategory::Name),
               field("spaceId", &SteamCategory::SpaceID))

PLOVRIN_RECORD(SteamImport, field("queued", &SteamImport::Queued), field("category", &SteamImport::Category),
               field("message", &SteamImport::Message))

PLOVRIN_RECORD(StarterDimension, field("key", &StarterDimension::Key), field("name", &StarterDimension::Name),
               field("weight", &StarterDimension::Weight), field("core", &StarterDimension::Core))

PLOVRIN_RECORD(StarterPreset, field("key", &StarterPreset::Key), field("name", &StarterPreset::Name),
               field("label", &StarterPreset::Label), field("starter", &StarterPreset::Starter),
               field("scale", &StarterPreset::Scale), field("dimensions", &StarterPreset::Dimensions))

PLOVRIN_RECORD(StarterStatus, field("complete", &StarterStatus::Complete),
               field("showCard", &StarterStatus::ShowCard), field("locale", &StarterStatus::Locale))

}  // namespace plovrin::api
