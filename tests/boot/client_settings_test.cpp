// ClientSettings: the settings documents and the message lookup by language.
#include <gtest/gtest.h>

#include <stdexcept>

#include "boot/client_settings.h"
#include "json/json_errors.h"
#include "lang_test_support.h"
#include "platform/preferences.h"

namespace {

using Shell::ClientSettings;

class ClientSettingsTest : public lang_test::PlatformTest {
 protected:
  ClientSettingsTest() { ClientSettings::ResetToDefaults(); }
  ~ClientSettingsTest() override { ClientSettings::ResetToDefaults(); }

  bool loggedEnding(const std::string& suffix) const {
    for (const auto& l : logLines())
      if (l.size() >= suffix.size() && l.compare(l.size() - suffix.size(), suffix.size(), suffix) == 0) return true;
    return false;
  }
};

TEST_F(ClientSettingsTest, SettingsDocumentsAreReadByKey) {
  EXPECT_THROW(ClientSettings::GetKey("ver"), std::logic_error) << "settings must be written first";
  ClientSettings::WriteSettings(R"({"ver":"1.2.3","count":5})");
  EXPECT_TRUE(loggedEnding(R"(ReadVersionSetttings:{"ver":"1.2.3","count":5})"));
  EXPECT_EQ(ClientSettings::GetKey("ver"), "1.2.3");
  EXPECT_EQ(ClientSettings::GetKey("count"), "5");
  EXPECT_EQ(ClientSettings::GetKey("absent"), "");
  ClientSettings::WriteSettings("");
  EXPECT_EQ(ClientSettings::GetKey("ver"), "") << "an empty text is an empty document";
  EXPECT_THROW(ClientSettings::WriteSettings(R"({"a":1,"a":2})"), Shell::JsonParseError);

  EXPECT_EQ(ClientSettings::GetSocketType(), "1");
  EXPECT_EQ(ClientSettings::GetValue("host"), "") << "no local settings yet";
  ClientSettings::WriteLocalSettings(R"({"host":"10.0.0.2"})");
  EXPECT_TRUE(loggedEnding(R"(WriteLocalSettings:{"host":"10.0.0.2"})"));
  EXPECT_EQ(ClientSettings::GetSocketType(), "1") << "no \"type\" member";
  EXPECT_EQ(ClientSettings::GetValue("host"), "10.0.0.2");
  ClientSettings::WriteLocalSettings(R"({"type":1011})");
  EXPECT_EQ(ClientSettings::GetSocketType(), "1011");
}

TEST_F(ClientSettingsTest, PerLanguageTableFallsBackToEnglishThenToTheDefault) {
  ClientSettings::WriteLangSetttings(
      R"({"LUA_INIT":{"en":"Starting","fr":"Démarrage"},"ONLY_EN":{"en":"Only"},"NONE":{"de":"Nur"}})");
  EXPECT_TRUE(loggedEnding(
      R"(WriteLangSetttings:{"LUA_INIT":{"en":"Starting","fr":"Démarrage"},"ONLY_EN":{"en":"Only"},"NONE":{"de":"Nur"}})"));
  plat().prefs().setString("Language", "fr");
  struct Case {
    const char* key;
    const char* expected;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"LUA_INIT", "Démarrage"}, {"ONLY_EN", "Only"}, {"NONE", "dflt"}, {"MISSING", "dflt"}})
    EXPECT_EQ(ClientSettings::getMessageByLang(c.key, "dflt"), c.expected) << c.key;

  plat().prefs().deleteKey("Language");
  EXPECT_EQ(ClientSettings::getMessageByLang("LUA_INIT", "dflt"), "Starting") << "no language yet reads English";
}

TEST_F(ClientSettingsTest, FlatTableWinsOnceFilledAndOnlyItsStringsCount) {
  ClientSettings::WriteLangSetttings(R"({"LUA_INIT":{"en":"Starting"},"OTHER":{"en":"Other"}})");
  ClientSettings::WriteLangSetttings2(R"({"LUA_INIT":"Loading scripts","COUNT":3})");
  EXPECT_EQ(ClientSettings::getMessageByLang("LUA_INIT", "dflt"), "Loading scripts");
  EXPECT_EQ(ClientSettings::getMessageByLang("COUNT", "dflt"), "dflt") << "a number is not a message";
  EXPECT_EQ(ClientSettings::getMessageByLang("OTHER", "dflt"), "dflt") << "langObj is no longer read";
}

TEST_F(ClientSettingsTest, UnreadableLanguageTableKeepsTheOldOne) {
  ClientSettings::WriteLangSetttings2(R"({"TIP":"old"})");
  const std::string broken = R"({"TIP":"a","TIP":"b"})";
  ClientSettings::WriteLangSetttings2(broken);
  EXPECT_EQ(ClientSettings::getMessageByLang("TIP", "dflt"), "old");
  bool reported = false;
  for (const auto& e : plat().log().history())
    reported |= e.level == platform::LogLevel::Error && e.line.find(broken) != std::string::npos &&
                e.line.find("same key") != std::string::npos;
  EXPECT_TRUE(reported) << "the text and the failure are logged";

  ClientSettings::WriteLangSetttings(R"({"TIP":{"en":"old"}})");
  ClientSettings::WriteLangSetttings(broken);
  ClientSettings::langObj2 = nullptr;
  EXPECT_EQ(ClientSettings::getMessageByLang("TIP", "dflt"), "old");
}

}  // namespace
