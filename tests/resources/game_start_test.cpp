// The start of the scripts on the manual clock: the order from the update (or
// OnResourceInited) to "Game.PrepareLoad" with the real Lua host, the base data with its UTF-8 retry and its
// development-server fetch, the font set, the loading-screen services, the login token, the
// game manager's script class and its end. The web client is a fake that serves "file://"
// URLs from disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "assets/load_manager.h"
#include "assets/resource_manager.h"
#include "boot/environments.h"
#include "boot/error_log.h"
#include "boot/sdk_entry.h"
#include "shell_components.h"
#include "flow_fixture.h"
#include "net/network_manager.h"
#include "platform/credential_store.h"
#include "platform/desktop/picture.h"
#include "platform/desktop/sdl_renderer.h"
#include "platform/desktop/asset_bundle_file.h"
#include "platform/preferences.h"
#include "platform/ui/layout.h"
#include "resources/zip_helper.h"
#include "scripting/api/bind_game.h"
#include "scripting/lua/lua_state.h"
#include "scripting/lua_behaviour.h"
#include "scripting/lua_manager.h"
#include "scripting/tick_manager.h"
#include "scripting/ui_helper.h"
#include "support/process.h"
#include "zip_fixture.h"

namespace flow_test {
namespace {

using Shell::AppConst;
using Shell::GameManager;
using Shell::LuaBehaviour;
using Shell::StartLoading;
using Shell::ZipHelper;
using zip_test::TableHost;
using zip_test::writeZip;

// Reads in binary mode, so zero bytes and line ends come through unchanged, which zip and bundle
// bytes need. A file that cannot be opened gives "" and no error, so a caller that must tell a
// missing file from an empty one checks for it first, as the responder below does.
std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A "Text" component description naming its font.
platform::ObjectDesc style(const std::string& name, const std::string& font) {
  platform::ObjectDesc desc;
  desc.name = name;
  // The font goes in as a plain property holding a name. No font file of that name has to exist as
  // long as a test compares names and draws nothing.
  desc.components.push_back({"Text", {{"font", font}}});
  return desc;
}

// Drives the game manager of FlowTest with a recording script host and a web client that serves
// local files. The static records that FlowTest does not reset are cleared both before and after
// each test, because they outlive the fixture.
class GameStartTest : public FlowTest {
 protected:
  GameStartTest() {
    // Comes first so that requests made from here on reach `web`. FlowTest has already installed
    // the platform services, and useFakeWeb() replaces the web entry in a copy of them.
    useFakeWeb();
    web.responder = [](FakeRequest& r) {
      const std::string& url = r.url();
      if (url.rfind("file://", 0) != 0) return;
      const std::string path = url.substr(7);
      if (std::filesystem::exists(path))
        r.succeed(fileText(path));
      else
        r.fail("HTTP/1.1 404 Not Found");
    };
    // ZipHelper, the font registry, LoadManager and TickManager are not part of
    // resetFlowStatics(). Without this block, a utf8Names left at true by a failed reading or a
    // font set registered earlier would leak into the next test.
    ZipHelper::utf8Names = false;
    LuaBehaviour::fonts.clear();
    Shell::LoadManager::Reset();
    Shell::TickManager::Clear();
    std::filesystem::create_directories(data());
    // A released build (not the development environment, which fetches its base data).
    AppConst::socketType = static_cast<std::int32_t>(Shell::PlatformConfig::google_play);
  }
  ~GameStartTest() override {
    // Has to happen here: `host` is a member of this class and is gone before ~FlowTest destroys
    // the platform with the game manager in it. The shell must not hold a pointer to it by then.
    Shell::setScriptHost(nullptr);
    ZipHelper::utf8Names = false;
    LuaBehaviour::fonts.clear();
    Shell::LoadManager::Reset();
    Shell::TickManager::Clear();
  }

  // A zip archive in spite of its .txt name; the tests write it with writeZip().
  std::string archive() const { return data() + "basedata.txt"; }
  void putBytes(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    // Building the string from an iterator pair keeps zero bytes, where a C string would end at
    // the first one.
    writeFile(data() + name, std::string(bytes.begin(), bytes.end()));
  }
  // The manifest and the bundle "common" with a FontSet of the given sets.
  void putFontSet(const std::vector<std::string>& sets) {
    platform::AssetBundleWriter manifest("StreamingAssets");
    manifest.addManifest(platform::AssetBundleWriter::manifestEntries({{"common.abpk", {}}}));
    putBytes("StreamingAssets", manifest.finish());
    platform::ObjectDesc fontSet;
    fontSet.name = "FontSet";
    // Each set becomes a child of "FontSet" with the styles as its own children. "en" gives Bold
    // with font "en-bold" and Regular with font "en-regular", the names the registry is later
    // compared with.
    for (const std::string& set : sets) {
      platform::ObjectDesc child;
      child.name = set;
      child.children = {style("Bold", set + "-bold"), style("Regular", set + "-regular")};
      fontSet.children.push_back(child);
    }
    platform::AssetBundleWriter common("common.abpk");
    common.addTemplate("FontSet", fontSet);
    putBytes("common.abpk", common.finish());
  }
  // Registers the manager and nothing more. The tests that call LoadFontSet() directly also call
  // Initialize() and run frames until its callback has come.
  Shell::ResourceManager* addResourceManager() {
    return Shell::AppFacade::Instance().AddManager<Shell::ResourceManager>(Shell::ManagerName::Resource);
  }

  TableHost host;
  // Counts the runs of the continuation handed to LoadBaseData(): 1 when the start may go on, 0
  // when both readings of the archive failed.
  int loadBacks = 0;
  std::function<void()> loadBack = [this] { ++loadBacks; };
};

TEST_F(GameStartTest, SetPreLoadTipsShowsTheWholePercentage) {
  manager->SetPreLoadTips(45, 90);
  EXPECT_EQ(status(), StartLoading::Loading_Tips + "50%");
  EXPECT_EQ(sliderValue(), 45);
  EXPECT_EQ(sliderMax(), 90);
  // 2 of 3 is 66.67 percent and shows as 66: the percentage is cut off, not rounded.
  manager->SetPreLoadTips(2, 3);
  EXPECT_EQ(status(), StartLoading::Loading_Tips + "66%");
}

TEST_F(GameStartTest, LoadBaseDataHandsEveryTableOverThenContinues) {
  // The host has to be in place before the load, as LoadBaseData() hands the tables to whichever
  // script host is set.
  Shell::setScriptHost(&host);
  writeZip(archive(), {{"hero.dat", "H"}, {"item.dat", "I"}});
  manager->LoadBaseData(loadBack);
  // Tables go by their entry names without the extension: "hero.dat" arrives as "hero". No frame
  // runs between the call and these checks, so outside the development environment the reading and
  // the continuation both finish inside the call.
  EXPECT_EQ(host.names(), (std::vector<std::string>{"hero", "item"}));
  EXPECT_EQ(loadBacks, 1);
  EXPECT_TRUE(logged("ForceLog:LogOnScreen:basedataPath:" + archive()));
  EXPECT_FALSE(logged("unzip table出错"));
}

TEST_F(GameStartTest, AMissingArchiveIsTriedTwiceAndStopsTheStart) {
  Shell::setScriptHost(&host);
  manager->LoadBaseData(loadBack);
  // One error for each of the two readings. The second is the UTF-8 retry, which leaves utf8Names
  // on, as checked below.
  EXPECT_EQ(count("basedata不存在，路径:" + archive(), platform::LogLevel::Error), 2u);
  EXPECT_TRUE(logged("FIRST unzip table出错.", platform::LogLevel::Error));
  EXPECT_TRUE(logged("SECOND unzip table出错.", platform::LogLevel::Error));
  EXPECT_TRUE(ZipHelper::utf8Names);
  // With no table data the continuation must not run, or the scripts would start without their
  // base data.
  EXPECT_EQ(loadBacks, 0);
}

TEST_F(GameStartTest, TheSecondReadingHandsOverAgainWhatTheFirstHadHandedOver) {
  Shell::setScriptHost(&host);
  // The table texts have to lie in the archive as plain bytes, because the test looks for
  // "ITEM-TABLE" in the file to damage it.
  writeZip(archive(),
           {{"hero.dat", "HERO-TABLE", ZIP_FL_ENC_GUESS, true}, {"item.dat", "ITEM-TABLE", ZIP_FL_ENC_GUESS, true}});
  std::string damaged = fileText(archive());
  // Changes one letter and no length, so the archive still opens and "hero" reads well, but the
  // data of "item" no longer matches its stored CRC-32. The first reading thus fails after one
  // table has already been handed over.
  damaged[damaged.find("ITEM-TABLE")] = 'X';
  writeFile(archive(), damaged);
  // The first reading has the file in memory: repairing it now only helps the second one.
  host.onTable = [this](const zip_test::Table&) {
    // The size is 1 just after the first table, so the repair happens once. The tables of the
    // second reading bring it to 2 and 3.
    if (host.tables.size() == 1) writeZip(archive(), {{"hero.dat", "HERO-TABLE"}, {"item.dat", "ITEM-TABLE"}});
  };
  manager->LoadBaseData(loadBack);
  // The first "hero" is from the reading that failed, the other two names from the retry. A script
  // host must therefore accept the same table twice.
  EXPECT_EQ(host.names(), (std::vector<std::string>{"hero", "hero", "item"}));
  EXPECT_TRUE(logged("FIRST unzip table出错.", platform::LogLevel::Error));
  EXPECT_FALSE(logged("SECOND unzip table出错."));
  EXPECT_EQ(loadBacks, 1);
}

TEST_F(GameStartTest, TheDevelopmentEnvironmentFetchesTheArchiveFromItsServer) {
  const Shell::Environments& env = Shell::Environments::Current();
  struct Case {
    std::string webUrl, expectedUrl;
    bool fails;
  };
  // A WebUrl equal to DevServer2Cdn() is fetched from there, and the other WebUrl used here leads
  // to LanCdn(). The last case repeats the first with a failing download, to show the fallback to
  // the archive on disk.
  const std::vector<Case> cases = {
      {"http://cdn.test/assets/", env.LanCdn() + "basedata.txt", false},
      {env.DevServer2Cdn(), env.DevServer2Cdn() + "basedata.txt", false},
      {"http://cdn.test/assets/", env.LanCdn() + "basedata.txt", true},
  };
  Shell::setScriptHost(&host);
  // Replaces the google_play value of the constructor, so that LoadBaseData() fetches before it
  // reads.
  AppConst::socketType = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expectedUrl + (c.fails ? " failing" : ""));
    AppConst::WebUrl = c.webUrl;
    host.tables.clear();
    loadBacks = 0;
    // Written anew in each round, since a successful download replaces it. The table name then
    // tells which archive was read: "old" from the disk, "new" from the server.
    writeZip(archive(), {{"old.dat", "O"}});
    web.requests.clear();
    manager->LoadBaseData(loadBack);
    frames(1);
    ASSERT_EQ(web.requests.size(), 1u);
    EXPECT_EQ(web.requests[0]->url(), c.expectedUrl);
    if (c.fails) {
      web.requests[0]->fail("HTTP/1.1 404 Not Found");
    } else {
      // The file lies outside the data folder and is just a means to get valid zip bytes for the
      // answer.
      writeZip(folder.path() + "/served.zip", {{"new.dat", "N"}});
      web.requests[0]->succeed(fileText(folder.path() + "/served.zip"));
    }
    // One frame is enough for the answer to be noticed but not for the 0.1 s wait after it. The
    // 0.2 s that follow cover the wait with a frame to spare.
    frames(1);
    EXPECT_EQ(loadBacks, 0) << "waits 0.1 s before reading";
    runFor(0.2);
    EXPECT_EQ(loadBacks, 1);
    EXPECT_EQ(host.names(), std::vector<std::string>{c.fails ? "old" : "new"});
    EXPECT_TRUE(logged("ForceLog:LoadBaseDataFromCdn:" + c.expectedUrl));
    // The error line belongs to the failing case alone, while the completion line below comes in
    // both, because a failed download does not stop the start.
    EXPECT_EQ(logged("ForceLog:LogOnScreen:加载配置数据错误___HTTP/1.1 404 Not Found"), c.fails);
    EXPECT_TRUE(logged("ForceLog:LogOnScreen:加载配置数据完成"));
  }
}

TEST_F(GameStartTest, UnZipBaseDataReadsOnlyInsideTheDataFolder) {
  Shell::setScriptHost(&host);
  writeZip(archive(), {{"hero.dat", "H"}});
  // data() is <tmp>/data/norvax/, so "../outside.txt" leads exactly to this file. It exists and is
  // a valid archive, which means the false below comes from the path being refused and not from a
  // missing file.
  writeZip(folder.path() + "/data/outside.txt", {{"secret.dat", "S"}});
  EXPECT_TRUE(manager->UnZipBaseData("basedata.txt"));
  EXPECT_FALSE(manager->UnZipBaseData("../outside.txt"));
  EXPECT_EQ(host.names(), std::vector<std::string>{"hero"});
}

TEST_F(GameStartTest, TheFontSetFillsTheRegistryAndHandsOverToTheScripts) {
  Shell::setScriptHost(&host);
  putFontSet({"en", "ar"});
  Shell::ResourceManager* resources = addResourceManager();
  bool ready = false;
  // Initialization finishes in a later frame through the callback. Loading the font set has to
  // wait for it.
  resources->Initialize("StreamingAssets", [&] { ready = true; });
  ASSERT_TRUE(framesUntil([&] { return ready; })) << logText();
  resources->newLoad = false;  // classic loads, which need no pipeline
  // A set already registered keeps its fonts.
  LuaBehaviour::fonts["ar"] = {{"Bold", "kept"}};
  manager->LoadFontSet();
  // Two calls are expected, ShowLoad and PrepareLoad, and the registry is checked after both have
  // come.
  ASSERT_TRUE(framesUntil([&] { return host.calls.size() >= 2; })) << logText();
  EXPECT_EQ(LuaBehaviour::fonts.size(), 2u);
  EXPECT_EQ(LuaBehaviour::fonts["en"],
            (std::map<std::string, std::string>{{"Bold", "en-bold"}, {"Regular", "en-regular"}}));
  // The bundle offers "ar-bold" and "ar-regular", yet the registered set stays whole: Bold is not
  // replaced and the absent Regular is not added either.
  EXPECT_EQ(LuaBehaviour::fonts["ar"], (std::map<std::string, std::string>{{"Bold", "kept"}}));
  EXPECT_TRUE(logged("en__Bold__Regular"));
  EXPECT_TRUE(logged("ar__Bold__Regular"));
  EXPECT_EQ(host.calls, (std::vector<std::string>{"Game.ShowLoad", "Game.PrepareLoad"}));
}

// The demo as packed: its font set names the fonts its bundle carries, and a menu label whose
// font the registry refreshed draws in the bundle's font file, not in the default font.
TEST_F(GameStartTest, TheDemoFontSetDrawsItsLabelsInTheBundlesFonts) {
  Shell::setScriptHost(&host);
  const std::string packed = folder.path() + "/demo-bundles";
  // Runs the real packing tool on the demo's sources, so the test sees bundles built the way the
  // tool builds them. On a failure its error output becomes the test message.
  const auto pack = testing_support::runProcess({SHELLPACK_PATH, "bundles", DEMO_DIR "/bundles", packed}, 60);
  ASSERT_EQ(pack.exitCode, 0) << pack.err;
  platform::AssetBundleWriter manifest("StreamingAssets");
  // Lists just the bundle that the font set needs. The menu bundle is loaded from memory further
  // down and needs no entry.
  manifest.addManifest(platform::AssetBundleWriter::manifestEntries({{"common.abpk", {}}}));
  putBytes("StreamingAssets", manifest.finish());
  const std::string common = fileText(packed + "/common.abpk");
  putBytes("common.abpk", {common.begin(), common.end()});
  Shell::ResourceManager* resources = addResourceManager();
  bool ready = false;
  resources->Initialize("StreamingAssets", [&] { ready = true; });
  ASSERT_TRUE(framesUntil([&] { return ready; })) << logText();
  resources->newLoad = false;
  manager->LoadFontSet();
  ASSERT_TRUE(framesUntil([&] { return host.calls.size() >= 2; })) << logText();
  using Styles = std::map<std::string, std::string>;
  EXPECT_EQ(LuaBehaviour::fonts["en"], (Styles{{"Bold", "DemoSans-Bold"}, {"Regular", "DemoSans-Regular"}}));
  EXPECT_EQ(LuaBehaviour::fonts["ar"], (Styles{{"Bold", "DemoNaskh-Bold"}, {"Regular", "DemoNaskh-Regular"}}));
  for (const auto& [set, styles] : LuaBehaviour::fonts)
    for (const auto& [style, name] : styles) {
      auto font = platform::findFont(name);
      ASSERT_NE(font, nullptr) << set << "/" << style << ": " << name;
      // The size limit tells a real font from an empty or stub entry that merely carries the right
      // name.
      EXPECT_GT(font->data().size(), 10000u) << name << " carries a real font file";
    }

  // The menu panel from its packed bundle, its fonts refreshed for English as a panel's are.
  const std::string menuBytes = fileText(packed + "/ui/main_menu.abpk");
  auto menuBundle = platform::loadAssetBundleFromMemory({menuBytes.begin(), menuBytes.end()});
  ASSERT_NE(menuBundle, nullptr);
  auto menu = menuBundle->loadAsset<platform::GameObjectTemplate>("MainMenuPanel");
  ASSERT_NE(menu, nullptr);
  // The menu replaces the loading screen.
  platform::GameObject* forward = scene().findWithTag("ForwardRoot");
  forward->findChild("Load")->setActive(false);
  forward->findChild("SystemTips")->setActive(false);
  platform::GameObject* panel = scene().instantiate(menu->desc(), scene().find("Canvas"));
  // The language has to be set before the refresh, which chooses the fonts by it: Bold becomes
  // DemoSans-Bold and Regular becomes DemoSans-Regular.
  AppConst::lang = "en";
  Shell::Util::RefreshTextFont(panel);
  const std::string dejavu = "/usr/share/fonts/truetype/dejavu/";
  // Title uses the Bold style and the hint label the Regular one, so both fonts of the set are
  // covered. The texts also serve to find each label's draw command again, so they must differ
  // from the other texts on the screen.
  const struct {
    const char* path;
    const char* text;
    std::string file;  // what the demo's bundles.json packs under the refreshed font's name
  } labels[] = {{"Title", "Demo Battle", dejavu + "DejaVuSans-Bold.ttf"},
                {"Options/Hints/Label", "Hints: on", dejavu + "DejaVuSansCondensed.ttf"}};
  for (const auto& l : labels) {
    platform::Text* text = panel->findChild(l.path)->getComponent<platform::Text>();
    text->setText(l.text);
    text->setColor(platform::Color::white());
  }
  // New texts and fonts change sizes, so the layout is computed again before the boxes are read
  // from the draw list.
  platform::layout::rebuild(*panel);
  // Each label's box on the screen, and how many of its pixels differ between two frames.
  auto draw = [&](const std::string& defaultFont) {
    const platform::DrawList list = platform::buildDrawList(scene());
    auto renderer = platform::SdlRenderer::offscreen(list.width, list.height, defaultFont);
    renderer->draw(list);
    return std::make_pair(list, renderer->readPixels());
  };
  // Counts a pixel once if at least one of its three colour channels differs by more than 24: 200
  // against 230 counts, 200 against 220 does not. The box is clipped to both pictures, so a label
  // reaching over the edge is not read out of bounds.
  auto differing = [](const platform::Picture& a, const platform::Picture& b, const platform::ScreenRect& box) {
    long n = 0;
    for (int y = std::max(0, static_cast<int>(box.y)); y < std::min(a.height, static_cast<int>(box.y + box.height));
         ++y)
      for (int x = std::max(0, static_cast<int>(box.x)); x < std::min(a.width, static_cast<int>(box.x + box.width));
           ++x)
        for (int c = 0; c < 3; ++c)
          if (std::abs(a.pixel(x, y)[c] - b.pixel(x, y)[c]) > 24) {
            ++n;
            break;
          }
    return n;
  };
  // The reference picture, with both labels in their bundle fonts. It is taken once, before the
  // loop starts to change fonts.
  const auto [list, inBundleFonts] = draw(platform::kDefaultFontFile);
  for (const auto& l : labels) {
    SCOPED_TRACE(l.path);
    platform::Text* text = panel->findChild(l.path)->getComponent<platform::Text>();
    const platform::DrawText* drawn = nullptr;
    // Finds the label by its text; the box of this command limits the comparison to the label. The
    // pointer stays valid in the loop because `list` is not changed by later calls of draw().
    for (const auto& c : list.commands)
      if (c.kind == platform::DrawCommand::Kind::Text && c.text.text == l.text) drawn = &c.text;
    ASSERT_NE(drawn, nullptr);
    const std::string font = text->font();
    // The same label in the default font looks different; in the font file itself, the same.
    text->setFont("");
    EXPECT_GT(differing(inBundleFonts, draw(platform::kDefaultFontFile).second, drawn->box), 100);
    EXPECT_EQ(differing(inBundleFonts, draw(l.file).second, drawn->box), 0);
    // Put back so that the next label is compared with a scene that differs from the reference in
    // that label alone.
    text->setFont(font);
  }
  EXPECT_FALSE(logged("its texts are drawn in the default font")) << logText();
}

TEST_F(GameStartTest, TheLoginTokenLivesInTheProtectedStorage) {
  platform::Preferences& prefs = platform::prefs();
  platform::CredentialStore& store = platform::credentials();
  // An older installation's token moves out of the preferences once.
  prefs.setString("AUTH_TOKEN", "legacy");
  // With nothing in the protected storage, the plain token is taken over, stored there and removed
  // from the preferences, all in one call.
  manager->GetLocalData();
  EXPECT_EQ(AppConst::auth_token, "legacy");
  EXPECT_EQ(store.read("AUTH_TOKEN"), "legacy");
  EXPECT_FALSE(prefs.hasKey("AUTH_TOKEN"));
  // The protected token wins over a stale plain one, which is still removed.
  store.write("AUTH_TOKEN", "current");
  prefs.setString("AUTH_TOKEN", "stale");
  manager->GetLocalData();
  EXPECT_EQ(AppConst::auth_token, "current");
  EXPECT_FALSE(prefs.hasKey("AUTH_TOKEN"));
  // An empty token is refused and changes nothing.
  try {
    manager->SaveAuthTokenToLocal("");
    ADD_FAILURE() << "no error";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "token is Null or Empty:");
  }
  // The refused call must not have reached the storage: the token is checked before anything is
  // written.
  EXPECT_EQ(store.read("AUTH_TOKEN"), "current");
  manager->SaveAuthTokenToLocal("fresh");
  // A good token goes both to the storage and to AppConst, so the running session uses it without
  // another GetLocalData().
  EXPECT_EQ(store.read("AUTH_TOKEN"), "fresh");
  EXPECT_EQ(AppConst::auth_token, "fresh");
}

TEST_F(GameStartTest, LoadingScreenServices) {
  // Removes the slider and leaves the loading screen itself in place; LoadDispose() is what takes
  // the screen away and sets loadDisposed.
  manager->PrepareEnd();
  EXPECT_EQ(StartLoading::Instance->sliderGo.get(), nullptr);
  manager->LoadDispose();
  EXPECT_EQ(StartLoading::Instance, nullptr);
  EXPECT_TRUE(StartLoading::loadDisposed);
  manager->LoadDispose();  // nothing left to dispose
  // Builds a new screen after the disposal and clears loadDisposed again, so the two calls can
  // alternate.
  manager->CreateLoad();
  ASSERT_NE(StartLoading::Instance, nullptr);
  EXPECT_FALSE(StartLoading::loadDisposed);
  EXPECT_TRUE(StartLoading::Instance->LoadGo.get()->activeSelf());
  // A line planted beforehand, so that the empty list below shows the work of ReLoad() and not
  // just a log that was empty all along.
  Shell::ErrorLog::mLines = {"old error"};
  manager->ReLoad();
  EXPECT_TRUE(Shell::ErrorLog::mLines.empty());
}

TEST_F(GameStartTest, EachFrameRunsTheScriptTimers) {
  int ticks = 0;
  // The action refers to a local variable. No frame may run after the test body while it is
  // registered; the fixture's destructor clears the timers.
  Shell::TickManager::AddTick(Shell::MakeTickAction([&] { ++ticks; }));
  frames(3);
  EXPECT_EQ(ticks, 3);
}

// The whole start with the real Lua host: the script bundle in the data folder defines
// Main and Logic/Game, whose functions record the order in which the shell calls them.
class GameStartOrderTest : public GameStartTest {
 protected:
  GameStartOrderTest() {
    // Makes the Lua host take its scripts from the bundle written below instead of from loose
    // files.
    AppConst::LuaBundleMode = true;
    platform::AssetBundleWriter scripts("lua/game_lua.abpk");
    // Creates the global table `order` as the file loads. The main file has to be loaded before
    // the game file, which appends to the table at once.
    scripts.addText("Main.lua.bytes", std::string_view("order = {} function Main() order[#order + 1] = 'Main' end"));
    scripts.addText("Game.lua.bytes", std::string_view(R"(
      Game = {}
      order[#order + 1] = 'Logic/Game'
      function Game.Start() order[#order + 1] = 'Start' end
      function Game.CreateTable(name, buffer)
        order[#order + 1] = 'CreateTable:' .. name .. ':' .. buffer.stream.Length .. ':' .. buffer.stream:ReadByte()
      end
      function Game.ShowLoad() order[#order + 1] = 'ShowLoad' end
      function Game.PrepareLoad()
        order[#order + 1] = 'PrepareLoad'
        Shell.GameManager.Instance:SetPreLoadTips(1, 4)
      end
      Network = {}
      function Network.Unload() Shell.Util.Log('Network.Unload ran') end
    )"));
    putBytes("lua/game_lua.abpk", scripts.finish());
    putFontSet({"en"});
    // CreateTable records name, length and first byte: the three bytes 7, 'x', 'y' give "hero:3:7"
    // and the single byte 9 gives "item:1:9". This shows that the contents arrive whole, with the
    // stream at its beginning.
    writeZip(archive(), {{"hero.dat", "\x07xy"}, {"item.dat", "\x09"}});
    addResourceManager();
    lua = Shell::AppFacade::Instance().AddManager<Shell::LuaManager>(Shell::ManagerName::Lua);
    // Binds the shell's classes before the scripts run, since Game.PrepareLoad and Network.Unload
    // call into `Shell`.
    Shell::BindGameApi(lua->state()->binder());
  }
  std::string order() {
    // "order or {}" gives an empty text while the main file has not run yet, so the tests can poll
    // this from the first frame on.
    auto results = lua->state()->DoString("return table.concat(order or {}, ' ')", "test");
    return results.empty() ? "" : std::get<std::string>(results.front());
  }
  Shell::LuaManager* lua = nullptr;
};

TEST_F(GameStartOrderTest, FromTheResourcesToThePreparedLoadingScreen) {
  manager->OnResourceInited();
  // PrepareLoad is the last step to be recorded, so once it is there the whole order can be
  // compared.
  ASSERT_TRUE(framesUntil([&] { return lua->state() && order().find("PrepareLoad") != std::string::npos; }))
      << logText();
  EXPECT_EQ(order(), "Main Logic/Game Start CreateTable:hero:3:7 CreateTable:item:1:9 ShowLoad PrepareLoad");
  // PrepareLoad calls SetPreLoadTips(1, 4), and 1 of 4 is 25 percent. The check proves that the
  // scripts reach the same game manager as the test.
  EXPECT_EQ(status(), StartLoading::Loading_Tips + "25%");
  EXPECT_EQ(LuaBehaviour::fonts.count("en"), 1u);
  const std::string log = logText();
  // Gives the place of the first match in the log, so the comparisons below follow the steps in
  // the order they were first logged.
  const auto at = [&log](const std::string& part) { return log.find(part); };
  EXPECT_LT(at("OnResourceInited"), at("SelfTrackEvent:game_lua_start"));
  EXPECT_LT(at("SelfTrackEvent:game_lua_start"), at("LuaInitStart"));
  EXPECT_LT(at("LuaInitStart"), at("basedataPath:"));
  EXPECT_LT(at("basedataPath:"), at("SelfTrackEvent:game_lua_ok"));
  for (const char* failure : {"OnInitialize:", "LoadFontSet:", "出错", "table数量为0"}) {
    EXPECT_FALSE(logged(failure, platform::LogLevel::Error)) << failure;
  }
}

TEST_F(GameStartOrderTest, TheStartGoesOnFromTheUpdateToTheScriptsOnce) {
  AppConst::WebUrl = "http://cdn.test/assets/";
  manager->StartUpdateResource();
  manager->StartUpdateResource();  // one more attempt while the first waits, not a second start
  frames(1);
  const std::vector<std::shared_ptr<FakeRequest>> lists = web.matching("files.txt?v=");
  ASSERT_EQ(lists.size(), 2u);
  // Both attempts get an answer. The first lets the start go on, and the second must not set it
  // off again.
  for (const auto& list : lists) list->succeed("");
  ASSERT_TRUE(framesUntil([&] { return lua->state() && order().find("PrepareLoad") != std::string::npos; }))
      << logText();
  // A few more frames, in which a second start would show itself in the recorded order and in the
  // log count.
  frames(5);
  EXPECT_EQ(order(), "Main Logic/Game Start CreateTable:hero:3:7 CreateTable:item:1:9 ShowLoad PrepareLoad");
  EXPECT_EQ(count("OnResourceInited"), 1u);
}

TEST_F(GameStartOrderTest, LuaInitIsShownWhileTheHostStarts) {
  // No script bundle anywhere: the host waits for the CDN, so the start rests at LUA_INIT.
  std::filesystem::remove(data() + "lua/game_lua.abpk");
  // Puts the settings back to their defaults, so that the status shows the built-in text it is
  // compared with.
  Shell::ClientSettings::ResetToDefaults();
  manager->OnResourceInited();
  ASSERT_TRUE(framesUntil([&] { return logged("LuaInitStart"); })) << logText();
  EXPECT_EQ(status(), GameManager::kLuaInitDefault);
  EXPECT_EQ(sliderValue(), 0);
  EXPECT_EQ(sliderMax(), 100);
}

TEST_F(GameStartOrderTest, LoadBaseDataInLuaLeavesTheBaseDataAndFontsToTheScripts) {
  AppConst::loadBaseDataInLua = true;
  manager->OnResourceInited();
  ASSERT_TRUE(framesUntil([&] { return lua->state() && order().find("Start") != std::string::npos; })) << logText();
  // Gives the shell time to hand over tables or call ShowLoad, so their absence from the order
  // means something.
  frames(5);
  EXPECT_EQ(order(), "Main Logic/Game Start");
  EXPECT_FALSE(logged("basedataPath:"));
}

TEST_F(GameStartOrderTest, DestructionUnloadsTheScriptsAndClosesTheHost) {
  // This fixture registers just the resource and Lua managers. The network manager is added by
  // hand, as the test is about Network.Unload at the end.
  ASSERT_NE(Shell::AppFacade::Instance().AddManager<Shell::NetworkManager>(Shell::ManagerName::Network), nullptr);
  manager->OnResourceInited();
  ASSERT_TRUE(framesUntil([&] { return lua->state() && order().find("PrepareLoad") != std::string::npos; }));
  scene().destroyImmediate(manager->gameObject());
  // The component died with its object, so the fixture's pointer would dangle.
  manager = nullptr;
  const std::string log = logText();
  ASSERT_NE(log.find("Network.Unload ran"), std::string::npos) << log;
  // Unloading runs script code, so it has to come while the Lua host is still open. The two null
  // checks below show that the host and the instance are given up afterwards.
  EXPECT_LT(log.find("Network.Unload ran"), log.find("~GameManager was destroyed"));
  EXPECT_EQ(GameManager::Instance, nullptr);
  EXPECT_EQ(Shell::scriptHost(), nullptr);
}

// The managers as the start-up command makes them: its own factory names and its own order on
// the "GameManager" object, so the engine destroys the Lua host before the game manager.
class StartUpOrderTest : public GameStartTest {
 protected:
  // Registering the shell components changes the global factory, which outlives the test. The copy
  // is taken after FlowTest has registered the UI components, so the destructor brings back a
  // factory that still has them.
  StartUpOrderTest() : savedFactory(platform::ComponentFactory::global()) {
    AppConst::LuaBundleMode = true;
    platform::AssetBundleWriter scripts("lua/game_lua.abpk");
    // No order table here: the start has just to succeed, and the scripts report through the log.
    // CreateTable does nothing but has to exist, because the archive holds a table to hand over.
    scripts.addText("Main.lua.bytes", std::string_view("function Main() end"));
    scripts.addText("Game.lua.bytes", std::string_view(R"(
      Game = {}
      function Game.Start() Shell.Util.Log('Game.Start ran') end
      function Game.CreateTable() end
      Network = {}
      function Network.Unload()
        local nm = Shell.NetworkManager.Instance
        Shell.Util.Log('Network.Unload ran, network manager ' .. (nm ~= nil and 'present' or 'gone'))
      end
    )"));
    putBytes("lua/game_lua.abpk", scripts.finish());
    putFontSet({"en"});
    writeZip(archive(), {{"hero.dat", "\x07"}});
    // A data folder with a list needs no extraction, and a build under store review skips
    // the update: the start-up command's game manager goes straight on to the scripts.
    writeFile(data() + "files.txt", "");
    // Equal to the appVersion that FlowTest gives the device; this match is what marks the build
    // as under review.
    AppConst::betaVer = "1.0.0";
    // The command builds its own game manager on this object.
    scene().destroyImmediate(manager);
    manager = nullptr;
    GameManager::Instance = nullptr;
    // Has to come before StartUp(), which creates the managers by their names in the factory.
    Shell::RegisterShellComponents(platform::ComponentFactory::global());
    Shell::AppFacade::Instance().StartUp();
    manager = Shell::AppFacade::Instance().GetManager<GameManager>(Shell::ManagerName::Game);
  }
  ~StartUpOrderTest() override { platform::ComponentFactory::global() = savedFactory; }

  platform::ComponentFactory savedFactory;
};

TEST_F(StartUpOrderTest, TheNetworkScriptsUnloadBeforeTheHostCloses) {
  ASSERT_NE(manager, nullptr);
  auto* lua = Shell::AppFacade::Instance().GetManager<Shell::LuaManager>(Shell::ManagerName::Lua);
  ASSERT_NE(lua, nullptr);
  ASSERT_TRUE(framesUntil([&] { return logged("Game.Start ran"); })) << logText();
  // Destroys all managers on the object in the engine's own order. Unload must still find the
  // network manager and an open host.
  scene().destroyImmediate(manager->gameObject());
  manager = nullptr;
  const std::string log = logText();
  const std::size_t unloaded = log.find("Network.Unload ran, network manager present");
  ASSERT_NE(unloaded, std::string::npos) << log;
  EXPECT_LT(unloaded, log.rfind("~GameManager was destroyed"));  // the fixture's own manager went first
  EXPECT_EQ(Shell::scriptHost(), nullptr);
}

// The SDK facade starts between the scripts' main file and Game.Start.
TEST_F(GameStartOrderTest, TheSdksStartAfterTheMainFileAndBeforeGameStart) {
  // Takes the place of the SDK manager and writes into the scripts' own `order` table, so its step
  // can be compared with theirs. `lua` has to be set before the start, because InitSDK() uses it
  // unchecked.
  struct SdkProbe : Shell::Manager, Shell::ISdkEntry {
    Shell::LuaManager* lua = nullptr;
    void InitSDK() override { lua->state()->DoString("order[#order + 1] = 'InitSDK'", "probe"); }
  };
  Shell::AppFacade::Instance().AddManager<SdkProbe>(Shell::ManagerName::SDK)->lua = lua;
  // Ends the recorded order at Start, as neither tables nor fonts follow from the shell.
  AppConst::loadBaseDataInLua = true;
  manager->OnResourceInited();
  ASSERT_TRUE(framesUntil([&] { return lua->state() && order().find("Start") != std::string::npos; })) << logText();
  EXPECT_EQ(order(), "Main Logic/Game InitSDK Start");
  EXPECT_FALSE(logged("no SDKManager", platform::LogLevel::Warning));
}

// The script class: the members the scripts may use, and the compression functions.
TEST_F(GameStartOrderTest, TheScriptsReachTheGameManagerAndTheCompressionFunctions) {
  Shell::Lua::LuaState& state = *lua->state();
  // Runs a chunk and gives its first result, or an empty value when the chunk returns nothing.
  const auto eval = [&state](const std::string& chunk) {
    auto results = state.DoString(chunk, "test");
    return results.empty() ? Shell::ScriptValue{} : results.front();
  };
  for (const char* name :
       {"Init", "SaveAuthTokenToLocal", "CheckExtractResource", "StartUpdateResource", "OnUpdateResource", "SaveFile",
        "OnResourceInited", "UnZipBaseData", "SetPreLoadTips", "LoadFontSet", "FontSetComplete", "PrepareEnd",
        "CreateLoad", "LoadDispose", "ReLoad", "goComment"}) {
    EXPECT_EQ(eval(std::string("return type(Shell.GameManager.Instance.") + name + ")"),
              Shell::ScriptValue(std::string("function")))
        << name;
  }
  eval("local gm = Shell.GameManager.Instance gm.updateMaxSize = 1234.5 gm.isExtractRes = true gm:goComment()");
  // 1234.5 has an exact float form, so the value can cross from Lua's double and still compare
  // equal.
  EXPECT_EQ(manager->updateMaxSize, 1234.5f);
  EXPECT_TRUE(manager->isExtractRes);
  EXPECT_EQ(eval("return Shell.GameManager.Instance:SaveFile('" + data() + "x.bin', 'a\\0b')"),
            Shell::ScriptValue(true));
  // The script's \0 escape makes three bytes with a zero in the middle. The explicit length is
  // needed here, or the expected string would end after the 'a'.
  EXPECT_EQ(fileText(data() + "x.bin"), std::string("a\0b", 3));
  const Shell::ScriptValue tokenError =
      eval("local ok, e = pcall(function() Shell.GameManager.Instance:SaveAuthTokenToLocal('') end) return e");
  ASSERT_TRUE(std::holds_alternative<std::string>(tokenError));
  EXPECT_NE(std::get<std::string>(tokenError).find("token is Null or Empty:"), std::string::npos);
  // Assigning nil from a script clears the C++ pointer as well; the object itself lives on in the
  // scene.
  eval("Shell.GameManager.Instance = nil");
  EXPECT_EQ(GameManager::Instance, nullptr);

  const std::string text = "Grüße, 世界";
  EXPECT_EQ(eval("local U = Shell.Util return U.GZipDecompressString(U.GZipCompressString('" + text + "'))"),
            Shell::ScriptValue(std::string(text)));
  // Bytes cross as Lua strings, zero bytes included.
  std::string literal;
  // Writes each byte as a decimal Lua escape, so the gzip header 31, 139, 8 becomes \31\139\8.
  // Short escapes are unambiguous because a backslash or the closing quote follows each one, not a
  // digit.
  for (std::uint8_t b : Shell::Util::Compress(std::vector<std::uint8_t>{'a', 0, 'b'}))
    literal += "\\" + std::to_string(b);
  EXPECT_EQ(eval("return Shell.Util.Decompress('" + literal + "')"), Shell::ScriptValue(std::string("a\0b", 3)));
  // pcall returns false and then the message; select(2, ...) drops the false, and eval takes the
  // message as the first result.
  const Shell::ScriptValue error = eval("return select(2, pcall(Shell.Util.GZipDecompressString, 'abc'))");
  ASSERT_TRUE(std::holds_alternative<std::string>(error));
  EXPECT_NE(std::get<std::string>(error).find("invalid Base64 text"), std::string::npos)
      << std::get<std::string>(error);
  const Shell::ScriptValue gzipError = eval("return select(2, pcall(Shell.Util.Decompress, 'not gzip'))");
  ASSERT_TRUE(std::holds_alternative<std::string>(gzipError));
  EXPECT_NE(std::get<std::string>(gzipError).find("invalid gzip data"), std::string::npos);
}

}  // namespace
}  // namespace flow_test
