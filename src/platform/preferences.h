// Persisted preferences: a small typed key-value store that survives restarts.
//
// Each key holds one int, float or string; setting a key replaces its value and type. A read
// with the wrong type answers the default, as the engine's store does. Changes live in memory
// until save(); an implementation may also save on shutdown. Main thread only.
#pragma once

#include <string>

namespace platform {

class Preferences {
 public:
  virtual ~Preferences() = default;

  virtual int getInt(const std::string& key, int defaultValue = 0) const = 0;
  virtual float getFloat(const std::string& key, float defaultValue = 0) const = 0;
  virtual std::string getString(const std::string& key, const std::string& defaultValue = {}) const = 0;

  virtual void setInt(const std::string& key, int value) = 0;
  virtual void setFloat(const std::string& key, float value) = 0;
  virtual void setString(const std::string& key, const std::string& value) = 0;

  virtual bool hasKey(const std::string& key) const = 0;
  virtual void deleteKey(const std::string& key) = 0;
  virtual void deleteAll() = 0;

  // Writes the store to its backing storage; throws IoError when that fails (the stored copy
  // is then unchanged).
  virtual void save() = 0;
};

}  // namespace platform
