
local LuaBinding, layer = ...
local traceback = debug.traceback
local create, resume, yield, running = coroutine.create, coroutine.resume, coroutine.yield, coroutine.running
local type, error, pcall, xpcall, tostring, setmetatable, unpack = type, error, pcall, xpcall, tostring, setmetatable, unpack

---------------------------------------------------------------- events
local Event = {}
Event.__index = Event

function LuaBinding.Event(name)
  return setmetatable({ name = tostring(name or "event"), handlers = {}, depth = 0, dirty = false }, Event)
end

function Event:Add(fn, obj)
  if type(fn) ~= "function" then error(self.name .. ":Add expects a function, got " .. type(fn), 2) end
  local handlers = self.handlers
  handlers[#handlers + 1] = { fn = fn, obj = obj }
end

function Event:Remove(fn, obj)
  local handlers = self.handlers
  for i = 1, #handlers do
    local h = handlers[i]
    if not h.removed and h.fn == fn and h.obj == obj then
      h.removed = true
      if self.depth > 0 then self.dirty = true else table.remove(handlers, i) end
      return true
    end
  end
  return false
end

function Event:Count()
  local n = 0
  for i = 1, #self.handlers do
    if not self.handlers[i].removed then n = n + 1 end
  end
  return n
end

function Event:Clear()
  for i = 1, #self.handlers do self.handlers[i].removed = true end
  if self.depth > 0 then self.dirty = true else self.handlers = {} end
end

local function compact(self)
  local kept = {}
  for i = 1, #self.handlers do
    local h = self.handlers[i]
    if not h.removed then kept[#kept + 1] = h end
  end
  self.handlers = kept
  self.dirty = false
end

function Event:__call(...)
  local handlers = self.handlers
  local failure
  self.depth = self.depth + 1
  for i = 1, #handlers do
    local h = handlers[i]
    if not h.removed then
      local ok, err
      if h.obj ~= nil then
        ok, err = xpcall(h.fn, traceback, h.obj, ...)
      else
        ok, err = xpcall(h.fn, traceback, ...)
      end
      if not ok and failure == nil then failure = err end
    end
  end
  self.depth = self.depth - 1
  if self.depth == 0 and self.dirty then compact(self) end
  if failure ~= nil then error(failure, 0) end
end

function Event:__tostring() return "event " .. self.name end

local UpdateBeat = LuaBinding.Event("UpdateBeat")
local LateUpdateBeat = LuaBinding.Event("LateUpdateBeat")
local FixedUpdateBeat = LuaBinding.Event("FixedUpdateBeat")
_G.UpdateBeat, _G.LateUpdateBeat, _G.FixedUpdateBeat = UpdateBeat, LateUpdateBeat, FixedUpdateBeat

---------------------------------------------------------------- waits
local function zero() return 0 end
local clock, frameCount = zero, zero   -- game time and frame number, set by the looper
local updateWaits, fixedWaits, endWaits = {}, {}, {}
local stopped = setmetatable({}, { __mode = "k" })

local function failure(co, err) return traceback(co, tostring(err)) end

local function inCoroutine(name)
  local co = running()
  if co == nil then error(name .. " must be called inside a coroutine (start one with StartCoroutine)", 3) end
  return co
end

local function suspend(list, entry)
  list[#list + 1] = entry
  return yield()
end

function WaitForSeconds(seconds)
  local co = inCoroutine("WaitForSeconds")
  if type(seconds) ~= "number" then error("WaitForSeconds expects a number of seconds, got " .. type(seconds), 2) end
  return suspend(updateWaits, { co = co, frame = frameCount(), at = clock() + seconds })
end

function WaitForFixedUpdate()
  return suspend(fixedWaits, { co = inCoroutine("WaitForFixedUpdate") })
end

function WaitForEndOfFrame()
  return suspend(endWaits, { co = inCoroutine("WaitForEndOfFrame") })
end

function Yield(operation)
  local co = inCoroutine("Yield")
  return suspend(updateWaits, { co = co, frame = frameCount(), op = operation })
end

local function step(frames)
  local co = inCoroutine("coroutine.step")
  if frames ~= nil and type(frames) ~= "number" then error("coroutine.step expects a number of frames", 2) end
  return suspend(updateWaits, { co = co, frame = frameCount() + (frames or 1) - 1 })
end

function StartCoroutine(fn, ...)
  if type(fn) ~= "function" then error("StartCoroutine expects a function, got " .. type(fn), 2) end
  local co = create(fn)
  local ok, err = resume(co, ...)
  if not ok then error(failure(co, err), 0) end
  return co
end

function StopCoroutine(co)
  if type(co) == "thread" then stopped[co] = true end
end

coroutine.start = StartCoroutine
coroutine.wait = WaitForSeconds
coroutine.step = step
coroutine.www = Yield
coroutine.stop = StopCoroutine

local function isDone(op)
  local t = type(op)
  if t == "number" then return true end
  if t == "function" then return op() end
  return op.isDone
end

local function updateDue(e)
  if frameCount() <= e.frame then return false end
  if e.at ~= nil and clock() < e.at then return false end
  if e.op ~= nil then return isDone(e.op) end
  return true
end

local function always() return true end

-- Resumes the due entries of list; returns those still waiting.
local function run(list, due, errors)
  local kept = {}
  for i = 1, #list do
    local e = list[i]
    if not stopped[e.co] then
      local ok, ready = pcall(due, e)
      if not ok then
        errors[#errors + 1] = failure(e.co, ready)
      elseif ready then
        local resumed, err = resume(e.co)
        if not resumed then errors[#errors + 1] = failure(e.co, err) end
      else
        kept[#kept + 1] = e
      end
    end
  end
  return kept
end

local function raise(event, errors, ...)
  local ok, err = pcall(event, ...)
  if not ok then errors[#errors + 1] = event.name .. ": " .. tostring(err) end
end

-- Each returns the error texts of the pass (none when all went well).
function layer.update(deltaTime, unscaledDeltaTime)
  local errors = {}
  raise(UpdateBeat, errors, deltaTime, unscaledDeltaTime)
  local list = updateWaits
  updateWaits = {}
  local kept = run(list, updateDue, errors)
  for i = 1, #updateWaits do kept[#kept + 1] = updateWaits[i] end
  updateWaits = kept
  return unpack(errors)
end

function layer.lateUpdate(deltaTime, unscaledDeltaTime)
  local errors = {}
  raise(LateUpdateBeat, errors, deltaTime, unscaledDeltaTime)
  return unpack(errors)
end

function layer.fixedUpdate(fixedDeltaTime)
  local errors = {}
  raise(FixedUpdateBeat, errors, fixedDeltaTime)
  local list = fixedWaits
  fixedWaits = {}
  local kept = run(list, always, errors)
  for i = 1, #fixedWaits do kept[#kept + 1] = fixedWaits[i] end
  fixedWaits = kept
  return unpack(errors)
end

function layer.endOfFrame()
  local errors = {}
  local list = endWaits
  endWaits = {}
  local kept = run(list, always, errors)
  for i = 1, #endWaits do kept[#kept + 1] = endWaits[i] end
  endWaits = kept
  return unpack(errors)
end

function layer.attach(now, frame) clock, frameCount = now, frame end
function layer.detach() clock, frameCount = zero, zero end
function layer.waiting() return #updateWaits + #fixedWaits + #endWaits end
