// Command line of the desktop runner.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace gameshell {

struct Options {
  std::string content;       // packaged content folder (read-only)
  std::string data;          // persistent data folder (created when missing)
  std::string meta;          // build meta data, a JSON object; empty: none
  std::string hostScript;    // scenario of the stand-in host's store; empty: no store
  std::string scene;         // first-scene description; empty: the one shipped with the program
  std::string environments;  // environment addresses; empty: the file shipped with the program
  std::string platform = "desktop";
  std::string lang = "English";
  std::string network = "wifi";
  std::string appVersion = "1.0.0";
  std::string appId = "com.example.gameshell";
  double frameRate = 30;
  std::optional<double> seconds;  // stop after this much game time
  std::string log;                // also write the log here
  bool simulated = false;         // frames advance game time without waiting
  double speed = 1;               // real time runs this many times faster
  std::string input;              // timed pointer and key input (input_script.h); empty: none
  std::string audioOut;           // write what was heard to this WAV file at the end; empty: no
  int screenWidth = 1334;
  int screenHeight = 750;
  bool untilReady = false;  // end the run once the scripts are ready
  double afterReady = 0;    // with untilReady: game seconds to run on after it
  std::string logLevel;     // debug, info, warning, error; empty: the build's switches
  std::string resultFile;   // also write the result line here (and "ready: ..." once ready)
  std::string reloadFile;   // requests to re-run changed scripts (gameshell run --watch)
  // Offscreen pictures of the frame: screenshots[i] is written at game time shotTimes[i].
  std::vector<std::string> screenshots;
  std::vector<double> shotTimes;
  bool window = false;  // draw into a desktop window
  std::string font;     // text font file; empty: DejaVu Sans
};

// Parses argv. Prints help or an error and returns the process exit code to use when the
// runner must stop now (0 after --help, 2 for a usage error); nullopt to go on.
std::optional<int> parseOptions(int argc, char** argv, Options& out);

}  // namespace gameshell
