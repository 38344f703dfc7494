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
      out += d.answer->kind == GatewayFaultKind::HttpError ? 'E' : d.answer->kind == GatewayFaultKind::NotMsgpack ? 'N' : 'M';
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
  const std::vector<GatewayFault> list = {Fault(GatewayFaultKind::HttpError, 0.3), Fault(GatewayFaultKind::NotMsgpack, 0.3)};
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
  GatewayFaults faults({Fault(GatewayFaultKind::Delay), Fault(GatewayFaultKind::MissingD), longer,
                        Fault(GatewayFaultKind::HttpError)},
                       1);
  const auto d = faults.Decide("4");
  EXPECT_DOUBLE_EQ(d.delaySeconds, 3.5);
  ASSERT_NE(d.answer, nullptr);
  EXPECT_EQ(d.answer->kind, GatewayFaultKind::MissingD);
  EXPECT_EQ(d.fired.size(), 4u);
}

}  // namespace
}  // namespace devserver
