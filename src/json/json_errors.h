// Errors raised by the JSON document model. Each carries the text the callers (and, through
// the binding layer, the scripts) see.
#pragma once

#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Shell {

// The text did not parse. what() is "parse err:" followed by the whole input; the error that
// stopped the scan is kept as the nested cause (std::rethrow_if_nested, or cause_message()).
// Must be constructed inside the handler of the cause, which it captures.
class JsonParseError : public std::runtime_error, public std::nested_exception {
 public:
  explicit JsonParseError(const std::string& message);
  // what() of the cause, or "" when there is none.
  std::string cause_message() const;
};

// The node kind does not support the operation. It has no message of its own.
class NotImplementedError : public std::logic_error {
 public:
  NotImplementedError();
};

// A number accessor was used on a boolean or null node, or AsBool on a plain number.
class JsonValueTypeError : public std::runtime_error {
 public:
  JsonValueTypeError();
};

// GetDictItem (or JsonNode_Object::at) of a key that is not a member.
class KeyNotFoundError : public std::out_of_range {
 public:
  explicit KeyNotFoundError(std::string_view key);
  const std::string& key() const noexcept { return key_; }

 private:
  std::string key_;
};

}  // namespace Shell
