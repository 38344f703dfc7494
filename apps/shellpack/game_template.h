// The starting point of a new game: `shellpack init DIR` copies the template folder that
// ships beside the program (Main.lua, Logic/Game.lua with every callback the shell calls, a
// bundle with a font set, a text and a picture, one table, the loading-screen pictures and
// a devserver.json), which `gameshell run DIR` plays to ready as it is.
#pragma once

#include <string>

namespace shellpack {

struct TemplateResult {
  int files = 0;
};

class GameTemplate {
 public:
  // Copies `templateDir` into `dir`, which must not exist or be an empty folder. Throws
  // PackError naming the folder at fault.
  static TemplateResult write(const std::string& templateDir, const std::string& dir);
};

}  // namespace shellpack
