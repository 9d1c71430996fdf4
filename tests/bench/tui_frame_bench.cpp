// Key press to frame in a long list: the interactive mode with one category of 10,000 topics
// (one page, from a FakeService), timed from the down key through update, view and the renderer's
// bytes for the rows that changed. Prints the median and 99th percentile per key press, and the
// bytes written for a cursor move inside the list window and for one that scrolls it.
//
//   tui_frame_bench [topics] [presses] [width] [height]
//
// Run by hand (scripts/bench-ui), not by CTest: its figures depend on the machine.
#include <fmt/core.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "fake_service/fake_service.h"
#include "support/tui_testing.h"
#include "tui/term/renderer.h"

namespace plovrin {
namespace {

using Clock = std::chrono::steady_clock;

std::string topicsPage(int count) {
  std::string body = R"({"data": [)";
  for (int i = 0; i < count; ++i) {
    if (i > 0) body += ',';
    const std::string rating = i % 3 == 0 ? "null" : fmt::format("{}", 1 + (i % 19) / 2.0);
    body += fmt::format(R"({{"id": "t{0}", "name": "Topic number {0} with a longish name", "rating": {1},)"
                        R"( "scaleMin": 1, "scaleMax": 10}})",
                        i, rating);
  }
  body += fmt::format(R"(], "pagination": {{"currentPage": 1, "lastPage": 1, "total": {}}}}})", count);
  return body;
}

// Runs the command and everything that follows from it; false when the model quit.
bool settle(tui::Model& model, const tui::term::Cmd& command) {
  for (const tui::term::Msg& msg : tui::testing::runCommand(command)) {
    if (msg.is<tui::term::QuitRequest>()) return false;
    if (!settle(model, model.update(msg))) return false;
  }
  return true;
}

double percentile(std::vector<double> sorted, double p) {
  std::sort(sorted.begin(), sorted.end());
  const auto at = static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1) + 0.5);
  return sorted[at];
}

int argument(int argc, char** argv, int index, int fallback) {
  return argc > index ? std::max(1, std::atoi(argv[index])) : fallback;
}

int run(int argc, char** argv) {
  const int topics = argument(argc, argv, 1, 10000);
  const int presses = std::min(argument(argc, argv, 2, 2000), topics - 1);
  const int width = argument(argc, argv, 3, 80);
  const int height = argument(argc, argv, 4, 24);

  FakeService service;
  service.on("GET", "/v1/me", FakeService::json(200, R"({"data": {"name": "Mara", "username": "mara"}})"));
  service.on("GET", "/v1/notifications", FakeService::json(200, R"({"data": [], "unreadCount": 0})"));
  service.on("GET", "/v1/categories",
             FakeService::json(
                 200, fmt::format(R"({{"data": [{{"id": "c", "name": "Long list", "topicsCount": {}}}]}})",
                                  topics)));
  service.on("GET", "/v1/categories/c/topics", FakeService::json(200, topicsPage(topics)));

  // Colour on, as most people run it: the selected row and the boxes carry SGR sequences.
  auto model = tui::New(tui::testing::optionsFor(service), true);
  model->update(tui::term::WindowSizeMsg{width, height});
  settle(*model, model->init());
  settle(*model, model->update(tui::testing::key("l")));
  settle(*model, model->update(tui::testing::key("enter")));
  if (model->view().find(fmt::format("Topic number {}", 0)) == std::string::npos) {
    fmt::print(stderr, "the list did not load:\n{}\n", model->view());
    return 1;
  }

  tui::term::Renderer renderer(width, height);
  renderer.render(model->view());

  std::vector<double> millis;
  millis.reserve(static_cast<std::size_t>(presses));
  std::size_t bytesInWindow = 0;   // the first press: the cursor moves down one row on screen
  std::size_t bytesScrolling = 0;  // the last press: the window scrolls by one row
  for (int i = 0; i < presses; ++i) {
    const auto start = Clock::now();
    settle(*model, model->update(tui::testing::key("down")));
    const std::string bytes = renderer.render(model->view());
    millis.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    if (i == 0) bytesInWindow = bytes.size();
    bytesScrolling = bytes.size();
  }

  fmt::print(
      "key press to frame, {} topics, {}x{}, {} presses: median {:.3f} ms, p99 {:.3f} ms, max {:.3f} ms\n",
      topics, width, height, presses, percentile(millis, 0.5), percentile(millis, 0.99),
      *std::max_element(millis.begin(), millis.end()));
  fmt::print("bytes written for a one-row cursor move: {} inside the window, {} when the window scrolls\n",
             bytesInWindow, bytesScrolling);
  return 0;
}

}  // namespace
}  // namespace plovrin

int main(int argc, char** argv) { return plovrin::run(argc, argv); }
