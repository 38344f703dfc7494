// Build meta data from a JSON object file: {"apptype": 4, "platform": "gp", "isTest": 0}.
#pragma once

#include "platform/build_meta.h"

#include <stdexcept>
#include <string>

namespace gameshell {

struct MetaFileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Fills `meta` from the members of the object in `text`; `origin` names it in errors.
// Numbers become Int (whole) or Float values, true/false Bool, strings String; null and
// nested containers are refused, since a manifest holds none.
void parseMetaFile(const std::string& text, const std::string& origin, platform::BuildMeta& meta);
void loadMetaFile(const std::string& path, platform::BuildMeta& meta);

// Checks the values against the keys the shell reads, as a manifest would store them:
// whole numbers for the switches ("enableLog": 1, not true), text for labels and ids, and
// http:// or https:// URLs with a host for "address", "web" and "PackageUrl". Throws
// MetaFileError naming the first key at fault; an unknown key is refused with the nearest
// known one, since a misspelt key would silently read as absent.
void checkMetaValues(const platform::BuildMeta& meta, const std::string& origin);

}  // namespace gameshell
