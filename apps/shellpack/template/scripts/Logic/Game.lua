-- The game. The shell calls these functions of the table Game by name (docs/scripting.md):
--   Game.Start()                   right after this file has run
--   Game.CreateTable(name, buffer) once per base data table (buffer: Bases.DataBuffer)
--   Game.ShowLoad(), then Game.PrepareLoad()   once the font set is ready
--   Game.QuitGame()                back key, once Shell.AppConst.LuaOK is set
--   Game.OnApplicationPause(flag)  pause ("True") and resume ("False"), once LuaOK is set
--   Game.OnReload(names)           gameshell run --watch re-ran changed scripts in this state
-- PrepareLoad moves the loading screen through a few steps, loads the welcome text and the
-- picture from the bundle "common", then sets Shell.AppConst.LuaOK: the scripts are ready.

Game = Game or {}
Game.tables = Game.tables or {}

function Game.Start()
  Debug.Log("Game.Start")
end

-- Every table of tables/ has one layout, in network byte order: an int32 row count, then per
-- row an int32 id, a string (int16 byte count + UTF-8) and an int32 value.
function Game.CreateTable(name, buffer)
  local reader = buffer.reader
  local rows = {}
  for _ = 1, reader:ReadInt32() do
    rows[#rows + 1] = { id = reader:ReadInt32(), name = reader:ReadString(), value = reader:ReadInt32() }
  end
  Game.tables[name] = rows
  Debug.Log(string.format("Game.CreateTable %s: %d rows", name, #rows))
end

function Game.ShowLoad()
  Debug.Log("Game.ShowLoad")
end

local kSteps = 4

local function prepare()
  local manager = Shell.GameManager.Instance
  for step = 1, kSteps do
    manager:SetPreLoadTips(step, kSteps)
    WaitForSeconds(0.1)
  end
  -- Bundles are named without ".abpk"; ResourceManager takes the bundle's short name.
  local resources = AppFacade.Instance:GetManager("ResourceManager")
  resources:LoadPrefab("common", "FontSet", function(objects)
    Debug.Log("Game: loaded the template FontSet of the bundle common")
  end)
  -- LoadManager takes the bundle's full name (here the same: "common" sits at the top).
  LoadManager.LoadAssetForLua("common", "welcome", AssetType.TextAsset, function(asset)
    Debug.Log("Game: the welcome text says: " .. (asset and asset.text or "(missing)"))
  end)
  if manager.PrepareEnd then manager:PrepareEnd() end
  Shell.AppConst.LuaOK = true
  Debug.Log("Game ready: LuaOK = true")
end

function Game.PrepareLoad()
  Debug.Log("Game.PrepareLoad")
  StartCoroutine(prepare)
end

function Game.QuitGame()
  Debug.Log("Game.QuitGame")
  Application.Quit()
end

function Game.OnApplicationPause(flag)
  Debug.Log("Game.OnApplicationPause " .. flag)
end

-- Defining this tells gameshell run --watch that changed scripts may run again in the running
-- game (this file keeps its state in Game, so running it again only redefines functions);
-- names lists the changed modules, comma-separated. Without it every change restarts.
function Game.OnReload(names)
  Debug.Log("Game.OnReload: " .. names)
end
