#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "platform/desktop/stand_in_android_host.h"

namespace {

using platform::AndroidHostError;
using platform::HostCall;
using platform::StandInAndroidHost;
using Message = std::tuple<std::string, std::string, std::string>;

class AndroidHostTest : public ::testing::Test {
 protected:
  // Declared before the host, whose callback writes here: members are destroyed in reverse order,
  // so the list outlives the callback.
  std::vector<Message> delivered_;
  StandInAndroidHost host_{[this](const std::string& target, const std::string& method, const std::string& text) {
    delivered_.emplace_back(target, method, text);
  }};
};

TEST_F(AndroidHostTest, RecordsEveryCallAndAnswersFromTheTable) {
  host_.setResult("GetAdvertisingId", "ad-123");
  host_.setResult("com.example.BuildConfig.getBuildType", "googleTest");
  host_.setResult("isLoaded", "true");
  host_.setField("IabSetupSuccess", "false");
  host_.setVersionCode(42);
  host_.grantPermission("android.permission.CAMERA");

  EXPECT_EQ(host_.call("GetAdvertisingId", {}), "ad-123");
  // No answer is set for this name, and the result is an empty string. A field without a value
  // throws instead, as the next test shows.
  EXPECT_EQ(host_.call("PayForProduct", {"sku.gems", "order-1"}), "");  // a void method
  EXPECT_EQ(host_.callStatic("com.example.BuildConfig", "getBuildType", {}), "googleTest");
  EXPECT_EQ(host_.callStatic("com.example.Ads", "isLoaded", {}), "true");  // found by method name
  EXPECT_EQ(host_.getField("IabSetupSuccess"), "false");
  EXPECT_TRUE(host_.hasPermission("android.permission.CAMERA"));
  EXPECT_FALSE(host_.hasPermission("android.permission.RECORD_AUDIO"));
  // The number 1 appears in the record as the text argument "1"; the setters and the grant above
  // leave no entry.
  host_.requestPermission("android.permission.RECORD_AUDIO", 1);
  EXPECT_EQ(host_.versionCode(), 42);

  using K = HostCall::Kind;
  EXPECT_EQ(host_.calls(), (std::vector<HostCall>{
                               {K::Call, "", "GetAdvertisingId", {}},
                               {K::Call, "", "PayForProduct", {"sku.gems", "order-1"}},
                               {K::CallStatic, "com.example.BuildConfig", "getBuildType", {}},
                               {K::CallStatic, "com.example.Ads", "isLoaded", {}},
                               {K::GetField, "", "IabSetupSuccess", {}},
                               {K::HasPermission, "", "android.permission.CAMERA", {}},
                               {K::HasPermission, "", "android.permission.RECORD_AUDIO", {}},
                               {K::RequestPermission, "", "android.permission.RECORD_AUDIO", {"1"}},
                               {K::VersionCode, "", "", {}},
                           }));
  host_.clearCalls();
  EXPECT_TRUE(host_.calls().empty());
}

TEST_F(AndroidHostTest, ConfiguredFailuresReachTheCaller) {
  host_.setResult("signIn", "ok");
  // Set on top of a result for the same name, so the failure has to win over the answer.
  host_.failOn("signIn", "java.lang.NoSuchMethodError: signIn");
  host_.failOn("com.example.BuildConfig.getBuildType", "ClassNotFoundException");
  EXPECT_THROW(
      {
        try {
          host_.call("signIn", {});
        } catch (const AndroidHostError& e) {
          EXPECT_STREQ(e.what(), "java.lang.NoSuchMethodError: signIn");
          // EXPECT_THROW checks only the type, so the text is compared inside and the exception
          // passed on to the outer macro.
          throw;
        }
      },
      AndroidHostError);
  EXPECT_THROW(host_.callStatic("com.example.BuildConfig", "getBuildType", {}), AndroidHostError);
  EXPECT_THROW(host_.getField("NoSuchField"), AndroidHostError);
  EXPECT_EQ(host_.calls().size(), 3u) << "failed calls are recorded too";
}

TEST_F(AndroidHostTest, ScriptedRepliesAnswerWithMessagesLater) {
  std::vector<HostCall> queued;
  // The handler's return value answers the call at once; the queued copy keeps the arguments for
  // the later message.
  host_.onCall("googleTranslate", [&](const HostCall& call) {
    queued.push_back(call);  // the activity answers asynchronously
    return "requested";
  });
  EXPECT_EQ(host_.call("googleTranslate", {"hola", "es", "en", "7"}), "requested");
  EXPECT_TRUE(delivered_.empty());

  // The fourth argument is "7", so the text sent is "hello|7".
  for (const auto& call : queued) host_.sendMessage("TranslateManager", "TransBack", "hello|" + call.args[3]);
  host_.sendMessage("GameManager", "AndroidMessage", "");
  EXPECT_EQ(delivered_, (std::vector<Message>{{"TranslateManager", "TransBack", "hello|7"},
                                              {"GameManager", "AndroidMessage", ""}}));
}

}  // namespace
