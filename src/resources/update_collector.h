// UpdateCollector: the update flow's comparison of a downloaded remote list with the data
// folder, kept lean for lists of any length.
//
// Collect registers every line of the list with Md5Manager::AddServer (a name listed twice
// keeps its last line's values, at its first line's place), creates the folder of every
// resource, and picks the files to download in list order: those Md5Manager::CanUpdate
// calls outdated, less the held-back model bundles of a first run. The files are given as
// positions in Md5Manager::serverResDict, 4 bytes each; EntryAt builds a file's update entry
// when the downloader takes it, so no list of five strings per file is ever held. The list
// text is only read, never copied. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "resources/down_load_helper.h"

namespace Shell {

class UpdateCollector {
 public:
  struct Result {
    // Positions in Md5Manager::serverResDict, in list order.
    std::vector<std::uint32_t> wanted;
    // Their listed sizes added up (as the update flow's float total adds them).
    float totalBytes = 0;
  };

  // holdBackModels: a first run with open_gameload; then of the "3dmodel/" files only those
  // in priority are wanted. source names the list in log lines. Throws ResourceListError as
  // UpdateResInfo::ReadRemoteList does (check the text with CheckRemoteList first to fail
  // before anything is registered).
  static Result Collect(std::string_view listText, std::string_view source, const std::string& dataPath,
                        bool holdBackModels, const std::unordered_set<std::string>& priority);

  // The update entry of the remote entry at a position: name, base + name, dataPath + name,
  // md5 and size (in decimal).
  static UpdateEntry EntryAt(std::uint32_t position, const std::string& base, const std::string& dataPath);
};

}  // namespace Shell
