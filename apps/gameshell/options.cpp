/*
 * Declares the command line with CLI11, binds each option to a field of Options and turns the
 * outcome into an optional exit code. Checks on a single option, such as ranges, fixed names and
 * existing files, run inside app.parse, while the pairing of pictures with times is tested right
 * after it. Both report through the same catch blocks. Rules that need more than the command line,
 * such as the language name or --meta with its platform, are left to main.
 */
#include "options.h"

#include <CLI/CLI.hpp>

#include "run_outcome.h"

#include <iostream>

namespace gameshell {

// CLI11 writes straight into o, so fields whose option is absent keep the defaults from Options,
// and after an error o may be partly filled.
std::optional<int> parseOptions(int argc, char** argv, Options& o) {
  CLI::App app{"gameshell: runs the game shell headless on a packaged content folder and a data folder"};
  // Has to come before the add_option calls, because each option copies these defaults when it is
  // created. It makes the help show the fields' initial values.
  app.option_defaults()->always_capture_default();
  app.add_option("--content", o.content, "Packaged content folder (the installed game's read-only files)")
      ->required()
      ->check(CLI::ExistingDirectory);
  app.add_option("--data", o.data, "Persistent data folder (created when missing)")->required();
  // Only the file's existence is checked here; main reads its contents and refuses the option on
  // other platforms.
  app.add_option("--meta", o.meta,
                 "Build meta data: a JSON object file, e.g. {\"apptype\": 4}; read on --platform android (the "
                 "manifest's meta-data), refused elsewhere. Values are checked: wrong types, unknown keys and "
                 "addresses that are not URLs stop the run with exit code 2")
      ->check(CLI::ExistingFile);
  app.add_option("--host-script", o.hostScript,
                 "Scenario of the stand-in Android host's store (JSON: outcomes per product, signingKey); "
                 "its purchases persist in <data>/stand-in-store.json")
      ->check(CLI::ExistingFile);
  app.add_option("--scene", o.scene, "First-scene description (default: the one shipped with gameshell)")
      ->check(CLI::ExistingFile);
  app.add_option("--environments", o.environments,
                 "Environment addresses: gateways, CDNs, game server (default: environments.json beside gameshell)")
      ->check(CLI::ExistingFile);
  // These names must match runtimePlatform() in main.cpp, where an unknown one would pass as the
  // desktop player.
  app.add_option("--platform", o.platform, "Platform the shell believes it runs on")
      ->check(CLI::IsMember({"android", "ios", "desktop", "editor"}));
  // Takes any text here; main resolves it and ends with code 2 if the name is unknown.
  app.add_option("--lang", o.lang, "Device language (engine name, e.g. English, ChineseSimplified, Arabic)");
  app.add_option("--network", o.network, "Network reachability")->check(CLI::IsMember({"none", "mobile", "wifi"}));
  app.add_option("--app-version", o.appVersion, "Installed application version");
  app.add_option("--app-id", o.appId, "Application identifier");
  // The lower bound also keeps the simulated step, 1 / frameRate, finite and at most one second.
  app.add_option("--frame-rate", o.frameRate, "Target frames per second")->check(CLI::Range(1.0, 1000.0));
  // Stays nullopt when absent, which main tells apart from 0: no value means no limit, while 0
  // ends the run at its first frame.
  app.add_option("--seconds", o.seconds, "Stop after this many seconds of game time")->check(CLI::NonNegativeNumber);
  app.add_option("--log", o.log, "Also append the log to this file");
  // The pointer is kept so that --speed can exclude this flag; a factor on real time has no
  // meaning when frames do not wait.
  auto* simulated = app.add_flag("--simulated", o.simulated,
                                 "Simulated time: each frame advances 1/frame-rate seconds at once, without waiting");
  app.add_option("--speed", o.speed,
                 "Fast-forward: time runs this many times faster than the wall clock, while transfers keep real time")
      ->check(CLI::Range(0.01, 1000.0))
      ->excludes(simulated);
  // The file is not checked here; main loads it and reports a failure itself.
  app.add_option("--input", o.input, "Timed clicks, drags, typing and keys, one a line (see input_script.h)");
  app.add_option("--audio-out", o.audioOut, "Write what was heard (48 kHz stereo, 16-bit) to this WAV file at the end");
  app.add_option("--screen-width", o.screenWidth, "Screen width in pixels")->check(CLI::Range(1, 100000));
  app.add_option("--screen-height", o.screenHeight, "Screen height in pixels")->check(CLI::Range(1, 100000));
  // Kept so that --after-ready can require it: without --until-ready, being ready does not end a
  // run, so there would be nothing to delay.
  auto* untilReady =
      app.add_flag("--until-ready", o.untilReady, "End the run as soon as the scripts are ready (AppConst.LuaOK)");
  app.add_option("--after-ready", o.afterReady,
                 "With --until-ready: run this many seconds of game time more once the scripts are ready (e.g. "
                 "for a first server reply)")
      ->check(CLI::NonNegativeNumber)
      ->needs(untilReady);
  // Has no default, so the field stays empty unless given. The names must match
  // developerLogLevel() in main.cpp, where an unknown one counts as None.
  app.add_option("--log-level", o.logLevel,
                 "Override the build's log switches for a development run: debug or info (everything, the "
                 "scripts' own lines too), warning (warnings and errors), error (errors only)")
      ->check(CLI::IsMember({"debug", "info", "warning", "error"}));
  app.add_option("--result-file", o.resultFile,
                 "Also write the result line to this file (and a \"ready: ...\" line as soon as the scripts are "
                 "ready)");
  app.add_option("--reload-file", o.reloadFile,
                 "Watch this file for requests to re-run changed scripts in the running Lua state (lines "
                 "\"module|path\"; the answer goes to FILE.done); gameshell run --watch uses it");
  // Pictures and times pair up by position: "--screenshot a.png --at 2 --screenshot b.png --at 5"
  // writes b.png at 5 seconds.
  app.add_option("--screenshot", o.screenshots,
                 "Write a PNG of the frame at the matching --at game time (repeatable; no display needed)");
  app.add_option("--at", o.shotTimes, "Game time in seconds of each --screenshot, in the same order")
      ->check(CLI::NonNegativeNumber);
  app.add_flag("--window", o.window, "Show the game in a desktop window (closing it quits)");
  app.add_option("--font", o.font, "Font file for texts (default: DejaVu Sans)")->check(CLI::ExistingFile);
  app.footer(std::string("Popup buttons answer the keys 1 and 2 on standard input, and \"popup 1\" or \"popup 2\" "
                         "lines of --input.\n") +
             exitCodeHelp() +
             "\n\ngameshell run GAME_DIR [options]: packs a game folder, starts the local servers and runs it "
             "(gameshell run --help).\ngameshell --api: prints the script API reference (Markdown) from the "
             "registration tables.");
  try {
    app.parse(argc, argv);
    // Thrown inside the try so that a mismatch, say two pictures and one time, ends like CLI11's
    // own errors: one line and code 2.
    if (o.screenshots.size() != o.shotTimes.size())
      throw CLI::ValidationError("--screenshot/--at", "each --screenshot needs one --at (got " +
                                                          std::to_string(o.screenshots.size()) + " and " +
                                                          std::to_string(o.shotTimes.size()) + ")");
  } catch (const CLI::CallForHelp& e) {
    // CallForHelp derives from ParseError, so its handler must stay first or --help would be
    // reported as an error.
    std::cout << app.help();
    return 0;
  } catch (const CLI::ParseError& e) {
    // One line that names the option at fault; the full help is one --help away.
    std::cerr << "gameshell: " << e.what() << " (see gameshell --help)\n";
    return 2;
  }
  return std::nullopt;
}

}  // namespace gameshell
