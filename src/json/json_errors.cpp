#include "json/json_errors.h"

namespace Shell {

JsonParseError::JsonParseError(const std::string& message) : std::runtime_error(message) {}

std::string JsonParseError::cause_message() const {
  std::exception_ptr cause = nested_ptr();
  if (!cause) return {};
  try {
    std::rethrow_exception(cause);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

NotImplementedError::NotImplementedError() : std::logic_error("The method or operation is not implemented.") {}

JsonValueTypeError::JsonValueTypeError() : std::runtime_error("Value type 不同") {}

KeyNotFoundError::KeyNotFoundError(std::string_view key)
    : std::out_of_range("The given key '" + std::string(key) + "' was not present in the dictionary."), key_(key) {}

}  // namespace Shell
