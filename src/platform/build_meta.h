// The build meta data: values baked into the installed package (the manifest's meta-data on
// Android, a configuration document on iOS), as a table of key -> typed text.
//
// The runner parses its meta file and fills the table; reads are total: a missing key or a
// value that does not convert reads as 0, false or "".
#pragma once

#include <map>
#include <string>

namespace platform {

enum class MetaKind { Int, Float, Bool, String };

struct MetaValue {
  MetaKind kind = MetaKind::String;
  std::string text;  // as written in the source: "12", "1.5", "true", "abc"

  bool operator==(const MetaValue&) const = default;
};

class BuildMeta {
 public:
  void set(const std::string& key, MetaKind kind, std::string text);
  void setInt(const std::string& key, long long value);
  void setFloat(const std::string& key, double value);
  void setBool(const std::string& key, bool value);
  void setString(const std::string& key, std::string value);
  void remove(const std::string& key);
  void clear();

  bool has(const std::string& key) const;
  // nullptr when absent.
  const MetaValue* find(const std::string& key) const;
  const std::map<std::string, MetaValue>& entries() const { return values_; }

  // Ints and whole-number text read as themselves; floats are truncated toward zero; anything
  // else, or a value outside the 32-bit range, reads as 0.
  int getInt(const std::string& key) const;
  // Ints, floats and numeric text; otherwise 0.
  double getFloat(const std::string& key) const;
  // Bools and the text "true"/"false" (any case); Int and Float values are true when not 0;
  // otherwise false.
  bool getBool(const std::string& key) const;
  // The text of any value; "" when absent.
  std::string getString(const std::string& key) const;

 private:
  std::map<std::string, MetaValue> values_;
};

}  // namespace platform
