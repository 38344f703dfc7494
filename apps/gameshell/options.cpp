#include "options.h"

#include <CLI/CLI.hpp>

#include <iostream>

namespace gameshell {

std::optional<int> parseOptions(int argc, char** argv, Options& o) {
  CLI::App app{"gameshell: runs the game shell headless on a packaged content folder and a data folder"};
  app.option_defaults()->always_capture_default();
  app.add_option("--content", o.content, "Packaged content folder (the installed game's read-only files)")
      ->required()->check(CLI::ExistingDirectory);
  app.add_option("--data", o.data, "Persistent data folder (created when missing)")->required();
  app.add_option("--meta", o.meta, "Build meta data: a JSON object file, e.g. {\"apptype\": 4}")
      ->check(CLI::ExistingFile);
  app.add_option("--scene", o.scene, "First-scene description (default: the one shipped with gameshell)")
      ->check(CLI::ExistingFile);
  app.add_option("--environments", o.environments,
                 "Environment addresses: gateways, CDNs, game server (default: environments.json beside gameshell)")
      ->check(CLI::ExistingFile);
  app.add_option("--platform", o.platform, "Platform the shell believes it runs on")
      ->check(CLI::IsMember({"android", "ios", "desktop", "editor"}));
  app.add_option("--lang", o.lang, "Device language (engine name, e.g. English, ChineseSimplified, Arabic)");
  app.add_option("--network", o.network, "Network reachability")->check(CLI::IsMember({"none", "mobile", "wifi"}));
  app.add_option("--app-version", o.appVersion, "Installed application version");
  app.add_option("--app-id", o.appId, "Application identifier");
  app.add_option("--frame-rate", o.frameRate, "Target frames per second")->check(CLI::Range(1.0, 1000.0));
  app.add_option("--seconds", o.seconds, "Stop after this many seconds of game time and exit 0")
      ->check(CLI::NonNegativeNumber);
  app.add_option("--log", o.log, "Also append the log to this file");
  auto* simulated = app.add_flag("--simulated", o.simulated,
                                 "Simulated time: each frame advances 1/frame-rate seconds at once, without waiting");
  app.add_option("--speed", o.speed,
                 "Fast-forward: time runs this many times faster than the wall clock, while transfers keep real time")
      ->check(CLI::Range(0.01, 1000.0))
      ->excludes(simulated);
  app.add_option("--input", o.input, "Timed clicks, drags, typing and keys, one a line (see input_script.h)");
  app.add_option("--audio-out", o.audioOut, "Write what was heard (48 kHz stereo, 16-bit) to this WAV file at the end");
  app.add_option("--screen-width", o.screenWidth, "Screen width in pixels")->check(CLI::Range(1, 100000));
  app.add_option("--screen-height", o.screenHeight, "Screen height in pixels")->check(CLI::Range(1, 100000));
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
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
