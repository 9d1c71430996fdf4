// The walk of `plovrin export`: the user's categories (or those named), every topic of each with
// its ratings, status and notes, then the collections, read page by page and handed to one
// libraryWriter as they are read, so that memory holds one page of topics at a time whatever the
// size of the library. The writers (export_json.h, export_csv.h) turn what they are handed into
// the export file's bytes, which go out through an exportSink a buffer at a time.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "api/client.h"
#include "api/collections_records.h"
#include "api/library_records.h"
#include "api/notes_records.h"
#include "platform/platform.h"
#include "support/context.h"
#include "support/result.h"

namespace plovrin {

class App;
class exportProgress;

// Collects the file's bytes and passes them on in pieces of about 64 KiB: a syscall per topic
// would cost more than the topic, a whole file would cost the memory.
class exportSink {
 public:
  explicit exportSink(const platform::ByteWriter& write) : write_(write) {}

  Status write(std::string_view bytes);
  // Passes on what is held.
  Status flush();

 private:
  const platform::ByteWriter& write_;
  std::string held_;
};

// What an export file is made of, told in the order the file holds it. Each form writes what it
// keeps and says what the walk need not read for it.
class libraryWriter {
 public:
  virtual ~libraryWriter() = default;

  virtual bool keepsAccount() const { return false; }
  virtual bool keepsNotes() const { return false; }
  virtual bool keepsCollections() const { return false; }

  // exportedAt is the time of the export, RFC 3339 in UTC; account is empty unless kept.
  virtual Status begin(std::string_view exportedAt, const api::Account& account) = 0;
  virtual Status beginCategory(const api::CategoryDetail& category) = 0;
  // notes is empty unless kept.
  virtual Status topic(const api::CategoryDetail& category, const api::TopicDetail& topic,
                       const std::vector<api::Note>& notes) = 0;
  virtual Status endCategory() = 0;
  virtual Status collection(const api::CollectionDetail& collection) = 0;
  virtual Status end() = 0;
};

// What is read before the first byte is written, so that a name that matches nothing or a
// refused sign-in fails the export before anything is saved.
struct exportStart {
  api::Account account;                         // read only when the writer keeps it
  std::vector<api::CategoryDetail> categories;  // in the order given, or the service's
  long long topicsCount = 0;                    // the categories' topic counts added up
};

// The categories named (each once, in the order given, resolved as every command resolves them),
// or every category of the user's own when none is named, each read whole.
Result<exportStart> startExport(App& app, const Context& ctx, const std::vector<std::string>& categories,
                                bool withAccount);

// Reads every topic of the categories (and their notes and the collections when the writer keeps
// them) and hands each to the writer as it comes; progress is told one topic at a time.
Status exportLibrary(App& app, const Context& ctx, const exportStart& start, std::string_view exportedAt,
                     libraryWriter& writer, exportProgress& progress);

}  // namespace plovrin
