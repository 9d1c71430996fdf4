/*
 * Writes the headline figures and the yearly recap as text to a stream the caller supplies.
 * printRecap puts printHeadline's five lines between its title and the table of best topics, and a
 * failure of that table ends the recap early with its error.
 */
#include "cmd/recap_print.h"

#include <fmt/format.h>

#include "ui/score.h"
#include "ui/table.h"

namespace plovrin {

void printHeadline(std::ostream& out, const api::Headline& headline) {
  out << fmt::format("Ratings         {}\n", headline.Ratings);
  out << fmt::format("Finished        {}\n", headline.Finished);
  out << fmt::format("Average score   {}\n",
                     headline.AverageScore ? ui::Score(1, 10, *headline.AverageScore) : "none yet");
  out << fmt::format("Active days     {}\n", headline.ActiveDays);
  // Exactly 1 takes the singular, so a streak of 0 prints "0 days".
  out << fmt::format("Longest streak  {} {}\n", headline.LongestStreak,
                     headline.LongestStreak == 1 ? "day" : "days");
}

Status printRecap(std::ostream& out, const api::Recap& recap) {
  out << recap.Year << " in review";
  if (!recap.Owner.Name.empty()) out << " \u00b7 " << recap.Owner.Name;
  out << "\n\n";
  printHeadline(out, recap.Headline);
  if (!recap.TopRated.empty()) {
    out << '\n';
    std::vector<std::vector<std::string>> rows;
    rows.reserve(recap.TopRated.size());
    for (const auto& topic : recap.TopRated) {
      rows.push_back({topic.CategoryID, topic.ID, topic.Name, ui::Score(1, 10, topic.Score)});
    }
    PLOVRIN_CHECK(ui::Table(out, {"CATEGORY", "ID", "BEST OF THE YEAR", "SCORE (OF 10)"}, rows));
  }
  // Both conditions matter: a recap can be marked shared while its address is empty, and then no
  // line is printed.
  if (recap.IsShared && !recap.ShareURL.empty()) out << "\nPublished at " << recap.ShareURL << '\n';
  return ok();
}

}  // namespace plovrin
