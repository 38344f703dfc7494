// The custom UI widgets as the scripts use them, under their own names: MaskImage,
// CustomImage, CustomButtonArea, ElasticButton, Gradient, TextShadow, TextOutLine, UIDepth,
// Rotate, ImageMouseDisable, UVImage, the Shadow and Outline effects, and Colors (the colour
// table, static). Runs after BindEngineApi: the widgets derive from its Component and Image.
// BindControlWidgetsApi adds Shell.ZDropdown, MyToggle, CanvasGroupEffect and AVPlayOnUI
// with its video player; it runs after BindUiApi, whose Toggle and Dropdown they extend.
#pragma once

namespace Shell::Lua {
class LuaBinder;
}

namespace Shell {

void BindWidgetsApi(Lua::LuaBinder& bind);
void BindControlWidgetsApi(Lua::LuaBinder& bind);

}  // namespace Shell
