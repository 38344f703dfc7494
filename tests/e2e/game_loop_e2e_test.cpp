// The game team's loop end to end: "shellpack init" writes a game folder, "gameshell run"
// packs it, starts the local servers and plays it to ready; --watch re-packs and restarts on
// a change; each kind of broken game or bad option ends with one line on standard output and
// its documented exit code.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/background_process.h"
#include "support/process.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;
using testing_support::BackgroundProcess;
using testing_support::runProcess;

namespace {

// Starts the two command line programs as child processes and judges them by exit code, standard
// output and standard error. The fixture gives each test a temporary folder: newGame has a game
// written there, the file helpers edit it, and run plays it once. The watch test holds one shell
// in the background instead and reads its reload lines in turn, so each edit has to wait for the
// line of the edit before it. The table test breaks a fresh copy of one untouched game per case
// and looks at the last line printed.
std::string readFile(const fs::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Makes missing parent folders first, because ofstream does not. The stream is a temporary, so the
// file is flushed and closed when the statement ends, before a child process can look for it.
void writeFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::trunc) << text;
}

// Replaces the first occurrence only. ASSERT_NE needs a function that returns void and leaves just
// this helper: when the text is not found, the file stays as it was and the calling test goes on,
// marked as failed.
void replaceIn(const fs::path& path, const std::string& from, const std::string& to) {
  std::string text = readFile(path);
  const auto at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from << " not in " << path;
  text.replace(at, from.size(), to);
  writeFile(path, text);
}

// The last non-empty line.
std::string lastLine(const std::string& text) {
  std::istringstream lines(text);
  // Stays empty when no line has text; "a\nb\n\n" gives "b", as the blank line does not overwrite
  // it.
  std::string last;
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) last = line;
  return last;
}

class GameLoop : public ::testing::Test {
 protected:
  fs::path newGame(const std::string& name) {
    const auto r = runProcess({SHELLPACK_PATH, "init", (root_ / name).string()});
    // ASSERT macros cannot be used in a function that returns a value, so a failed init is
    // recorded and the path is returned all the same.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return root_ / name;
  }
  // Extra options go after the fixed ones. --until-ready makes the shell end by itself, so the
  // result holds the whole output.
  testing_support::ProcessResult run(const fs::path& game, std::vector<std::string> extra) {
    std::vector<std::string> args{GAMESHELL_PATH, "run", game.string(), "--until-ready", "--seconds", "120"};
    args.insert(args.end(), extra.begin(), extra.end());
    return runProcess(args, 90);
  }

  // Must stand before root_: members are initialised in the order of declaration, and root_ takes
  // its value from folder_.
  testing_support::TempFolder folder_{"game-loop"};
  const fs::path root_ = folder_.path();
};

TEST_F(GameLoop, ANewGamePlaysToReadyAndASecondRunDownloadsNothing) {
  const fs::path game = newGame("mygame");
  auto r = run(game, {});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  // Anchored at both ends, so the last line must be exactly this sentence; only the time may vary,
  // as in "after 3.2 s".
  EXPECT_TRUE(std::regex_search(lastLine(r.out), std::regex(R"(^ready: scripts running \(LuaOK\) after [0-9.]+ s$)")))
      << r.out;
  EXPECT_NE(r.out.find("[loading] done 100%"), std::string::npos) << r.out;
  // The scripts' own lines show without any build meta switch.
  EXPECT_NE(r.err.find("Game ready: LuaOK = true"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Game: loaded the template FontSet"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Game: the welcome text says: Welcome to the game!"), std::string::npos) << r.err;
  // The boot switches the binding layer's own debug lines off; --log-level debug wants them.
  EXPECT_EQ(r.err.find("LuaState: read"), std::string::npos) << r.err;
  // The same game folder again, so this run starts with whatever the first one left there.
  r = run(game, {"--log-level", "debug"});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_NE(r.err.find("LuaState: read Logic/Game"), std::string::npos) << r.err;

  r = run(game, {"--log-level", "warning"});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(r.err.find("Game ready"), std::string::npos) << "--log-level warning hides the ordinary lines";
  EXPECT_EQ(r.err.find("DoUpdateLoad"), std::string::npos);
  // After three complete runs the list's temporary file must not be lying beside the data.
  EXPECT_FALSE(fs::exists(game / ".gameshell/data/norvax/files.txt.tmp"));
}

TEST_F(GameLoop, WatchReRunsChangedScriptsAndRestartsForOtherChanges) {
  const fs::path game = newGame("watched");
  // No --until-ready here: the shell has to stay alive after ready to notice the edits.
  BackgroundProcess shell({GAMESHELL_PATH, "run", game.string(), "--watch"});
  shell.WaitForLine("ready: scripts running", 60);

  // A script: re-run in the running state, since the game defines Game.OnReload.
  replaceIn(game / "scripts/Logic/Game.lua", "function Game.ShowLoad()",
            "Debug.Log(\"Game.lua ran again\")\nfunction Game.ShowLoad()");
  std::string reload = shell.WaitForLine("reload: ", 60);
  EXPECT_TRUE(std::regex_search(
      reload, std::regex(R"(^reload: scripts/Logic/Game.lua changed; re-ran in the running Lua state in [0-9.]+ s$)")))
      << reload;
  // The inserted Debug.Log stands at file level, so it prints when the file is run, without a call
  // of Game.ShowLoad.
  EXPECT_TRUE(shell.WaitForStderr("Game.lua ran again", 10)) << shell.Stderr();
  // The hook's line has the module name Logic/Game, not the path scripts/Logic/Game.lua of the
  // reload line.
  EXPECT_TRUE(shell.WaitForStderr("Game.OnReload: Logic/Game", 10)) << shell.Stderr();

  // A bundle source: re-packed, and the shell restarts on the same data folder.
  writeFile(game / "bundles/text/welcome.txt", "Welcome back!\n");
  reload = shell.WaitForLine("reload: ", 60);
  EXPECT_TRUE(std::regex_search(
      reload, std::regex(R"(^reload: bundles/text/welcome.txt changed; restarted, ready after [0-9.]+ s$)")))
      << reload;
  // The reload line alone would not show that the restarted shell reads the new bundle; the game's
  // own line with the new text does.
  EXPECT_TRUE(shell.WaitForStderr("the welcome text says: Welcome back!", 10)) << shell.Stderr();

  // Without Game.OnReload in the running game a script change restarts too, and says why.
  replaceIn(game / "scripts/Logic/Game.lua", "function Game.OnReload(names)",
            "Game.OnReload = nil\nlocal function later(names)");
  // When this change arrives the running state still has the hook, so the file is re-run in place.
  // That re-run sets Game.OnReload to nil, and only the next change meets a game without it.
  reload = shell.WaitForLine("reload: ", 60);
  EXPECT_NE(reload.find("re-ran in the running Lua state"), std::string::npos)
      << "the running game still had it: " << reload;
  // Relies on the first edit, which put this text into the script. Any further change to the file
  // would do to trigger the reload.
  replaceIn(game / "scripts/Logic/Game.lua", "Game.lua ran again", "Game.lua ran once more");
  reload = shell.WaitForLine("reload: ", 60);
  EXPECT_NE(reload.find("restarted, ready after"), std::string::npos) << reload;
  EXPECT_NE(reload.find("(the game defines no Game.OnReload)"), std::string::npos) << reload;

  // A broken edit keeps the running game and says why.
  replaceIn(game / "scripts/Logic/Game.lua", "function Game.ShowLoad()", "function Game.ShowLoad(");
  // The edit drops a closing bracket, so the script no longer parses. The answer is still a
  // "reload: " line, now with the full path and a colon after it.
  const std::string refused = shell.WaitForLine("reload: ", 60);
  EXPECT_NE(refused.find("the pack stopped: " + (game / "scripts/Logic/Game.lua").string() + ":"), std::string::npos)
      << refused;
  shell.Signal(SIGINT);
  // 130 is 128 plus 2, the number of SIGINT: the customary exit code of an interrupted program.
  EXPECT_EQ(shell.Wait(20), 130);
}

TEST_F(GameLoop, EachBadInputEndsWithItsLineAndExitCode) {
  // The name is also the name of the case's folder, so it must be unique and must not be
  // "pristine".
  struct Case {
    std::string name;
    std::function<void(const fs::path&)> breakIt;
    std::vector<std::string> extra;
    int code;
    std::string line;  // a part of the last line of standard output
  };
  // One file shared by the cases that pass --meta. Each rewrites it just before its own run, which
  // works because the cases run one after another.
  const std::string bad = (root_ / "meta.json").string();
  const std::vector<Case> cases = {
      {"syntax",
       [](const fs::path& g) { writeFile(g / "scripts/Main.lua", "function Main()\n  print(1\nend\n"); },
       {},
       3,
       "stopped at packing: "},
      {"nomain", [](const fs::path& g) { fs::remove(g / "scripts/Main.lua"); }, {}, 3, "no Main.lua"},
      {"runtime",
       [](const fs::path& g) {
         replaceIn(g / "scripts/Logic/Game.lua", "Debug.Log(\"Game.Start\")", "local x = nil\n  x.y = 1");
       },
       {},
       3,
       "stopped at Loading scripts: Logic/Game.lua:16: attempt to index local 'x' (a nil value)"},
      {"cutlist",
       [](const fs::path& g) { writeFile(g / "bundles/bundles.json", "{\"bundles\": [{\"name\": \"comm"); },
       {},
       2,
       "bundles.json:1:"},
      {"badconfig",
       [](const fs::path& g) { writeFile(g / "devserver.json", "{\"gateway\": {},}"); },
       {},
       2,
       "devserver.json:1:"},
      {"unreachable",
       [&](const fs::path&) { writeFile(bad, R"({"address": "http://no-such-host.invalid/"})"); },
       {"--meta", bad, "--speed", "20"},
       4,
       "stopped at Detecting Server: 4 attempts failed (Cannot resolve destination host)"},
      {"wrongport",
       [&](const fs::path&) { writeFile(bad, R"({"address": "http://127.0.0.1:1/"})"); },
       {"--meta", bad, "--speed", "20"},
       4,
       "stopped at Detecting Server: 4 attempts failed (Cannot connect to destination host)"},
      {"bool",
       [&](const fs::path&) { writeFile(bad, R"({"enableLog": true})"); },
       {"--meta", bad},
       2,
       "\"enableLog\" must be a whole number"},
      {"misspelt",
       [&](const fs::path&) { writeFile(bad, R"({"adress": "http://h/"})"); },
       {"--meta", bad},
       2,
       "(did you mean \"address\"?)"},
      {"number",
       [&](const fs::path&) { writeFile(bad, R"({"address": 123})"); },
       {"--meta", bad},
       2,
       "\"address\" must be an http:// or https:// URL"},
      {"closed",
       [](const fs::path& g) {
         writeFile(g / "devserver.json", R"({"gateway": {"status": {"*": {"*": {"r_ver": "10001", "ver": "1.0.0",
           "res_ver": 1, "cdn_dir": "game", "error": "Closed for today"}}}}})");
       },
       {},
       6,
       "blocking message: Closed for today"},
      {"option", [](const fs::path&) {}, {"--log-level", "loud"}, 2, ""},
  };
  // Written once and only copied from, so the damage of one case cannot reach the next and init
  // runs a single time.
  const fs::path pristine = newGame("pristine");
  for (const Case& c : cases) {
    const fs::path game = root_ / c.name;
    // Without the recursive option the subfolders, scripts and bundles among them, would not be
    // copied.
    fs::copy(pristine, game, fs::copy_options::recursive);
    c.breakIt(game);
    const auto r = run(game, c.extra);
    // EXPECT rather than ASSERT, so one failing case does not hide those after it.
    EXPECT_EQ(r.exitCode, c.code) << c.name << "\n" << r.out << r.err;
    // The "option" case gives no text: just its exit code and the time limit are checked.
    if (!c.line.empty()) {
      EXPECT_NE(lastLine(r.out).find(c.line), std::string::npos) << c.name << "\n" << r.out << r.err;
    }
    EXPECT_FALSE(r.timedOut) << c.name;
  }
}

}  // namespace
