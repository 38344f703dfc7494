-- The first script the shell runs from the script bundle: it calls the global Main once the
-- Lua state has started. The game itself lives in Logic/Game.lua, which the shell runs next.

local say = require("Logic/Say")

function Main()
  say("Main: the script bundle is running (" .. _VERSION .. ")")
end
