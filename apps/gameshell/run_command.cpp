/*
 * Runs a game folder through three other programs: shellpack to its end, then devserver in the
 * background, then the shell, which runGame polls until it finishes or a stop signal sets g_stop.
 * The programs hand data on through files in the output folder: a rewritten devserver.json, a
 * meta.json holding the server addresses, and a result file the shell reports into. The servers
 * must be ready before meta.json is written, because their ports are not known earlier. In watch
 * mode the same loop compares snapshots of the sources, packs again, and either asks the live
 * shell to reload or replaces it.
 */
#include "run_command.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "command_line.h"
#include "meta_file.h"
#include "run_outcome.h"
#include "strict_json.h"

// Handed to each child by spawn(), so a variable set with setenv before the call reaches the
// program it starts.
extern char** environ;

namespace gameshell {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The handler does no more than set this flag; the loop in runGame reads it and does the real
// stopping, since killing and waiting for children does not belong in a signal handler. Nothing
// sets it back to false.
std::atomic<bool> g_stop{false};
void onStopSignal(int) { g_stop = true; }

fs::path programFolder() {
  std::error_code ec;
  // The kernel's link names the running binary whatever argv[0] or the working directory is. If it
  // can't be read, the current folder stands in.
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::current_path() : exe.parent_path();
}

// A sibling program: beside this one (installed) or in its own folder of the build tree.
std::optional<fs::path> findTool(const std::string& name) {
  const fs::path here = programFolder();
  // With this program at build/gameshell/gameshell, "devserver" is tried as
  // build/gameshell/devserver first and then as build/devserver/devserver.
  for (const fs::path& candidate : {here / name, here.parent_path() / name / name})
    if (fs::is_regular_file(candidate)) return candidate;
  return std::nullopt;
}

struct Child {
  pid_t pid = -1;
};

// Starts a program. stdoutFile/stderrFile: -1 keeps ours. newGroup keeps it out of the
// terminal's Ctrl-C, so we stop it ourselves, in order.
pid_t spawn(const std::vector<std::string>& args, int stdoutFd = -1, int stderrFd = -1, bool newGroup = false) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The copy made by dup2 does not carry close-on-exec, so a descriptor opened with O_CLOEXEC
  // still reaches the child as its standard output, while the original number is closed there.
  if (stdoutFd >= 0) posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
  if (stderrFd >= 0) posix_spawn_file_actions_adddup2(&actions, stderrFd, STDERR_FILENO);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  if (newGroup) {
    // Group 0 means a new group whose id is the child's own pid. Without the flag the child stays
    // in our group and gets the terminal's Ctrl-C together with us.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
  }
  // The pointers borrow from args, which must stay unchanged until posix_spawn returns. The list
  // has to end with a null pointer.
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  // posix_spawn does no PATH search, so args[0] must be a path to the program, and args must not
  // be empty.
  const int rc = posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  return rc == 0 ? pid : -1;
}

// Exit code of a finished child (128 + signal when killed); nullopt while it runs.
std::optional<int> reap(pid_t pid, bool block) {
  int status = 0;
  for (;;) {
    // A successful wait also removes the child from the process table, so its exit code can be
    // fetched once.
    const pid_t r = ::waitpid(pid, &status, block ? 0 : WNOHANG);
    if (r == pid) break;
    if (r == 0) return std::nullopt;
    // A signal cut the wait short. A blocking call waits again; a polling call reports "still
    // running" and leaves it to the caller's next round.
    if (r < 0 && errno == EINTR) {
      if (!block) return std::nullopt;
      continue;
    }
    // Any other error, such as a pid that is no longer our child, counts as finished with code 1,
    // so polling loops end instead of waiting for ever.
    return 1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A child killed by SIGKILL (9) gives 137, as a command shell would report it.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 1;
}

// Asks with SIGTERM, polls for up to 100 x 50 ms = 5 s, then forces the end with SIGKILL and waits
// until the child is collected. It can therefore hold up the caller for about five seconds.
void stopChild(pid_t pid) {
  // To kill(), 0 means our whole process group and -1 means every process we may signal, so the
  // "no child" value must not get past this point.
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  for (int i = 0; i < 100; ++i) {
    if (reap(pid, false)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ::kill(pid, SIGKILL);
  reap(pid, true);
}

// A missing or unreadable file gives an empty string, not an error. The polling of the result file
// relies on that: empty means "nothing reported yet".
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// As pack() returns it, a result that is not ok has a non-empty error, which callers print without
// a further check.
struct Pack {
  bool ok = false;
  std::string error;  // shellpack's own lines
  double seconds = 0;
};

// Runs shellpack to its end with both output streams in the log file, then reads the log back to
// pick out the lines meant for the user. The log's folder must exist already; each call overwrites
// the previous log.
Pack pack(const fs::path& shellpack, const fs::path& game, const fs::path& out,
          const std::vector<std::string>& excludes, const fs::path& log) {
  const auto started = Clock::now();
  std::vector<std::string> args{shellpack.string(), "game", game.string(), out.string()};
  for (const std::string& glob : excludes) args.insert(args.end(), {"--packaged-exclude", glob});
  const int outFd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  // If the log could not be opened, outFd is -1 and the output goes to our own streams instead.
  const pid_t pid = spawn(args, outFd, outFd);
  if (outFd >= 0) ::close(outFd);
  Pack result;
  if (pid < 0) {
    result.error = "cannot start " + shellpack.string();
    return result;
  }
  const int code = reap(pid, true).value_or(1);
  result.seconds = std::chrono::duration<double>(Clock::now() - started).count();
  result.ok = code == 0;
  std::istringstream lines(readFile(log));
  for (std::string line; std::getline(lines, line);) {
    // The prefix is 11 characters long, which is what substr(11) below cuts off. After a failure
    // the first such line becomes the error; after a success they are all passed on to standard
    // error.
    if (line.rfind("shellpack: ", 0) != 0) continue;
    if (result.ok)
      std::cerr << line << "\n";  // warnings
    else if (result.error.empty())
      result.error = line.substr(11);
  }
  if (!result.ok && result.error.empty()) result.error = "shellpack failed (see " + log.string() + ")";
  return result;
}

// The game's devserver.json (or an empty one) with every CDN host serving OUT/cdn.
std::string devserverConfig(const fs::path& game, const fs::path& cdnRoot, std::string& error) {
  // Failure is reported through error, with an empty string returned; the caller tests error, so
  // it must be empty on entry.
  nlohmann::json config = nlohmann::json::object();
  const fs::path file = game / "devserver.json";
  if (fs::exists(file)) {
    const std::string text = readFile(file);
    // Checked before parsing, so that a rejected file yields a message that names it.
    if (auto strict = tools::strictJsonError(text, file.string())) {
      error = *strict;
      return {};
    }
    config = nlohmann::json::parse(text);
    if (!config.is_object()) {
      error = file.string() + ": must be a JSON object (docs/devserver.md)";
      return {};
    }
  }
  // The default gateway goes in when the game's file has none at all; an existing one is left
  // exactly as written, without merging.
  if (!config.contains("gateway"))
    config["gateway"] = {
        {"status", {{"*", {{"*", {{"r_ver", "10001"}, {"ver", "1.0.0"}, {"res_ver", 1}, {"cdn_dir", "game"}}}}}}}};
  // operator[] adds a null entry when "cdn" is absent, and the next line turns that, or any other
  // non-object, into an object.
  nlohmann::json& cdn = config["cdn"];
  if (!cdn.is_object()) cdn = nlohmann::json::object();
  if (!cdn.contains("hosts") || !cdn["hosts"].is_array() || cdn["hosts"].empty())
    cdn["hosts"] = nlohmann::json::array({{{"name", "main"}}});
  // A root given in the game's own file is overwritten too, so each host object serves the freshly
  // packed content. Other keys of the host stay.
  for (auto& host : cdn["hosts"])
    if (host.is_object()) host["root"] = cdnRoot.string();
  return config.dump(2);
}

// What the ready line told us: line is the whole text, the three strings are fields cut from it. A
// field the line lacks is empty, and runGame checks game for that before using it.
struct Servers {
  pid_t pid = -1;
  std::string gateway, cdn, game;
  std::string line;
};

std::string readyField(const std::string& line, const std::string& name) {
  // The leading space keeps a name from matching the tail of a longer one, and the value ends at a
  // space or comma: in "ready gateway=h:80, cdn=h:81" the field "gateway" is "h:80". The name goes
  // into the pattern unescaped, so it must be free of regex characters.
  const std::regex pattern(" " + name + "=([^ ,]+)");
  std::smatch match;
  return std::regex_search(line, match, pattern) ? match[1].str() : std::string();
}

std::optional<Servers> startServers(const fs::path& devserver, const fs::path& config, const fs::path& log,
                                    std::string& error) {
  int pipeFds[2];
  // Close-on-exec keeps both pipe ends out of the child except for the copy placed on its standard
  // output. Once we close our own write end, the child's exit shows up as end of file.
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
    error = "cannot make a pipe";
    return std::nullopt;
  }
  const int errFd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  Servers servers;
  // Port 0 lets the system choose free ports, which the ready line then reports. The separate
  // process group keeps the servers alive during Ctrl-C, until the shell has stopped.
  servers.pid = spawn({devserver.string(), "--config", config.string(), "--host", "127.0.0.1", "--port", "0"},
                      pipeFds[1], errFd, true);
  ::close(pipeFds[1]);
  if (errFd >= 0) ::close(errFd);
  if (servers.pid < 0) {
    ::close(pipeFds[0]);
    error = "cannot start " + devserver.string();
    return std::nullopt;
  }
  // The ready line comes within a moment; a config error ends the program instead.
  std::string text;
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  ::fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);
  // Reads do not block, so each round can also check the deadline and whether the child has died.
  // A line that arrives in several pieces is gathered in text until its newline comes.
  while (text.find('\n') == std::string::npos && Clock::now() < deadline) {
    char buffer[512];
    const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
    if (n > 0) {
      text.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    // Zero bytes means the write end is closed. A negative result is mostly "no data yet", in
    // which case the child is checked before the short sleep.
    if (n == 0 || reap(servers.pid, false)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::close(pipeFds[0]);
  servers.line = text.substr(0, text.find('\n'));
  if (servers.line.rfind("devserver ready", 0) != 0) {
    stopChild(servers.pid);
    std::istringstream lines(readFile(log));
    std::string last;
    // The last non-empty line of the server's log is taken as the reason it ended.
    for (std::string line; std::getline(lines, line);)
      if (!line.empty()) last = line;
    error = "devserver did not start" + (last.empty() ? std::string() : ": " + last);
    return std::nullopt;
  }
  servers.gateway = readyField(servers.line, "gateway");
  servers.cdn = readyField(servers.line, "cdn");
  servers.game = readyField(servers.line, "game");
  return servers;
}

// Path -> (size, modification time) of every file the pack reads.
using Snapshot = std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>>;

Snapshot snapshot(const fs::path& game, const fs::path& out) {
  Snapshot files;
  std::error_code ec;
  // Just these four folders are watched; an edit to the game's devserver.json does not trigger a
  // reload.
  for (const char* part : {"scripts", "bundles", "resources", "tables"}) {
    const fs::path folder = game / part;
    if (!fs::is_directory(folder, ec)) continue;
    for (auto it = fs::recursive_directory_iterator(folder, ec); it != fs::recursive_directory_iterator();
         it.increment(ec)) {
      if (ec) break;
      const fs::path path = it->path();
      // Packed output that lies inside a watched folder must be skipped, or each pack would count
      // as a new change and trigger the next one.
      if (path.lexically_normal().string().rfind(out.string(), 0) == 0) continue;
      if (!it->is_regular_file(ec)) continue;
      // Keys are relative to the game folder, such as "scripts/ui/Main.lua". scriptsOnly and
      // askReload depend on that form.
      files[fs::relative(path, game, ec).string()] = {it->file_size(ec), it->last_write_time(ec)};
    }
  }
  return files;
}

std::vector<std::string> changedFiles(const Snapshot& before, const Snapshot& after) {
  std::vector<std::string> changed;
  for (const auto& [name, stamp] : after) {
    auto it = before.find(name);
    // A new file and one whose size or time differs are listed alike, by plain name. Only removals
    // get a suffix, and it is this suffix that makes scriptsOnly refuse them.
    if (it == before.end() || it->second != stamp) changed.push_back(name);
  }
  for (const auto& [name, stamp] : before)
    if (!after.count(name)) changed.push_back(name + " (removed)");
  return changed;
}

std::string joinNames(const std::vector<std::string>& names) {
  std::string text;
  // Six names give "a, b, c, d and 2 more".
  for (std::size_t i = 0; i < names.size() && i < 4; ++i) text += (i ? ", " : "") + names[i];
  if (names.size() > 4) text += fmt::format(" and {} more", names.size() - 4);
  return text;
}

// Only scripts changed (none removed): they may run again in the live state.
bool scriptsOnly(const std::vector<std::string>& changed) {
  for (const std::string& name : changed)
    if (name.rfind("scripts/", 0) != 0 || !name.ends_with(".lua")) return false;
  // An empty list does not count as a scripts-only change.
  return !changed.empty();
}

// Asks the running shell to re-run the changed scripts; its answer, or "restart: ..." when
// none comes.
std::string askReload(const fs::path& game, const std::vector<std::string>& changed, const fs::path& request) {
  std::error_code ec;
  const fs::path answer = request.string() + ".done";
  // An answer left from an earlier request would otherwise be taken for the reply to this one.
  fs::remove(answer, ec);
  {
    std::ofstream out(request.string() + ".tmp", std::ios::trunc);
    for (const std::string& name : changed) {
      // "scripts/ui/Main.lua" has 19 characters, and 19 - 8 - 4 = 7 leaves "ui/Main". Names must
      // have passed scriptsOnly first, as the lengths are not checked here.
      const std::string module = name.substr(8, name.size() - 8 - 4);  // "scripts/" ... ".lua"
      out << module << "|" << (game / name).string() << "\n";
    }
  }
  // The request is written under another name and then renamed, so the shell can't see a
  // half-written list. The inner block above closes the stream first, which flushes it.
  fs::rename(request.string() + ".tmp", request, ec);
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  while (Clock::now() < deadline) {
    if (fs::exists(answer, ec)) {
      std::string text = readFile(answer);
      fs::remove(answer, ec);
      return text.substr(0, text.find('\n'));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Withdraws the unanswered request, so that the shell started next does not find it.
  fs::remove(request, ec);
  return "restart: the running shell did not answer";
}

// Picks the exit code from the error text: "Main.lua:3: unexpected symbol" carries a Lua position
// and gives 3, as does a missing Main.lua; other failures give 2.
int packFailureCode(const std::string& error) {
  static const std::regex luaPosition(R"(\.lua:[0-9]+: )");
  return std::regex_search(error, luaPosition) || error.find("no Main.lua") != std::string::npos
             ? static_cast<int>(ExitCode::ScriptError)
             : static_cast<int>(ExitCode::BadInput);
}

}  // namespace

int runGame(int argc, char** argv) {
  CLI::App app{
      "gameshell run: packs a game folder, starts the local servers (gateway, CDN, game server) on free "
      "ports and plays the game in the shell, with the live loading bar"};
  std::string gameDir, outDir, logLevel = "info", meta, lang = "English", log;
  std::vector<std::string> excludes, extra;
  std::optional<double> seconds;
  double speed = 1;
  bool fresh = false, untilReady = false, watch = false;
  app.add_option("GAME_DIR", gameDir, "Game folder (scripts/, bundles/, resources/, tables/, devserver.json)")
      ->required()
      ->check(CLI::ExistingDirectory);
  app.add_option("--out", outDir,
                 "Where the packed content, the data folder and the logs go (default GAME_DIR/.gameshell)");
  app.add_flag("--fresh", fresh, "Start from an empty data folder: first-run extraction and a full update");
  app.add_option("--packaged-exclude", excludes,
                 "Leave names matching this glob out of the packaged content, so the first run downloads them "
                 "(\"*\" crosses \"/\"); repeatable");
  app.add_option("--seconds", seconds, "Stop after this many seconds of game time")->check(CLI::NonNegativeNumber);
  double afterReady = 0;
  app.add_flag("--until-ready", untilReady, "End the run as soon as the scripts are ready");
  app.add_option("--after-ready", afterReady, "With --until-ready: run this many seconds more once ready")
      ->check(CLI::NonNegativeNumber);
  app.add_flag("--watch", watch,
               "Re-pack on every change below scripts/, bundles/, resources/ or tables/ and restart the shell on the "
               "same data folder (the update flow fetches what changed); one line per reload");
  app.add_option("--log-level", logLevel, "debug, info (default: the scripts' own lines show), warning or error")
      ->check(CLI::IsMember({"debug", "info", "warning", "error"}));
  app.add_option("--log", log, "Also append the shell's log to this file");
  app.add_option("--meta", meta, "More build meta data (a JSON object file); the runner adds \"address\" and \"web\"")
      ->check(CLI::ExistingFile);
  app.add_option("--lang", lang, "Device language (engine name, e.g. English, Arabic)");
  app.add_option("--speed", speed, "Fast-forward game time (transfers keep real time)")
      ->check(CLI::Range(0.01, 1000.0));
  app.add_option("SHELL_OPTIONS", extra, "After \"--\": more gameshell options, passed on as they are");
  app.footer(std::string(exitCodeHelp()) + " A pack that stops on a script error exits 3, on any other input 2.");
  if (const auto code = tools::parseCommandLine(app, argc, argv, "gameshell run")) return *code;
  // Messages start with the stage, "setup:" or "packing:", so the line on standard output reads
  // "stopped at packing: ...". That output is where callers look for the reason a run ended.
  auto fail = [](const std::string& message, int code = 2) {
    std::cerr << "gameshell run: " << message << "\n";
    std::cout << "stopped at " << message << std::endl;
    return code;
  };

  // Both paths are made absolute and normalized because snapshot() compares them as plain text.
  const fs::path game = fs::absolute(gameDir).lexically_normal();
  const fs::path out = outDir.empty() ? game / ".gameshell" : fs::absolute(outDir).lexically_normal();
  const auto shellpack = findTool("shellpack");
  const auto devserver = findTool("devserver");
  if (!shellpack || !devserver) return fail("setup: shellpack and devserver must sit beside gameshell (build them)");
  std::error_code ec;
  fs::create_directories(out / "logs", ec);
  if (ec) return fail("setup: cannot create " + (out / "logs").string() + ": " + ec.message());
  // Removes the shell's data folder alone; the logs and the packed content are left to be
  // overwritten.
  if (fresh) fs::remove_all(out / "data", ec);

  Pack packed = pack(*shellpack, game, out, excludes, out / "logs" / "pack.txt");
  if (!packed.ok) return fail("packing: " + packed.error, packFailureCode(packed.error));

  std::string error;
  const std::string config = devserverConfig(game, out / "cdn", error);
  if (!error.empty()) return fail("setup: " + error);
  // The temporary stream closes at the end of the statement, so the file is complete before
  // devserver opens it. The game's own devserver.json is not touched.
  std::ofstream(out / "devserver.json") << config << "\n";

  nlohmann::json metaJson = nlohmann::json::object();
  if (!meta.empty()) {
    const std::string text = readFile(meta);
    if (auto strict = tools::strictJsonError(text, meta)) return fail("setup: " + *strict);
    metaJson = nlohmann::json::parse(text);
    if (!metaJson.is_object()) return fail("setup: " + meta + ": the build meta data must be a JSON object");
    // Checked here, so a bad value names the user's file and nothing starts.
    try {
      // The parsed values are discarded; the two calls are made for the MetaFileError they throw
      // on bad data.
      platform::BuildMeta values;
      parseMetaFile(text, meta, values);
      checkMetaValues(values, meta);
    } catch (const MetaFileError& e) {
      return fail(std::string("setup: ") + e.what());
    }
  }

  // Installed before the servers start: with the default action a Ctrl-C would end this process
  // and leave devserver, in its own group, running.
  std::signal(SIGINT, onStopSignal);
  std::signal(SIGTERM, onStopSignal);
  std::optional<Servers> servers =
      startServers(*devserver, out / "devserver.json", out / "logs" / "devserver.log", error);
  if (!servers) return fail("setup: " + error);
  // An address or web entry in the user's own meta file wins over the local servers.
  if (!metaJson.contains("address")) metaJson["address"] = "http://" + servers->gateway + "/";
  if (!metaJson.contains("web")) metaJson["web"] = "http://" + servers->cdn + "/assets/game/";
  std::ofstream(out / "meta.json") << metaJson.dump() << "\n";
  std::cerr << "gameshell run: " << servers->line << "; logs in " << (out / "logs").string() << "\n";

  const fs::path resultFile = out / "result.txt";
  std::vector<std::string> shellArgs{(programFolder() / "gameshell").string(),
                                     "--platform",
                                     "android",
                                     "--content",
                                     (out / "packaged" / "StreamingAssets").string(),
                                     "--data",
                                     (out / "data").string(),
                                     "--meta",
                                     (out / "meta.json").string(),
                                     "--log-level",
                                     logLevel,
                                     "--lang",
                                     lang,
                                     "--result-file",
                                     resultFile.string()};
  if (speed != 1) shellArgs.insert(shellArgs.end(), {"--speed", fmt::format("{}", speed)});
  if (seconds) shellArgs.insert(shellArgs.end(), {"--seconds", fmt::format("{}", *seconds)});
  // In watch mode the shell must outlive readiness to receive later changes, so both readiness
  // options are left out.
  if (untilReady && !watch) {
    shellArgs.push_back("--until-ready");
    if (afterReady > 0) shellArgs.insert(shellArgs.end(), {"--after-ready", fmt::format("{}", afterReady)});
  }
  if (!log.empty()) shellArgs.insert(shellArgs.end(), {"--log", log});
  // Must be the same path as reloadFile below, which askReload writes its requests to.
  if (watch) shellArgs.insert(shellArgs.end(), {"--reload-file", (out / "reload.txt").string()});
  shellArgs.insert(shellArgs.end(), extra.begin(), extra.end());
  // The game's own client can reach the local game server.
  if (!servers->game.empty()) ::setenv("GAMESHELL_GAME_ADDRESS", servers->game.c_str(), 0);

  // Deletes the old result first, or a "ready:" line from the previous shell would pass for the
  // new one's. The local game server's address, set just above without replacing a value already
  // in the environment, is inherited by each shell started here.
  auto startShell = [&] {
    fs::remove(resultFile, ec);
    return spawn(shellArgs);
  };
  pid_t shell = startShell();
  if (shell < 0) {
    // The servers are already running, so from here on each way out has to stop them.
    stopChild(servers->pid);
    return fail("setup: cannot start " + shellArgs[0]);
  }

  int code = 0;
  Snapshot files = watch ? snapshot(game, out) : Snapshot{};
  std::optional<Clock::time_point> reloadStarted;
  std::string reloadWhat, reloadWhy;
  const fs::path reloadFile = out / "reload.txt";
  for (;;) {
    if (auto finished = reap(shell, false)) {
      // A stop request outranks the shell's own exit code, so an interrupted run ends with 130
      // even if the shell finished normally.
      code = g_stop ? static_cast<int>(ExitCode::Interrupted) : *finished;
      if (!watch || g_stop) break;
      // In watch mode a finished shell waits for the next change.
      shell = -1;
    }
    if (g_stop) {
      // Pass the stop on (a terminal's Ctrl-C reached the shell already; a kill of this
      // process did not) and give the shell a moment to say where it stopped.
      if (shell > 0) {
        ::kill(shell, SIGINT);
        // Waits up to 5 s for a clean end after SIGINT before stopChild turns to stronger signals.
        for (int i = 0; i < 100 && !reap(shell, false); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        stopChild(shell);
      }
      code = static_cast<int>(ExitCode::Interrupted);
      break;
    }
    // A restart is reported once the new shell writes its result. The time runs from before the
    // re-pack, so it covers packing, stopping the old shell and loading.
    if (reloadStarted) {
      const std::string result = readFile(resultFile);
      if (!result.empty()) {
        const double took = std::chrono::duration<double>(Clock::now() - *reloadStarted).count();
        std::string line = result.substr(0, result.find('\n'));
        std::cout << fmt::format("reload: {} changed; restarted, {} after {:.2f} s{}", reloadWhat,
                                 line.rfind("ready:", 0) == 0 ? "ready" : line, took,
                                 reloadWhy.empty() ? "" : " (" + reloadWhy + ")")
                  << std::endl;
        reloadStarted.reset();
      }
    }
    if (watch) {
      Snapshot now = snapshot(game, out);
      std::vector<std::string> changed = changedFiles(files, now);
      if (!changed.empty()) {
        // Let an editor finish writing before packing.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        now = snapshot(game, out);
        changed = changedFiles(files, now);
        // Stored before packing, so a pack that fails is not repeated on each round but waits for
        // the next edit.
        files = now;
        const auto started = Clock::now();
        Pack again = pack(*shellpack, game, out, excludes, out / "logs" / "pack.txt");
        if (!again.ok) {
          std::cout << "reload: " << joinNames(changed) << " changed; the pack stopped: " << again.error
                    << " (the running game is left as it was)" << std::endl;
        } else {
          std::string why;
          // A live reload needs a running shell that has already reported ready, and changes to
          // existing or new scripts alone. The pack has finished by now, so a later restart sees
          // the same scripts.
          if (shell > 0 && scriptsOnly(changed) && readFile(resultFile).rfind("ready:", 0) == 0) {
            const std::string answer = askReload(game, changed, reloadFile);
            if (answer.rfind("reloaded", 0) == 0) {
              const double took = std::chrono::duration<double>(Clock::now() - started).count();
              std::cout << fmt::format("reload: {} changed; re-ran in the running Lua state in {:.2f} s",
                                       joinNames(changed), took)
                        << std::endl;
              files = now;
              continue;
            }
            // Keeps the reason for the report: "restart: the running shell did not answer" loses
            // its first 9 characters, while an answer in any other form is kept whole.
            why = answer.rfind("restart: ", 0) == 0 ? answer.substr(9) : answer;
          }
          // The old shell must be gone before the next one starts, since both use the same data
          // folder and result file.
          if (shell > 0) stopChild(shell);
          reloadWhat = joinNames(changed);
          reloadWhy = why;
          reloadStarted = started;
          shell = startShell();
        }
      }
    }
    // Watch mode polls more slowly because each round walks the source folders.
    std::this_thread::sleep_for(std::chrono::milliseconds(watch ? 100 : 20));
  }
  // Both ways out of the loop have dealt with the shell already, so the servers go last and it
  // does not lose them while running.
  stopChild(servers->pid);
  return code;
}

}  // namespace gameshell
