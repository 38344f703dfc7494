-- The demo's main menu, opened once the game is ready. Every step logs one "[menu]" line
-- with the game time, so a run's log tells what the player did and what the menu did:
--   the panel comes from the bundle ui/main_menu through the PanelManager, slides in and
--   fades its title in; the menu music fades in; the list shows a base data table through a
--   pool (the dropdown picks the table, and the rows are reused); the toggle, the text input
--   and a drag of a row onto the slot each report; Play plays the click sound (a second click
--   within the click interval is ignored), dispatches "menu.play" to two listeners, closes
--   the panel, which gives its bundle back, and starts the battle when there is one.

local say = require("Logic/Say")

Menu = Menu or {}

local kPanel = "MainMenu"  -- the PanelManager adds "Panel"
local kBundle = "main_menu"
local kPool = "menu_rows"
local kTables = { "hero", "item", "stage" }

local function log(text)
  say(string.format("[menu] %.2f %s", Time.time, text))
end

local function manager(name)
  return AppFacade.Instance:GetManager(name)
end

-- The panel's script table: LuaBehaviour calls it by the panel object's name.
MainMenuPanel = MainMenuPanel or {}

-- Rows of the list: pooled copies of the panel's hidden "Row"; each made one gets a serial
-- number in its name, so a reused row shows in the log.
local made = 0

local function clearList()
  local pools = manager("ObjectPoolManager")
  for _, row in ipairs(Menu.rows or {}) do pools:Release(kPool, row) end
  Menu.rows = {}
end

local function fillList(tableName)
  local pools = manager("ObjectPoolManager")
  clearList()
  local content = Shell.Util.Child(Menu.panel, "List/Viewport/Content")
  local names, reused = {}, 0
  for _, entry in ipairs(Game.tables[tableName] or {}) do
    local row = pools:Get(kPool)
    if row == nil then break end
    if string.sub(row.name, 1, 4) == "Row_" then
      reused = reused + 1
    else
      made = made + 1
      row.name = "Row_" .. made
      local drag = row:AddComponent("DragBehaviour")
      drag.isOpen = 1
    end
    row.transform:SetParent(content.transform, false)
    row:GetComponent("DragBehaviour").luat = {
      name = entry.name,
      StartDrag = function() end,
      EndDrag = function() end,
    }
    Shell.Util.Child(row, "Label"):GetComponent("Text").text = entry.name
    Menu.rows[#Menu.rows + 1] = row
    names[#names + 1] = entry.name
  end
  log(string.format("list shows %s: %s (%d rows, %d reused from pool %s)", tableName, table.concat(names, ", "),
    #names, reused, kPool))
end

local function label(path, text)
  Shell.Util.Child(Menu.panel, path):GetComponent("Text").text = text
end

-- The panel's load task: how many holders it has, and whether it waits to be unloaded.
local function bundleTask()
  local name = "ui/" .. kBundle .. ".abpk"
  local task = LoadManager.loadTaskDict[name]
  local waiting = false
  for _, t in ipairs(LoadManager.WaitForUnLoads) do
    if t.taskName == name then waiting = true end
  end
  return task and task.useCount or 0, waiting
end

local function onPlay()
  log("Play clicked")
  Bases.EventDispatcher.Dispatch("menu.play")
  -- A moment later, so a second click on Play still meets the panel (and the throttle).
  StartCoroutine(function()
    WaitForSeconds(0.5)
    Menu.usesBefore = bundleTask()
    Menu.played = true
    manager("PanelManager"):ClosePanel(kPanel)
  end)
end

local function bind(panel)
  local ui = manager("UIEventManager")
  ui:AddClick(Shell.Util.Child(panel, "Play"), onPlay)
  ui:AddEventListener(Shell.Util.Child(panel, "Options/Hints"):GetComponent("Toggle"), function(_, on)
    log("toggle Hints " .. (on and "on" or "off"))
    label("Options/Hints/Label", "Hints: " .. (on and "on" or "off"))
  end)
  ui:AddEventListener(Shell.Util.Child(panel, "Options/Mode"):GetComponent("Dropdown"), function(_, index)
    log(string.format("dropdown Mode chose %d (%s)", index, kTables[index + 1] or "?"))
    label("Options/Mode/Label", Shell.Util.Child(panel, "Options/Mode"):GetComponent("Dropdown"):GetOption(index))
    fillList(kTables[index + 1])
  end)
  ui:AddEventListener(Shell.Util.Child(panel, "Options/Name"):GetComponent("InputField"), function(_, text)
    log("name entered: " .. text)
    label("Options/Name/Text", text)
    label("Title", "Welcome, " .. text)
  end)
  local slot = Shell.Util.AddComponent(Shell.Util.Child(panel, "Slot"), "DragBehaviour")
  slot.luat = {
    AcceptDrag = function(_, dragged)
      log("slot accepted " .. dragged.name)
      label("Slot/Label", dragged.name)
    end,
  }
end

local function opened(panel)
  Menu.panel = panel
  -- The game's own screen takes over from the shell's loading screen.
  Shell.GameManager.Instance:LoadDispose()
  log("panel " .. panel.name .. " opened from bundle " .. kBundle)
  -- The panel's texts were cleared for the language's fonts; the menu writes its own.
  label("Title", "Demo Battle")
  label("Play/Label", "Play")
  label("Slot/Label", "Slot")
  label("Options/Hints/Label", "Hints: on")
  label("Options/Mode/Label", "Heroes")
  manager("ObjectPoolManager"):CreatePool(kPool, 2, 8, Shell.Util.Child(panel, "Row"))
  Menu.rows = {}
  fillList(kTables[1])
  bind(panel)

  local rect = panel:GetComponent("RectTransform")
  Shell.UIHelper.SetObjAnchoredPositionX(panel, -1334)
  Shell.TweenManager.DoMoveAnchorPosX(rect, 0, 0.5, 6, nil, nil, function()
    log("panel slid in")
  end)
  Shell.TweenManager.DoTxtFade(Shell.Util.Child(panel, "Title"):GetComponent("Text"), 1, 0.8, 1, nil, nil, function()
    log("title faded in")
  end)
end

function MainMenuPanel.OnDestroy()
  local uses, waiting = bundleTask()
  log(string.format("panel closed; bundle ui/%s released (holders %d -> %d%s)", kBundle, Menu.usesBefore or -1, uses,
    waiting and ", waiting to unload" or ""))
  manager("ObjectPoolManager"):DestroyPool(kPool)
  Menu.panel, Menu.rows = nil, {}
  -- The panel is also destroyed when the game shuts down; only Play leads to a battle.
  if not Menu.played then
    log("the menu closes with the game: no battle")
  elseif type(Battle) == "table" and type(Battle.Start) == "function" then
    log("Battle.Start()")
    Battle.Start()
  else
    log("no battle module; the menu is done")
  end
end

function Menu.Start()
  local sound = manager("SoundManager")
  local resources = manager("ResourceManager")
  -- The click sound's group must be loaded before a click; the music loads its own bundle.
  resources:LoadPrefab("music_common", "", function()
    log("click sounds of music_common loaded")
  end)
  sound:LoadBackgroundClip("menu", function()
    sound:PlayBackSound("menu")
    log("music menu starts, fading in over 2 s")
  end)
  -- Two listeners of one event: both hear Play.
  Bases.EventDispatcher.AddEventListener("menu.play", function() log("listener 1 heard menu.play") end)
  Bases.EventDispatcher.AddEventListener("menu.play", function() log("listener 2 heard menu.play") end)
  manager("PanelManager"):CreatePanel(kBundle, kPanel, opened)
end

return Menu
