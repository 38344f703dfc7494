// Data folder, packaged content and local URL prefix on every platform; the name check.
#include <gtest/gtest.h>

#include <string>

#include "boot/app_const.h"
#include "platform/file_system.h"
#include "resources/lua_const.h"
#include "resources/util_files.h"
#include "resources/util_paths.h"
#include "resources_fixture.h"

namespace {

using platform::LogLevel;
using platform::RuntimePlatform;
using resources_test::writeFile;
namespace Util = Shell::Util;

// The tests change the fixture's device and AppConst::socketType, then compare the paths that Util
// builds from them. The mobile data folder is kept in Util::dataPath after its first use, so a
// test that switches platforms has to call ResetPaths first, while desktop paths are worked out on
// each call. Further tests cover reading text, the editor's check of its content folder, and the
// Lua folders. The name check is tested alone and through ResolveResourcePath, which joins a name
// to a folder only if it passes.
class UtilPathsTest : public resources_test::ResourcesTest {};

TEST_F(UtilPathsTest, PathsOfEveryPlatform) {
  // "T" stands for the test folder; the fixture's device has persistent data T/data,
  // installation data T/install, packaged content T/content and working directory T/work.
  struct Case {
    RuntimePlatform platform;
    // Changes the data folder on some platforms only: LinuxPlayer gives T/data/norvax/ for 1 and
    // T/content/ for 1100, while Android gives the same folder for both.
    std::int32_t socketType;
    const char* dataPath;
    const char* relativePath;
    const char* contentPath;
  } cases[] = {
      {RuntimePlatform::Android, 1, "T/data/norvax/", "file://T/data/norvax/", "jar:file://T/install!/assets/"},
      {RuntimePlatform::Android, 1100, "T/data/norvax/", "file://T/data/norvax/", "jar:file://T/install!/assets/"},
      {RuntimePlatform::IPhonePlayer, 1, "T/data/norvax/", "file://T/data/norvax/", "T/install/Raw/"},
      {RuntimePlatform::OSXEditor, 1100, "T/norvax/", "file://T/work/Assets/StreamingAssets/",
       "T/install/StreamingAssets/"},
      {RuntimePlatform::LinuxEditor, 1, "T/install/StreamingAssets/", "file://T/work/Assets/StreamingAssets/",
       "T/install/StreamingAssets/"},
      {RuntimePlatform::WindowsEditor, 1100, "T/content/", "file://T/work/Assets/StreamingAssets/",
       "T/install/StreamingAssets/"},
      {RuntimePlatform::LinuxPlayer, 1, "T/data/norvax/", "file://T/content/", "T/install/StreamingAssets/"},
      {RuntimePlatform::LinuxPlayer, 1100, "T/content/", "file://T/content/", "T/install/StreamingAssets/"},
      {RuntimePlatform::OSXPlayer, 4, "T/data/norvax/", "file://T/content/", "T/install/StreamingAssets/"},
      {RuntimePlatform::WindowsPlayer, 1, "c:/norvax/", "file://T/content/", "T/install/StreamingAssets/"},
  };
  auto expand = [&](std::string s) {
    if (auto at = s.find('T'); at != std::string::npos && (at == 0 || s[at - 1] == '/'))
      s.replace(at, 1, folder.path());
    return s;
  };
  for (const Case& c : cases) {
    // Without this a mobile row would get the folder kept by an earlier mobile row instead of
    // working out its own.
    Util::ResetPaths();
    device().platform = c.platform;
    Shell::AppConst::socketType = c.socketType;
    SCOPED_TRACE(std::string(platform::toString(c.platform)) + " " + std::to_string(c.socketType));
    EXPECT_EQ(Util::DataPath(), expand(c.dataPath));
    EXPECT_EQ(Util::GetRelativePath(), expand(c.relativePath));
    EXPECT_EQ(Util::AppContentPath(), expand(c.contentPath));
  }
}

TEST_F(UtilPathsTest, EditorWorkingDirectoryUsesForwardSlashes) {
  device().platform = RuntimePlatform::WindowsEditor;
  // The editor's working directory is read from temporaryCachePath. Its backslashes have to be
  // turned, because the result is a URL.
  device().temporaryCachePath = "C:\\Projects\\game";
  EXPECT_EQ(Util::GetRelativePath(), "file://C:/Projects/game/Assets/StreamingAssets/");
}

TEST_F(UtilPathsTest, MobileDataFolderIsFixedByTheFirstCall) {
  device().platform = RuntimePlatform::Android;
  const std::string first = Util::DataPath();
  // The first call has already stored its answer, so this new value must not be picked up while
  // the platform is mobile.
  device().persistentDataPath = "/elsewhere";
  EXPECT_EQ(Util::DataPath(), first);
  EXPECT_EQ(Util::dataPath, first);

  device().platform = RuntimePlatform::LinuxPlayer;
  // The desktop branch reads the device again and ignores the folder still stored from the Android
  // calls.
  EXPECT_EQ(Util::DataPath(), "/elsewhere/norvax/") << "desktop values are not cached";
}

TEST_F(UtilPathsTest, AndroidContentIsAUrlNotAFile) {
  device().platform = RuntimePlatform::Android;
  // A real list lies in the install folder, yet the file calls below do not reach it, because they
  // take the jar URL as an ordinary path.
  writeFile(folder.path() + "/install/files.txt", "a|b|1\n");
  const std::string list = Util::AppContentPath() + "files.txt";
  // Searching backwards from position 0 can match only at the start, so a result of 0 means the
  // prefix is there.
  EXPECT_EQ(list.rfind("jar:file://", 0), 0u);
  EXPECT_THROW(Util::GetFileText(list), platform::IoError);
  EXPECT_FALSE(Util::Exists(list));
}

TEST_F(UtilPathsTest, GetFileTextReadsOrRaises) {
  // The carriage return must survive, so the text is returned without any line end conversion.
  writeFile(folder.path() + "/t.txt", "line\r\nmore");
  EXPECT_EQ(Util::GetFileText(folder.path() + "/t.txt"), "line\r\nmore");
  try {
    Util::GetFileText(folder.path() + "/none.txt");
    // Reached only if nothing was thrown. The try block is used because the message is checked as
    // well as the type.
    ADD_FAILURE();
  } catch (const platform::IoError& e) {
    EXPECT_NE(std::string(e.what()).find("none.txt"), std::string::npos) << "names the path";
  }
}

TEST_F(UtilPathsTest, CheckRuntimeFileInTheEditor) {
  EXPECT_EQ(Util::CheckRuntimeFile(), 0) << "outside the editor";
  device().platform = RuntimePlatform::LinuxEditor;
  const std::string content = folder.path() + "/install/StreamingAssets/";
  const std::string bindings = Shell::AppConst::FrameworkRoot() + std::string(Util::kGeneratedBindingsDir);
  // The conditions are tested in a fixed order and the first that fails decides the result. Each
  // step below adds one missing piece, so the result goes from -1 for the content to -2 for the
  // bindings and then to 0.
  EXPECT_EQ(Util::CheckRuntimeFile(), -1) << "no content folder";
  std::filesystem::create_directories(content);
  EXPECT_EQ(Util::CheckRuntimeFile(), -1) << "empty content folder";
  writeFile(content + "ui/a.abpk", "x");
  EXPECT_EQ(Util::CheckRuntimeFile(), -1) << "no files.txt";
  // An empty list is enough to get past this step; only its presence counts.
  writeFile(content + "files.txt", "");
  EXPECT_EQ(Util::CheckRuntimeFile(), -2) << "no generated bindings";
  std::filesystem::create_directories(bindings);
  EXPECT_EQ(Util::CheckRuntimeFile(), -2) << "empty generated bindings";
  writeFile(bindings + "/UtilWrap.cs", "");
  EXPECT_EQ(Util::CheckRuntimeFile(), 0);
}

TEST_F(UtilPathsTest, ResourceNamesThatLeaveTheFolderAreRefused) {
  // Two dots are refused only as a whole path segment, so "a..b" and "..a/b" pass. A leading "./"
  // or a doubled slash stays inside the folder and passes too.
  for (const char* name : {"ui/a.abpk", "lua/game_lua.abpk", "files.txt", "a..b", "..a/b", "./ui/a", "a//b",
                           "StreamingAssets", "\xe4\xb8\xad.txt"}) {
    EXPECT_TRUE(Util::IsSafeResourceName(name)) << name;
  }
  // These are std::string so that "a\0b" keeps all three bytes; as a C string it would end at "a"
  // and pass. The bar and the line break are refused as well, being the separators of the file
  // list.
  for (const std::string& name :
       {std::string(""), std::string(".."), std::string("../x"), std::string("a/../../x"), std::string("a/.."),
        std::string("/etc/passwd"), std::string("a\\b"), std::string("..\\x"), std::string("a\0b", 3), std::string("."),
        std::string("./"), std::string("/"), std::string(" ../x"), std::string("../x\r"), std::string("a|b"),
        std::string("a\nb"), std::string("\xEF\xBB\xBFui/a.abpk")}) {
    EXPECT_FALSE(Util::IsSafeResourceName(name)) << Util::PrintableName(name);
  }

  // A slash is added only when the folder does not end with one, so both calls give the same path.
  EXPECT_EQ(Util::ResolveResourcePath("/d", "ui/a.abpk"), "/d/ui/a.abpk");
  EXPECT_EQ(Util::ResolveResourcePath("/d/", "ui/a.abpk"), "/d/ui/a.abpk");
  // The refusals in the loop above logged nothing; the error line comes from ResolveResourcePath.
  EXPECT_TRUE(lines(LogLevel::Error).empty());
  // The length 6 keeps the zero byte and the y after it. The log shows that byte as the four
  // characters \x00, so the whole name stays visible.
  EXPECT_EQ(Util::ResolveResourcePath("/d/", std::string("../x\0y", 6)), std::nullopt);
  EXPECT_TRUE(loggedWith(LogLevel::Error, "resource name refused: \"../x\\x00y\""));
}

TEST_F(UtilPathsTest, LuaConstFoldersComeFromTheDeviceOnce) {
  Shell::LuaConst::Init();
  EXPECT_EQ(Shell::LuaConst::luaDir, folder.path() + "/install/NorVax/Lua");
  EXPECT_EQ(Shell::LuaConst::luaResDir, folder.path() + "/data/Android/Lua");
  EXPECT_EQ(Shell::LuaConst::zbsDir, folder.path() + "/data/Android/Lua/mobdebug/");
  EXPECT_FALSE(Shell::LuaConst::openLuaSocket);
  EXPECT_FALSE(Shell::LuaConst::openLuaDebugger);
  device().persistentDataPath = "/moved";
  // The second call must leave the folders alone, so luaResDir still points to the old data path
  // although the device now reports "/moved".
  Shell::LuaConst::Init();
  EXPECT_EQ(Shell::LuaConst::luaResDir, folder.path() + "/data/Android/Lua");
}

}  // namespace
