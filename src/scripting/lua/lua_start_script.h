// The binding layer's own start script, run by every LuaState before any game script.
//
// It defines, for the scripts:
//  - LuaBinding.Event(name): an event object. ev:Add(fn[, obj]) subscribes (fn(obj, ...)
//    when obj is given, else fn(...)); ev:Remove(fn[, obj]) drops the first matching
//    subscription; ev:Count(), ev:Clear(); ev(...) raises it. Handlers run in the order
//    they were added; one added while the event is being raised first runs next time, one
//    removed meanwhile is skipped. A failing handler does not stop the others; the first
//    failure (with its traceback) is raised once all have run.
//  - the events UpdateBeat(deltaTime, unscaledDeltaTime), LateUpdateBeat(deltaTime,
//    unscaledDeltaTime) and FixedUpdateBeat(fixedDeltaTime), raised by LuaLooper;
//  - the waits of coroutines: StartCoroutine(fn, ...) makes a coroutine, runs it up to its
//    first wait and returns it (an error raises, with its traceback); inside it
//    WaitForSeconds(t) (game time), WaitForFixedUpdate(), WaitForEndOfFrame(), Yield(op)
//    (until op.isDone is true, op() returns true for a function; nil or a number: the next
//    frame); StopCoroutine(co) cancels its pending wait for good. Aliases in the usual Lua
//    style: coroutine.start, coroutine.wait, coroutine.step(n) (n frames, default 1),
//    coroutine.www, coroutine.stop. Every wait lasts at least until the next frame; waits
//    resume only while a LuaLooper runs.
// The chunk gets (LuaBinding, layer) and fills `layer` with the looper's entry points.
// Its text is start_script.lua, embedded at build time (see ../lua.cmake).
#pragma once

namespace Shell::Lua {

const char* StartScript();

}  // namespace Shell::Lua
