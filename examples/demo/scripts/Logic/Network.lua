-- The demo's network module: one connection to the game server, a few requests, and every
-- event the shell hands back printed as "[network] ...".
--
-- DEMO_GAME_ADDRESS ("host:port") points the connection at a local server; without it the
-- build's own socket address is used. DEMO_REQUESTS (default 1) is how many requests go out
-- once connected: codes 1001, 1003, 1005, ... whose replies are 1002, 1004, 1006, ...

Network = Network or {}

local kFirstCode = 1001
local kConnectTimeout = 10

local expected = {}   -- reply code -> request number, for the replies still awaited
local received = 0
local requests = 1
local connected = false

local say = require("Logic/Say")

local function manager()
  local nm = Shell.NetworkManager.Instance
  if nm == nil and Shell.LuaHelper ~= nil then nm = Shell.LuaHelper.GetNetManager() end
  return nm
end

local function requestCount()
  local n = tonumber(os.getenv("DEMO_REQUESTS") or "")
  if n == nil or n < 1 then return 1 end
  return math.floor(n)
end

-- Runs once the connection is up (the shell calls it on the main thread).
function Network.OnConnected()
  local nm = manager()
  for i = 1, requests do
    local code = kFirstCode + 2 * (i - 1)
    expected[code + 1] = i
    nm:SendMsgPack(string.format('{"c":%d,"n":%d,"name":"demo"}', code, i))
  end
  say(string.format("[network] sent %d request(s)", requests))
end

function Network.Start()
  local address = os.getenv("DEMO_GAME_ADDRESS")
  -- gameshell run names the game server it started.
  if address == nil or address == "" then address = os.getenv("GAMESHELL_GAME_ADDRESS") end
  if address ~= nil and address ~= "" then
    local host, port = string.match(address, "^(.+):(%d+)$")
    if host == nil then
      say("[network] DEMO_GAME_ADDRESS should read host:port, not " .. address)
      return
    end
    Shell.AppConst.SocketAddress = host
    Shell.AppConst.SocketPort = tonumber(port)
  end
  local nm = manager()
  if nm == nil then
    say("[network] no network manager")
    return
  end
  requests = requestCount()
  expected = {}
  received = 0
  connected = false
  nm:SetConnectCall(Network.OnConnected)
  say(string.format("[network] connecting to %s:%d", Shell.AppConst.SocketAddress, Shell.AppConst.SocketPort))
  nm:SendConnect()
  -- A failed connect raises no event: the scripts' own time-out reports it.
  if StartCoroutine ~= nil then
    StartCoroutine(function()
      WaitForSeconds(kConnectTimeout)
      if not connected then say(string.format("[network] not connected after %d s", kConnectTimeout)) end
    end)
  end
end

function Network.IsConnected()
  return connected
end

function Network.OnSocket(code, text)
  if type(Battle) == "table" and code == Battle.kOpening then
    Battle.OnOpening(text)
  elseif code == Shell.Protocal.Connect then
    connected = true
    say("[network] connected")
  elseif code == Shell.Protocal.Exception then
    connected = false
    say("[network] socket error")
  elseif type(Shop) == "table" and code == Shop.kVerifyCmd then
    Shop.OnVerified(text)
  else
    local number = expected[code]
    if number ~= nil then
      expected[code] = nil
      received = received + 1
      say(string.format("[network] reply %d/%d m=%d %s", number, requests, code, text))
      if received == requests then say(string.format("[network] all %d replies received", requests)) end
    else
      say(string.format("[network] message m=%d %s", code, text))
    end
  end
end

function Network.Unload()
  local nm = manager()
  if nm ~= nil then nm:CloseConnect() end
  say("[network] unloaded")
end

return Network
