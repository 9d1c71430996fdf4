#include "cmd/export_library.h"

#include <algorithm>

#include "api/collections.h"
#include "api/library.h"
#include "api/notes.h"
#include "cmd/export_progress.h"
#include "frame/app.h"
#include "frame/paging.h"

namespace plovrin {
namespace {

constexpr std::size_t kExportChunkBytes = 64 * 1024;

paging everyPage() {
  paging flags;
  flags.all = true;
  return flags;
}

// The ids of the categories to export: those named, each once, or all of the user's own.
Result<std::vector<std::string>> exportedCategoryIDs(App& app, const Context& ctx,
                                                     const std::vector<std::string>& named) {
  std::vector<std::string> ids;
  if (named.empty()) {
    PLOVRIN_TRY(auto own, pages(ctx, everyPage(), [&app](const Context& c, int page) {
                  api::ListQuery query;
                  query.Page = page;
                  return api::Categories(*app.Client, c, query);
                }));
    for (const auto& category : own.Items) ids.push_back(category.ID);
  } else {
    for (const auto& given : named) {
      PLOVRIN_TRY(auto id, app.Names.categoryID(ctx, given));
      ids.push_back(std::move(id));
    }
  }
  // A category named twice (by its name and its id, say), or listed twice by a service that pages
  // oddly, is exported once, where it first came.
  std::vector<std::string> once;
  for (auto& id : ids) {
    if (std::find(once.begin(), once.end(), id) == once.end()) once.push_back(std::move(id));
  }
  return once;
}

// Hands every topic of the category to `each`, one page in memory at a time. The pages are asked
// for by name: the order of recent activity would move a topic rated meanwhile to a page already
// read, and it would be missed.
template <class Each>
Status eachTopicOf(App& app, const Context& ctx, const std::string& categoryID, Each&& each) {
  api::ListQuery query;
  query.Sort = "name";
  query.Direction = "asc";
  int page = 0;
  for (bool following = false;; following = true) {
    query.Page = page;
    PLOVRIN_TRY(auto reply, api::Topics(*app.Client, ctx, categoryID, query));
    // A service that answers every page with the same one would be followed for ever.
    if (following && reply.Page.Current != page) {
      return paging_detail::notAdvancing(reply.Page.Current, page);
    }
    for (const auto& topic : reply.Items) PLOVRIN_CHECK(each(topic));
    if (reply.Items.empty() || reply.Page.Current >= reply.Page.Last) return ok();
    page = page < 1 ? 2 : page + 1;
  }
}

Result<std::vector<api::Note>> everyNoteOf(App& app, const Context& ctx, const std::string& categoryID,
                                           const std::string& topicID) {
  PLOVRIN_TRY(auto got,
              cursorPages(ctx, everyPage(), [&](const Context& c, int size, const std::string& cursor) {
                return api::Notes(*app.Client, c, categoryID, topicID, size, cursor);
              }));
  return std::move(got.Items);
}

Status exportCollections(App& app, const Context& ctx, libraryWriter& writer) {
  PLOVRIN_TRY(auto own, pages(ctx, everyPage(), [&app](const Context& c, int page) {
                api::ListQuery query;
                query.Page = page;
                return api::Collections(*app.Client, c, query);
              }));
  for (const auto& listed : own.Items) {
    PLOVRIN_TRY(auto collection, api::CollectionTopics(*app.Client, ctx, listed.ID));
    PLOVRIN_CHECK(writer.collection(collection));
  }
  return ok();
}

}  // namespace

Status exportSink::write(std::string_view bytes) {
  held_.append(bytes);
  if (held_.size() < kExportChunkBytes) return ok();
  return flush();
}

Status exportSink::flush() {
  if (held_.empty()) return ok();
  PLOVRIN_CHECK(write_(held_));
  held_.clear();
  return ok();
}

Result<exportStart> startExport(App& app, const Context& ctx, const std::vector<std::string>& categories,
                                bool withAccount) {
  exportStart start;
  PLOVRIN_TRY(auto ids, exportedCategoryIDs(app, ctx, categories));
  for (const auto& id : ids) {
    PLOVRIN_TRY(auto category, api::GetCategory(*app.Client, ctx, id));
    start.topicsCount += std::max(category.TopicsCount, 0);
    start.categories.push_back(std::move(category));
  }
  if (withAccount) {
    PLOVRIN_TRY(auto account, app.Client->Me(ctx));
    start.account = std::move(account);
  }
  return start;
}

Status exportLibrary(App& app, const Context& ctx, const exportStart& start, std::string_view exportedAt,
                     libraryWriter& writer, exportProgress& progress) {
  PLOVRIN_CHECK(writer.begin(exportedAt, start.account));
  const std::vector<api::Note> noNotes;
  for (const auto& category : start.categories) {
    PLOVRIN_CHECK(writer.beginCategory(category));
    PLOVRIN_CHECK(eachTopicOf(app, ctx, category.ID, [&](const api::Topic& listed) -> Status {
      PLOVRIN_TRY(auto topic, api::GetTopic(*app.Client, ctx, category.ID, listed.ID));
      if (writer.keepsNotes()) {
        PLOVRIN_TRY(auto notes, everyNoteOf(app, ctx, category.ID, listed.ID));
        PLOVRIN_CHECK(writer.topic(category, topic, notes));
      } else {
        PLOVRIN_CHECK(writer.topic(category, topic, noNotes));
      }
      progress.topicDone();
      return ok();
    }));
    PLOVRIN_CHECK(writer.endCategory());
  }
  if (writer.keepsCollections()) PLOVRIN_CHECK(exportCollections(app, ctx, writer));
  return writer.end();
}

}  // namespace plovrin
