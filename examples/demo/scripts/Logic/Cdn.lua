-- The demo's on-demand download: fetches a batch of files from the CDN into the data folder
-- while the game runs, with a progress line at each tenth and one line when the batch ends.
--
-- Runs only when DEMO_CDN_BATCH lists the files, comma-separated (names as in the CDN's
-- StreamingAssets folder; a name given twice is fetched once).

local say = require("Logic/Say")

Cdn = Cdn or {}

function Cdn.Start()
  local list = os.getenv("DEMO_CDN_BATCH")
  if list == nil or list == "" then return end
  local names = {}
  for name in string.gmatch(list, "[^,]+") do names[#names + 1] = name end
  local holder = GameObject.New("CdnLoader")
  local loader = holder:AddComponent("CdnLoadManager")
  local shown = -1
  say(string.format("[cdn] fetching %d name(s): %s", #names, list))
  local batch
  batch = loader:Load(names, function()
    local present = {}
    for _, task in ipairs(batch.allTasks) do
      local here = Shell.Util.Exists(task.localUrl) and "here" or "missing"
      present[#present + 1] = task.resName .. " " .. here
    end
    say(string.format("[cdn] batch done: %s", table.concat(present, ", ")))
  end, function(progress)
    local tenth = math.floor(progress * 10 + 1e-6)
    if tenth ~= shown then
      shown = tenth
      say(string.format("[cdn] progress %d%%", tenth * 10))
    end
  end)
  say(string.format("[cdn] %d file(s) in the batch", #batch.allTasks))
end

return Cdn
