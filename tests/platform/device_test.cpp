/*
 * Checks that languages, runtime platforms and network reachability convert to names and back, and
 * that platforms are told apart as mobile or editor. The round trips feed the text from toString
 * to fromString, which reports success through its return value and writes the result through its
 * second argument. The tests share no state and can run in any order.
 */
#include <string>

#include <gtest/gtest.h>

#include "platform/device.h"

namespace {

using platform::NetworkReachability;
using platform::RuntimePlatform;
using platform::SystemLanguage;

TEST(DeviceTest, EveryLanguageNameRoundTrips) {
  // Counts from 0 up to Unknown, so Unknown has to stay the last enumerator and the values below
  // it must have no gaps.
  for (int n = 0; n <= static_cast<int>(SystemLanguage::Unknown); ++n) {
    auto language = static_cast<SystemLanguage>(n);
    std::string name(platform::toString(language));
    ASSERT_FALSE(name.empty()) << n;
    SystemLanguage back = SystemLanguage::Unknown;
    EXPECT_TRUE(platform::fromString(name, back)) << name;
    EXPECT_EQ(back, language) << name;
  }
  // The engine's numbers, which the shell reports as they are.
  EXPECT_EQ(static_cast<int>(SystemLanguage::English), 10);
  EXPECT_EQ(static_cast<int>(SystemLanguage::ChineseSimplified), 40);
  SystemLanguage parsed = SystemLanguage::English;
  // Parsing ignores case: the all-lowercase spelling still finds ChineseTraditional.
  EXPECT_TRUE(platform::fromString("chinesetraditional", parsed));
  EXPECT_EQ(parsed, SystemLanguage::ChineseTraditional);
  // A name that does not parse leaves the output argument alone, so parsed keeps the value of the
  // call before.
  EXPECT_FALSE(platform::fromString("Klingon", parsed));
  EXPECT_EQ(parsed, SystemLanguage::ChineseTraditional);
}

TEST(DeviceTest, PlatformsAndReachabilityByName) {
  for (auto p : {RuntimePlatform::Android, RuntimePlatform::IPhonePlayer, RuntimePlatform::LinuxPlayer,
                 RuntimePlatform::WindowsPlayer, RuntimePlatform::OSXPlayer, RuntimePlatform::LinuxEditor,
                 RuntimePlatform::WindowsEditor, RuntimePlatform::OSXEditor}) {
    RuntimePlatform back = RuntimePlatform::Android;
    EXPECT_TRUE(platform::fromString(platform::toString(p), back));
    EXPECT_EQ(back, p);
  }
  EXPECT_TRUE(platform::isMobile(RuntimePlatform::IPhonePlayer));
  EXPECT_FALSE(platform::isMobile(RuntimePlatform::LinuxPlayer));
  EXPECT_TRUE(platform::isEditor(RuntimePlatform::OSXEditor));
  EXPECT_FALSE(platform::isEditor(RuntimePlatform::Android));

  NetworkReachability r = NetworkReachability::NotReachable;
  EXPECT_TRUE(platform::fromString("ViaCarrierDataNetwork", r));
  EXPECT_EQ(r, NetworkReachability::ViaCarrierDataNetwork);
  EXPECT_EQ(platform::toString(NetworkReachability::ViaLocalAreaNetwork), "ViaLocalAreaNetwork");
}

}  // namespace
