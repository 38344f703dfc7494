// BaseDataBuilder: the base data archive "basedata.txt", a ZIP (the name's extension does not
// reflect the format) with one entry per table.
//
// Every regular file at the top of the tables folder becomes the entry "<file name>.dat"
// (a name that already ends in ".dat" is kept), in bytewise name order, deflated, with its
// sizes recorded and a fixed time stamp, so the same tables give the same bytes. The shell
// hands each entry to the scripts as the table named by the entry name less ".dat"; the
// contents are the game's own encoding and are copied as they are. Sub-folders are refused
// (the archive is flat). Failures throw PackError naming the file.
#pragma once

#include <string>

#include "bundle_builder.h"

namespace shellpack {

class BaseDataBuilder {
 public:
  static constexpr const char* kArchiveName = "basedata.txt";

  // Writes out/basedata.txt from the files of `tables`.
  static BuildResult build(const std::string& tables, const std::string& out);
};

}  // namespace shellpack
