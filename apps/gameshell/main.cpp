// gameshell: the desktop runner. Boots the shell headless on a packaged content folder and a
// data folder, runs frames and shows the loading screen on the terminal.
#include "hot_reload.h"
#include "input_script.h"
#include "meta_file.h"
#include "options.h"
#include "run_command.h"
#include "run_outcome.h"
#include "scene_file.h"
#include "screenshots.h"
#include "terminal_view.h"

#include "boot/app_const.h"
#include "boot/environments.h"
#include "boot/util_log.h"
#include "resources/down_load_helper.h"
#include "resources/game_manager.h"
#include "scripting/api/api_listing.h"
#include "shell_components.h"
#include "platform/audio.h"
#include "platform/audio_output.h"
#include "platform/desktop/desktop_platform.h"
#include "platform/desktop/sdl_audio_output.h"
#include "platform/desktop/stand_in_store.h"
#include "platform/desktop/sdl_window.h"
#include "platform/object_desc.h"
#include "platform/scene.h"
#include "platform/ui/button.h"

#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <optional>
#include <poll.h>
#include <sstream>
#include <streambuf>
#include <termios.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Set by the signal handler and read at the end of each frame callback, so an interrupt lets the
// current frame finish and the normal shutdown in main still runs.
std::atomic<bool> g_interrupted{false};

// Does nothing but store the flag, because very little else may be called from inside a signal
// handler.
void onSignal(int) { g_interrupted = true; }

// The scene description and the environment settings ship beside the program.
std::string besideProgram(const char* file) {
  // When the link cannot be read, the bare file name is returned and so resolves against the
  // current directory.
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return (ec ? fs::path(file) : exe.parent_path() / file).string();
}

// "desktop" has no branch of its own and takes the final return. parseOptions limits the names, so
// a platform added there needs a branch here or it silently runs as LinuxPlayer.
platform::RuntimePlatform runtimePlatform(const std::string& name) {
  if (name == "android") return platform::RuntimePlatform::Android;
  if (name == "ios") return platform::RuntimePlatform::IPhonePlayer;
  if (name == "editor") return platform::RuntimePlatform::LinuxEditor;
  return platform::RuntimePlatform::LinuxPlayer;
}

// "wifi", the default option value, is the fall-through case.
platform::NetworkReachability reachability(const std::string& name) {
  if (name == "none") return platform::NetworkReachability::NotReachable;
  if (name == "mobile") return platform::NetworkReachability::ViaCarrierDataNetwork;
  return platform::NetworkReachability::ViaLocalAreaNetwork;
}

// Returns 2, the code parseOptions also uses for usage errors, so setup failures in main can be
// written as return fail(...).
int fail(const std::string& message) {
  std::cerr << "gameshell: " << message << "\n";
  return 2;
}

// The log's console stream: whole lines go through the view, which keeps the bar intact.
class ViewLogBuffer final : public std::streambuf {
 public:
  ViewLogBuffer(gameshell::TerminalView& view, std::ostream& log, bool logIsTerminal)
      : view_(view), log_(log), logIsTerminal_(logIsTerminal) {}

 protected:
  // The buffer sets no put area, so characters arrive here one at a time. "ab\n" collects "ab" in
  // line_ and passes it to printLog without the newline; text with no newline yet stays in line_
  // until one comes.
  int_type overflow(int_type c) override {
    // An eof argument carries no character, and returning not_eof reports success so the stream
    // does not go bad.
    if (c == traits_type::eof()) return traits_type::not_eof(c);
    if (c == '\n') {
      view_.printLog(log_, line_, logIsTerminal_);
      line_.clear();
    } else {
      line_ += static_cast<char>(c);
    }
    return c;
  }

 private:
  gameshell::TerminalView& view_;
  std::ostream& log_;
  bool logIsTerminal_;
  std::string line_;  // written by the log sink under its own lock
};

// Keys on standard input press the popup's buttons: "1" and "2". A terminal is switched to
// unbuffered input without echo for the run and restored afterwards.
class PopupKeys {
 public:
  // Input that is not a terminal, such as a pipe, is left as it is and can still deliver keys
  // through poll().
  PopupKeys() {
    if (::isatty(STDIN_FILENO) == 1 && ::tcgetattr(STDIN_FILENO, &saved_) == 0) {
      termios raw = saved_;
      // Only ICANON and ECHO are cleared. ISIG keeps its value, so Ctrl+C still raises SIGINT
      // where the terminal had that enabled.
      raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
      // With VMIN and VTIME both 0, a read returns at once even when no byte is waiting.
      raw.c_cc[VMIN] = 0;
      raw.c_cc[VTIME] = 0;
      restore_ = ::tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
    }
  }
  ~PopupKeys() {
    // Restores only if the switch succeeded, since otherwise saved_ may never have been filled.
    if (restore_) ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
  }
  // The button key waiting on standard input ('1' or '2'), or 0.
  char poll() {
    // At end of input the descriptor keeps reporting itself ready, so closed_ remembers the first
    // failed read and saves polling it again every frame.
    if (closed_) return 0;
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    // The zero timeout keeps the frame from blocking. Other characters are dropped: with "x2"
    // waiting, x is skipped and '2' is returned, and whatever follows it stays for the next call.
    while (::poll(&fd, 1, 0) == 1) {
      char c = 0;
      if (::read(STDIN_FILENO, &c, 1) != 1) {
        closed_ = true;
        return 0;
      }
      if (c == '1' || c == '2') return c;
    }
    return 0;
  }

 private:
  termios saved_{};
  bool restore_ = false;
  bool closed_ = false;
};

// Written whole or not at all, so a reader never sees half a line.
void writeResult(const std::string& path, const std::string& line) {
  // An empty path means the option was not given, so callers need no check of their own.
  if (path.empty()) return;
  // The temporary file sits beside the target, so the rename stays within one file system and
  // replaces an older result in one step. The inner scope closes the stream, and so flushes it,
  // before that rename.
  const std::string temp = path + ".tmp";
  {
    std::ofstream out(temp, std::ios::trunc);
    out << line << "\n";
  }
  std::error_code ec;
  // The error code is received but not examined: a rename that fails does not stop the run.
  fs::rename(temp, path, ec);
}

// A request of gameshell run --watch: "module|path" lines; answered in PATH.done.
void answerReload(const std::string& path, bool ready) {
  std::error_code ec;
  // Having no request is the usual case, and this check is the only cost of it.
  if (!fs::exists(path, ec)) return;
  std::vector<std::pair<std::string, std::string>> scripts;
  {
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
      // Splits at the first bar, so "ui.main|/g/ui/main.lua" gives module "ui.main" and the rest
      // as its path. A path may contain further bars, a module name may not. Lines without a bar
      // are skipped.
      const auto bar = line.find('|');
      if (bar != std::string::npos) scripts.emplace_back(line.substr(0, bar), line.substr(bar + 1));
    }
  }
  // The request is removed before the reload runs and the answer appears. A requester that waits
  // for the .done file can then write its next request without having it deleted here.
  fs::remove(path, ec);
  writeResult(path + ".done", gameshell::reloadScripts(scripts, ready).line);
}

// An empty name, meaning no --log-level, gives None.
Shell::Util::DeveloperLogLevel developerLogLevel(const std::string& name) {
  using Shell::Util::DeveloperLogLevel;
  if (name == "debug") return DeveloperLogLevel::Debug;
  if (name == "info") return DeveloperLogLevel::Info;
  if (name == "warning") return DeveloperLogLevel::Warning;
  if (name == "error") return DeveloperLogLevel::Error;
  return DeveloperLogLevel::None;
}

}  // namespace

int main(int argc, char** argv) {
  // Shifting argv by one makes "run" the argv[0] that runGame sees. This comes before
  // parseOptions, whose required --content and --data do not apply here.
  if (argc > 1 && std::string(argv[1]) == "run") return gameshell::runGame(argc - 1, argv + 1);
  // Recognised only as the sole argument, and also before parseOptions because of its required
  // options.
  if (argc == 2 && std::string(argv[1]) == "--api") {
    std::cout << Shell::ScriptApiListing();
    return 0;
  }
  gameshell::Options opt;
  // A value means the run ends here, with help or an error already printed; nullopt falls through.
  if (auto code = gameshell::parseOptions(argc, argv, opt)) return *code;
  if (!opt.meta.empty() && opt.platform != "android")
    return fail(
        "--meta takes effect only with --platform android (the build meta data are the manifest's "
        "meta-data there; an iOS build reads game/config.txt of its content, desktop and editor builds "
        "read none)");

  // Both folders are made absolute once, so the paths derived from them below do not depend on
  // later changes of the working directory.
  const fs::path content = fs::absolute(opt.content).lexically_normal();
  const fs::path data = fs::absolute(opt.data).lexically_normal();
  std::error_code ec;
  fs::create_directories(data, ec);
  // An existing folder is not an error for create_directories, so a second run on the same data
  // folder passes this check.
  if (ec || !fs::is_directory(data))
    return fail("cannot create the data folder " + data.string() + ": " + ec.message());

  platform::DeviceInfo device;
  device.platform = runtimePlatform(opt.platform);
  if (!platform::fromString(opt.lang, device.language))
    return fail("unknown device language '" + opt.lang +
                "' (use an engine name such as English, ChineseSimplified, Arabic)");
  device.reachability = reachability(opt.network);
  device.screenWidth = opt.screenWidth;
  device.screenHeight = opt.screenHeight;
  device.appVersion = opt.appVersion;
  device.appIdentifier = opt.appId;
  device.productName = "gameshell";
  device.persistentDataPath = data.string();
  device.temporaryCachePath = fs::current_path().string();
  device.deviceModel = "desktop";
  // Built from the application id alone, so repeated runs with the same --app-id present the same
  // device.
  device.deviceUniqueIdentifier = "desktop-" + opt.appId;
  device.operatingSystem = "Linux";
  if (device.platform == platform::RuntimePlatform::Android) {
    // On a phone the packaged content sits inside the package file and is read by URL.
    device.dataPath = "/data/app/" + opt.appId + "/base.apk";
    device.streamingAssetsPath = "jar:file://" + device.dataPath + "!/assets";
  } else {
    device.dataPath = content.parent_path().string();
    device.streamingAssetsPath = content.string();
  }

  // A file named on the command line replaces the shipped one entirely; the two are not merged.
  const std::string envPath = opt.environments.empty() ? besideProgram("environments.json") : opt.environments;
  try {
    Shell::Environments::SetCurrent(Shell::Environments::Load(envPath));
  } catch (const std::exception& e) {
    return fail(e.what());
  }
  Shell::AppConst::ResetToDefaults();

  std::optional<gameshell::InputScript> input;
  if (!opt.input.empty()) {
    try {
      // Loaded before the engine exists, so a bad script file ends the run with code 2 before any
      // frame.
      input = gameshell::InputScript::load(opt.input);
    } catch (const std::exception& e) {
      return fail(e.what());
    }
  }

  const std::string scenePath = opt.scene.empty() ? besideProgram("first_scene.json") : opt.scene;
  std::vector<platform::ObjectDesc> scene;
  try {
    scene = gameshell::loadSceneDescription(scenePath);
  } catch (const std::exception& e) {
    return fail(e.what());
  }

  // The loading screen goes to stdout, the log to stderr (and --log), through the view.
  gameshell::TerminalView view(std::cout, gameshell::TerminalView::isTerminal(stdout));
  // The view, this buffer and logStream are declared before desktop because the platform config
  // keeps a pointer to logStream. On an early return they are destroyed after desktop and remain
  // valid while it shuts down.
  ViewLogBuffer logBuffer(view, std::cerr, gameshell::TerminalView::isTerminal(stderr));
  std::ostream logStream(&logBuffer);
  Shell::Util::DeveloperLog = developerLogLevel(opt.logLevel);

  platform::DesktopPlatformConfig config;
  config.device = device;
  config.logStream = &logStream;
  config.packagedContentFolder = content.string();
  config.frameRate = opt.frameRate;
  config.logFile = opt.log;
  // The simulated clock gets a fixed step, 1/30 s at the default rate, while the real clock gets
  // the --speed factor. parseOptions refuses the two options together.
  if (opt.simulated)
    config.clock = std::make_unique<platform::SimulatedClock>(1.0 / opt.frameRate);
  else
    config.clock = std::make_unique<platform::RealClock>(opt.speed);

  std::unique_ptr<platform::DesktopPlatform> desktop;
  // Declared after desktop so that it is destroyed first on an early return, since it is built on
  // desktop->android().
  std::unique_ptr<platform::StandInStore> store;
  try {
    desktop = std::make_unique<platform::DesktopPlatform>(std::move(config));
    if (!opt.meta.empty()) {
      // Loading comes first because the check walks the entries now stored in meta. Either step
      // may throw, and the catch turns that into exit code 2.
      gameshell::loadMetaFile(opt.meta, desktop->meta());
      gameshell::checkMetaValues(desktop->meta(), opt.meta);
    }
  } catch (const std::exception& e) {
    return fail(e.what());
  }
  if (!opt.hostScript.empty()) {
    // The host's store: its purchases outlive the run, as a real store's do.
    try {
      std::ifstream in(opt.hostScript, std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      store = std::make_unique<platform::StandInStore>(desktop->android(), (data / "stand-in-store.json").string(),
                                                       platform::StoreScenario::parse(text.str()));
    } catch (const std::exception& e) {
      return fail(opt.hostScript + ": " + e.what());
    }
  }

  platform::Engine& engine = desktop->engine();
  try {
    // Registration has to precede the loop, so that the factory knows the shell's components when
    // the scene objects are instantiated.
    Shell::RegisterShellComponents(platform::ComponentFactory::global());
    for (const auto& desc : scene) engine.scene().instantiate(desc);
  } catch (const std::exception& e) {
    return fail(scenePath + ": " + e.what());
  }

  gameshell::RunMonitor monitor;
  const platform::LogSink::ListenerId listener = desktop->log().addListener(
      [&monitor](platform::LogLevel level, std::string_view line) { monitor.onLog(level, line); });
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  // Without --seconds the limit is infinity, so the time test at the end of each frame never ends
  // the run.
  const double limit = opt.seconds.value_or(std::numeric_limits<double>::infinity());
  PopupKeys keys;
  bool readyReported = false;
  double readyAt = 0;
  char pressed = 0;  // the last popup button pressed from standard input
  long frames = 0;
  // A run only for pictures ends with the last one; --seconds or --until-ready say otherwise.
  const bool stopAfterShots = !opt.screenshots.empty() && !opt.seconds && !opt.untilReady;
  gameshell::Screenshots shots(opt.screenshots, opt.shotTimes, opt.font, std::cerr);
  // Carries a picture error out of the frame callback, so the normal shutdown runs before it is
  // reported.
  std::string drawError;
  std::unique_ptr<platform::SdlWindow> window;
  // Declared before speaker, which plays from it, so the feed outlives the speaker.
  platform::AudioFeed soundFeed;
  std::unique_ptr<platform::SdlAudioOutput> speaker;
  if (opt.window) {
    try {
      window = std::make_unique<platform::SdlWindow>("gameshell", opt.screenWidth, opt.screenHeight,
                                                     opt.font.empty() ? platform::kDefaultFontFile : opt.font);
    } catch (const std::exception& e) {
      return fail(e.what());
    }
    // The game's sound on the default device; a desktop without one runs silent.
    try {
      speaker = std::make_unique<platform::SdlAudioOutput>(
          soundFeed, platform::AudioFormat{platform::AudioFeed::kSampleRate, platform::AudioFeed::kChannels});
      // Reached only once the device has opened; after a failure the engine keeps no feed and the
      // run goes on. A window that cannot open, by contrast, ends the run above.
      engine.audio().setFeed(&soundFeed);
    } catch (const std::exception& e) {
      std::cerr << "gameshell: " << e.what() << " (no sound)\n";
    }
  }
  // Capture starts before the first frame so the WAV file covers the run from its beginning.
  if (!opt.audioOut.empty()) engine.audio().startCapture();
  // The callback handles one frame, and returning true ends the run. Input is applied first, so
  // the window, the terminal view, the pictures and the monitor all see the scene after this
  // frame's input.
  engine.run([&] {
    if (input) {
      // popupPressed() still reports an earlier press on later frames. Comparing it around the
      // update picks out a new one; otherwise an old scripted press would overwrite a later key
      // from standard input on every frame.
      const char before = input->popupPressed();
      input->update(engine);
      if (input->popupPressed() != before) pressed = input->popupPressed();
    }
    if (window) {
      window->pumpEvents(engine);
      window->show(platform::buildDrawList(engine.scene(), &engine.overlay()));
    }
    gameshell::ScreenState screen = gameshell::readScreen(engine.scene());
    if (Shell::GameManager* manager = Shell::GameManager::Instance) {
      // The download figures replace those of readScreen only once a downloader exists and has
      // started.
      if (const Shell::DownLoadHelper* downloads = manager->downloader(); downloads && downloads->isStart) {
        screen.filesDone = downloads->loadCount;
        screen.filesTotal = downloads->totalCount;
        screen.bytes = downloads->totalByteLoad;
        screen.speedKBs = downloads->speed;
      }
    }
    view.onFrame(screen);
    view.onOverlay(engine.overlay());
    try {
      shots.onFrame(engine);
    } catch (const std::exception& e) {
      drawError = e.what();
      return true;
    }
    bool stop = monitor.onFrame(screen, Shell::AppConst::LuaOK, opt.untilReady);
    // Runs once per run. readyAt is game time, the same scale as --after-ready, so the linger test
    // below works with a simulated or sped-up clock too.
    if (monitor.ready() && !readyReported) {
      readyReported = true;
      readyAt = engine.time().time;
      view.done();
      const std::string ready = monitor.readyLine();
      // A run that goes on says so now; one that stops here says it as its last line.
      if (!opt.untilReady) std::cout << ready << std::endl;
      writeResult(opt.resultFile, ready);
    }
    if (screen.popup) {
      // Standard input is read only while a popup shows, so keys typed earlier wait there until
      // then.
      if (const char key = keys.poll()) {
        // The key is recorded for the result line only if pressPopupButton reports success.
        if (gameshell::pressPopupButton(engine.scene(), key)) pressed = key;
      }
    }
    // Looks for a request on every fifth frame, about six times a second at 30 frames per second.
    // Without --reload-file the counter does not even advance.
    if (!opt.reloadFile.empty() && ++frames % 5 == 0) answerReload(opt.reloadFile, monitor.ready());
    // A ready run may linger a little; a failed one stops at once.
    if (stop && monitor.ready() && !monitor.stopped() && engine.time().time < readyAt + opt.afterReady) stop = false;
    // Tested after the linger rule, so a signal or the time limit also cuts a linger short.
    return stop || g_interrupted.load() || engine.time().time >= limit || (stopAfterShots && shots.done());
  });
  view.finish();
  // The listener writes into monitor by reference. From here on, log lines from the shutdown no
  // longer change the outcome reported below.
  desktop->log().removeListener(listener);
  // The engine lets go of the feed before the speaker closes, because soundFeed is a local while
  // the engine lives on until desktop.reset().
  engine.audio().setFeed(nullptr);
  speaker.reset();

  // Read once, so that a signal arriving during shutdown cannot make the exit code and the result
  // line disagree.
  const bool interrupted = g_interrupted.load();
  int code = static_cast<int>(monitor.exitCode(interrupted, opt.untilReady));
  // A game that quits by itself says so with its own code, unless the run already failed.
  if (engine.quitRequested() && code == 0) code = engine.exitCode();
  if (!opt.audioOut.empty()) {
    const auto wav = platform::encodeWav(engine.audio().captured(), platform::AudioMixer::kChannels,
                                         platform::AudioMixer::kSampleRate);
    std::ofstream out(opt.audioOut, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
    // A failed stream raises code from 0 to 1 but leaves an earlier failure code alone.
    if (!out) {
      std::cerr << "gameshell: cannot write the audio to " << opt.audioOut << "\n";
      if (code == 0) code = 1;
    }
  }
  std::string result = monitor.resultLine(interrupted, engine.time().time);
  std::string notes;
  // A scripted or typed 1 followed by a quit gives " (button 1 pressed, the game quit)" at the end
  // of the result line.
  if (pressed) notes = std::string("button ") + pressed + " pressed";
  if (engine.quitRequested()) notes += (notes.empty() ? "" : ", ") + std::string("the game quit");
  if (!notes.empty()) result += " (" + notes + ")";
  std::cout << result << std::endl;
  // Replaces the "ready" line written to the same file earlier.
  writeResult(opt.resultFile, result);
  // The store goes before the desktop platform whose Android host it was built on.
  store.reset();
  desktop.reset();
  // A picture error is reported last, and its code 2 overrides the one worked out above.
  if (!drawError.empty()) return fail(drawError);
  return code;
}
