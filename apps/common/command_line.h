// How the tools read their command lines, so that all of them answer alike: --help prints the
// help and ends the program with 0; a mistake is one line that names it and where the help
// is, and ends it with 2.
#pragma once

#include <CLI/CLI.hpp>

#include <iostream>
#include <optional>
#include <string>

namespace tools {

// nullopt when the program goes on; otherwise the code it exits with. `name` is how the
// program is called ("shellpack", "gameshell run") in the line and in the pointer to its help.
inline std::optional<int> parseCommandLine(CLI::App& app, int argc, char** argv, const std::string& name) {
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::cout << app.help();
    return 0;
  } catch (const CLI::ParseError& e) {
    std::cerr << name << ": " << e.what() << " (see " << name << " --help)\n";
    return 2;
  }
  return std::nullopt;
}

}  // namespace tools
