/*
 * Turns the topics handed over by the export's walk into CSV rows, in two layouts that share
 * csvRow and csvField. A row goes to the exportSink as soon as its topic arrives, so no writer
 * keeps anything from one topic to the next. The header goes out in begin(), which must therefore
 * come before the first topic. Neither writer asks for the account, notes or collections, so the
 * walk doesn't read them.
 */
#include "cmd/export_csv.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "cmd/topic_print.h"
#include "support/unicode.h"

namespace plovrin {
namespace {

// The row's fields, each as RFC 4180 writes it, and the line end.
std::string csvRow(std::initializer_list<std::string_view> fields, const std::string& lineEnd) {
  std::string row;
  for (auto field = fields.begin(); field != fields.end(); ++field) {
    if (field != fields.begin()) row += ',';
    // Quoting is done here for each field, so callers pass raw text and must not quote it
    // beforehand.
    row += csvField(*field);
  }
  return row + lineEnd;
}

std::string statusOf(const api::TopicDetail& topic) {
  if (!topic.Tracking || !topic.Tracking->Status) return "";
  return *topic.Tracking->Status;
}

// "Story=8;Look=7.5".
std::string csvDimensions(const api::Rating& rating) {
  std::string joined;
  for (const auto& dimension : rating.Dimensions) {
    // Each part holds at least its "=", so joined is empty only before the first one, even when a
    // dimension has no name.
    if (!joined.empty()) joined += ';';
    joined += dimension.Name + "=" + plainNumber(dimension.Score);
  }
  return joined;
}

bool isDigitAt(std::string_view text, std::size_t at) { return text[at] >= '0' && text[at] <= '9'; }

// The day of a rating as Letterboxd writes it (YYYY-MM-DD); the day of a timestamp; nothing for
// anything else, which the importer would refuse with the whole row.
std::string letterboxdDate(const std::optional<std::string>& experiencedAt) {
  // The length check comes first because the loop and the test of the eleventh character index
  // without checking bounds.
  if (!experiencedAt || experiencedAt->size() < 10) return "";
  const std::string_view day = std::string_view(*experiencedAt).substr(0, 10);
  for (std::size_t at = 0; at < day.size(); ++at) {
    const bool digit = isDigitAt(day, at);
    // Positions 4 and 7 must be dashes and the other eight digits: "2026-11-02" passes,
    // "2026/11/02" stops at position 4.
    if ((at == 4 || at == 7) ? day[at] != '-' : !digit) return "";
  }
  // Longer text counts only as a timestamp: "2026-11-02T20:15:00Z" gives 2026-11-02, while
  // "2026-11-021" gives nothing.
  if (experiencedAt->size() > 10 && (*experiencedAt)[10] != 'T') return "";
  return std::string(day);
}

// One row per rating, with the topic's own columns repeated in each. The sink is held by reference
// and must outlive the writer.
class csvLibraryWriter : public libraryWriter {
 public:
  csvLibraryWriter(exportSink& sink, std::string lineEnd) : sink_(sink), lineEnd_(std::move(lineEnd)) {}

  Status begin(std::string_view, const api::Account&) override {
    // The column order here must match both csvRow calls in topic(), as nothing else ties the
    // values to their names.
    return sink_.write(csvRow(
        {"category", "topic", "date", "score", "scale_min", "scale_max", "dimensions", "note", "status"},
        lineEnd_));
  }
  Status beginCategory(const api::CategoryDetail&) override { return ok(); }

  Status topic(const api::CategoryDetail& category, const api::TopicDetail& topic,
               const std::vector<api::Note>&) override {
    const std::string scaleMin = std::to_string(topic.ScaleMin);
    const std::string scaleMax = std::to_string(topic.ScaleMax);
    const std::string status = statusOf(topic);
    if (topic.Ratings.empty()) {
      return sink_.write(
          csvRow({category.Name, topic.Name, "", "", scaleMin, scaleMax, "", "", status}, lineEnd_));
    }
    std::string rows;
    for (const auto& rating : topic.Ratings) {
      // The note column is the rating's own text, not the topic's list of notes. The temporary
      // strings made here live until the whole statement ends, so the views csvRow receives stay
      // valid.
      rows += csvRow({category.Name, topic.Name, rating.ExperiencedAt.value_or(""), plainNumber(rating.Score),
                      scaleMin, scaleMax, csvDimensions(rating), rating.Notes.value_or(""), status},
                     lineEnd_);
    }
    return sink_.write(rows);
  }

  Status endCategory() override { return ok(); }
  Status collection(const api::CollectionDetail&) override { return ok(); }
  // Nothing is flushed here: the sink may still hold up to a chunk of rows, which whoever owns it
  // must pass on with flush().
  Status end() override { return ok(); }

 private:
  exportSink& sink_;
  std::string lineEnd_;
};

class letterboxdLibraryWriter : public libraryWriter {
 public:
  letterboxdLibraryWriter(exportSink& sink, std::string lineEnd)
      : sink_(sink), lineEnd_(std::move(lineEnd)) {}

  Status begin(std::string_view, const api::Account&) override {
    return sink_.write(csvRow({"Date", "Name", "Year", "Letterboxd URI", "Rating"}, lineEnd_));
  }
  Status beginCategory(const api::CategoryDetail&) override { return ok(); }

  Status topic(const api::CategoryDetail&, const api::TopicDetail& topic,
               const std::vector<api::Note>&) override {
    // The service lists ratings newest first.
    if (topic.Ratings.empty()) return ok();
    const api::Rating& newest = topic.Ratings.front();
    // Only the top of the scale counts, so a 1 on a scale of 1 to 5 becomes 1 star, not the lowest
    // rating.
    const auto rating = letterboxdRating(newest.Score, topic.ScaleMax);
    if (!rating) return ok();
    // The year needs both a linked work and a year on it; otherwise the column stays empty and the
    // row is still written.
    const std::string year = topic.Work && topic.Work->Year ? std::to_string(*topic.Work->Year) : "";
    return sink_.write(
        csvRow({letterboxdDate(newest.ExperiencedAt), topic.Name, year, "", plainNumber(*rating)}, lineEnd_));
  }

  Status endCategory() override { return ok(); }
  Status collection(const api::CollectionDetail&) override { return ok(); }
  Status end() override { return ok(); }

 private:
  exportSink& sink_;
  std::string lineEnd_;
};

}  // namespace

std::string csvField(std::string_view text) {
  std::string field = toValidUtf8(text);
  // Checked after the UTF-8 repair, so the decision is made on the text that is written. An empty
  // field stays empty, without quotes.
  if (field.find_first_of(",\"\r\n") == std::string::npos) return field;
  std::string quoted = "\"";
  for (char c : field) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

std::optional<double> letterboxdRating(double score, int scaleMax) {
  // A NaN would pass through the rounding and clamping below, and an infinity would come out as a
  // plausible rating.
  if (scaleMax <= 0 || !std::isfinite(score)) return std::nullopt;
  // Counts half stars, with ties rounded away from zero: 73 of 100 is 7.3, so 7 halves or 3.5
  // stars; 7.5 of 10 is 7.5, so 8 halves or 4 stars.
  const double halves = std::round(score / scaleMax * 10);
  // Clamped while still in halves: 0 becomes 1 half, or 0.5 stars, and 120 of 100 becomes 10
  // halves, or 5 stars.
  return std::clamp(halves, 1.0, 10.0) / 2;
}

std::unique_ptr<libraryWriter> newCsvLibraryWriter(exportSink& sink, std::string lineEnd) {
  return std::make_unique<csvLibraryWriter>(sink, std::move(lineEnd));
}

std::unique_ptr<libraryWriter> newLetterboxdLibraryWriter(exportSink& sink, std::string lineEnd) {
  return std::make_unique<letterboxdLibraryWriter>(sink, std::move(lineEnd));
}

}  // namespace plovrin
