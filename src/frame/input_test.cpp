// Argument values: stdin texts and lists, uploads and downloads, scales, key=value pairs, choices
// and years.
#include "frame/input.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <streambuf>

#include "fake_service/fake_service.h"
#include "frame/app.h"
#include "support/temp_folder.h"

namespace plovrin {
namespace {

int exitOf(const Error& err) { return exitCode(err); }

// An App wired to string streams, with the given text as its stdin. The streams are declared
// before the App because members are built in that order and the App is constructed from them.
struct Stdin {
  explicit Stdin(std::string text) : in(std::move(text)) {}
  std::istringstream in;
  std::ostringstream out, err;
  App app{in, out, err, [](std::string_view) { return std::string(); }};
};

// A stream whose reading fails, as a broken pipe or device would.
struct failingBuffer : std::streambuf {
  // The istream catches this exception and sets its bad bit instead of passing it on, which is the
  // state takeStdin checks for after its loop.
  int_type underflow() override { throw std::ios_base::failure("device gone"); }
};

TEST(Text, AValueOtherThanADashIsItself) {
  Stdin s("unused");
  // "- " and "--" show that the comparison is exact: only a lone dash means stdin.
  for (std::string value : {"", "a note", "--", "- "}) {
    auto got = s.app.text(value);
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, value);
  }
  // The flag must stay clear, or a later "-" in the same command would be refused although nothing
  // was read.
  EXPECT_FALSE(s.app.stdinTaken);
}

// Blanks before the final line end and line ends at the start or in the middle must all survive;
// only the run of \r and \n at the very end goes.
TEST(Text, StdinLosesTrailingLineEndsOnly) {
  struct Case {
    std::string stdinText, want;
  } cases[] = {
      {"a note\r\n\r\n", "a note"},
      {"a note  \n", "a note  "},
      {"\n  first\n\nsecond\n", "\n  first\n\nsecond"},
      {"", ""},
  };
  for (const auto& c : cases) {
    Stdin s(c.stdinText);
    auto got = s.app.text("-");
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, c.want) << cli::goQuote(c.stdinText);
    // Holds for the empty input too: stdin counts as taken even when it had nothing to give.
    EXPECT_TRUE(s.app.stdinTaken);
  }
}

// App::text, App::upload and App::lines share the one stdinTaken flag, so after the first read
// each of them must fail with a usage error.
TEST(Text, StdinIsReadOncePerCommand) {
  Stdin s("note\n");
  ASSERT_TRUE(s.app.text("-"));
  auto second = s.app.text("-");
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().message(), "only one value can be read from stdin (-) per command");
  EXPECT_EQ(exitOf(second.error()), 2);
  auto upload = s.app.upload(Context::background(), "-", "cover");
  ASSERT_FALSE(upload);
  EXPECT_EQ(exitOf(upload.error()), 2);
  auto lines = s.app.lines({"-"});
  ASSERT_FALSE(lines);
  EXPECT_EQ(exitOf(lines.error()), 2);
}

// Unlike a second use of "-", which is a usage error with exit code 2, a broken stream gives exit
// code 1. The flag is set before reading starts, so it is true afterwards even though no text came
// back.
TEST(Text, AFailedReadIsAPlainErrorAndStillTakesStdin) {
  failingBuffer broken;
  std::istream in(&broken);
  std::ostringstream out, err;
  App app(in, out, err, [](std::string_view) { return std::string(); });
  auto got = app.text("-");
  ASSERT_FALSE(got);
  EXPECT_TRUE(got.error().message().starts_with("read stdin: ")) << got.error().message();
  EXPECT_EQ(exitOf(got.error()), 1);
  EXPECT_TRUE(app.stdinTaken);
}

TEST(Text, StdinOfTwentyMebibytesIsWholeAndOneByteMoreIsRefused) {
  // A text of exactly the limit ends the loop by running out of input, not by size, and must come
  // back whole.
  Stdin exact(std::string(kMaxInputBytes, 'x'));
  auto whole = exact.app.text("-");
  ASSERT_TRUE(whole) << whole.error().message();
  EXPECT_EQ(whole->size(), kMaxInputBytes);

  // The extra byte is the one takeStdin asks for beyond the limit; reading it is what turns the
  // result into an error.
  Stdin over(std::string(kMaxInputBytes + 1, 'x'));
  auto refused = over.app.text("-");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "read stdin: the input is larger than 20 MiB; nothing was sent");
  EXPECT_EQ(exitOf(refused.error()), 1);
}

TEST(Lines, ADashAloneReadsWordsFromStdin) {
  {
    // Mixes a space, a line break followed by a tab, and a blank before \r\n, so runs of different
    // white space must count as one gap and leave no empty word at the end.
    Stdin s("films-k7qm2x books-a1b2c3\n\t games-x9y8z7 \r\n");
    auto got = s.app.lines({"-"});
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, (std::vector<std::string>{"films-k7qm2x", "books-a1b2c3", "games-x9y8z7"}));
  }
  {
    Stdin s("");
    // Empty stdin is an empty list, not an error; a command that needs at least one id has to
    // check for that itself.
    auto got = s.app.lines({"-"});
    ASSERT_TRUE(got);
    EXPECT_TRUE(got->empty());
  }
  {
    // Among other arguments, "-" is an argument like any other and stdin is left alone.
    Stdin s("unused");
    auto got = s.app.lines({"a", "-"});
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, (std::vector<std::string>{"a", "-"}));
    EXPECT_FALSE(s.app.stdinTaken);
  }
}

TEST(Upload, StdinKeepsItsBytesAndIsNamedByTheField) {
  // The bytes end in a line feed, which App::text would strip. Getting all eight back shows that
  // upload reads stdin without that trimming.
  Stdin s(std::string("\x89PNG\r\n\x1a\n", 8));
  auto got = s.app.upload(Context::background(), "-", "cover");
  ASSERT_TRUE(got);
  EXPECT_EQ(got->Field, "cover");
  EXPECT_EQ(got->Name, "cover");
  EXPECT_EQ(got->Content, std::string("\x89PNG\r\n\x1a\n", 8));
}

TEST(Upload, AFileOnDisk) {
  TempFolder dir;
  auto path = dir.write("poster.jpg", "jpeg bytes");

  Stdin s("");
  auto got = s.app.upload(Context::background(), path, "cover");
  ASSERT_TRUE(got);
  EXPECT_EQ(got->Field, "cover");
  // Only the last element of the path becomes the name; the folder is dropped.
  EXPECT_EQ(got->Name, "poster.jpg");
  EXPECT_EQ(got->Content, "jpeg bytes");

  auto missing = s.app.upload(Context::background(), dir.path("gone.jpg"), "cover");
  ASSERT_FALSE(missing);
  // A path that cannot be read is treated as a wrong argument, hence 2, whereas a failed read of
  // stdin gives 1.
  EXPECT_EQ(exitOf(missing.error()), 2);
  EXPECT_TRUE(missing.error().message().starts_with("cannot read " + dir.path("gone.jpg") + ": "))
      << missing.error().message();
}

// The query and fragment are cut before the path is looked at, and trailing slashes are dropped,
// so "/covers/dune/" gives "dune". An address with no path, a bare "/" or a broken escape falls
// back to the field name.
TEST(Download, NameComesFromTheAddressPath) {
  struct Case {
    const char* address;
    const char* want;
  } cases[] = {
      {"https://img.example/covers/dune.jpg", "dune.jpg"},
      {"https://img.example/covers/dune.jpg?size=large#top", "dune.jpg"},
      {"https://img.example/covers/dune/", "dune"},
      {"https://img.example/my%20cover.png", "my cover.png"},
      {"https://img.example", "cover"},
      {"https://img.example/", "cover"},
      {"https://img.example/?q=1", "cover"},
      {"https://img.example/bad%zzescape", "cover"},
  };
  for (const auto& c : cases) EXPECT_EQ(downloadName(c.address, "cover"), c.want) << c.address;
}

TEST(Download, FetchesWithoutTheServiceHeaders) {
  FakeService site;
  site.on("GET", "/covers/dune.jpg", FakeService::text(200, "image bytes", "image/jpeg"));
  auto got = download(Context::background(), site.url() + "/covers/dune.jpg", "cover");
  ASSERT_TRUE(got) << got.error().message();
  EXPECT_EQ(got->Field, "cover");
  EXPECT_EQ(got->Name, "dune.jpg");
  EXPECT_EQ(got->Content, "image bytes");
  // The check is made on the request as the server received it, so it also covers headers the
  // transport might add on its own.
  auto sent = site.last();
  EXPECT_FALSE(sent.hasHeader("Authorization"));
  EXPECT_FALSE(sent.hasHeader("Accept-Language"));
}

TEST(Download, FailuresNameTheAddress) {
  FakeService site;
  site.on("GET", "/gone.jpg", FakeService::text(404, "no"));
  const std::string gone = site.url() + "/gone.jpg";
  auto missing = download(Context::background(), gone, "cover");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "fetch " + gone + ": 404 Not Found");
  EXPECT_EQ(exitOf(missing.error()), 1) << "an outside 404 is no 'not found' of the service";

  // Nothing listens on port 1 of this machine.
  const std::string closed = "http://127.0.0.1:1/x.jpg";
  auto refused = download(Context::background(), closed, "cover");
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().message().starts_with("fetch " + closed + ": ")) << refused.error().message();
  EXPECT_EQ(exitOf(refused.error()), 1);
}

// One redirect stays on the web and must be followed; the other points to a local file and must
// end in an error.
TEST(Download, FollowsRedirectsOnlyToWebAddresses) {
  FakeService site;
  // The target is relative, so it has to be resolved against the address that was asked for.
  site.on("GET", "/old.jpg", FakeService::redirect(302, "/new/cover.jpg"));
  site.on("GET", "/new/cover.jpg", FakeService::text(200, "moved bytes", "image/jpeg"));
  site.on("GET", "/local", FakeService::redirect(302, "file:///etc/passwd"));

  auto moved = download(Context::background(), site.url() + "/old.jpg", "cover");
  ASSERT_TRUE(moved) << moved.error().message();
  EXPECT_EQ(moved->Content, "moved bytes");
  EXPECT_EQ(moved->Name, "old.jpg") << "named by the address given";

  auto local = download(Context::background(), site.url() + "/local", "cover");
  ASSERT_FALSE(local);
  EXPECT_NE(local.error().message().find("not an http or https address"), std::string::npos)
      << local.error().message();
}

TEST(Download, MoreThanTwentyMebibytesIsRefused) {
  FakeService site;
  // The body is 4096 bytes over the limit, and the download must fail as a whole instead of
  // returning the first 20 MiB.
  site.on("GET", "/huge.bin", FakeService::text(200, std::string(kMaxInputBytes + 4096, 'z'), "image/png"));
  const std::string address = site.url() + "/huge.bin";
  auto got = download(Context::background(), address, "cover");
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().message(), "fetch " + address + ": the reply is larger than 20 MiB");
}

TEST(Download, ARedirectToAnotherHostIsFollowedWithoutTheBodyRules) {
  // A GET has no body to protect: a cover may move to another host.
  FakeService first, second;
  second.on("GET", "/cover.jpg", FakeService::text(200, "elsewhere", "image/jpeg"));
  // The redirect carries the full address of the second server, so receiving "elsewhere" proves
  // that the request really moved there.
  first.on("GET", "/cover.jpg", FakeService::redirect(302, second.url() + "/cover.jpg"));
  auto got = download(Context::background(), first.url() + "/cover.jpg", "cover");
  ASSERT_TRUE(got) << got.error().message();
  EXPECT_EQ(got->Content, "elsewhere");
}

// The accepted rows cover both lowest scores, the smallest and largest highest scores (2 and 100),
// blanks around the text and plus signs. The refused ones sit just outside: "2-10" starts too
// high, "1-1" ends too low and "1-101" too high, while "1 - 10" has blanks inside, which are not
// trimmed.
TEST(ParseScale, Table) {
  struct Case {
    std::string text;
    bool ok;
    int min, max;
  } cases[] = {
      {"0-100", true, 0, 100}, {"1-10", true, 1, 10},   {" 1-5 ", true, 1, 5}, {"0-2", true, 0, 2},
      {"+1-+10", true, 1, 10}, {"2-10", false, 0, 0},   {"1-1", false, 0, 0},  {"1-101", false, 0, 0},
      {"1", false, 0, 0},      {"1 - 10", false, 0, 0}, {"a-b", false, 0, 0},  {"-1-10", false, 0, 0},
      {"1-10x", false, 0, 0},  {"", false, 0, 0},
  };
  for (const auto& c : cases) {
    auto got = parseScale(c.text);
    // An assertion, not an expectation, because the lines below read the value or the error,
    // whichever this row says is there.
    ASSERT_EQ(got.ok(), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(got->min, c.min) << c.text;
      EXPECT_EQ(got->max, c.max) << c.text;
    } else {
      // The message quotes the text as it was given, before trimming.
      EXPECT_EQ(got.error().message(),
                "a scale runs from 0 or 1 up to 2..100, such as 1-10 or 0-100, got " + cli::goQuote(c.text));
      EXPECT_EQ(exitOf(got.error()), 2);
    }
  }
}

TEST(ParseKeyValues, LaterKeysWinAndBothSidesAreNeeded) {
  // Four values make three pairs: the second "kind" replaces "book" with "movie", and "q=a=b"
  // splits at its first equals sign only.
  auto got = parseKeyValues("filter", {"kind=book", "year=2024", "kind=movie", "q=a=b"});
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, (std::map<std::string, std::string>{{"kind", "movie"}, {"q", "a=b"}, {"year", "2024"}}));
  for (std::string bad : {"kind", "=book", "kind="}) {
    // The good pair comes first to show that one bad value fails the whole call and no partial map
    // is returned.
    auto failed = parseKeyValues("filter", {"ok=1", bad});
    ASSERT_FALSE(failed) << bad;
    EXPECT_EQ(failed.error().message(), "--filter looks like key=value, got " + cli::goQuote(bad));
    EXPECT_EQ(exitOf(failed.error()), 2);
  }
}

TEST(OneOf, ExactWordsAndASortedList) {
  EXPECT_TRUE(oneOf("--sort", "name", {"updated", "name", "recent"}));
  // Differs from an allowed word only in its capital letter. The words are passed unsorted, so the
  // message below also checks the sorting.
  auto failed = oneOf("--sort", "Name", {"updated", "name", "recent"});
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message(), "--sort is one of name, recent, updated, got \"Name\"");
  EXPECT_EQ(exitOf(failed.error()), 2);
}

TEST(YearArg, ThisYearOrOneFrom1900To2999) {
  // Mid-year, so that no time zone moves it into another year.
  std::tm midYear{};
  midYear.tm_year = 2031 - 1900;
  // Months count from 0, so 6 is July.
  midYear.tm_mon = 6;
  midYear.tm_mday = 1;
  midYear.tm_hour = 12;
  // mktime reads the fields as local time, the same calendar yearArg uses to turn the moment back
  // into a year.
  auto now = std::chrono::system_clock::from_time_t(std::mktime(&midYear));
  auto thisYear = yearArg({}, now);
  ASSERT_TRUE(thisYear);
  EXPECT_EQ(*thisYear, 2031);

  // Both ends of the range are allowed.
  for (auto [text, want] :
       std::vector<std::pair<std::string, int>>{{"1900", 1900}, {"2999", 2999}, {"2025", 2025}}) {
    auto got = yearArg({text}, now);
    ASSERT_TRUE(got) << text;
    EXPECT_EQ(*got, want);
  }
  // 1899 and 3000 lie one step outside the range. "2025.5" begins with a good year but is refused
  // because the number stops at the dot. An empty argument is an error too: only a missing one
  // means this year.
  for (std::string bad : {"1899", "3000", "twenty", "2025.5", ""}) {
    auto got = yearArg({bad}, now);
    ASSERT_FALSE(got) << bad;
    EXPECT_EQ(got.error().message(), "a year looks like 2025, got " + cli::goQuote(bad));
    EXPECT_EQ(exitOf(got.error()), 2);
  }
}

}  // namespace
}  // namespace plovrin
