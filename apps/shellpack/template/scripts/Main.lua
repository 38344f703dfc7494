-- The first script the shell runs: once the Lua state has started it calls the global Main.
-- The game itself lives in Logic/Game.lua, which the shell runs next.

function Main()
  Debug.Log("Main: the scripts are running (" .. _VERSION .. ")")
end
