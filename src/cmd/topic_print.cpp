/*
 * Turns a topic and its parts into text for people. printTopic writes the heading lines, skipping
 * those with no data, and ends with either a ratings table or a note that there are none. The
 * table and the status line are built from the small text functions, which pass their numbers
 * through plainNumber. Nothing is kept between calls except the fixed list of statuses, and a
 * failure to write the table is returned to the caller.
 */
#include "cmd/topic_print.h"

#include <fmt/format.h>

#include <charconv>
#include <ostream>

#include "ui/score.h"
#include "ui/table.h"
#include "ui/text.h"

namespace plovrin {

const std::vector<std::string>& trackingStatuses() {
  // Made at first use: nothing of the program is built before main runs.
  static const std::vector<std::string> statuses = {"planned", "in_progress", "finished", "paused",
                                                    "dropped"};
  return statuses;
}

std::string plainNumber(double value) {
  // Fixed notation with no precision is the shortest text that reads back as the same number.
  char buffer[400];
  // The buffer has room for any finite double in this form: the largest has 309 digits before the
  // point, and the smallest needs about 330 characters with its leading zeros.
  auto [end, problem] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  if (problem != std::errc()) return fmt::format("{}", value);
  return std::string(buffer, end);
}

std::string progressOf(const api::Tracking& tracking) {
  // Tests whether a value is present, not whether it is zero: a current value of 0 gives "  0",
  // while a total of 412 alone gives an empty text.
  if (!tracking.ProgressCurrent) return "";
  std::string text = "  " + plainNumber(*tracking.ProgressCurrent);
  if (tracking.ProgressTotal) text += "/" + plainNumber(*tracking.ProgressTotal);
  if (tracking.ProgressUnit && !tracking.ProgressUnit->empty()) text += " " + *tracking.ProgressUnit;
  return text;
}

std::string dimensionsOf(const api::Rating& rating) {
  std::string text;
  for (const auto& dimension : rating.Dimensions) {
    if (!text.empty()) text += ", ";
    text += dimension.Name + " " + plainNumber(dimension.Score);
  }
  return text;
}

Status ratingsTable(std::ostream& out, const api::TopicDetail& topic) {
  std::vector<std::vector<std::string>> rows;
  rows.reserve(topic.Ratings.size());
  for (const auto& rating : topic.Ratings) {
    // A missing date and an empty one both show as "undated".
    const bool dated = rating.ExperiencedAt && !rating.ExperiencedAt->empty();
    rows.push_back({rating.ID, dated ? *rating.ExperiencedAt : "undated",
                    ui::Score(topic.ScaleMin, topic.ScaleMax, rating.Score), dimensionsOf(rating),
                    ui::firstLine(rating.Notes)});
  }
  // The rows stand in the order of topic.Ratings; nothing is sorted here.
  return ui::Table(out, {"RATING", "DATE", "SCORE", "DIMENSIONS", "NOTE"}, rows);
}

Status printTopic(std::ostream& out, const api::TopicDetail& topic) {
  out << topic.Name;
  if (!topic.CategoryName.empty()) out << " \u00b7 " << topic.CategoryName;
  out << '\n';
  if (!topic.Description.empty()) out << topic.Description << '\n';
  if (topic.Work) {
    // The comma belongs to the year, so a work without one prints as "(kind)" and not "(kind, )".
    std::string year = topic.Work->Year ? fmt::format(", {}", *topic.Work->Year) : "";
    out << fmt::format("About: {} ({}{})\n", topic.Work->Title, topic.Work->Kind, year);
  }
  // Progress is printed only as part of the status line, so a topic with progress but no status
  // shows neither.
  if (topic.Tracking && topic.Tracking->Status && !topic.Tracking->Status->empty()) {
    out << fmt::format("Status: {}{}\n", *topic.Tracking->Status, progressOf(*topic.Tracking));
  }
  if (topic.Ratings.empty()) {
    out << "\nNot rated yet.\n";
  } else {
    out << '\n';
    PLOVRIN_CHECK(ratingsTable(out, topic));
  }
  return ok();
}

}  // namespace plovrin
