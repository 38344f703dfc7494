#include "platform/ui/application.h"

namespace platform {

namespace {
std::vector<std::string>& opened() {
  static std::vector<std::string> urls;
  return urls;
}
}  // namespace

// The desktop has no browser to hand the page to; keeping the URL is the whole effect.
void openUrl(const std::string& url) { opened().push_back(url); }

const std::vector<std::string>& openedUrls() { return opened(); }

void clearOpenedUrls() { opened().clear(); }

}  // namespace platform
