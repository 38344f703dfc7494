// ContentPacker: builds resource lists and the two content trees a release needs, with the
// shell's own list and hashing code, so what the tool writes is exactly what the shell reads.
//
//   writeList(dir)       dir/files.txt: every file below dir (the list itself excluded), sorted
//                        by name, as name|md5|size with "/"-separated relative names.
//   buildCdn(options)    out/cdn/StreamingAssets/      every file of the source + files.txt
//                        out/packaged/StreamingAssets/ the chosen subset + its own files.txt
//                        (layout: docs/content-layout.md). Both folders are rebuilt from scratch.
//
// Every failure throws PackError with a message that names the file or folder at fault.
// Needs platform::files() (and, for its messages, a log sink) installed.
#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "list_signer.h"

namespace shellpack {

// dir + "/" + name, without doubling a "/" that dir already ends in.
inline std::string JoinPath(const std::string& dir, const std::string& name) {
  return dir.empty() || dir.back() == '/' ? dir + name : dir + "/" + name;
}

class PackError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct CdnOptions {
  std::string source;  // the release's files
  std::string out;
  // The packaged tree is built from this folder instead (e.g. the previous release).
  std::optional<std::string> packagedSource;
  // Names of the packaged source left out of the packaged tree (fnmatch, "*" crosses "/").
  std::vector<std::string> packagedExclude;
  // Only these names go into the packaged tree: one per line, the text before a "|" (so an
  // old files.txt works too); blank lines and lines starting with "#" are ignored.
  std::optional<std::string> packagedOnly;
  // Sign the CDN tree's list (files.txt.sig) with this private key; absent: no signature.
  std::optional<SignOptions> sign;
};

struct TreeSummary {
  std::string folder;
  std::size_t files = 0;
  std::uint64_t bytes = 0;
};

class ContentPacker {
 public:
  static constexpr const char* kListName = "files.txt";
  static constexpr const char* kAssetDir = "StreamingAssets";

  // Writes dir/files.txt and answers what it lists.
  static TreeSummary writeList(const std::string& dir);
  // Answers the CDN tree and the packaged tree.
  static std::pair<TreeSummary, TreeSummary> buildCdn(const CdnOptions& options);
  // The file's MD5, as the shell computes it.
  static std::string md5(const std::string& file);
};

}  // namespace shellpack
