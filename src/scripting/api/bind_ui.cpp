#include "scripting/api/bind_ui.h"

#include "boot/base.h"
#include "scripting/lua/lua_binder.h"
#include "scripting/tween_manager.h"

namespace Shell {

void BindUiApi(Lua::LuaBinder& bind) {
  bind.class_<TweenManager, Manager>("Shell", "TweenManager")
      .staticMethod("DoMove", &TweenManager::DoMove)
      .staticMethod("DoMoveX", &TweenManager::DoMoveX)
      .staticMethod("DoMoveY", &TweenManager::DoMoveY)
      .staticMethod("DoMoveAnchorPos3D", &TweenManager::DoMoveAnchorPos3D)
      .staticMethod("DoMoveAnchorPosX", &TweenManager::DoMoveAnchorPosX)
      .staticMethod("DoMoveAnchorPosY", &TweenManager::DoMoveAnchorPosY)
      .staticMethod("DoScale", &TweenManager::DoScale)
      .staticMethod("DoRotate", &TweenManager::DoRotate)
      .staticMethod("DoImgFade", &TweenManager::DoImgFade)
      .staticMethod("DoTxtFade", &TweenManager::DoTxtFade)
      .staticMethod("DoKill", &TweenManager::DoKill);
}

}  // namespace Shell
