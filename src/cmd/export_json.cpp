#include "cmd/export_json.h"

#include "support/record_codec.h"

namespace plovrin {
namespace {

// The depths at which jsonForm writes the parts of the whole export object.
constexpr int kCategoriesDepth = 1;  // the array of categories
constexpr int kCategoryDepth = 2;    // a category
constexpr int kTopicsDepth = 3;      // the array of its topics
constexpr int kTopicDepth = 4;       // a topic
constexpr int kCollectionsDepth = 1;
constexpr int kCollectionDepth = 2;

std::string jsonIndent(int depth) { return std::string(static_cast<std::size_t>(depth) * 2, ' '); }

// The value's JSON form as it reads nested `depth` levels deep: every line after the first
// indented that much more, and no line end after it. Texts in the form hold no raw line break
// (the form escapes them), so every line break is one between lines.
std::string formAtDepth(const JSON& value, int depth) {
  const std::string text = jsonForm(value);
  const std::string indent = jsonIndent(depth);
  std::string nested;
  nested.reserve(text.size());
  for (std::size_t at = 0; at + 1 < text.size(); ++at) {
    nested += text[at];
    if (text[at] == '\n') nested += indent;
  }
  return nested;
}

// The object's form at that depth up to the value of one more member, `name`, which the caller
// writes next. The member is added as null and the form cut before that null: every other member
// is then written exactly as jsonForm writes it.
Result<std::string> formBeforeLastMember(JSON object, const std::string& name, int depth) {
  if (object.contains(name)) return errorf("the service's record already has a member {}", name);
  object[name] = nullptr;
  std::string text = formAtDepth(object, depth);
  const std::string tail = "null\n" + jsonIndent(depth) + "}";
  if (!text.ends_with(tail)) return errorf("the JSON form of {} is not as expected", name);
  text.resize(text.size() - tail.size());
  return text;
}

// An array written an item at a time, as jsonForm writes one at that depth.
class streamedArray {
 public:
  explicit streamedArray(int depth) : depth_(depth) {}

  // What comes before an item's form.
  std::string beforeItem() {
    std::string text = empty_ ? "[\n" : ",\n";
    empty_ = false;
    return text + jsonIndent(depth_ + 1);
  }
  std::string close() const { return empty_ ? "[]" : "\n" + jsonIndent(depth_) + "]"; }

 private:
  int depth_;
  bool empty_ = true;
};

class jsonLibraryWriter : public libraryWriter {
 public:
  explicit jsonLibraryWriter(exportSink& sink) : sink_(sink) {}

  bool keepsAccount() const override { return true; }
  bool keepsNotes() const override { return true; }
  bool keepsCollections() const override { return true; }

  Status begin(std::string_view exportedAt, const api::Account& account) override {
    JSON head = JSON::object();
    head["version"] = 1;
    head["exportedAt"] = std::string(exportedAt);
    head["user"] = JSON{{"username", account.Username}, {"name", account.Name}};
    PLOVRIN_TRY(auto text, formBeforeLastMember(std::move(head), "categories", 0));
    return sink_.write(text);
  }

  Status beginCategory(const api::CategoryDetail& category) override {
    PLOVRIN_TRY(auto text, formBeforeLastMember(toJSON(category), "topics", kCategoryDepth));
    topics_ = streamedArray(kTopicsDepth);
    return sink_.write(categories_.beforeItem() + text);
  }

  Status topic(const api::CategoryDetail&, const api::TopicDetail& topic,
               const std::vector<api::Note>& notes) override {
    JSON value = toJSON(topic);
    if (value.contains("notes")) return errorf("the service's topic already has a member notes");
    value["notes"] = toJSON(notes);
    return sink_.write(topics_.beforeItem() + formAtDepth(value, kTopicDepth));
  }

  Status endCategory() override {
    return sink_.write(topics_.close() + "\n" + jsonIndent(kCategoryDepth) + "}");
  }

  Status collection(const api::CollectionDetail& collection) override {
    if (!collectionsOpened_) PLOVRIN_CHECK(openCollections());
    return sink_.write(collections_.beforeItem() + formAtDepth(toJSON(collection), kCollectionDepth));
  }

  Status end() override {
    if (!collectionsOpened_) PLOVRIN_CHECK(openCollections());
    return sink_.write(collections_.close() + "\n}\n");
  }

 private:
  Status openCollections() {
    collectionsOpened_ = true;
    return sink_.write(categories_.close() + ",\n" + jsonIndent(1) + "\"collections\": ");
  }

  exportSink& sink_;
  streamedArray categories_{kCategoriesDepth};
  streamedArray topics_{kTopicsDepth};
  streamedArray collections_{kCollectionsDepth};
  bool collectionsOpened_ = false;
};

}  // namespace

std::unique_ptr<libraryWriter> newJSONLibraryWriter(exportSink& sink) {
  return std::make_unique<jsonLibraryWriter>(sink);
}

}  // namespace plovrin
