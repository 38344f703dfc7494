-- The demo game. The shell calls these functions by name while it starts:
--   Game.Start                 right after this file has run
--   Game.CreateTable(name, db) once per base data table, in archive order (db: Bases.DataBuffer)
--   Game.ShowLoad, Game.PrepareLoad   once the font set is ready
-- PrepareLoad drives the loading screen for a few frames, then marks the scripts ready
-- (AppConst.LuaOK) and starts the network module when there is one.

Game = Game or {}
Game.tables = {}

local say = require("Logic/Say")

-- The shop (only active with DEMO_SHOP_VERIFY): signs in and buys through the host.
local shop = require("Logic/Shop")
-- The on-demand download (only with DEMO_CDN_BATCH).
local cdn = require("Logic/Cdn")
-- The battle against the game server (Battle.Start).
require("Logic/Battle")
-- The main menu, opened once the game is ready.
local menu = require("Logic/Menu")

-- The network module is optional: the demo runs without it.
local hasNetwork, networkError = pcall(require, "Logic/Network")
if not hasNetwork then
  say("Game: no network module (" .. tostring(networkError):match("^[^\n]*") .. ")")
end

function Game.Start()
  -- The shell settled the language at boot ("Language": "en", "ar", ...); the font set is
  -- keyed by the same codes, so texts refreshed for the language find their fonts.
  Shell.AppConst.lang = PlayerPrefs.GetString("Language", "en")
  say("Game.Start (language " .. Shell.AppConst.lang .. ")")
end

-- Every demo table has the same layout, in network byte order: an int32 row count, then per
-- row an int32 id, a string (int16 byte count + UTF-8) and an int32 value. Answers the rows
-- and the number of bytes they took.
local function readRows(reader)
  local rows = {}
  local count = reader:ReadInt32()
  local bytes = 4
  for _ = 1, count do
    local id = reader:ReadInt32()
    local name = reader:ReadString()
    local value = reader:ReadInt32()
    rows[#rows + 1] = { id = id, name = name, value = value }
    bytes = bytes + 4 + 2 + #name + 4
  end
  return rows, bytes
end

function Game.CreateTable(name, buffer)
  local ok, rows, bytes = pcall(readRows, buffer.reader)
  if not ok then
    say(string.format("Game.CreateTable %s: cannot decode (%s)", name, tostring(rows)))
    return
  end
  Game.tables[name] = rows
  local first = rows[1]
  say(string.format("Game.CreateTable %s: %d bytes, %d rows, first %d %s %d", name, bytes, #rows,
    first and first.id or 0, first and first.name or "-", first and first.value or 0))
end

function Game.ShowLoad()
  say("Game.ShowLoad")
end

local kSteps = 5

local function prepare()
  local manager = Shell.GameManager.Instance
  for step = 1, kSteps do
    manager:SetPreLoadTips(step, kSteps)
    WaitForSeconds(0.2)
  end
  if manager.PrepareEnd then manager:PrepareEnd() end
  Shell.AppConst.LuaOK = true
  local names = {}
  for name in pairs(Game.tables) do names[#names + 1] = name end
  table.sort(names)
  say("Game ready: LuaOK = " .. tostring(Shell.AppConst.LuaOK) .. ", tables " .. table.concat(names, ","))
  if type(Network) == "table" and type(Network.Start) == "function" then
    Network.Start()
  end
  shop.Start()
  cdn.Start()
  menu.Start()
end

function Game.PrepareLoad()
  say("Game.PrepareLoad: " .. kSteps .. " loading steps")
  StartCoroutine(prepare)
end
