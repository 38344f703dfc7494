// Drives the scripts' clock from the engine's frame loop.
//
// While it exists it raises, through the start script's events:
//  - FixedUpdateBeat(fixedDeltaTime) on every fixed step, then resumes the coroutines
//    waiting in WaitForFixedUpdate;
//  - UpdateBeat(deltaTime, unscaledDeltaTime) once a frame after the components' updates,
//    then resumes the coroutines whose WaitForSeconds / Yield / step is over (game time,
//    from the engine);
//  - LateUpdateBeat(deltaTime, unscaledDeltaTime) after all late updates;
//  - at the end of the frame, resumes the coroutines waiting in WaitForEndOfFrame.
// Script errors in handlers or coroutines are written to the log as errors (with their
// tracebacks) and the frame goes on. Destroying the looper stops all of it; waits then stay
// pending. It must not outlive the engine; it may outlive the state (it then does nothing).
#pragma once

#include <memory>

#include "platform/engine.h"
#include "scripting/lua/lua_function_ref.h"

namespace Shell::Lua {

class LuaState;

class LuaLooper {
 public:
  LuaLooper(LuaState& state, platform::Engine& engine);
  // On the installed platform's engine.
  explicit LuaLooper(LuaState& state);
  ~LuaLooper();
  LuaLooper(const LuaLooper&) = delete;
  LuaLooper& operator=(const LuaLooper&) = delete;

  // Coroutines waiting for any of the looper's passes (for diagnostics and tests).
  int WaitingCount() const;

 private:
  void run(const char* entry, int nargs, double a = 0, double b = 0);

  std::shared_ptr<LuaStateLife> life_;
  int layerRef_;
  platform::Engine& engine_;
  platform::Engine::ListenerId fixed_ = 0;
  platform::Engine::ListenerId update_ = 0;
  platform::Engine::ListenerId late_ = 0;
  // Lets an end-of-frame call queued by this looper find out that it is gone.
  std::shared_ptr<LuaLooper*> self_;
};

}  // namespace Shell::Lua
