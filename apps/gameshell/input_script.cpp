#include "input_script.h"

#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "platform/engine.h"
#include "platform/event_system.h"
#include "platform/scene.h"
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

const std::map<std::string, std::size_t> kArity = {{"click", 2},   {"tap", 1},  {"drag", 4},
                                                   {"drag-to", 2}, {"type", 2}, {"key", 1}};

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
      std::size_t used = 0;
      c.time = std::stod(time, &used);
      if (used != time.size() || c.time < 0) throw std::invalid_argument(time);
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
    if (!script.commands_.empty() && c.time < script.commands_.back().time)
      throw bad("the commands must be in time order");
    script.commands_.push_back(std::move(c));
  }
  return script;
}

void InputScript::update(platform::Engine& engine) {
  while (next_ < commands_.size() && commands_[next_].time <= engine.time().time) run(engine, commands_[next_++]);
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
  }
}

}  // namespace gameshell
