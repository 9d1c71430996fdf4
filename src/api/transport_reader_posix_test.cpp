// libcurl's transport hands a body to the request's reader as it arrives (HTTPRequest::reader):
// only the bodies the reader wants, within maxBody, and it stops when the reader says so.
#include <gtest/gtest.h>

#include "api/transport.h"
#include "support/client_testing.h"

namespace plovrin::api {
namespace {

struct Reading : BodyReader {
  bool want = true;
  std::size_t stopAfter = 0;  // bytes; 0: never
  std::vector<int> statuses;
  std::string contentType;
  std::string got;
  std::size_t pieces = 0;

  bool wants(int status, const Header& header) override {
    statuses.push_back(status);
    contentType = header.get("Content-Type");
    return want;
  }
  bool read(std::string_view bytes) override {
    got.append(bytes);
    ++pieces;
    return stopAfter == 0 || got.size() < stopAfter;
  }
};

class TransportReader : public ::testing::Test {
 public:
  HTTPRequest requestFor(const std::string& path, BodyReader& reader) {
    HTTPRequest request;
    request.method = "GET";
    request.url = service.url() + path;
    request.reader = &reader;
    return request;
  }
  FakeService service;
  std::shared_ptr<Transport> transport = newDefaultTransport();
};

TEST_F(TransportReader, TheBodyGoesToTheReaderPieceByPiece) {
  const std::string body = "[" + std::string(500000, ' ') + "]";
  service.on("GET", "/v1/big", FakeService::json(200, body));
  Reading reading;
  std::size_t progressed = 0;
  HTTPRequest request = requestFor("/v1/big", reading);
  request.progress = [&](std::size_t received, std::size_t) { progressed = received; };
  auto reply = transport->send(kCtx, request);
  ASSERT_TRUE(reply) << reply.error().message();
  EXPECT_TRUE(reply->bodyRead);
  EXPECT_EQ(reply->body, "");
  EXPECT_EQ(reading.got, body);
  EXPECT_GT(reading.pieces, 1u);
  EXPECT_EQ(reading.statuses, std::vector<int>{200});
  EXPECT_EQ(reading.contentType, "application/json");
  EXPECT_EQ(progressed, body.size());
}

TEST_F(TransportReader, ABodyTheReaderDoesNotWantIsKeptWhole) {
  service.on("GET", "/v1/missing", FakeService::json(404, R"({"message": "No such thing."})"));
  Reading reading;
  reading.want = false;
  auto reply = transport->send(kCtx, requestFor("/v1/missing", reading));
  ASSERT_TRUE(reply);
  EXPECT_FALSE(reply->bodyRead);
  EXPECT_EQ(reply->body, R"({"message": "No such thing."})");
  EXPECT_EQ(reading.statuses, std::vector<int>{404});
  EXPECT_EQ(reading.got, "");
}

TEST_F(TransportReader, MaxBodyBoundsWhatTheReaderGets) {
  service.on("GET", "/v1/big", FakeService::json(200, "[" + std::string(200000, ' ') + "]"));
  Reading reading;
  HTTPRequest request = requestFor("/v1/big", reading);
  request.maxBody = 50000;
  auto reply = transport->send(kCtx, request);
  ASSERT_FALSE(reply);
  EXPECT_NE(errorAs<TooLargeError>(reply.error()), nullptr);
  EXPECT_LE(reading.got.size(), 50000u);
}

TEST_F(TransportReader, AReaderThatStopsEndsTheExchange) {
  service.on("GET", "/v1/big", FakeService::json(200, "[" + std::string(500000, ' ') + "]"));
  Reading reading;
  reading.stopAfter = 1;
  auto reply = transport->send(kCtx, requestFor("/v1/big", reading));
  ASSERT_FALSE(reply);
  EXPECT_EQ(reading.pieces, 1u) << "nothing more once it stopped";
  // The connection is not left in a state that harms the next exchange.
  Reading again;
  auto next = transport->send(kCtx, requestFor("/v1/big", again));
  ASSERT_TRUE(next) << next.error().message();
  EXPECT_EQ(again.got.size(), 500002u);
}

}  // namespace
}  // namespace plovrin::api
