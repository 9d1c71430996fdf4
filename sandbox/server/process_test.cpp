// The real executable: how a test or a script starts it, stops it, and what survives a kill.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "sandbox/testing/test_sandbox.h"

extern char** environ;

namespace plovrin::sandbox {
namespace {

// One run of plovrin-sandbox with its stdout on a pipe.
class Process {
 public:
  // Starts the program at once with the given arguments. The file actions run in the child in the
  // order they are added, before the program begins.
  explicit Process(const std::vector<std::string>& args) {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    // Log output is dropped, so that the test's own output stays readable.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> all{PLOVRIN_SANDBOX_BINARY};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers lead into the strings of `all`, which therefore must not change between here
    // and the spawn.
    for (auto& arg : all) argv.push_back(arg.data());
    // The argument list must end with a null pointer.
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
      throw std::runtime_error("spawn");
    }
    posix_spawn_file_actions_destroy(&actions);
    // The parent gives up its copy of the write end. While it stayed open, the pipe would never
    // report end of file, and firstLine would sit out its whole time limit after a child that
    // exited silently.
    close(fds[1]);
    out_ = fds[0];
  }

  // Kills a run that a failed assertion left behind, and collects it so that no zombie stays.
  ~Process() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(out_);
  }

  // The first line on stdout; "" when none comes within the time limit or stdout closes.
  std::string firstLine() {
    std::string line;
    char c;
    while (true) {
      pollfd ready{out_, POLLIN, 0};
      // The 30 seconds apply to the wait for each character, not to the whole line. Running out of
      // time drops what was read so far.
      if (poll(&ready, 1, 30000) <= 0) return "";
      // Reads one byte at a time so that nothing after the newline is consumed. At end of file it
      // gives whatever came before, which is "" when nothing did.
      if (read(out_, &c, 1) != 1 || c == '\n') return line;
      line += c;
    }
  }

  // Sends the signal and gives the exit code (or 128 + the signal that ended it).
  int stop(int signal) {
    kill(pid_, signal);
    return wait();
  }

  // Blocks until the child ends, with no time limit, so it suits runs that are expected to exit by
  // themselves or were just sent a signal.
  int wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    // Marks the child as collected. Its number may be given to another process from now on, and
    // the destructor must not kill that one.
    pid_ = -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // The form a shell uses: SIGKILL is 9, so a killed run gives 137.
    return 128 + WTERMSIG(status);
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
};

// Signs in by the device flow and gives the access token. It asks for the token right after the
// code, with no user step and no pause, which works because start() passes "--auto-approve" and a
// poll interval of 0.
std::string signIn(httplib::Client& client) {
  const std::string clientID = "6f1c2a9e-4b7d-4e25-9c3a-8d2f0b5e7a14";
  auto code = client.Post("/oauth/device/code", httplib::Params{{"client_id", clientID}});
  auto codeJSON = JSON::parse(code->body);
  auto tokens = client.Post("/oauth/token",
                            httplib::Params{{"grant_type", "urn:ietf:params:oauth:grant-type:device_code"},
                                            {"client_id", clientID},
                                            {"device_code", codeJSON["device_code"]}});
  EXPECT_EQ(tokens->status, 200) << tokens->body;
  return JSON::parse(tokens->body)["access_token"];
}

// Gives each test a directory of its own. Runs started within one test share its database file,
// which is how the restart tests see what the earlier run stored.
class Executable : public ::testing::Test {
 public:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/plovrin-sandbox-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // Starts the sandbox on a free port; the address it announces.
  std::string start(std::unique_ptr<Process>& process, const std::vector<std::string>& more = {}) {
    // Port 0 lets the system choose, so tests running side by side do not collide. The real port
    // is known only from the line the program prints.
    std::vector<std::string> args{"--listen",       "127.0.0.1:0",     "--db", dir + "/state.db",
                                  "--auto-approve", "--poll-interval", "0"};
    args.insert(args.end(), more.begin(), more.end());
    process = std::make_unique<Process>(args);
    std::string line = process->firstLine();
    std::smatch m;
    // An ASSERT cannot be used in a function that returns a value. A wrong line is recorded here
    // and gives "", which the callers check before going on.
    EXPECT_TRUE(
        std::regex_match(line, m, std::regex(R"(plovrin-sandbox listening on (http://127\.0\.0\.1:\d+))")))
        << line;
    return m.size() > 1 ? m[1].str() : "";
  }

  std::string dir;
};

TEST_F(Executable, CommittedWritesSurviveAKillAndTermStopsItCleanly) {
  std::unique_ptr<Process> first;
  std::string address = start(first);
  ASSERT_FALSE(address.empty());
  {
    httplib::Client client(address);
    std::string token = signIn(client);
    httplib::Headers auth{{"Authorization", "Bearer " + token}};
    // Takes the empty form the service hands out and fills in only the name, so the body has the
    // shape the service itself offers.
    auto form = JSON::parse(client.Get("/v1/categories/create", auth)->body)["form"];
    form["name"] = "Kept";
    auto saved = client.Post("/v1/categories", auth, form.dump(), "application/json");
    ASSERT_EQ(saved->status, 201) << saved->body;
  }
  // SIGKILL cannot be caught, so the program gets no chance to save anything on the way out. What
  // the second run finds was stored before the signal.
  EXPECT_EQ(first->stop(SIGKILL), 128 + SIGKILL);

  std::unique_ptr<Process> second;
  // Same directory, so the same state.db, now opened after an unclean end.
  address = start(second);
  ASSERT_FALSE(address.empty());
  {
    httplib::Client client(address);
    std::string token = signIn(client);
    auto listed = client.Get("/v1/categories", httplib::Headers{{"Authorization", "Bearer " + token}});
    auto names = JSON::parse(listed->body)["data"];
    ASSERT_EQ(names.size(), 1u) << listed->body;
    EXPECT_EQ(names[0]["name"], "Kept");
  }
  // An exit code of 0 shows that the signal was handled; dying from it would give 128 + 15 = 143.
  EXPECT_EQ(second->stop(SIGTERM), 0);
}

// The names of a category's topics, asked until `done` holds them or 20 seconds pass.
std::vector<std::string> topicNamesOnceDone(httplib::Client& client, const httplib::Headers& auth,
                                            const std::string& category,
                                            const std::function<bool(size_t)>& done) {
  // The steady clock is not moved by changes to the system time.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  std::vector<std::string> names;
  while (true) {
    auto listed = client.Get("/v1/categories/" + category + "/topics?sort=name", auth);
    // Each round replaces the names of the one before. Keeping them would count the same topics
    // again.
    names.clear();
    // A failed request counts as no names and is tried again until the deadline.
    if (listed && listed->status == 200) {
      JSON page = JSON::parse(listed->body);
      for (const auto& topic : page["data"]) names.push_back(topic["name"]);
    }
    // When time runs out, the last names are returned rather than an error, so the caller's own
    // check fails and shows what was there.
    if (done(names.size()) || std::chrono::steady_clock::now() > deadline) return names;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

TEST_F(Executable, AnImportRunsInTheBackgroundStopsWithTheServerAndGoesOnAfterARestart) {
  std::unique_ptr<Process> first;
  std::string address = start(first);
  ASSERT_FALSE(address.empty());
  // Declared outside the block because the second run looks for the films under the same category
  // id.
  std::string films;
  {
    httplib::Client client(address);
    httplib::Headers auth{{"Authorization", "Bearer " + signIn(client)}};
    // The imports' sample export files.
    std::ifstream in(std::filesystem::path(__FILE__).parent_path().parent_path() / "imports" / "testdata" /
                     "imdb_ratings.csv");
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Uploading only creates the import; the separate start request below sets it going.
    auto uploaded = client.Post("/v1/imports", auth, {{"file", bytes, "ratings.csv", "text/csv"}});
    ASSERT_EQ(uploaded->status, 201) << uploaded->body;
    std::string id = JSON::parse(uploaded->body)["import"]["id"];
    auto started = client.Post("/v1/imports/" + id + "/start", auth, "{}", "application/json");
    ASSERT_EQ(started->status, 200) << started->body;
    // The reply to the start already names the category that the films go to, before they have
    // been added.
    films = JSON::parse(started->body)["preview"]["kinds"][0]["destination"]["id"];
    // Nine rows at four a second: its films show up in the library while no one reads the import.
    EXPECT_FALSE(topicNamesOnceDone(client, auth, films, [](size_t n) { return n > 0; }).empty());
  }
  // Stopped in the middle of the run (or after it, on a slow machine), it stops cleanly.
  EXPECT_EQ(first->stop(SIGINT), 0);

  std::unique_ptr<Process> second;
  address = start(second);
  ASSERT_FALSE(address.empty());
  {
    httplib::Client client(address);
    httplib::Headers auth{{"Authorization", "Bearer " + signIn(client)}};
    // Nobody starts the import again after the restart. The wait ends at four names, and comparing
    // them in sorted order shows which film is missing if the rest was not carried on.
    EXPECT_EQ(topicNamesOnceDone(client, auth, films, [](size_t n) { return n == 4; }),
              (std::vector<std::string>{"Arrival", "Dune", "Dune (1984)", "Toy Story, \"the first\""}));
  }
  EXPECT_EQ(second->stop(SIGTERM), 0);
}

// With a bad flag the program must end by itself, so these runs are waited for and sent no signal.
// Were a flag accepted, wait() would block on a running server.
TEST_F(Executable, AWrongFlagExitsWithUsageCode) {
  Process process({"--listen", "nowhere"});
  EXPECT_EQ(process.wait(), 2);
  Process unknown({"--colour"});
  EXPECT_EQ(unknown.wait(), 2);
  for (const char* seed : {"bench:", "bench:0", "bench:ten", "bench:1000001"}) {
    Process badSeed({"--seed", seed});
    EXPECT_EQ(badSeed.wait(), 2) << seed;
  }
}

TEST_F(Executable, ABenchLibraryIsSeededOnceAndPagedToTheEnd) {
  // Both runs use the same database file. The second asks for 400 topics but must still find 300,
  // since a library that was already seeded is left alone.
  for (int run = 0; run < 2; ++run) {
    std::unique_ptr<Process> process;
    std::string address = start(process, {"--seed", run == 0 ? "bench:300" : "bench:400"});
    ASSERT_FALSE(address.empty());
    httplib::Client client(address);
    httplib::Headers auth{{"Authorization", "Bearer " + signIn(client)}};
    auto categories = JSON::parse(client.Get("/v1/categories", auth)->body)["data"];
    ASSERT_EQ(categories.size(), 1u) << categories.dump();
    EXPECT_EQ(categories[0]["topicsCount"], 300) << "run " << run;
    // 300 topics at 20 a page make exactly 15 pages, so the last one is full as well.
    std::string last = "/v1/categories/" + categories[0]["id"].get<std::string>() + "/topics?page=15";
    auto page = JSON::parse(client.Get(last, auth)->body);
    EXPECT_EQ(page["data"].size(), 20u);
    EXPECT_EQ(page["pagination"]["lastPage"], 15);
    EXPECT_EQ(process->stop(SIGTERM), 0);
  }
}

}  // namespace
}  // namespace plovrin::sandbox
