// docs/script-api.md is the listing of the registration tables; a binding added or changed
// without regenerating it fails here.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "scripting/api/api_listing.h"

namespace {

TEST(ScriptApiListing, TheCheckedInReferenceMatchesTheRegistration) {
  const std::string listing = Shell::ScriptApiListing();
  for (const char* expected : {"### Shell.AppConst", "### Shell.ResourceManager",
                               "- method `LoadPrefab` `(string, string?, function)` or `(string, table, function)`",
                               "static field `LuaOK` (read-write)", "### Bases.DataBuffer"})
    EXPECT_NE(listing.find(expected), std::string::npos) << expected;
  std::ifstream in(SHELL_SOURCE_DIR "/docs/script-api.md");
  std::ostringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), listing) << "docs/script-api.md is out of date: regenerate it with "
                                    "build/default/apps/gameshell/gameshell --api > docs/script-api.md";
}

}  // namespace
