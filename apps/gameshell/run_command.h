// gameshell run GAME_DIR: the game team's loop in one command. Packs the game folder (as
// "shellpack game" does) into OUT (default GAME_DIR/.gameshell), starts devserver on free
// ports with the game's devserver.json pointed at OUT/cdn, and runs the shell as an Android
// build on OUT/data with the live loading bar, then stops the servers (also on Ctrl-C).
// With --watch a change to a script, a bundle source, a resource or a table re-packs; changed
// scripts alone are re-run in the running Lua state when the game defines Game.OnReload
// (hot_reload.h), anything else restarts the shell on the same data folder, so the update
// flow fetches exactly the changed files. One line per reload says what changed, what was
// done and how long it took.
#pragma once

namespace gameshell {

// argv[0] is "run". Returns the exit code: the shell's own (see gameshell --help), or 2
// when the options, the game folder or its devserver.json are unusable, or 3 when the pack
// stops on a script error.
int runGame(int argc, char** argv);

}  // namespace gameshell
