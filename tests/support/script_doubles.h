// Script stand-ins for tests that hand the shell a script function.
#pragma once

#include "scripting/script_value.h"

#include <vector>

namespace testing_support {

// Records the arguments of every call and answers with no results; equal only to itself.
class RecordingFunction : public Shell::ScriptFunction {
 public:
  std::vector<std::vector<Shell::ScriptValue>> calls;
  std::vector<Shell::ScriptValue> call(const std::vector<Shell::ScriptValue>& args) override {
    calls.push_back(args);
    return {};
  }
  bool equals(const Shell::ScriptRef& other) const override { return this == &other; }
};

}  // namespace testing_support
