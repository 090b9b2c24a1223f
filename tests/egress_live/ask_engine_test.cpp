#include "egress_live/ask_engine.h"

#include <algorithm>
#include <array>
#include <string>
#include <variant>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "egress_live/curl/engine_client.h"
#include "tests/egress_live/counting_engine.h"
#include "tests/egress_live/fake_resolver.h"

namespace egress::live {
namespace {

using snapshot::HostSnapshot;
using snapshot::QueryOutcome;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

EngineAccess accessTo(const std::string& urlTemplate) {
  EngineAccess access;
  access.urlTemplate = urlTemplate;
  return access;
}

EngineAccess anywhere(EngineAccess access) {
  access.mayLeaveHost = true;
  return access;
}

EngineAccess atSocket(EngineAccess access, const std::string& path) {
  access.unixSocketPath = path;
  return access;
}

EngineAccess withHeaders(std::vector<std::string> headers) {
  EngineAccess access = accessTo("http://localhost/{tag}");
  access.headers = std::move(headers);
  return access;
}

TEST(ProblemOf, AccessThatCanBeUsed) {
  const std::string longest(107, 'a');
  for (const EngineAccess& access :
       {accessTo("http://127.0.0.1:9090/proxies/{tag}"), accessTo("https://localhost/?tag={tag}"),
        accessTo("http://[::1]/{tag}"), accessTo("http://[::ffff:127.0.0.1]/{tag}"),
        accessTo("http://a.localhost/{tag}"), anywhere(accessTo("https://192.0.2.1/{tag}")),
        anywhere(accessTo("http://engine.invalid/{tag}")),
        atSocket(accessTo("http://engine.invalid/{tag}"), "/run/engine.sock"),
        atSocket(accessTo("http://localhost/{tag}"), longest), withHeaders({}),
        withHeaders({"a:b", "A-b: c: d", "empty:", "blank: \t"})}) {
    EXPECT_EQ(problemOf(access), std::nullopt) << access.urlTemplate;
  }
}

TEST(ProblemOf, NamesWhatIsWrong) {
  const std::string noTag = "the path and the query of the URL have no {tag}";
  const std::string elsewhere =
      " is neither a loopback address nor localhost, and no other host may be asked";
  const std::string lineBreak = "header 1 has a line break or a NUL byte";
  const std::string noName = "header 1 has no valid name before its ':'";
  struct Row {
    EngineAccess access;
    std::string problem;
  };
  const auto rows = std::to_array<Row>({
      {{}, "the URL must begin with http:// or https://"},
      {accessTo("http://localhost/#{tag}"), noTag},
      {atSocket(accessTo("http://localhost/"), "/run/engine.sock"), noTag},
      {anywhere(accessTo("http://user:secret@localhost/{tag}")),
       "the URL has a user or a password; send credentials in a header"},
      {accessTo("http://192.0.2.1/{tag}?secret"), "http://192.0.2.1:80" + elsewhere},
      {accessTo("https://[2001:db8::1]/{tag}"), "https://[2001:db8::1]:443" + elsewhere},
      {accessTo("http://engine.invalid:1/{tag}"), "http://engine.invalid:1" + elsewhere},
      {accessTo("http://localhost.invalid/{tag}"), "http://localhost.invalid:80" + elsewhere},
      {accessTo("http://0/{tag}"), "http://0.0.0.0:80" + elsewhere},
      {atSocket(accessTo("http://localhost/{tag}"), std::string(108, 'a')),
       "the path of the Unix socket has more than 107 bytes"},
      {atSocket(accessTo("http://localhost/{tag}"), std::string("a\0b", 3)),
       "the path of the Unix socket has a NUL byte"},
      {withHeaders({"a: b", "secret"}), "header 2 has no ':'; it must be NAME: VALUE"},
      {withHeaders({""}), "header 1 has no ':'; it must be NAME: VALUE"},
      {withHeaders({": secret"}), noName},
      {withHeaders({"a b: secret"}), noName},
      {withHeaders({" a: secret"}), noName},
      {withHeaders({"a;: secret"}), noName},
      {withHeaders({"a: secret\r\nb: c"}), lineBreak},
      {withHeaders({"a: secret\n"}), lineBreak},
      {withHeaders({"a: secret\r"}), lineBreak},
      {withHeaders({std::string("a: secret\0", 10)}), lineBreak},
  });
  for (const Row& row : rows) {
    EXPECT_EQ(problemOf(row.access), row.problem) << row.access.urlTemplate;
  }
}

TEST(ListenerOf, AccessOnThisHost) {
  struct Row {
    EngineAccess access;
    std::string unixSocketPath;
    std::string address;
    std::uint32_t port;
  };
  const auto rows = std::to_array<Row>({
      {accessTo("http://127.0.0.1:9090/{tag}"), "", "127.0.0.1", 9090},
      {accessTo("https://127.1/{tag}"), "", "127.0.0.1", 443},
      {accessTo("http://[::1]/{tag}"), "", "::1", 80},
      {accessTo("http://[::ffff:127.0.0.9]/{tag}"), "", "127.0.0.9", 80},
      {accessTo("http://[::ffff:7f00:1]/{tag}"), "", "127.0.0.1", 80},
      {anywhere(accessTo("http://localhost:1/{tag}")), "", "", 1},
      {accessTo("http://engine.localhost:1/{tag}"), "", "", 1},
      {atSocket(accessTo("http://192.0.2.1:1/{tag}"), "/run/engine.sock"), "/run/engine.sock", "",
       0},
  });
  for (const Row& row : rows) {
    const std::optional<Listener> listener = listenerOf(row.access);
    ASSERT_TRUE(listener) << row.access.urlTemplate;
    EXPECT_EQ(listener->unixSocketPath, row.unixSocketPath) << row.access.urlTemplate;
    EXPECT_EQ(listener->address, row.address) << row.access.urlTemplate;
    EXPECT_EQ(listener->port, row.port) << row.access.urlTemplate;
  }
}

TEST(ListenerOf, AccessElsewhere) {
  for (const char* const url : {"", "http://192.0.2.1/{tag}", "http://[2001:db8::1]/{tag}",
                                "http://engine.invalid/{tag}", "http://0.0.0.0/{tag}"}) {
    EXPECT_FALSE(listenerOf(anywhere(accessTo(url)))) << url;
  }
}

std::vector<std::string> askedTags(const HostSnapshot& snapshot) {
  std::vector<std::string> tags;
  for (const auto& query : snapshot.queries) tags.push_back(query.selectorTag);
  return tags;
}

TEST(AskSelectors, AsksNineTimesAtMost) {
  const test::CountingEngine engine;
  HostSnapshot snapshot = test::selectorChain();
  askSelectors(accessTo(engine.urlTemplate()), snapshot);
  EXPECT_THAT(askedTags(snapshot), ElementsAre("1", "2", "3", "4", "5", "6", "7", "8", "9"));
  ASSERT_EQ(snapshot.selectorAnswers.size(), 9U);
  for (std::size_t i = 0; i < snapshot.selectorAnswers.size(); ++i) {
    EXPECT_EQ(snapshot.queries[i].outcome, QueryOutcome::ANSWERED) << snapshot.queries[i].reason;
    EXPECT_EQ(snapshot.queries[i].reason, "");
    EXPECT_EQ(snapshot.selectorAnswers[i].selectorTag, std::to_string(i + 1));
    EXPECT_EQ(snapshot.selectorAnswers[i].status, SelectorAnswerStatus::Ok);
    EXPECT_EQ(snapshot.selectorAnswers[i].now, std::to_string(i + 2));
  }
}

TEST(AskSelectors, AsksForNoAnswerThatIsThere) {
  const test::CountingEngine engine;
  HostSnapshot snapshot = test::selectorChain();
  snapshot.selectorAnswers = {
      {.selectorTag = "3", .status = SelectorAnswerStatus::TransportFailed, .now = {}},
      {.selectorTag = "1", .status = SelectorAnswerStatus::Ok, .now = "2"}};
  askSelectors(accessTo(engine.urlTemplate()), snapshot);
  EXPECT_THAT(askedTags(snapshot), ElementsAre("2"));
}

TEST(AskSelectors, AsksNobodyIfNoAnswerIsNeeded) {
  const EngineAccess access = accessTo("http://127.0.0.1:1/{tag}");
  HostSnapshot known = test::selectorChain();
  known.selectorAnswers = {
      {.selectorTag = "1", .status = SelectorAnswerStatus::NowMissing, .now = {}}};
  HostSnapshot noConfig = test::selectorChain();
  noConfig.config.configStatus = ConfigStatus::AUTO_DETECT_MISSING;
  HostSnapshot noStart = test::selectorChain();
  noStart.mainTag = "0";
  for (HostSnapshot snapshot : {HostSnapshot(), known, noConfig, noStart}) {
    const std::size_t answers = snapshot.selectorAnswers.size();
    askSelectors(access, snapshot);
    EXPECT_THAT(snapshot.queries, IsEmpty());
    EXPECT_EQ(snapshot.selectorAnswers.size(), answers);
  }
}

void expectOneFailure(const EngineAccess& access, QueryOutcome outcome, const std::string& reason) {
  HostSnapshot snapshot = test::selectorChain();
  askSelectors(access, snapshot);
  EXPECT_THAT(askedTags(snapshot), ElementsAre("1"));
  EXPECT_EQ(snapshot.queries.front().outcome, outcome);
  EXPECT_EQ(snapshot.queries.front().reason, reason);
  ASSERT_EQ(snapshot.selectorAnswers.size(), 1U);
  EXPECT_EQ(snapshot.selectorAnswers.front().selectorTag, "1");
  EXPECT_EQ(snapshot.selectorAnswers.front().status, SelectorAnswerStatus::TransportFailed);
}

TEST(AskSelectors, StopsAtAFailure) {
  const std::string path = testing::TempDir() + "no-socket-here";
  expectOneFailure(atSocket(accessTo("http://localhost/{tag}"), path), QueryOutcome::REFUSED,
                   "cannot connect to '" + path + "': No such file or directory");
}

TEST(AskSelectors, FailsIfTheAccessHasAProblem) {
  expectOneFailure(withHeaders({"secret"}), QueryOutcome::FAILED,
                   "header 1 has no ':'; it must be NAME: VALUE");
  expectOneFailure(accessTo("http://192.0.2.1/{tag}"), QueryOutcome::FAILED,
                   "http://192.0.2.1:80 is neither a loopback address nor localhost, and no other "
                   "host may be asked");
}

TEST(AskSelectors, FailsIfTheTagIsTooLong) {
  HostSnapshot snapshot;
  snapshot.mainTag = std::string(70000, 'a');
  snapshot.config.configStatus = ConfigStatus::OK;
  snapshot.config.outbounds.push_back(test::selectorTagged(snapshot.mainTag));
  askSelectors(accessTo("http://127.0.0.1:1/{tag}"), snapshot);
  ASSERT_EQ(snapshot.queries.size(), 1U);
  EXPECT_EQ(snapshot.queries.front().outcome, QueryOutcome::FAILED);
  EXPECT_EQ(snapshot.queries.front().reason, "the selector's tag is too long for a URL");
}

// problemOf() refuses the names and addresses below; the client must not connect even so.
QueryResult askWithoutCheck(const EngineAccess& access) {
  const EngineUrl url = std::get<EngineUrl>(readEngineUrl(access.urlTemplate));
  return EngineClient(access, url).ask("1");
}

TEST(EngineClient, ConnectsToNoAddressOfAnotherHost) {
  for (const std::string host : {"192.0.2.1", "[2001:db8::1]", "0.0.0.0"}) {
    const QueryResult result = askWithoutCheck(accessTo("http://" + host + ":9/{tag}"));
    EXPECT_EQ(result.outcome, QueryOutcome::FAILED);
    EXPECT_THAT(result.reason, HasSubstr(", and only a loopback address may be asked")) << host;
  }
}

TEST(EngineClient, ConnectsToNoOtherHostByName) {
  const EngineAccess access = accessTo("http://engine.invalid:9/{tag}");
  for (const char* const address : {"192.0.2.1", "2001:db8::1", "::ffff:192.0.2.1"}) {
    test::setResolver({.addresses = {address}});
    const QueryResult result = askWithoutCheck(access);
    EXPECT_EQ(result.outcome, QueryOutcome::FAILED);
    EXPECT_EQ(result.reason, "engine.invalid:9 has the address " + std::string(address) +
                                 ", and only a loopback address may be asked");
    EXPECT_THAT(test::lookedUpNames(), testing::Each("engine.invalid"));
  }
}

TEST(EngineClient, DoesNotWaitForTheResolverAfterTheTimeLimit) {
  EngineAccess access = anywhere(accessTo("http://engine.invalid:9/{tag}"));
  access.timeoutMilliseconds = 1;
  test::setResolver({.isSilent = true});  // would never return
  const QueryResult result = askWithoutCheck(access);
  EXPECT_EQ(result.outcome, QueryOutcome::TIMED_OUT);
  EXPECT_EQ(result.reason, "no whole answer within 1 ms");
  test::waitForLookUp();
  test::setResolver({});
}

}  // namespace
}  // namespace egress::live
