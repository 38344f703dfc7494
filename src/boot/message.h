// Notifications of the manager registry: a name, an optional body and an optional type.
//
// A notification either runs the command registered for its name or reaches the views that
// subscribed to that name (controller.h). Bodies are arbitrary values (std::any): a file name,
// a progress text, or nothing. A message is handed to one command or view at a time on the
// sender's thread; it is not shared between threads.
#pragma once

#include <any>
#include <string>

namespace Shell {

class IMessage {
 public:
  virtual ~IMessage() = default;
  virtual const std::string& Name() const = 0;
  virtual const std::any& Body() const = 0;
  virtual void Body(std::any body) = 0;
  virtual const std::string& Type() const = 0;
  virtual void Type(std::string type) = 0;
  virtual std::string ToString() const = 0;
};

class Message : public IMessage {
 public:
  explicit Message(std::string name, std::any body = {}, std::string type = {});

  const std::string& Name() const override { return m_name; }
  const std::any& Body() const override { return m_body; }
  void Body(std::any body) override { m_body = std::move(body); }
  const std::string& Type() const override { return m_type; }
  void Type(std::string type) override { m_type = std::move(type); }
  // "Message Name: <name>\nBody:<body text or null>\nType:<type or null>".
  std::string ToString() const override;

 private:
  std::string m_name;
  std::any m_body;
  std::string m_type;
};

// The text of a notification body: strings as they are, numbers and bools as text, "null"
// for an empty body, and the stored type's name for anything else.
std::string BodyText(const std::any& body);

}  // namespace Shell
