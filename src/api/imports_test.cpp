// The import endpoints against a scripted service: routes, destination queries and start bodies,
// the export upload, the report as raw bytes, the import page read whole, and the 404 of a
// service that offers no imports.
#include "api/imports.h"

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "api/service_error.h"
#include "support/client_testing.h"
#include "support/record_codec.h"

namespace plovrin::api {
namespace {

// Gives each test its own scripted service and a client made for it. The order of the members
// matters: the client is built from service, so service must be declared first, and it is then
// destroyed last.
class ImportsTest : public ::testing::Test {
 public:
  FakeService service;
  std::unique_ptr<Client> client = clientFor(service, "tok");
};

TEST_F(ImportsTest, RoutesQueriesAndBodies) {
  // Each row holds a label, the call, and then the method, path, query and body that the call must
  // send. The id "k2/m9" must reach the service as "k2%2Fm9", one path segment and not two.
  const std::vector<RouteCase> cases = {
      {"list", [](Client& c) { return done(Imports(c, kCtx)); }, "GET", "/v1/imports", "", ""},
      {"view without destinations: no query",
       [](Client& c) { return done(ImportStatus(c, kCtx, "k2/m9", {})); }, "GET", "/v1/imports/k2%2Fm9", "",
       ""},
      {"view with destinations, new sent as it is",
       [](Client& c) {
         // The expected query is in key order, so movie comes before tv although it is written
         // second here. The brackets of destinations[movie] are escaped as %5B and %5D.
         return done(ImportStatus(c, kCtx, "k2m9", {{"tv", "new"}, {"movie", "films-k7"}}));
       },
       "GET", "/v1/imports/k2m9", "destinations%5Bmovie%5D=films-k7&destinations%5Btv%5D=new", ""},
      {"start without destinations sends no destinations member",
       [](Client& c) { return done(StartImport(c, kCtx, "k2m9", {}, false, false)); }, "POST",
       "/v1/imports/k2m9/start", "", R"({"reviews":false,"email":false})"},
      {"start with destinations, reviews and email",
       [](Client& c) {
         return done(StartImport(c, kCtx, "k2m9", {{"movie", "films-k7"}}, true, true));
       },
       "POST", "/v1/imports/k2m9/start", "",
       R"({"reviews":true,"email":true,"destinations":{"movie":"films-k7"}})"},
      {"delete", [](Client& c) { return done(DeleteImport(c, kCtx, "..")); }, "DELETE", "/v1/imports/%2E%2E",
       "", ""},
  };
  // The delete row uses the id ".." because a bare dot segment could be resolved away together
  // with "imports", which would aim the DELETE at another path.
  expectRoutes(service, *client, cases);
}

TEST_F(ImportsTest, TheUploadSendsTheSourceAndTheFileAsFile) {
  // The reply gives total as the text "120", which must be read as the number 120. It leaves out
  // processed, hasReport, createdAt and others on purpose, so that the printed page below shows
  // their defaults.
  service.on("POST", "/v1/imports",
             FakeService::json(201, R"({"import": {"id": "k2m9", "source": "letterboxd", "status": "uploaded",
               "fileName": "export.zip", "total": "120", "counts": {"rated": 80, "planned": 40}},
               "preview": {"kinds": [{"kind": "movie", "rows": 120}], "note": null}})"));
  // The length is given because the bytes contain a NUL: built from the literal alone, the string
  // would stop after the 4 bytes before it and the test would not cover binary content.
  const std::string zip("PK\x03\x04\0\xff", 6);
  auto page = UploadImport(*client, kCtx, "letterboxd", File{"export", "export.zip", zip});
  ASSERT_TRUE(page) << page.error().message();

  RecordedRequest got = service.last();
  ASSERT_EQ(got.parts.size(), 2u);
  EXPECT_EQ(got.parts[0].name, "source");
  EXPECT_EQ(got.parts[0].content, "letterboxd");
  // The File was made with the field name "export", so "file" here proves that UploadImport
  // replaced it; the file's own name must stay as it was.
  EXPECT_EQ(got.parts[1].name, "file");
  EXPECT_EQ(got.parts[1].filename, "export.zip");
  EXPECT_EQ(got.parts[1].content, zip);

  // The preview goes back out as it came; the empty message stays out.
  EXPECT_EQ(compact(plovrin::toJSON(*page)),
            R"({"import":{"id":"k2m9","source":"letterboxd","status":"uploaded","fileName":"export.zip",)"
            R"("total":120,"counts":{"planned":40,"rated":80},"processed":0,"created":0,"updated":0,)"
            R"("skipped":0,"failed":0,"hasReport":false,"createdAt":null,"finishedAt":null},)"
            R"("preview":{"kinds":[{"kind":"movie","rows":120}],"note":null}})");
}

TEST_F(ImportsTest, ImportsReadCountsLeniently) {
  // The same member arrives as an array, as null and as an object whose numbers may be texts. The
  // printed form sorts the keys, so problems comes before ratings.
  struct Case {
    const char* name;
    const char* counts;
    const char* printed;  // "" when left out
  } cases[] = {
      {"[] is an empty tally, left out", R"([])", ""},
      {"null is an empty tally", R"(null)", ""},
      {"counts as texts", R"({"ratings": "3", "problems": 1})", R"({"problems":1,"ratings":3})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each pass sets the same route again, so the checks below rely on the latest reply being the
    // one served.
    service.on(
        "GET", "/v1/imports",
        FakeService::json(200, std::string(R"({"data": [{"id": "k1", "source": "imdb", "status": "done",
                 "hasReport": true, "counts": )") +
                                   c.counts + "}]}"));
    auto imports = Imports(*client, kCtx);
    ASSERT_TRUE(imports) << imports.error().message();
    ASSERT_EQ(imports->size(), 1u);
    JSON printed = plovrin::toJSON((*imports)[0]);
    // An empty tally is checked in two places: the record holds no counts, and its JSON has no
    // counts member at all, rather than null or {}.
    if (*c.printed == '\0') {
      EXPECT_TRUE((*imports)[0].Counts.empty());
      EXPECT_FALSE(printed.contains("counts"));
    } else {
      EXPECT_EQ(compact(printed["counts"]), c.printed);
    }
    // The reply says hasReport is true in every case, so this shows that an unusual counts value
    // does not disturb the member next to it.
    EXPECT_TRUE((*imports)[0].HasReport);
  }
}

TEST_F(ImportsTest, StartingTakesThePagesMessageAsTheChanges) {
  // import and message sit side by side in this reply. StartImport names no member to read the
  // page from, so the page is decoded from the whole reply and picks up the message as well.
  service.on("POST", "/v1/imports/k2m9/start",
             FakeService::json(202, R"({"import": {"id": "k2m9", "source": "imdb", "status": "queued"},
               "message": "Import started."})"));
  auto started = StartImport(*client, kCtx, "k2m9", {}, true, false);
  ASSERT_TRUE(started) << started.error().message();
  // The one message must appear both in the outcome and in the page itself.
  EXPECT_EQ(started->Outcome.Message, "Import started.");
  EXPECT_EQ(started->Value.Message, "Import started.");
  EXPECT_EQ(started->Value.Import.Status, "queued");
}

TEST_F(ImportsTest, TheReportIsTheRawBytesWhateverTheirType) {
  // The quoted comma and the CRLF line ends would show any parsing or newline conversion on the
  // way.
  const std::string csv = "row,title,reason\r\n3,\"Arrival, 2016\",not found\r\n";
  service.on("GET", "/v1/imports/k2m9/report", FakeService::text(200, csv, "text/csv"));
  auto report = ImportReport(*client, kCtx, "k2m9");
  ASSERT_TRUE(report) << report.error().message();
  EXPECT_EQ(*report, csv);
}

TEST_F(ImportsTest, ANotFoundSaysImportsMayBeSwitchedOff) {
  // The calls return different Result types; done reduces each of them to a Status so that one
  // table can hold them all.
  struct Case {
    const char* name;
    std::function<Status(Client&)> call;
  } cases[] = {
      {"list", [](Client& c) { return done(Imports(c, kCtx)); }},
      {"upload",
       [](Client& c) {
         return done(UploadImport(c, kCtx, "imdb", File{"file", "a.csv", "x"}));
       }},
      {"view", [](Client& c) { return done(ImportStatus(c, kCtx, "k1", {})); }},
      {"start", [](Client& c) { return done(StartImport(c, kCtx, "k1", {}, false, false)); }},
      {"report", [](Client& c) { return done(ImportReport(c, kCtx, "k1")); }},
      {"delete", [](Client& c) { return done(DeleteImport(c, kCtx, "k1")); }},
  };
  // One rule answers every method under this prefix with a 404, so each of the six calls meets it
  // without a route of its own.
  service.onPrefix("*", "/v1/imports", FakeService::json(404, R"({"message": "Not Found"})"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto status = c.call(*client);
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().message(),
              "not found: Imports are switched off on this server, or what was named does not exist");
    // The exit code travels inside the error as an ExitError, apart from the message, so it needs
    // its own check.
    const auto* exit = errorAs<ExitError>(status.error());
    ASSERT_NE(exit, nullptr);
    EXPECT_EQ(exit->code, ExitCode::notFound);
  }

  // Any other refusal is the service's, unchanged.
  service.on("POST", "/v1/imports/k1/start",
             FakeService::json(
                 422, R"({"message": "Pick a destination.", "errors": {"destinations": ["Needed."]}})"));
  // This call must get the 422 set just above, although the 404 rule for the whole prefix is still
  // in place.
  auto refused = StartImport(*client, kCtx, "k1", {}, false, false);
  ASSERT_FALSE(refused);
  // The error must still be found as the service's 422 and carry no ExitError, which shows that
  // only the 404 is reworded.
  ASSERT_NE(serviceErrorWithStatus(refused.error(), 422), nullptr);
  EXPECT_EQ(errorAs<ExitError>(refused.error()), nullptr);
}

}  // namespace
}  // namespace plovrin::api
