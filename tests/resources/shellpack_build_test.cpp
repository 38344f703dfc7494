// shellpack's builders end to end: the program's bundles, script bundle and base data, opened
// again with the platform's own bundle reader and libzip, as the shell opens them.
#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/asset_bundle.h"
#include "platform/audio.h"
#include "platform/scene.h"
#include "platform/ui/controls.h"
#include "platform/ui/layout.h"
#include "platform/ui/ui_components.h"
#include "platform/object_desc.h"
#include "resources/update_res_info.h"
#include "resources_fixture.h"
#include "support/process.h"

namespace {

namespace fs = std::filesystem;
using resources_test::readFile;
using resources_test::writeFile;
using testing_support::runProcess;

// The bundle loader is given bytes, while the file helpers work with strings.
std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// Gives "Type:name" in the bundle's own order, so one comparison checks the kinds, names and order
// of its assets.
std::vector<std::string> assetNames(platform::AssetBundle& bundle) {
  std::vector<std::string> out;
  for (const auto& info : bundle.assets())
    out.push_back(std::string(platform::assetTypeName(info.type)) + ":" + info.name);
  return out;
}

// Entry name -> contents, in archive order.
std::vector<std::pair<std::string, std::string>> zipEntries(const std::string& path) {
  // Reads with libzip itself, so the archive is checked by a reader other than the tool that wrote
  // it.
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
  if (!archive) throw std::runtime_error("cannot open " + path);
  std::vector<std::pair<std::string, std::string>> out;
  for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
    zip_stat_t st;
    zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &st);
    // st.size means something only when this flag is set, and the buffer below is sized from it.
    EXPECT_TRUE(st.valid & ZIP_STAT_SIZE) << st.name << " records no size";
    std::string data(st.size, '\0');
    zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
    zip_fread(file, data.data(), st.size);
    // The entry is closed before the next is opened and before the archive that owns it is closed.
    zip_fclose(file);
    out.emplace_back(st.name, data);
  }
  zip_close(archive);
  return out;
}

// Runs the built shellpack program as a separate process on files in the test's temporary folder,
// then opens what it wrote. The tests thus see the exit code and messages a user would see.
class ShellpackBuildTest : public resources_test::ResourcesTest {
 protected:
  std::string path(const std::string& rel) const { return folder.path() + "/" + rel; }
  // Takes the arguments without the program itself, which is put in front here as the first
  // argument.
  testing_support::ProcessResult shellpack(std::vector<std::string> args) {
    args.insert(args.begin(), SHELLPACK_PATH);
    return runProcess(args, 60);
  }
  // Expects a plain bundle. One built with a key has to be unscrambled by the test before it is
  // loaded, so those tests do not use this.
  std::shared_ptr<platform::AssetBundle> open(const std::string& file) {
    const std::string bytes = readFile(file);
    return platform::loadAssetBundleFromMemory(bytesOf(bytes));
  }

  // Three bundles: "common" (a font set, fonts, a text, a picture), "ui/panel" needing it and
  // "battle/fx" needing "ui/panel", so the manifest must list "common" for it too.
  void writeBundleSource(const std::string& dir) {
    // The entries mix the short and the long form. A bare path names the asset after its file
    // without the extension, as "hello", while an object gives its own name, as "Motd".
    // Sans-Regular has no file on purpose, and battle/fx has no assets.
    writeFile(dir + "/bundles.json", R"({"bundles": [
      {"name": "common", "templates": ["t/font_set.json"], "texts": ["text/hello.txt", {"name": "Motd", "file": "text/motd.txt"}],
       "fonts": [{"name": "Sans-Bold", "size": 28, "file": "fonts/bold.ttf"}, {"name": "Sans-Regular", "size": 24}],
       "textures": ["pics/logo.png"]},
      {"name": "ui/panel", "depends": ["common"], "templates": ["t/panel.json"]},
      {"name": "battle/fx", "depends": ["ui/panel"]}
    ]})");
    // The levels are font set, language, weight, and a Text component at the bottom that carries
    // the size. The bundle test walks them in this order.
    writeFile(dir + "/t/font_set.json", R"({"objects": [{"name": "FontSet", "children": [
      {"name": "en", "children": [{"name": "Bold", "components": [{"type": "Text", "fontSize": 28}]},
                                  {"name": "Regular", "components": [{"type": "Text", "fontSize": 24}]}]},
      {"name": "ar", "children": [{"name": "Bold", "components": [{"type": "Text", "fontSize": 28}]},
                                  {"name": "Regular", "components": [{"type": "Text", "fontSize": 24}]}]}]}]})");
    // Two root objects in one template file, which become two separate assets. "Alert" is inactive
    // so that the flag can be followed through the bundle.
    writeFile(dir + "/t/panel.json", R"({"objects": [{"name": "Panel", "layer": "UI", "rect": {"sizeDelta": [10, 20]}},
                                                    {"name": "Alert", "active": false}]})");
    writeFile(dir + "/text/hello.txt", "hello");
    writeFile(dir + "/text/motd.txt", "message of the day");
    // The contents are no font, so packing and loading the asset must work without parsing it.
    writeFile(dir + "/fonts/bold.ttf", "not really a font");
    // The texture is a real picture from the demo game, unlike the font.
    writeFile(dir + "/pics/logo.png", readFile(std::string(DEMO_DIR) + "/resources/game/logo.png"));
  }
};

// Builds the source once and follows it through each bundle and the manifest, then builds it again
// with a key and once more unchanged.
TEST_F(ShellpackBuildTest, BundlesAndTheirManifestOpenAsTheShellReadsThem) {
  writeBundleSource(path("src"));
  auto r = shellpack({"bundles", path("src"), path("out")});
  ASSERT_EQ(r.exitCode, 0) << r.err;

  auto common = open(path("out/common.abpk"));
  EXPECT_EQ(common->name(), "common.abpk");
  // Assets are grouped by kind, and the textures come before the fonts although the source lists
  // the fonts first.
  EXPECT_EQ(assetNames(*common), (std::vector<std::string>{"GameObject:FontSet", "TextAsset:hello", "TextAsset:Motd",
                                                           "Texture2D:logo", "Font:Sans-Bold", "Font:Sans-Regular"}));
  // The template is read as a description, without making any objects in a scene.
  auto fontSet = common->loadAsset<platform::GameObjectTemplate>("FontSet");
  ASSERT_TRUE(fontSet);
  ASSERT_EQ(fontSet->desc().children.size(), 2u);
  for (const auto& language : fontSet->desc().children) {
    ASSERT_EQ(language.children.size(), 2u) << language.name;
    EXPECT_EQ(language.children[0].name, "Bold");
    EXPECT_EQ(language.children[1].name, "Regular");
    EXPECT_EQ(language.children[1].components.at(0).type, "Text");
  }
  EXPECT_EQ(common->loadAsset<platform::TextAsset>("Motd")->text(), "message of the day");
  EXPECT_EQ(common->loadAsset<platform::Font>("Sans-Bold")->fontSize(), 28);
  // A font without a file is still an asset with a name and size, but it carries no data.
  EXPECT_TRUE(common->loadAsset<platform::Font>("Sans-Regular")->data().empty());

  auto panel = open(path("out/ui/panel.abpk"));
  EXPECT_EQ(assetNames(*panel), (std::vector<std::string>{"GameObject:Panel", "GameObject:Alert"}));
  EXPECT_FALSE(panel->loadAsset<platform::GameObjectTemplate>("Alert")->desc().active);
  // A bundle with dependencies and no assets is still written and can be opened.
  EXPECT_TRUE(open(path("out/battle/fx.abpk"))->assets().empty());

  // The manifest is an asset inside a bundle of its own, named after the output tree and without
  // the .abpk ending.
  auto manifestBundle = open(path("out/StreamingAssets"));
  auto manifest = manifestBundle->loadAsset<platform::AssetBundleManifest>("AssetBundleManifest");
  ASSERT_TRUE(manifest);
  EXPECT_EQ(manifest->allAssetBundles(), (std::vector<std::string>{"common.abpk", "ui/panel.abpk", "battle/fx.abpk"}));
  EXPECT_EQ(manifest->directDependencies("battle/fx.abpk"), std::vector<std::string>{"ui/panel.abpk"});
  // battle/fx names ui/panel alone; common is reached through it and is listed first, so loading
  // in this order has each bundle's needs ready before it.
  EXPECT_EQ(manifest->allDependencies("battle/fx.abpk"), (std::vector<std::string>{"common.abpk", "ui/panel.abpk"}));
  EXPECT_TRUE(manifest->allDependencies("common.abpk").empty());

  // A key scrambles every bundle with its low 8 bits, the manifest excepted; a rebuild gives
  // the same bytes, so a device does not fetch unchanged content again.
  r = shellpack({"bundles", path("src"), path("keyed"), "--key", "933"});  // 0x3A5: low byte 0xA5
  ASSERT_EQ(r.exitCode, 0) << r.err;
  for (const char* name : {"common.abpk", "ui/panel.abpk", "battle/fx.abpk"}) {
    std::string keyed = readFile(path("keyed/") + name);
    const std::string plain = readFile(path("out/") + name);
    // Checked before the contents, since scrambling changes bytes but must not add or remove any.
    ASSERT_EQ(keyed.size(), plain.size()) << name;
    // XOR with the same byte undoes itself, so applying 0xA5 again has to give the plain bundle.
    for (char& c : keyed) c = static_cast<char>(static_cast<unsigned char>(c) ^ 0xA5);
    EXPECT_EQ(keyed, plain) << name;
  }
  // The manifest stays readable without the key.
  EXPECT_EQ(readFile(path("keyed/StreamingAssets")), readFile(path("out/StreamingAssets")));
  // Built into a new folder, so equal bytes cannot come from files left by the first run.
  ASSERT_EQ(shellpack({"bundles", path("src"), path("again")}).exitCode, 0);
  for (const char* name : {"common.abpk", "ui/panel.abpk", "StreamingAssets"})
    EXPECT_EQ(readFile(path("again/") + name), readFile(path("out/") + name)) << name;
}

// Each mistake in a bundle list ends the tool with exit code 2 and a message that leads to the
// member at fault, such as bundles[0] 'a'.templates[0].
TEST_F(ShellpackBuildTest, BadBundleListsNameTheFileAndTheMember) {
  const std::string list = path("bad/bundles.json");
  // Two template files for the cases to refer to: one valid, and one with a member the format does
  // not know.
  writeFile(path("bad/t/ok.json"), R"({"objects": [{"name": "Ok"}]})");
  writeFile(path("bad/t/odd.json"), R"({"objects": [{"name": "Odd", "colour": 1}]})");
  // The message is a part that the error output must contain. Some cases need valid files to reach
  // their error: t/ok.json exists, so as audio it fails for not being sound, and listed twice it
  // gives one bundle two assets of the same name.
  struct Case {
    std::string json;
    std::string message;
  } cases[] = {
      {R"({"bundle": []})", list + ": expected an object with a \"bundles\" array"},
      {R"({"bundles": [{"name": "a", "template": []}]})", list + ": bundles[0] 'a'.template: unknown member"},
      {R"({"bundles": [{"name": "a", "templates": "t/ok.json"}]})", "bundles[0] 'a'.templates: expected an array"},
      {R"({"bundles": [{"templates": []}]})", "bundles[0]: a bundle needs a \"name\""},
      {R"({"bundles": [{"name": "a", "templates": ["t/none.json"]}]})",
       "bundles[0] 'a'.templates[0]: " + path("bad/t/none.json") + ": no such file"},
      {R"({"bundles": [{"name": "a", "texts": ["../outside.txt"]}]})", "is not a path inside"},
      {R"({"bundles": [{"name": "a"}, {"name": "b", "depends": ["a", "c"]}]})",
       "bundles[1] 'b'.depends[1]: no bundle named 'c'"},
      {R"({"bundles": [{"name": "a"}, {"name": "a"}]})", "bundles[1] 'a': a second bundle of that name"},
      {R"({"bundles": [{"name": "a", "depends": ["b"]}, {"name": "b", "depends": ["a"]}]})",
       "the dependencies cannot be ordered"},
      {R"({"bundles": [{"name": "a.abpk"}]})", "without \".abpk\""},
      {R"({"bundles": [{"name": "StreamingAssets"}]})", "is the manifest bundle"},
      {R"({"bundles": [{"name": "a", "fonts": [{"name": "f", "size": 0}]}]})",
       "fonts[0].size: expected a whole number"},
      {R"({"bundles": [{"name": "a", "fonts": [{"name": "f", "size": 9, "systemFile": "t/ok.json"}]}]})",
       "fonts[0].systemFile: \"t/ok.json\" is not an absolute path"},
      {R"({"bundles": [{"name": "a", "fonts": [{"name": "f", "size": 9, "systemFile": "/no/such.ttf"}]}]})",
       "fonts[0].systemFile: /no/such.ttf: no such file"},
      {R"({"bundles": [{"name": "a", "fonts": [{"name": "f", "size": 9, "file": "t/ok.json",
                                                 "systemFile": "/no/such.ttf"}]}]})",
       "fonts[0]: a font has either a \"file\" or a \"systemFile\""},
      {R"({"bundles": [{"name": "a", "templates": ["t/odd.json"]}]})",
       path("bad/t/odd.json") + ": objects[0] 'Odd'.colour: unknown member"},
      {R"({"bundles": [{"name": "a", "templates": ["t/ok.json", "t/ok.json"]}]})", "bundle 'a'"},
      {R"({"bundles": [{"name": "a", "audio": ["t/ok.json"]}]})",
       path("bad/t/ok.json") + ": not a sound file the decoder reads"},
      {R"({"bundles": [{"name": "a", "audio": [{"name": "x"}]}]})", "bundles[0] 'a'.audio[0]: needs a \"file\""},
  };
  // The cases share one output folder, so the check after the loop covers them together.
  for (const Case& c : cases) {
    writeFile(list, c.json);
    auto r = shellpack({"bundles", path("bad"), path("out")});
    EXPECT_EQ(r.exitCode, 2) << c.json;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.json << "\n" << r.err;
  }
  EXPECT_FALSE(fs::exists(path("out"))) << "a bad list writes nothing";

  // A source folder that does not exist is reported through the list file expected in it.
  auto r = shellpack({"bundles", path("nowhere"), path("out")});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find(path("nowhere/bundles.json") + ": no such file"), std::string::npos) << r.err;
}

// Sound files go in as they are and are decoded when the bundle loads; a menu template with
// the interactive controls and layout groups comes back configured, its scroll view holding
// its own content, also in a copy.
TEST_F(ShellpackBuildTest, AudioClipsAndControlTemplatesComeBackAsTheEngineUsesThem) {
  // 11025 samples at 22050 per second make half a second of a 440 Hz tone with amplitude 0.5. The
  // length and peak checks below rest on these numbers.
  std::vector<float> tone;
  for (int i = 0; i < 11025; ++i) tone.push_back(0.5f * std::sin(6.2831853f * 440.f * static_cast<float>(i) / 22050.f));
  const auto wav = platform::encodeWav(tone, 1, 22050);
  writeFile(path("src/sounds/click.wav"), std::string(wav.begin(), wav.end()));
  // 9600 values over two channels are 4800 frames, which at 48000 per second last 0.1 seconds.
  const auto stereo = platform::encodeWav(std::vector<float>(9600, 0.25f), 2, 48000);
  writeFile(path("src/sounds/menu.wav"), std::string(stereo.begin(), stereo.end()));
  // The long asset name ends in .mp3 while its file is a WAV. The name is just the key for
  // loading, and the decoder goes by the contents.
  writeFile(path("src/bundles.json"), R"({"bundles": [
    {"name": "music/music_menu", "audio": [{"name": "Assets/AssetLibary/Music/music_menu/menu.mp3", "file": "sounds/menu.wav"}]},
    {"name": "ui/menu", "templates": ["t/menu.json"], "audio": ["sounds/click.wav"]}]})");
  // A scroll view names its content by a path that starts at the scroll view itself. BadList
  // points at a child that does not exist; the build accepts this, and the error appears when the
  // object is made.
  writeFile(path("src/t/menu.json"), R"({"objects": [{"name": "MenuPanel", "layer": "UI", "components": [
      {"type": "CanvasGroup", "alpha": 0.5, "blocksRaycasts": false}, {"type": "ToggleGroup", "allowSwitchOff": true}],
    "children": [
      {"name": "Sound", "components": [{"type": "Toggle", "isOn": true}, {"type": "EventTrigger"}]},
      {"name": "Mode", "components": [{"type": "Dropdown", "options": "Easy|Normal|Hard", "value": 1}]},
      {"name": "Name", "components": [{"type": "InputField", "characterLimit": 8, "text": "Ann"}]},
      {"name": "List", "rect": {"sizeDelta": [200, 100]},
       "components": [{"type": "ScrollRect", "horizontal": false, "content": "Viewport/Content"}],
       "children": [{"name": "Viewport", "children": [{"name": "Content", "rect": {"sizeDelta": [200, 0]},
         "components": [{"type": "VerticalLayoutGroup", "spacing": 4, "childControlHeight": false},
                        {"type": "ContentSizeFitter", "verticalFit": "PreferredSize"}],
         "children": [{"name": "Row", "rect": {"sizeDelta": [200, 30]},
                       "components": [{"type": "LayoutElement", "preferredHeight": 30}]}]}]}]},
      {"name": "Slots", "components": [{"type": "GridLayoutGroup", "cellSize": [64, 64], "constraint": "FixedColumnCount",
                                        "constraintCount": 3}]}]},
    {"name": "BadList", "components": [{"type": "ScrollRect", "content": "Viewport/Nothing"}]}]})");
  auto r = shellpack({"bundles", path("src"), path("out")});
  ASSERT_EQ(r.exitCode, 0) << r.err;

  auto music = open(path("out/music/music_menu.abpk"));
  // The clip is loaded by the full name given in the list, slashes and extension included.
  auto track = music->loadAsset<platform::AudioClip>("Assets/AssetLibary/Music/music_menu/menu.mp3");
  ASSERT_TRUE(track);
  EXPECT_TRUE(track->decoded());
  EXPECT_EQ(track->channels(), 2);
  EXPECT_EQ(track->frequency(), 48000);
  EXPECT_NEAR(track->length(), 0.1, 1e-3);
  auto menu = open(path("out/ui/menu.abpk"));
  // Templates come before audio, and the clip listed by its bare path is named "click" after its
  // file.
  EXPECT_EQ(assetNames(*menu),
            (std::vector<std::string>{"GameObject:MenuPanel", "GameObject:BadList", "AudioClip:click"}));
  auto click = menu->loadAsset<platform::AudioClip>("click");
  ASSERT_TRUE(click && click->decoded());
  EXPECT_EQ(click->frequency(), 22050);
  EXPECT_NEAR(click->length(), 0.5, 1e-3);
  // The peak must come back as the tone's amplitude. A clip with the right length but no sound
  // would pass the checks before this one.
  EXPECT_NEAR(platform::peakLevel(click->samples(), 1, 22050, 0, 0, 0.5), 0.5, 0.01) << "the samples, not silence";

  // Registered before the first instantiate, since a template names its components by type and the
  // factory has to know those types.
  platform::registerUiComponents(platform::ComponentFactory::global());
  platform::Scene& scene = desktop->engine().scene();
  // From here on the checks are on live components in a scene, not on the stored description.
  platform::GameObject* panel = scene.instantiate(menu->loadAsset<platform::GameObjectTemplate>("MenuPanel")->desc());
  ASSERT_TRUE(panel);
  EXPECT_FLOAT_EQ(panel->getComponent<platform::CanvasGroup>()->alpha, 0.5f);
  EXPECT_FALSE(panel->getComponent<platform::CanvasGroup>()->blocksRaycasts);
  EXPECT_TRUE(panel->getComponent<platform::ToggleGroup>()->allowSwitchOff);
  EXPECT_TRUE(panel->findChild("Sound")->getComponent<platform::Toggle>()->isOn());
  EXPECT_TRUE(panel->findChild("Sound")->getComponent<platform::EventTrigger>());
  auto* mode = panel->findChild("Mode")->getComponent<platform::Dropdown>();
  // The template holds the options as one string, split at "|". The value 1 is an index counted
  // from 0, so it selects Normal.
  EXPECT_EQ(mode->options, (std::vector<std::string>{"Easy", "Normal", "Hard"}));
  EXPECT_EQ(mode->value(), 1);
  EXPECT_EQ(panel->findChild("Name")->getComponent<platform::InputField>()->text(), "Ann");
  auto* list = panel->findChild("List")->getComponent<platform::ScrollRect>();
  EXPECT_FALSE(list->horizontal);
  // The content is compared by address: the path must have been resolved to the very child of this
  // panel.
  EXPECT_EQ(list->content(), panel->findChild("List/Viewport/Content"));
  EXPECT_FLOAT_EQ(panel->findChild("List/Viewport/Content")->getComponent<platform::VerticalLayoutGroup>()->spacing, 4);
  EXPECT_EQ(panel->findChild("Slots")->getComponent<platform::GridLayoutGroup>()->constraintCount, 3);

  // Copies the live panel instead of the template. The copy's scroll view must point at the child
  // inside the copy; a reference carried over unchanged would make it scroll the original's
  // content.
  platform::GameObject* copy = scene.instantiate(*panel);
  EXPECT_EQ(copy->findChild("List")->getComponent<platform::ScrollRect>()->content(),
            copy->findChild("List/Viewport/Content"));

  try {
    // Making the object has to fail here, with the missing path in the message, instead of giving
    // a scroll view that has no content.
    scene.instantiate(menu->loadAsset<platform::GameObjectTemplate>("BadList")->desc());
    ADD_FAILURE() << "a scroll view without its content was made";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("content: no object at 'Viewport/Nothing'"), std::string::npos) << e.what();
  }
}

// Scripts are stored by file name without their folder, which is why two scripts of the same name
// cannot go into one bundle.
TEST_F(ShellpackBuildTest, ScriptBundleKeysScriptsByFileName) {
  writeFile(path("lua/Main.lua"), "function Main() end");
  writeFile(path("lua/Logic/Game.lua"), "Game = {}");
  // Not a Lua file, so it must be missing from the bundle's assets below.
  writeFile(path("lua/Logic/notes.txt"), "not a script");
  auto r = shellpack({"lua", path("lua"), path("out"), "--key", "7"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::string bytes = readFile(path("out/lua/game_lua.abpk"));
  ASSERT_FALSE(bytes.empty());
  // A plain bundle starts with 0x55, so with key 7 the first byte on disk is 0x52.
  EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0x55 ^ 7) << "scrambled";
  // The same XOR again restores the plain bytes, which the loader needs.
  for (char& c : bytes) c = static_cast<char>(c ^ 7);
  auto bundle = platform::loadAssetBundleFromMemory(bytesOf(bytes));
  EXPECT_EQ(bundle->name(), "lua/game_lua.abpk");
  // The Logic folder is gone from the name and ".bytes" is added after ".lua".
  EXPECT_EQ(assetNames(*bundle), (std::vector<std::string>{"TextAsset:Game.lua.bytes", "TextAsset:Main.lua.bytes"}));
  EXPECT_EQ(bundle->loadAsset<platform::TextAsset>("Game.lua.bytes")->text(), "Game = {}");

  // A second Game.lua in another folder would get the same key. The message gives both paths, and
  // nothing is written.
  writeFile(path("lua/UI/Game.lua"), "-- another Game");
  r = shellpack({"lua", path("lua"), path("out2")});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("two scripts named 'Game.lua' (Logic/Game.lua and UI/Game.lua)"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(path("out2")));

  // Made without any files, to tell a folder that has no scripts from one that does not exist.
  fs::create_directories(path("empty"));
  for (const auto& [dir, message] : std::map<std::string, std::string>{
           {path("empty"), "no *.lua scripts"}, {path("nowhere"), path("nowhere") + ": no such folder"}}) {
    r = shellpack({"lua", dir, path("out3")});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
  }
}

// Packs a flat folder of tables into one archive, in which each entry name ends in .dat.
TEST_F(ShellpackBuildTest, BaseDataIsAZipOfOneEntryPerTable) {
  // The length is given because the data starts with a zero byte; built from the literal alone,
  // the string would be empty.
  writeFile(path("tables/item"), std::string("\x00\x00\x00\x02", 4));
  // Already ends in .dat, so its name must stay as it is and not become hero.dat.dat.
  writeFile(path("tables/hero.dat"), "hero rows");
  writeFile(path("tables/stage"), std::string(5000, 's'));
  auto r = shellpack({"basedata", path("tables"), path("out")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto entries = zipEntries(path("out/basedata.txt"));
  ASSERT_EQ(entries.size(), 3u);
  // Entries are ordered by name, not by when the files were written: hero comes before item
  // although item was created first.
  EXPECT_EQ(entries[0], (std::pair<std::string, std::string>{"hero.dat", "hero rows"}));
  EXPECT_EQ(entries[1], (std::pair<std::string, std::string>{"item.dat", std::string("\x00\x00\x00\x02", 4)}));
  EXPECT_EQ(entries[2].first, "stage.dat");
  EXPECT_EQ(entries[2].second, std::string(5000, 's'));
  // Kept before the second run, which writes to the same path.
  const std::string first = readFile(path("out/basedata.txt"));
  ASSERT_EQ(shellpack({"basedata", path("tables"), path("out")}).exitCode, 0);
  EXPECT_EQ(readFile(path("out/basedata.txt")), first) << "a rebuild gives the same bytes";

  // Each folder has one thing wrong: t2 holds a table of no bytes, t3 a table inside a subfolder,
  // and t4 nothing at all.
  writeFile(path("t2/a"), "");
  writeFile(path("t3/sub/b"), "x");
  fs::create_directories(path("t4"));
  for (const auto& [dir, message] :
       std::map<std::string, std::string>{{path("t2"), path("t2/a") + ": an empty table"},
                                          {path("t3"), "the base data archive is flat"},
                                          {path("t4"), "no tables in it"},
                                          {path("nowhere"), path("nowhere") + ": no such folder"}}) {
    r = shellpack({"basedata", dir, path("o")});
    EXPECT_EQ(r.exitCode, 2) << dir;
    EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
  }
}

// The game command runs the other builders over one source folder and lays out two trees: cdn with
// the whole game and packaged with what remains after the exclusions.
TEST_F(ShellpackBuildTest, GameBuildsEveryPartAndLaysOutBothTrees) {
  const std::string game = path("game");
  writeBundleSource(game + "/bundles");
  writeFile(game + "/scripts/Main.lua", "function Main() end");
  writeFile(game + "/tables/hero", "rows");
  // These bytes are no picture and the model below is no bundle, yet the build accepts them: loose
  // resources are not opened as what their names say.
  writeFile(game + "/resources/game/logo.png", "png");
  writeFile(game + "/resources/3dmodel/r1.abpk", "model");
  // The option may be repeated, and its patterns match resource names. They shape the packaged
  // tree and leave the cdn tree whole.
  auto r = shellpack({"game", game, path("out"), "--packaged-exclude", "3dmodel/*", "--packaged-exclude", "battle/*"});
  ASSERT_EQ(r.exitCode, 0) << r.err;

  // The written list is read with the shell's own reader, so its format is checked along with its
  // contents.
  const auto cdn = Shell::UpdateResInfo::GetAllResInfoDict(path("out/cdn/StreamingAssets/files.txt"));
  std::vector<std::string> names;
  for (const auto& entry : cdn) names.push_back(entry->name);
  // Sorted because the order of the lines in the file is not what this test is about.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"3dmodel/r1.abpk", "StreamingAssets", "basedata.txt", "battle/fx.abpk",
                                             "common.abpk", "game/logo.png", "lua/game_lua.abpk", "ui/panel.abpk"}));
  // The cdn list's eight names less 3dmodel/r1.abpk and battle/fx.abpk, one for each pattern.
  EXPECT_EQ(Shell::UpdateResInfo::GetAllResInfoDict(path("out/packaged/StreamingAssets/files.txt")).size(), 6u);
  // The cdn tree holds the built bundle byte for byte.
  EXPECT_EQ(readFile(path("out/cdn/StreamingAssets/common.abpk")), readFile(path("out/release/common.abpk")));

  // A loose resource under a name a builder writes would be overwritten: refused.
  writeFile(game + "/resources/basedata.txt", "stale");
  r = shellpack({"game", game, path("out")});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("\"basedata.txt\", which another part of the game already wrote"), std::string::npos) << r.err;

  // The loose basedata.txt is still in place, so the missing scripts are reported even with that
  // other mistake present.
  fs::remove_all(game + "/scripts");
  r = shellpack({"game", game, path("out")});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("a game needs its scripts"), std::string::npos) << r.err;

  // The general help names the commands, and the help of one command names its options.
  r = shellpack({"--help"});
  for (const char* command : {"bundles", "lua", "basedata", "game"}) EXPECT_NE(r.out.find(command), std::string::npos);
  r = shellpack({"game", "--help"});
  EXPECT_NE(r.out.find("--key"), std::string::npos);
}

// Errors in the source text are found while building, with file and line, instead of on a device.
TEST_F(ShellpackBuildTest, ToolInputsAreStrictJsonAndScriptsMustCompile) {
  const std::string list = path("src/bundles.json");
  struct Case {
    std::string json;
    std::string message;
  } cases[] = {
      {"{\"bundles\": [\n  {\"name\": \"a\" \"texts\": []}\n]}", list + ":2:"},       // missing comma
      {"{\"bundles\": [\n  {\"name\": \"a\"},\n]}", list + ":3:1: not strict JSON"},  // trailing comma
      {"{\"bundles\": [\n  {\"name\": \"a\"}\n", "the file ends too early"},          // no final ]}
      {"{\"bundles\": [\n  {\"name\": \"comm", list + ":2:"},                         // cut in a name
      {"{\"bundles\": [{\"name\": \"a\", \"name\": \"b\"}]}", "\"name\" appears twice"},
      {"{\"bundles\": []} // note", list + ":1:17: not strict JSON"},
  };
  for (const Case& c : cases) {
    writeFile(list, c.json);
    auto r = shellpack({"bundles", path("src"), path("out")});
    EXPECT_EQ(r.exitCode, 2) << c.json;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.json << "\n" << r.err;
    // Checked in each round, so the message names the very list that led to output.
    EXPECT_FALSE(fs::exists(path("out/StreamingAssets"))) << "nothing is built from a cut-off list: " << c.json;
  }
  // A trailing comma again, this time in a template. The list written next is valid, so the error
  // must come from the template and carry its path.
  writeFile(path("src/t.json"), "{\"objects\": [{\"name\": \"A\",}]}");
  writeFile(list, R"({"bundles": [{"name": "a", "templates": ["t.json"]}]})");
  auto r = shellpack({"bundles", path("src"), path("out")});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find(path("src/t.json") + ":1:"), std::string::npos) << "templates too: " << r.err;

  writeFile(path("lua/Main.lua"), "function Main()\n  print(1\nend\n");
  r = shellpack({"lua", path("lua"), path("lout")});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find(path("lua/Main.lua") + ":3: ')' expected"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(path("lout")));

  writeFile(path("lua/Main.lua"), "function Main() end");
  writeFile(path("lua/Logic/Game.lua"), "Game = {\n");
  r = shellpack({"lua", path("lua"), path("lout")});
  EXPECT_NE(r.err.find(path("lua/Logic/Game.lua") + ":2:"), std::string::npos) << r.err;

  // The one script left compiles, so what is refused now is the lack of Main.lua, the shell's
  // starting point.
  fs::remove(path("lua/Main.lua"));
  writeFile(path("lua/Logic/Game.lua"), "Game = {}");
  r = shellpack({"lua", path("lua"), path("lout")});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("no Main.lua"), std::string::npos) << r.err;
}

// A newly made game must pack as it stands, without changes and without a warning.
TEST_F(ShellpackBuildTest, InitWritesAGameThatPacksAndAGameWithoutFontsIsWarned) {
  auto r = shellpack({"init", path("mygame")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  for (const char* file : {"scripts/Main.lua", "scripts/Logic/Game.lua", "bundles/bundles.json", "devserver.json",
                           "tables/hero", "resources/game/login.jpg"})
    EXPECT_TRUE(fs::is_regular_file(path("mygame/") + file)) << file;
  // Looks for the names in the text of the generated script; whether they behave as the shell
  // expects is not run here.
  for (const char* callback : {"Game.Start", "Game.CreateTable", "Game.ShowLoad", "Game.PrepareLoad", "Game.QuitGame",
                               "Game.OnApplicationPause", "Shell.AppConst.LuaOK = true"})
    EXPECT_NE(readFile(path("mygame/scripts/Logic/Game.lua")).find(callback), std::string::npos) << callback;
  r = shellpack({"game", path("mygame"), path("out")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The exit code alone would not show this, since a build with warnings also ends with 0, as the
  // last step below proves.
  EXPECT_EQ(r.err.find("warning"), std::string::npos) << r.err;

  // Running init on the same folder again is refused, so it cannot overwrite a game someone has
  // begun to edit.
  r = shellpack({"init", path("mygame")});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("already exists"), std::string::npos) << r.err;

  fs::remove(path("mygame/bundles/bundles.json"));
  // Replaces the list by one that has a text but no templates or fonts. The text file is one that
  // init made, since the test writes none, so the absent font set is what the build has to report.
  writeFile(path("mygame/bundles/bundles.json"), R"({"bundles": [{"name": "common", "texts": ["text/welcome.txt"]}]})");
  r = shellpack({"game", path("mygame"), path("out")});
  // A missing font set is a warning and not an error, so the game is still built.
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("warning: no font set"), std::string::npos) << r.err;
}

}  // namespace
