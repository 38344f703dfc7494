#include "input_script.h"

#include <cctype>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "platform/engine.h"
#include "platform/event_system.h"
#include "platform/scene.h"
#include "platform/ui/button.h"
#include "platform/ui/controls.h"

namespace gameshell {

namespace {

const std::map<std::string, platform::KeyCode> kInputKeys = {{"Escape", platform::KeyCode::Escape},
                                                             {"Home", platform::KeyCode::Home},
                                                             {"Menu", platform::KeyCode::Menu},
                                                             {"Return", platform::KeyCode::Return},
                                                             {"Space", platform::KeyCode::Space},
                                                             {"Backspace", platform::KeyCode::Backspace},
                                                             {"Tab", platform::KeyCode::Tab},
                                                             {"UpArrow", platform::KeyCode::UpArrow},
                                                             {"DownArrow", platform::KeyCode::DownArrow},
                                                             {"LeftArrow", platform::KeyCode::LeftArrow},
                                                             {"RightArrow", platform::KeyCode::RightArrow},
                                                             {"F1", platform::KeyCode::F1}};

const std::map<std::string, std::size_t> kArity = {{"click", 2}, {"tap", 1}, {"drag", 4}, {"drag-to", 2},
                                                   {"type", 2},  {"key", 1}, {"wait", 1}, {"popup", 1}};

std::string unescape(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      const char c = s[++i];
      out += c == 'n' ? '\n' : c == 'b' ? '\b' : c == 's' ? ' ' : c;
    } else {
      out += s[i];
    }
  }
  return out;
}

float number(const std::string& s) { return std::stof(s); }

}  // namespace

InputScript InputScript::load(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read the input script " + path);
  InputScript script;
  std::string text;
  double lastAbsolute = 0;
  for (int line = 1; std::getline(in, text); ++line) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos || text[first] == '#') continue;
    std::istringstream words(text);
    Command c;
    c.line = line;
    std::string time;
    words >> time >> c.verb;
    auto bad = [&](const std::string& why) {
      return std::runtime_error(path + ":" + std::to_string(line) + ": " + why);
    };
    try {
      c.relative = time.size() > 1 && time[0] == '+';
      const std::string digits = c.relative ? time.substr(1) : time;
      std::size_t used = 0;
      c.time = std::stod(digits, &used);
      if (used != digits.size() || c.time < 0 || !std::isdigit(static_cast<unsigned char>(digits[0])))
        throw std::invalid_argument(time);
    } catch (const std::exception&) {
      throw bad("the time '" + time + "' is not a number of seconds");
    }
    auto arity = kArity.find(c.verb);
    if (arity == kArity.end()) throw bad("unknown command '" + c.verb + "'");
    for (std::string w; c.args.size() + 1 < arity->second && words >> w;) c.args.push_back(w);
    std::string rest;
    std::getline(words >> std::ws, rest);
    if (!rest.empty()) c.args.push_back(rest);
    if (c.args.size() != arity->second)
      throw bad("'" + c.verb + "' takes " + std::to_string(arity->second) + " arguments");
    try {
      if (c.verb == "click") number(c.args[0]), number(c.args[1]);
      if (c.verb == "drag")
        for (const auto& a : c.args) number(a);
    } catch (const std::exception&) {
      throw bad("'" + c.verb + "' takes numbers of pixels");
    }
    if (c.verb == "key" && !kInputKeys.count(c.args[0])) throw bad("unknown key '" + c.args[0] + "'");
    if (c.verb == "popup" && c.args[0] != "1" && c.args[0] != "2") throw bad("the popup has the buttons 1 and 2");
    if (!c.relative) {
      if (c.time < lastAbsolute) throw bad("the commands must be in time order");
      lastAbsolute = c.time;
    }
    script.commands_.push_back(std::move(c));
  }
  return script;
}

bool popupShown(platform::Scene& scene) {
  platform::GameObject* root = scene.find("ForwardRoot");
  platform::GameObject* popup = root ? root->findChild("SystemTips") : nullptr;
  return popup && popup->activeInHierarchy();
}

bool pressPopupButton(platform::Scene& scene, char button) {
  if (!popupShown(scene)) return false;
  platform::GameObject* popup = scene.find("ForwardRoot")->findChild("SystemTips");
  platform::GameObject* node = popup->findChild(button == '1' ? "Content/Actions/Btn1" : "Content/Actions/Btn2");
  platform::Button* pressed = node ? node->getComponent<platform::Button>() : nullptr;
  if (!pressed || !pressed->acceptsClicks()) return false;
  pressed->click();
  return true;
}

bool InputScript::ready(platform::Engine& engine, const Command& c) const {
  const double now = engine.time().time;
  if ((c.relative ? lastRan_ + c.time : c.time) > now + 1e-9) return false;
  if (c.verb == "wait") return engine.scene().find(c.args[0]) != nullptr;
  if (c.verb == "popup") return popupShown(engine.scene());
  return true;
}

void InputScript::update(platform::Engine& engine) {
  while (next_ < commands_.size() && ready(engine, commands_[next_])) {
    run(engine, commands_[next_++]);
    lastRan_ = engine.time().time;
  }
}

void InputScript::run(platform::Engine& engine, const Command& c) {
  platform::EventSystem& events = engine.eventSystem();
  auto pointOf = [&](const std::string& path, platform::Vector2& p) {
    platform::GameObject* go = engine.scene().find(path);
    if (!go || !platform::EventSystem::screenPointOf(*go, p)) {
      std::cerr << "[input] line " << c.line << ": no active UI object at '" << path << "'\n";
      return false;
    }
    return true;
  };
  std::cerr << "[input] " << c.verb;
  for (const auto& a : c.args) std::cerr << " " << a;
  std::cerr << "\n";
  if (c.verb == "click") {
    events.click({number(c.args[0]), number(c.args[1])});
  } else if (c.verb == "tap") {
    platform::Vector2 p;
    if (pointOf(c.args[0], p)) events.click(p);
  } else if (c.verb == "drag") {
    events.drag({number(c.args[0]), number(c.args[1])}, {number(c.args[2]), number(c.args[3])});
  } else if (c.verb == "drag-to") {
    platform::Vector2 a, b;
    if (pointOf(c.args[0], a) && pointOf(c.args[1], b)) events.drag(a, b);
  } else if (c.verb == "type") {
    platform::Vector2 p;
    if (!pointOf(c.args[0], p)) return;
    events.click(p);
    platform::GameObject* go = engine.scene().find(c.args[0]);
    auto* field = go ? go->getComponent<platform::InputField>() : nullptr;
    if (!field) {
      std::cerr << "[input] line " << c.line << ": '" << c.args[0] << "' has no text input\n";
      return;
    }
    field->type(unescape(c.args[1]));
  } else if (c.verb == "key") {
    engine.pressKey(kInputKeys.at(c.args[0]));
  } else if (c.verb == "popup") {
    if (pressPopupButton(engine.scene(), c.args[0][0]))
      popupPressed_ = c.args[0][0];
    else
      std::cerr << "[input] line " << c.line << ": the popup's button " << c.args[0] << " takes no click\n";
  }
}

}  // namespace gameshell
