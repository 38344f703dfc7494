#include "faults.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace devserver {
namespace {

GatewayFault Fault(GatewayFaultKind kind, double probability = 1.0, std::optional<std::uint64_t> times = std::nullopt) {
  GatewayFault f;
  f.kind = kind;
  f.odds.probability = probability;
  f.odds.times = times;
  if (kind == GatewayFaultKind::HttpError) f.status = 503;
  if (kind == GatewayFaultKind::Delay) f.seconds = 1.5;
  return f;
}

// What the faults do to `n` requests of one environment, one letter per request.
std::string Outcomes(GatewayFaults& faults, int n, const std::string& cc = "4") {
  std::string out;
  for (int i = 0; i < n; ++i) {
    const auto d = faults.Decide(cc);
    if (!d.answer) {
      out += '.';
    } else {
      out += d.answer->kind == GatewayFaultKind::HttpError    ? 'E'
             : d.answer->kind == GatewayFaultKind::NotMsgpack ? 'N'
                                                              : 'M';
    }
  }
  return out;
}

TEST(FaultDice, SameSeedSameSequenceAndInRange) {
  FaultDice a(7), b(7), c(8);
  bool differs = false;
  for (int i = 0; i < 1000; ++i) {
    const double x = a.Next();
    ASSERT_GE(x, 0.0);
    ASSERT_LT(x, 1.0);
    EXPECT_EQ(x, b.Next());
    differs = differs || x != c.Next();
  }
  EXPECT_TRUE(differs);
}

TEST(FaultDice, HalvesDrawFromSeparateStreams) {
  EXPECT_EQ(StreamSeed(5, "gateway"), StreamSeed(5, "gateway"));
  EXPECT_NE(StreamSeed(5, "gateway"), StreamSeed(5, "cdn"));
  EXPECT_NE(StreamSeed(5, "gateway"), StreamSeed(6, "gateway"));
}

TEST(GatewayFaults, SeededChoicesRepeat) {
  const std::vector<GatewayFault> list = {Fault(GatewayFaultKind::HttpError, 0.3),
                                          Fault(GatewayFaultKind::NotMsgpack, 0.3)};
  GatewayFaults first(list, 11), second(list, 11), other(list, 12);
  const std::string run = Outcomes(first, 200);
  EXPECT_EQ(run, Outcomes(second, 200));
  EXPECT_NE(run, Outcomes(other, 200));
  // Roughly the configured odds: 30 % errors, then 30 % of the rest not MessagePack.
  const auto errors = std::count(run.begin(), run.end(), 'E');
  const auto garbled = std::count(run.begin(), run.end(), 'N');
  EXPECT_GT(errors, 30);
  EXPECT_LT(errors, 90);
  EXPECT_GT(garbled, 15);
  EXPECT_LT(garbled, 75);
}

TEST(GatewayFaults, ProbabilityBounds) {
  GatewayFaults never({Fault(GatewayFaultKind::HttpError, 0.0)}, 1);
  GatewayFaults always({Fault(GatewayFaultKind::HttpError, 1.0)}, 1);
  EXPECT_EQ(Outcomes(never, 100), std::string(100, '.'));
  EXPECT_EQ(Outcomes(always, 100), std::string(100, 'E'));
}

// "A gateway that fails the first two attempts."
TEST(GatewayFaults, TimesLimitsTheFaultToTheFirstRequests) {
  GatewayFaults two({Fault(GatewayFaultKind::HttpError, 1.0, 2)}, 1);
  EXPECT_EQ(Outcomes(two, 6), "EE....");
  GatewayFaults none({Fault(GatewayFaultKind::HttpError, 1.0, 0)}, 1);
  EXPECT_EQ(Outcomes(none, 3), "...");
  // The count covers the requests the fault saw, fired or not: with odds below 1 it may
  // fire fewer than `times` times, never after.
  GatewayFaults some({Fault(GatewayFaultKind::HttpError, 0.5, 10)}, 3);
  const std::string run = Outcomes(some, 40);
  EXPECT_EQ(run.substr(10), std::string(30, '.'));
  EXPECT_NE(run.substr(0, 10), std::string(10, 'E'));
}

TEST(GatewayFaults, CcFilterAndItsCount) {
  GatewayFault f = Fault(GatewayFaultKind::HttpError, 1.0, 1);
  f.cc = "4";
  GatewayFaults faults({f}, 1);
  EXPECT_EQ(Outcomes(faults, 2, "1"), "..");  // other environments neither fire nor use up `times`
  EXPECT_EQ(Outcomes(faults, 2, "4"), "E.");
}

TEST(GatewayFaults, DelaysAddUpAndTheFirstAnswerWins) {
  GatewayFault longer = Fault(GatewayFaultKind::Delay);
  longer.seconds = 2;
  GatewayFaults faults(
      {Fault(GatewayFaultKind::Delay), Fault(GatewayFaultKind::MissingD), longer, Fault(GatewayFaultKind::HttpError)},
      1);
  const auto d = faults.Decide("4");
  EXPECT_DOUBLE_EQ(d.delaySeconds, 3.5);
  ASSERT_NE(d.answer, nullptr);
  EXPECT_EQ(d.answer->kind, GatewayFaultKind::MissingD);
  EXPECT_EQ(d.fired.size(), 4u);
}

TEST(GlobMatch, StarCrossesSlashesAndTheWholeNameMustMatch) {
  struct Case {
    const char* pattern;
    const char* text;
    bool match;
  } cases[] = {
      {"*", "", true},
      {"*", "3dmodel/r101.abpk", true},
      {"files.txt", "files.txt", true},
      {"files.txt", "files.txt2", false},
      {"files.txt", "lua/files.txt", false},
      {"ui/*.abpk", "ui/a.abpk", true},
      {"ui/*.abpk", "ui/sub/a.abpk", true},
      {"ui/*.abpk", "ui/a.abpkx", false},
      {"ui/*.abpk", "xui/a.abpk", false},
      {"*.abpk", ".abpk", true},
      {"*a*b", "xaxxb", true},
      {"*a*b", "xaxxbc", false},
      {"a**b", "ab", true},
      {"*game_lua*", "lua/game_lua.abpk", true},
      {"", "", true},
      {"", "a", false},
      {"a?c", "abc", false},  // only '*' is special
  };
  for (const auto& c : cases) EXPECT_EQ(GlobMatch(c.pattern, c.text), c.match) << c.pattern << " ~ " << c.text;
}

CdnFault CdnFaultOf(CdnFaultKind kind, std::optional<std::string> host, std::optional<std::string> path,
                    std::optional<std::uint64_t> times = std::nullopt, double probability = 1.0) {
  CdnFault f;
  f.kind = kind;
  f.host = std::move(host);
  f.path = std::move(path);
  f.odds.times = times;
  f.odds.probability = probability;
  return f;
}

// One letter per request: the kind that applied, '.' for none.
std::string Outcomes(CdnFaults& faults, const std::vector<std::pair<std::string, std::string>>& requests) {
  std::string out;
  for (const auto& [host, name] : requests) {
    const CdnFault* f = faults.Decide(host, name);
    out += !f ? '.' : f->kind == CdnFaultKind::HttpError ? 'E' : f->kind == CdnFaultKind::Truncate ? 'T' : 'D';
  }
  return out;
}

TEST(CdnFaults, FiltersAndTheirCounts) {
  CdnFaults faults({CdnFaultOf(CdnFaultKind::Truncate, "b", "lua/*", 1),
                    CdnFaultOf(CdnFaultKind::HttpError, std::nullopt, "*.abpk", 2)},
                   1);
  // Host a's requests pass only the second filter; files.txt passes neither and counts for none.
  EXPECT_EQ(Outcomes(faults, {{"a", "files.txt"},
                              {"a", "lua/x.abpk"},
                              {"b", "files.txt"},
                              {"b", "lua/x.abpk"},
                              {"b", "lua/x.abpk"},
                              {"a", "ui/y.abpk"}}),
            ".E.T..");
  // The fourth request fired the truncate and still used up the http_error's second turn.
}

TEST(CdnFaults, SeededChoicesRepeatAndOddsHold) {
  const std::vector<CdnFault> list = {
      CdnFaultOf(CdnFaultKind::HttpError, std::nullopt, std::nullopt, std::nullopt, 0.3),
      CdnFaultOf(CdnFaultKind::Drop, std::nullopt, "lua/*", std::nullopt, 0.5)};
  std::vector<std::pair<std::string, std::string>> requests;
  for (int i = 0; i < 200; ++i) requests.emplace_back(i % 2 ? "a" : "b", i % 3 ? "lua/g.abpk" : "files.txt");
  CdnFaults first(list, 11), second(list, 11), other(list, 12);
  const std::string run = Outcomes(first, requests);
  EXPECT_EQ(run, Outcomes(second, requests));
  EXPECT_NE(run, Outcomes(other, requests));
  const auto errors = std::count(run.begin(), run.end(), 'E');
  EXPECT_GT(errors, 30);
  EXPECT_LT(errors, 90);
  for (std::size_t i = 0; i < requests.size(); i += 3) EXPECT_NE(run[i], 'D') << i;  // files.txt is never dropped
  EXPECT_GT(std::count(run.begin(), run.end(), 'D'), 20);
}

}  // namespace
}  // namespace devserver
