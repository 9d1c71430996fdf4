// Story images to share: a 1080x1920 PNG of one of the caller's ratings, their recap of a year,
// a collection they can see, or how their taste compares with someone's, in one of three
// themes. The pictures are boxes and bands, no text: a score is a row of ten boxes lit up to
// it, a list is a bar for each item as long as its score.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "sandbox/collections/collection_contents.h"
#include "sandbox/library/rules.h"
#include "sandbox/routes.h"
#include "sandbox/social/comparison.h"
#include "sandbox/social/people.h"
#include "sandbox/social/seen_ratings.h"
#include "sandbox/stats/recaps.h"
#include "sandbox/stats/story_png.h"

namespace plovrin::sandbox {

namespace {

struct StoryTheme {
  std::string_view name;
  Rgb background, panel, accent, muted;
};

constexpr StoryTheme kStoryThemes[] = {
    {"ink", {28, 25, 23}, {41, 37, 36}, {245, 158, 11}, {87, 83, 78}},
    {"terra", {194, 65, 12}, {154, 52, 18}, {254, 243, 199}, {234, 88, 12}},
    {"cream", {254, 243, 199}, {253, 230, 138}, {28, 25, 23}, {214, 211, 209}},
};

constexpr int kMargin = 66;
constexpr int kInnerWidth = kStoryWidth - 2 * kMargin;
constexpr size_t kStoryBars = 8;

Result<StoryTheme> storyTheme(const Call& call) {
  std::string name = call.queryValue("theme").value_or("");
  if (name.empty()) return kStoryThemes[0];
  for (const auto& theme : kStoryThemes) {
    if (theme.name == name) return theme;
  }
  return fieldError("theme", "The theme must be ink, terra or cream.");
}

// A story's frame: a band at the top with an accent line under it, and one at the bottom.
Canvas storyFrame(const StoryTheme& theme) {
  Canvas canvas(kStoryWidth, kStoryHeight, theme.background);
  canvas.fill(0, 0, kStoryWidth, 160, theme.panel);
  canvas.fill(0, 160, kStoryWidth, 16, theme.accent);
  canvas.fill(0, kStoryHeight - 120, kStoryWidth, 120, theme.panel);
  return canvas;
}

// Ten boxes in a row, lit up to the score out of 10 (the last one in part).
void drawScore(Canvas& canvas, const StoryTheme& theme, double outOfTen, int y) {
  constexpr int kGap = 12;
  constexpr int kBox = (kInnerWidth - 9 * kGap) / 10;
  constexpr int kHeight = 240;
  double lit = std::clamp(outOfTen, 0.0, 10.0);
  for (int i = 0; i < 10; ++i) {
    int x = kMargin + i * (kBox + kGap);
    canvas.fill(x, y, kBox, kHeight, theme.muted);
    double share = std::clamp(lit - i, 0.0, 1.0);
    canvas.fill(x, y, static_cast<int>(std::lround(kBox * share)), kHeight, theme.accent);
  }
}

// A bar for each score out of 10 (none: an empty bar), from y down.
void drawBars(Canvas& canvas, const StoryTheme& theme, const std::vector<std::optional<double>>& scores,
              int y) {
  constexpr int kHeight = 90;
  constexpr int kGap = 30;
  for (size_t i = 0; i < scores.size() && i < kStoryBars; ++i) {
    int top = y + static_cast<int>(i) * (kHeight + kGap);
    canvas.fill(kMargin, top, kInnerWidth, kHeight, theme.muted);
    if (scores[i]) {
      double share = std::clamp(*scores[i] / 10, 0.0, 1.0);
      canvas.fill(kMargin, top, static_cast<int>(std::lround(kInnerWidth * share)), kHeight, theme.accent);
    }
  }
}

// Lines of a note, drawn as thin bands as long as the text's lines would be.
void drawNote(Canvas& canvas, const StoryTheme& theme, const std::string& note, int y) {
  constexpr size_t kLineCharacters = 40;
  canvas.fill(kMargin, y, kInnerWidth, 420, theme.panel);
  size_t lines = std::min<size_t>(6, (note.size() + kLineCharacters - 1) / kLineCharacters);
  for (size_t i = 0; i < lines; ++i) {
    size_t characters = std::min(kLineCharacters, note.size() - i * kLineCharacters);
    int width = static_cast<int>((kInnerWidth - 80) * characters / kLineCharacters);
    canvas.fill(kMargin + 40, y + 40 + static_cast<int>(i) * 60, width, 24, theme.muted);
  }
}

Result<Canvas> ratingStory(const Call& call, const StoryTheme& theme, const std::string& pid) {
  PLOVRIN_TRY(auto rating, ratingSeen(call.db, call.me().id, pid));
  if (!rating || rating->userID != call.me().id) return notFound(fmt::format("You have no rating {}.", pid));
  Canvas canvas = storyFrame(theme);
  drawScore(canvas, theme, rating->outOfTen(), 700);
  std::string withNote = call.queryValue("note").value_or("");
  if (withNote == "1" || withNote == "true") {
    PLOVRIN_TRY(auto row, call.db.one("SELECT notes FROM ratings WHERE id = ?", {rating->id}));
    std::string note = row->text("notes");
    if (!note.empty()) drawNote(canvas, theme, note, 1100);
  }
  return canvas;
}

Result<Canvas> recapStory(const Call& call, const StoryTheme& theme, const std::string& subject) {
  PLOVRIN_TRY(auto year, recapYear(subject));
  PLOVRIN_TRY(auto recap, recapJSON(call, call.me(), year));
  Canvas canvas = storyFrame(theme);
  const JSON& average = recap["headline"]["averageScore"];
  drawScore(canvas, theme, average.is_number() ? average.get<double>() : 0, 320);
  std::vector<std::optional<double>> scores;
  for (const auto& topic : recap["topRated"]) scores.push_back(topic["score"].get<double>());
  drawBars(canvas, theme, scores, 700);
  return canvas;
}

Result<Canvas> collectionStory(const Call& call, const StoryTheme& theme, const std::string& pid) {
  PLOVRIN_TRY(auto collection, visibleCollection(call, pid));
  PLOVRIN_TRY(auto entries, collectionContents(call, collection));
  std::vector<std::optional<double>> scores;
  for (const auto& entry : entries) scores.push_back(entry.topic.outOfTen());
  Canvas canvas = storyFrame(theme);
  drawBars(canvas, theme, scores, 320);
  return canvas;
}

Result<Canvas> compareStory(const Call& call, const StoryTheme& theme, const std::string& username) {
  PLOVRIN_TRY(auto person, personNamed(call, username));
  PLOVRIN_TRY(auto taste, compareWith(call, person));
  Canvas canvas = storyFrame(theme);
  drawScore(canvas, theme, taste.agreement.value_or(0) / 10, 320);
  // Each thing both rated: the caller's score and theirs, one bar under the other.
  std::vector<std::optional<double>> scores;
  for (size_t i = 0; i < taste.both.size() && scores.size() + 2 <= kStoryBars; ++i) {
    scores.push_back(taste.both[i].mine.outOfTen());
    scores.push_back(taste.both[i].theirs.outOfTen());
  }
  drawBars(canvas, theme, scores, 700);
  return canvas;
}

Result<Reply> storyImage(Call& call) {
  PLOVRIN_TRY(auto theme, storyTheme(call));
  const std::string& kind = call.param("kind");
  const std::string& subject = call.param("subject");
  std::optional<Canvas> canvas;
  if (kind == "ratings") {
    PLOVRIN_TRY(auto drawn, ratingStory(call, theme, subject));
    canvas = std::move(drawn);
  } else if (kind == "recap") {
    PLOVRIN_TRY(auto drawn, recapStory(call, theme, subject));
    canvas = std::move(drawn);
  } else if (kind == "collections") {
    PLOVRIN_TRY(auto drawn, collectionStory(call, theme, subject));
    canvas = std::move(drawn);
  } else if (kind == "compare") {
    PLOVRIN_TRY(auto drawn, compareStory(call, theme, subject));
    canvas = std::move(drawn);
  } else {
    return notFound(
        fmt::format("There are no stories of {}; there are ratings, recap, collections and compare.", kind));
  }
  PLOVRIN_TRY(auto bytes, canvas->png());
  Reply reply;
  reply.raw = std::move(bytes);
  reply.contentType = "image/png";
  return reply;
}

}  // namespace

void addStoryRoutes(Router& router) {
  router.add("GET", "/v1/stories/{kind}/{subject}", Access::signedIn, storyImage);
}

}  // namespace plovrin::sandbox
