-- The demo's battle against the local game server.
--
-- Battle.Start() asks the server for a battle (request 2001); its opening message (2002)
-- names the map, four heroes and the rounds. The heroes' model bundles are fetched from the
-- CDN when they are missing, then the battle manager loads them one at a time. Each round
-- plays an attack whose animation events call the hero's table (the hit frame shows the
-- number, a critical hit shakes the camera, some rounds add a chain lightning or a looping
-- flame from the effect manager that goes back to its pool when it ends). Every step is one "[battle] ..." line;
-- every floating number logs its motion as "[number] ..." lines, frame by frame.

local say = require("Logic/Say")
local cjson = require("cjson")

Battle = Battle or {}
Battle.kStartRequest = 2001
Battle.kOpening = 2002

local Util = Shell.Util
local kConnectWait = 10
local kFxBundle = "battle_fx"
local kPoolType, kFlame = "battle", "LoopFlame"

local bm, pools, effects, shake, flamePool
local heroes, rounds, roles = {}, {}, {}
local pending = 0       -- numbers and effects still running
local nextRound
local numberCount = 0

local function manager(name)
  return Shell.LuaHelper[name]()
end

local function anchor(role, name)
  local t = role.go.transform:Find(name)
  return t and t.gameObject or role.go
end

-- ---- the heroes' script side: the animation events land here ----

local Role = {}
Role.__index = Role

function Role:event(name)
  say(string.format("[battle] %s %s at +%.3f (frame %.3f)", self.name, name, Time.time - (self.attackAt or Time.time),
    Time.deltaTime))
end

function Role:AttackStart() self:event("AttackStart") end

function Role:AttackTrigger()
  self:event("AttackTrigger")
  Battle.Hit(self, self.round)
end

function Role:AttackEnd()
  self:event("AttackEnd")
  Util.AnimPlay(self.animator, "idle")
  self.round = nil
  nextRound()
end

-- ---- numbers ----

-- Samples a number's motion every frame until it is gone or a second has passed.
local function sampleNumber(id, number, text)
  local y0 = number.transform.localPosition.y
  local t0 = Time.unscaledTime
  StartCoroutine(function()
    while Time.unscaledTime - t0 < 1.0 do
      coroutine.step()
      local ok, rise, scale, alpha = pcall(function()
        return number.transform.localPosition.y - y0, number.transform.localScale.x, text.material.color.a
      end)
      if not ok or rise == nil then break end
      say(string.format("[number] %d t=%.4f dt=%.4f rise=%.3f scale=%.4f alpha=%.4f", id, Time.unscaledTime - t0,
        Time.unscaledDeltaTime, rise, scale, alpha))
    end
  end)
end

local function showNumber(target, content, kind)
  pending = pending + 1
  bm:CreateHurtTxt(content, kind, function(number, info)
    numberCount = numberCount + 1
    local id = numberCount
    -- Above the hero's head: the battle camera shows 139 canvas units a metre.
    number.transform.localPosition = Vector3.New(139 * target.x, 120, 0)
    local text = number.transform:Find("Num"):GetComponent("Text")
    say(string.format("[battle] number %d %s '%s' over %s", id, number.name, content, target.name))
    local finished = function()
      say(string.format("[battle] number %d done", id))
      pending = pending - 1
    end
    if kind == 3 then
      -- Healing keeps its number until the script lets it go.
      bm:DoHurtTxtMove2(number, Vector3.New(0, 0, 0), Vector3.New(1, 1, 1), 2.0, 1, nil, nil, function(_, object)
        GameObject.Destroy(object)
        finished()
      end, info)
    else
      -- The two seconds and the easing asked for here are ignored: the motion is fixed.
      bm:DoHurtTxtMove(number, Vector3.New(0, 500, 0), Vector3.New(2, 2, 2), 2.0, 1, nil, nil, finished, info)
    end
    sampleNumber(id, number, text)
  end, { target = target.name })
end

-- ---- effects ----

local function chainLightning(from, to)
  pending = pending + 1
  bm:CreateFightPrefab("ChainBolt", kFxBundle, function(bolt)
    -- Its points are battle positions: it goes where the battle camera draws.
    bolt.transform:SetParent(bm:GetEffectLayer().transform, false)
    Util.SetChildLayer(bolt, "Battle")
    bolt:GetComponent("ChainLighting"):Play(anchor(from, "WaistPoint"), anchor(to, "WaistPoint"))
    StartCoroutine(function()
      WaitForSeconds(0.2)
      local line = bolt:GetComponent("LineRenderer")
      say(string.format("[battle] chain lightning %s -> %s (%d points)", from.name, to.name, line.positionCount))
      WaitForSeconds(0.3)
      GameObject.Destroy(bolt)
      pending = pending - 1
    end)
  end, { from = from.name, to = to.name })
end

-- The flame comes from the effect manager's typed pool (made by the first request) and
-- goes back to it when its particles end.
local function loopFlame(target)
  pending = pending + 1
  effects:CreateEffectWithType(kPoolType, kFxBundle, kFlame, function(instances)
    local flame = instances[1]
    flamePool = pools:GetPoolWithType(kPoolType, kFxBundle .. "_" .. kFlame)
    flame.transform:SetParent(bm:GetEffectLayer().transform, false)
    flame.transform.position = anchor(target, "OrigPoint").transform.position
    flame:SetActive(true)
    flame:GetComponent("ParticleAutoDestruction"):AddCallback(function()
      say(string.format("[battle] loop effect on %s ended: back in its pool (idle %d)", target.name,
        flamePool.idleCount))
      pending = pending - 1
    end)
    say(string.format("[battle] loop effect %s on %s (pool %s idle %d)", flame.name, target.name, flamePool.poolName,
      flamePool.idleCount))
  end, { target = target.name }, 1)
end

function Battle.Hit(attacker, r)
  if r == nil then return end
  local target = roles[r.t]
  if r.heal then
    showNumber(target, "+" .. r.heal, 3)
  else
    showNumber(target, "-" .. r.damage, r.crit and 2 or 0)
  end
  if r.crit then
    shake:StartShake()
    say(string.format("[battle] camera shake: critical hit on %s (shaking %s)", target.name,
      tostring(shake.isshakeCamera)))
  end
  if r.chain then chainLightning(attacker, target) end
  if r.flame then loopFlame(target) end
end

-- ---- the flow ----

local function finish()
  StartCoroutine(function()
    local waited = 0
    while pending > 0 and waited < 10 do
      WaitForSeconds(0.1)
      waited = waited + 0.1
    end
    say(string.format("[battle] over: pool %s idle %d, pending %d, effect layer children %d",
      flamePool and flamePool.poolName or "-", flamePool and flamePool.idleCount or 0, pending,
      bm:GetEffectLayer().transform.childCount))
  end)
end

local roundIndex = 0
nextRound = function()
  roundIndex = roundIndex + 1
  local r = rounds[roundIndex]
  if r == nil then return finish() end
  local attacker = roles[r.a]
  attacker.round = r
  attacker.attackAt = Time.time
  say(string.format("[battle] round %d: %s attacks %s", roundIndex, attacker.name, roles[r.t].name))
  Util.AnimPlay(attacker.animator, "attack")
end

local function fight()
  say("[battle] all " .. #heroes .. " heroes are on the field")
  StartCoroutine(function()
    WaitForSeconds(0.3)
    nextRound()
  end)
end

local loaded = 0
local function onHero(prefab, info)
  local go = GameObject.Instantiate(prefab, bm.BattleParent.transform)
  go.name = info.name
  -- Four across the battle camera's view (9.6 m wide), standing below its middle.
  local x = -5 + 2 * info.index
  go.transform.localPosition = Vector3.New(x, -1, 100)
  local role = setmetatable({ name = info.name, index = info.index, x = x, go = go, animator = Util.getAnimator(go) }, Role)
  roles[info.index] = role
  Util.AndAnimationEventCharacter(Util.GetAnimationEvent(go), role)
  Util.AnimPlay(role.animator, "idle")
  loaded = loaded + 1
  say(string.format("[battle] hero %d %s placed", loaded, info.name))
  if loaded == #heroes then fight() end
end

local function loadHeroes()
  for i, name in ipairs(heroes) do
    say(string.format("[battle] queue %d %s", i, name))
    bm:LoadCharacterAndCreate(name, onHero, { name = name, index = i })
  end
end

-- The camera shake and the map, then the heroes.
local function prepare(map)
  shake = bm.BattleParent:GetComponent("ZShakeCamera") or bm.BattleParent:AddComponent("ZShakeCamera")
  shake.cams = { bm:GetBattleCamera() }
  bm:CreateCenterMap(map, function(m) say("[battle] map " .. m.name .. " placed") end)
  -- The models come from the CDN when this data folder does not have them yet (a first
  -- run may hold them back from the update).
  local names = {}
  for _, hero in ipairs(heroes) do
    local name = "3dmodel/" .. string.lower(hero) .. ".abpk"
    if not Util.Exists(Util.DataPath .. name) then names[#names + 1] = name end
  end
  local holder = GameObject.New("BattleModels")
  local loader = holder:AddComponent("CdnLoadManager")
  local batch
  batch = loader:Load(names, function()
    say(string.format("[battle] models ready (%d fetched from the CDN)", #batch.allTasks))
    loadHeroes()
  end, function() end)
end

function Battle.OnOpening(text)
  local ok, msg = pcall(cjson.decode, text)
  local battle = ok and type(msg) == "table" and msg.battle or nil
  if type(battle) ~= "table" or type(battle.heroes) ~= "table" then
    say("[battle] the opening message has no battle: " .. tostring(text))
    return
  end
  heroes, rounds = battle.heroes, battle.rounds or {}
  say(string.format("[battle] opening: map %s, heroes %s, %d rounds", tostring(battle.map), table.concat(heroes, ","),
    #rounds))
  bm = Shell.BattleManager.Instance
  pools = manager("GetObjectPoolManager")
  effects = manager("GetEffectManager")
  prepare(battle.map)
end

-- Asks the game server for a battle once the connection is up.
function Battle.Start()
  StartCoroutine(function()
    local waited = 0
    while not (type(Network) == "table" and Network.IsConnected and Network.IsConnected()) do
      if waited >= kConnectWait then
        say("[battle] no game server connection: no battle")
        return
      end
      WaitForSeconds(0.1)
      waited = waited + 0.1
    end
    manager("GetNetManager"):SendMsgPack(string.format('{"c":%d}', Battle.kStartRequest))
    say("[battle] asked the game server for a battle")
  end)
end

return Battle
