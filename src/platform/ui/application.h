// Application-level requests to the operating system that have no scene object.
//
// openUrl hands a URL to the system browser. The desktop stand-in opens nothing: it records
// the URL (openedUrls) so tests and the runner can show what a phone would have opened.
// Main thread only.
#pragma once

#include <string>
#include <vector>

namespace platform {

void openUrl(const std::string& url);

// Desktop stand-in: every URL passed to openUrl, oldest first.
const std::vector<std::string>& openedUrls();
void clearOpenedUrls();

}  // namespace platform
