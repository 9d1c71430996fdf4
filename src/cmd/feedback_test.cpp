// The feedback group and the report command against a fake service: the list with its replies,
// what is sent (as JSON, or as a form with a screenshot), and the mistakes caught before the
// sign-in check.
#include <gtest/gtest.h>

#include "fake_service/fake_service.h"
#include "support/command_test.h"

namespace plovrin {
namespace {

// The context expected with each JSON body, spliced as text into the expected bodies below.
const std::string kSentContext = R"({"page": "cli", "theme": "terminal", "viewport": "terminal"})";

class FeedbackCommand : public CommandTest {};

TEST_F(FeedbackCommand, ListShowsFirstLinesAndTheDaySent) {
  // The first message has leading blanks and a second line, neither of which may reach the table.
  // The second item has no reply and a null message and date, which must print as empty cells
  // rather than fail.
  service.on("GET", "/v1/feedback", FakeService::json(200, R"({"data": [
      {"id": "f1", "type": "idea", "status": "answered", "message": "  Sort collections\nby the date rated",
       "reply": "Good idea: it is on our list, and it should come before the end of the year, we think.",
       "repliedAt": "2026-12-02T09:00:00Z", "createdAt": "2026-12-01T10:00:00Z"},
      {"id": "f2", "type": "report", "status": "open", "reason": "spam", "message": null,
       "createdAt": null}]})"));
  auto plain = run({"feedback", "list"});
  EXPECT_EQ(plain.code, 0) << plain.err;
  // The long reply is cut to 60 characters: 57 of its own and three dots. Empty cells still take
  // their column's width, hence the blanks that end the f2 line.
  EXPECT_EQ(plain.out,
            "ID  TYPE    STATUS    SENT        MESSAGE           REPLY\n"
            "f1  idea    answered  2026-12-01  Sort collections  "
            "Good idea: it is on our list, and it should come before t...\n"
            "f2  report  open                                    \n");
  EXPECT_EQ(plain.err, "");
  // Quiet output is the IDs alone, one on each line in the service's order, without a header.
  EXPECT_EQ(run({"feedback", "list", "-q"}).out, "f1\nf2\n");
}

TEST_F(FeedbackCommand, AnEmptyListSaysSo) {
  service.on("GET", "/v1/feedback", FakeService::json(200, R"({"data": []})"));
  auto result = run({"feedback", "list"});
  EXPECT_EQ(result.out, "");
  // The notice goes to stderr, so a script reading stdout gets nothing at all.
  EXPECT_EQ(result.err, "Nothing here.\n");
}

TEST_F(FeedbackCommand, SendJoinsTheWordsOrReadsStdin) {
  // An empty message in the answer makes the command print its own thanks.
  service.on("POST", "/v1/feedback", FakeService::json(201, R"({"message": ""})"));
  // Three words are given, the last with a blank inside; they must arrive as one message, joined
  // by single blanks.
  auto words = run({"feedback", "send", "idea", "Sort", "by", "date rated"});
  EXPECT_EQ(words.code, 0) << words.err;
  EXPECT_EQ(words.out, "Thank you, it is sent.\n");
  EXPECT_EQ(
      bodyOf(service.last()),
      jsonText(R"({"type": "idea", "message": "Sort by date rated", "context": )" + kSentContext + "}"));

  // With text in the answer, the service's sentence replaces the command's own.
  service.on("POST", "/v1/feedback", FakeService::json(201, R"({"message": "Thanks, Mara!"})"));
  auto piped = run({"feedback", "send", "problem", "-"}, "The table\nbreaks.\r\n");
  EXPECT_EQ(piped.out, "Thanks, Mara!\n");
  // The line break inside the text is kept, while the "\r\n" at its end is dropped.
  EXPECT_EQ(service.last().json()["message"], "The table\nbreaks.");
}

TEST_F(FeedbackCommand, AScreenshotGoesAsAForm) {
  service.on("POST", "/v1/feedback", FakeService::json(201, R"({"message": "Got it."})"));
  // The length is given because the data ends in a NUL byte: built from the bare literal, the
  // string would stop at 8 bytes and lose it. The comparison at the end of the test thus also
  // shows that binary data arrives whole.
  const std::string png("\x89PNG\r\n\x1a\n\0", 9);
  const std::string path = folder.write("broken-table.png", png);
  struct Case {
    std::vector<std::string> args;
    std::string stdinText;
    std::string message;
    std::string fileName;
  };
  // The cases take the image from a file with the message in words, from a file with the message
  // on stdin, and from stdin itself. The last has no path to take a name from, so the part is
  // called "screenshot". Each case begins with the type, which the loop compares with the form's
  // type part.
  const std::vector<Case> cases = {
      {{"other", "See", "this", "--screenshot", path}, "", "See this", "broken-table.png"},
      {{"problem", "-", "--screenshot", path}, "It breaks\n", "It breaks", "broken-table.png"},
      {{"problem", "It", "breaks", "--screenshot", "-"}, png, "It breaks", "screenshot"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message + " " + c.fileName);
    std::vector<std::string> args = {"feedback", "send"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto result = run(args, c.stdinText);
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.out, "Got it.\n");
    const auto sent = service.last();
    // An assertion rather than an expectation, because the next line dereferences the pointer.
    ASSERT_NE(sent.part("message"), nullptr);
    EXPECT_EQ(sent.part("message")->content, c.message);
    EXPECT_EQ(sent.part("type")->content, c.args[0]);
    // In a form the context is sent as separate bracketed fields, not as the nested object of the
    // JSON body.
    EXPECT_EQ(sent.part("context[page]")->content, "cli");
    const RecordedPart* file = sent.part("screenshot");
    // Stops the test if the part is missing, before its name and content are read through the
    // pointer.
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->filename, c.fileName);
    EXPECT_EQ(file->content, png);
  }
}

TEST_F(FeedbackCommand, ReportSendsTheTargetWithoutItsAt) {
  // The empty message again brings out the command's own sentence, which the loop expects for each
  // target.
  service.on("POST", "/v1/reports", FakeService::json(201, R"({"message": ""})"));
  struct Case {
    std::vector<std::string> args;
    std::string stdinText;
    std::string body;
  };
  // Only the profile is written with an "@", and its target_id must come without it. The note case
  // gives no details, so its body has no such key, not an empty one. The topic case reads them
  // from stdin, keeping the inner line break and dropping the last.
  const std::vector<Case> cases = {
      {{"profile", "@spammer42", "--reason", "harassment", "--details", "Insults"},
       "",
       R"({"target_type": "profile", "target_id": "spammer42", "reason": "harassment", "context": )" +
           kSentContext + R"(, "details": "Insults"})"},
      {{"note", "n7k2p9qx", "--reason", "spam"},
       "",
       R"({"target_type": "note", "target_id": "n7k2p9qx", "reason": "spam", "context": )" + kSentContext +
           "}"},
      {{"topic", "dune-d3d3d3", "--reason", "copyright", "--details", "-"},
       "The cover is\nmine.\n",
       R"({"target_type": "topic", "target_id": "dune-d3d3d3", "reason": "copyright", "context": )" +
           kSentContext + R"(, "details": "The cover is\nmine."})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    std::vector<std::string> args = {"report"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto result = run(args, c.stdinText);
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.out, "Reported. Thank you.\n");
    EXPECT_EQ(bodyOf(service.last()), jsonText(c.body));
  }
}

TEST_F(FeedbackCommand, MistakesAreCaughtBeforeTheSignInCheck) {
  struct Case {
    std::vector<std::string> args;
    std::string stdinText;
    std::string message;
  };
  // The accepted values are listed alphabetically in the errors, whatever order the code names
  // them in. Matching is exact, so "Spam" is refused where "spam" passes. The message made of " "
  // and "" shows that having enough arguments does not make it non-blank, and the "\r\n \n" case
  // shows the same for stdin.
  const std::vector<Case> cases = {
      {{"feedback", "send", "bug", "It", "breaks"},
       "",
       "the type is one of idea, other, problem, got \"bug\""},
      {{"feedback", "send", "idea", " ", ""}, "", "the note is empty"},
      {{"feedback", "send", "idea", "-"}, "\r\n \n", "the note is empty"},
      {{"feedback", "send", "idea", "-", "--screenshot", "-"},
       "words",
       "only one value can be read from stdin (-) per command"},
      {{"feedback", "send", "idea"}, "", "requires at least 2 arg(s), only received 1"},
      {{"report", "topic", "x"},
       "",
       "--reason is one of copyright, harassment, inappropriate, other, spam, got \"\""},
      {{"report", "user", "mara", "--reason", "spam"},
       "",
       "what is reported is one of collection, note, profile, topic, got \"user\""},
      {{"report", "note", "n1", "--reason", "Spam"},
       "",
       "--reason is one of copyright, harassment, inappropriate, other, spam, got \"Spam\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    // Run without a sign-in, so a check made too late would show up as exit code 4 instead of 2.
    auto result = signedOut(c.args, RunOptions{.stdinText = c.stdinText});
    EXPECT_EQ(result.code, 2);
    EXPECT_EQ(result.err, "Error: " + c.message + "\n" + kUsageHint);
  }
  // Well-formed commands get past the argument checks and stop at the sign-in, which has its own
  // exit code.
  EXPECT_EQ(signedOut({"feedback", "send", "idea", "Hello"}).code, 4);
  EXPECT_EQ(signedOut({"report", "note", "n1", "--reason", "spam"}).code, 4);
  // Covers the whole test: neither the mistakes nor the two signed-out commands may have sent a
  // request.
  EXPECT_EQ(service.count(), 0u);
}

TEST_F(FeedbackCommand, TheServiceRefusingTheTextSaysWhy) {
  // The answer has a general message and one for the field; the user must see both.
  service.on("POST", "/v1/feedback", FakeService::json(422, R"({"message": "The message is too short.",
               "errors": {"message": ["The message must be at least 10 characters."]}})"));
  auto result = run({"feedback", "send", "idea", "Hi"});
  // A refusal by the service exits with 1, apart from 2 for a usage mistake and 4 for a missing
  // sign-in.
  EXPECT_EQ(result.code, 1);
  EXPECT_NE(result.err.find("The message is too short."), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("The message must be at least 10 characters."), std::string::npos) << result.err;
}

}  // namespace
}  // namespace plovrin
