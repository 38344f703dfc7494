/*
 * Checks the platform-backed device queries and the script value helpers of Util. The fixture
 * tests first set a fake device or screen through ConfigTest and then read the result through
 * Util, while the plain tests run without that setup. Conversions, random ranges and id splitting
 * are checked as pure input and output, including the exception type expected for input that
 * cannot be converted.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "boot/config_fixture.h"
#include "boot/util_device.h"

namespace {

namespace Util = Shell::Util;
using platform::NetworkReachability;
using Shell::ScriptValue;

class UtilDevice : public shell_test::ConfigTest {};

TEST_F(UtilDevice, NetworkReachability) {
  struct Case {
    NetworkReachability reachability;
    int code;
    bool available;
    bool wifi;
  };
  const std::vector<Case> cases = {
      {NetworkReachability::NotReachable, 0, false, false},
      {NetworkReachability::ViaCarrierDataNetwork, 1, true, false},
      {NetworkReachability::ViaLocalAreaNetwork, 2, true, true},
  };
  for (const Case& c : cases) {
    // Util is asked after each change within one test, so a reachability value cached from the
    // first row would fail the second.
    device().reachability = c.reachability;
    EXPECT_EQ(Util::GetNetwork(), c.code);
    EXPECT_EQ(Util::NetAvailable(), c.available);
    EXPECT_EQ(Util::IsWifi(), c.wifi);
  }
}

// Uses no fixture, so nothing installs a platform: the queries must fall back to code 0 and a
// ratio of about 1 instead of failing.
TEST(UtilDeviceWithoutPlatform, NoNetworkAndTheDesignScreen) {
  EXPECT_EQ(Util::GetNetwork(), 0);
  EXPECT_NEAR(Util::GetResolutionRatio(), 1.0f, 1e-4);
}

TEST_F(UtilDevice, ResolutionRatioComparesWithTheDesignAspect) {
  struct Case {
    int width, height;
    float ratio;
  };
  // The ratio is the design aspect divided by the screen aspect. For 1024x768 that is 1.7787 /
  // 1.3333 = 1.3340, and for 2340x1080 it is 1.7787 / 2.1667 = 0.8209.
  const std::vector<Case> cases = {
      {1334, 750, 0.99999f},   // the design screen
      {1024, 768, 1.3340f},    // 4:3, narrower: above 1
      {2340, 1080, 0.82092f},  // a tall phone: below 1
  };
  for (const Case& c : cases) {
    engine().setScreenSize(c.width, c.height);
    EXPECT_NEAR(Util::GetResolutionRatio(), c.ratio, 1e-4) << c.width << "x" << c.height;
  }
}

TEST(UtilValues, TimeIsMillisecondsSinceTheEpoch) {
  using namespace std::chrono;
  // Both bounds are cut to whole milliseconds like the value under test, so the comparison also
  // holds when all three fall in the same millisecond.
  const auto before = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  const auto t = Util::GetTime();
  const auto after = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  EXPECT_GE(t, before);
  EXPECT_LE(t, after);
}

TEST(UtilValues, IntegerConversions) {
  struct Case {
    ScriptValue value;
    std::int64_t expected;
  };
  const std::vector<Case> cases = {
      {ScriptValue{}, 0},
      {true, 1},
      {std::int64_t{-42}, -42},
      {2.5, 2},  // ties to even
      {3.5, 4},
      {-2.5, -2},
      {2.6, 3},
      {std::string("  17 "), 17},
      {std::string("-8"), -8},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Util::Int(c.value), c.expected);
    EXPECT_EQ(Util::Long(c.value), c.expected);
  }
  EXPECT_EQ(Util::Long(std::int64_t{1} << 40), std::int64_t{1} << 40);
  // 2^40 fits Long but not Int, and 3e9 is above the 32-bit limit of 2147483647. Out of range
  // values throw instead of wrapping.
  EXPECT_THROW(Util::Int(std::int64_t{1} << 40), std::out_of_range);
  EXPECT_THROW(Util::Int(3e9), std::out_of_range);
  EXPECT_THROW(Util::Long(std::numeric_limits<double>::quiet_NaN()), std::out_of_range);
  EXPECT_THROW(Util::Int(std::string("1.5")), std::invalid_argument);
  EXPECT_THROW(Util::Int(std::string("")), std::invalid_argument);
  EXPECT_THROW(Util::Long(std::string("99999999999999999999")), std::out_of_range);
}

TEST(UtilValues, FloatRoundsToTwoDecimalsTiesToEven) {
  struct Case {
    ScriptValue value;
    float expected;
  };
  // 0.125 and 0.375 are exact in binary, so scaling by 100 gives true ties: 12.5 goes to 12 and
  // 37.5 to 38.
  const std::vector<Case> cases = {
      {0.125, 0.12f},  // exact tie: down to even
      {0.375, 0.38f},  // exact tie: up to even
      {1.23456, 1.23f},      {-1.236, -1.24f}, {std::int64_t{7}, 7.0f}, {std::string("3.14159"), 3.14f},
      {ScriptValue{}, 0.0f},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(Util::Float(c.value), c.expected);
  EXPECT_THROW(Util::Float(std::string("pi")), std::invalid_argument);
}

TEST(UtilValues, RandomStaysInItsRange) {
  Util::SetRandomSeed(7);
  std::set<int> seen;
  for (int i = 0; i < 2000; ++i) {
    const int v = Util::Random(3, 7);
    ASSERT_GE(v, 3);
    ASSERT_LT(v, 7);
    seen.insert(v);
  }
  // The integer form excludes its upper bound, so 3 to 7 yields 3, 4, 5 and 6. An empty or
  // reversed range returns the first argument.
  EXPECT_EQ(seen, (std::set<int>{3, 4, 5, 6}));
  EXPECT_EQ(Util::Random(5, 5), 5);
  EXPECT_EQ(Util::Random(9, 2), 9);

  float lo = 2, hi = 0;
  for (int i = 0; i < 2000; ++i) {
    const float v = Util::Random(0.0f, 1.0f);
    ASSERT_GE(v, 0.0f);
    ASSERT_LE(v, 1.0f);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  EXPECT_LT(lo, 0.01f);
  EXPECT_GT(hi, 0.99f);
  // Unlike the integer form, reversed float bounds still give a value between the two.
  const float swapped = Util::Random(5.0f, 4.0f);
  EXPECT_GE(swapped, 4.0f);
  EXPECT_LE(swapped, 5.0f);
}

TEST(UtilValues, UidIsTheTextAfterTheLastUnderscore) {
  EXPECT_EQ(Util::Uid("s1_region_12345"), "12345");
  EXPECT_EQ(Util::Uid("12345"), "12345");
  EXPECT_EQ(Util::Uid("trailing_"), "");
  EXPECT_EQ(Util::Uid(""), "");
}

}  // namespace
