// Preferences kept in one file in the data folder (format: docs/platform-services.md).
//
// The file is read once at construction and replaced atomically by save(). A damaged file is
// reported through the callback and the store starts empty; it is overwritten at the next
// save. Unsaved changes are saved when the object is destroyed (failures then go to the
// callback too), as an engine saves its preferences on quit.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>

#include "platform/preferences.h"

namespace platform {

class FilePreferences final : public Preferences {
 public:
  using ProblemCallback = std::function<void(const std::string& message)>;

  explicit FilePreferences(std::string filePath, ProblemCallback onProblem = {});
  ~FilePreferences() override;
  FilePreferences(const FilePreferences&) = delete;
  FilePreferences& operator=(const FilePreferences&) = delete;

  int getInt(const std::string& key, int defaultValue = 0) const override;
  float getFloat(const std::string& key, float defaultValue = 0) const override;
  std::string getString(const std::string& key, const std::string& defaultValue = {}) const override;
  void setInt(const std::string& key, int value) override;
  void setFloat(const std::string& key, float value) override;
  void setString(const std::string& key, const std::string& value) override;
  bool hasKey(const std::string& key) const override;
  void deleteKey(const std::string& key) override;
  void deleteAll() override;
  void save() override;

  const std::string& filePath() const { return filePath_; }

  using Value = std::variant<int, float, std::string>;
  // The file text for a set of values, and back; decode throws std::runtime_error naming the
  // damage. Public so the format can be checked on its own.
  static std::string encode(const std::map<std::string, Value>& values);
  static std::map<std::string, Value> decode(std::string_view text);

 private:
  void load();
  void report(const std::string& message) const;

  std::string filePath_;
  ProblemCallback onProblem_;
  std::map<std::string, Value> values_;
  bool dirty_ = false;
};

}  // namespace platform
