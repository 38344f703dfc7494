-- The first script the shell runs from the script bundle: it calls the global Main once the
-- Lua state has started. The game itself lives in Logic/Game.lua, which the shell runs next.

function Main()
  local text = "Main: the script bundle is running (" .. _VERSION .. ")"
  if Debug and Debug.Log then
    Debug.Log(text)
  else
    print(text)
    io.stdout:flush()
  end
end
