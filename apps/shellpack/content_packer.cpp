/*
 * Fills two output trees with copies of a release's files and gives each a resource list. buildCdn
 * checks the folders, settles both file selections, then for each tree in turn empties it, copies
 * the files and calls writeList. The list is computed from the copies, so its sizes and MD5s
 * describe what lies in the output tree. releaseFiles decides what counts as content, both when
 * the sources are read and when a finished tree is listed. Signing comes after writeList because
 * it needs the finished list.
 */
#include "content_packer.h"

#include <fmt/format.h>
#include <fnmatch.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <set>

#include "platform/file_system.h"
#include "platform/platform.h"
#include "resources/update_res_info.h"
#include "resources/util_files.h"
#include "resources/util_paths.h"

namespace shellpack {

namespace {

namespace fs = std::filesystem;

void requireFolder(const std::string& dir, const char* what) {
  if (!platform::files().isDirectory(dir)) throw PackError(fmt::format("{}: no such folder ({})", dir, what));
}

// The files below dir that belong in a list: folders and the list itself (with the
// temporary name a save uses) are left out.
std::vector<std::string> releaseFiles(const std::string& dir) {
  std::vector<std::string> names;
  for (std::string& name : platform::files().list(dir, true)) {
    // Entries ending in "/" are folders; a list holds files only, so an empty folder leaves no
    // trace in it.
    if (name.empty() || name.back() == '/') continue;
    // The comparison is with the whole relative name, so only the list at the top of dir is
    // skipped: "sub/files.txt" counts as content.
    if (name == ContentPacker::kListName || name == std::string(ContentPacker::kListName) + ".tmp") continue;
    // A signature left by an earlier signing belongs to the list, not to the content. Listing it
    // would tie the new list to the old signature's bytes.
    if (name == std::string(ContentPacker::kListName) + ".sig") continue;
    // The name becomes the first field of a name|md5|size line, where a "|" or a line break would
    // shift the fields or split the entry.
    if (!Shell::Util::IsSafeResourceName(name)) {
      throw PackError(
          fmt::format("{}: \"{}\" cannot be a resource name (it holds a \"|\", a backslash or a line "
                      "break); rename the file",
                      dir, Shell::Util::PrintableName(name)));
    }
    names.push_back(std::move(name));
  }
  return names;
}

// Streams the file through one buffer, so memory use does not grow with the file size. The
// target's parent folders are created first, since names may contain subfolders.
void copyFile(const std::string& from, const std::string& to) {
  platform::FileSystem& files = platform::files();
  try {
    files.createDirectories(fs::path(to).parent_path().string());
    std::unique_ptr<platform::FileReader> reader = files.openRead(from);
    std::unique_ptr<platform::FileWriter> writer = files.openWrite(to);
    std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[Shell::Util::kHashChunkSize]);
    for (;;) {
      const std::size_t got = reader->read(buffer.get(), Shell::Util::kHashChunkSize);
      if (got == 0) break;
      writer->write(buffer.get(), got);
    }
    // Closing inside the try lets an IoError raised here become a PackError that names both files.
    writer->close();
  } catch (const platform::IoError& e) {
    throw PackError(fmt::format("cannot copy {} to {}: {}", from, to, e.what()));
  }
}

// Whether one of the two folders lies inside the other (or they are the same).
bool overlap(const std::string& a, const std::string& b) {
  auto normal = [](const std::string& p) {
    // weakly_canonical accepts a path whose last parts do not exist yet, as with output trees
    // before the first build, and resolves symbolic links in the part that does.
    fs::path path = fs::weakly_canonical(fs::absolute(p)).lexically_normal();
    // "a/b/" would end in an empty element and never match "a/b/c".
    return path.has_filename() ? path : path.parent_path();
  };
  const fs::path pa = normal(a);
  const fs::path pb = normal(b);
  auto within = [](const fs::path& inner, const fs::path& outer) {
    // Compares whole path elements, not characters: for outer "/r/a", inner "/r/a/b" uses up outer
    // and counts as inside, while "/r/ab" differs at the second name and does not.
    return std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end()).first == outer.end();
  };
  return within(pa, pb) || within(pb, pa);
}

std::set<std::string> readNameList(const std::string& listFile) {
  std::string text;
  try {
    text = platform::files().readText(listFile);
  } catch (const platform::IoError& e) {
    throw PackError(fmt::format("cannot read the list of packaged files: {}", e.what()));
  }
  std::set<std::string> names;
  std::size_t lineNumber = 0;
  for (std::string_view line : Shell::UpdateResInfo::SplitLines(text)) {
    ++lineNumber;
    // Without a "|", find gives npos and substr keeps the whole line. "ui/a.abpk | x" becomes
    // "ui/a.abpk " here and loses the trailing blank below.
    line = line.substr(0, line.find('|'));
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    // Tested after trimming, so an indented "#" line is a comment too.
    if (line.empty() || line.front() == '#') continue;
    if (!Shell::Util::IsSafeResourceName(line)) {
      throw PackError(fmt::format("{} line {}: \"{}\" is not a resource name inside the content folder", listFile,
                                  lineNumber, Shell::Util::PrintableName(line)));
    }
    names.emplace(line);
  }
  return names;
}

// Narrows the source's files in two steps, first to the names in packagedOnly, then by the
// exclusions. A name that is both listed and excluded is therefore left out.
std::vector<std::string> packagedSelection(const CdnOptions& options, const std::string& packagedSource) {
  std::vector<std::string> names = releaseFiles(packagedSource);
  if (options.packagedOnly) {
    std::set<std::string> wanted = readNameList(*options.packagedOnly);
    std::vector<std::string> missing;
    for (const std::string& name : wanted) {
      // binary_search needs names in ascending order; releaseFiles keeps the order that list()
      // returned and does not sort.
      if (!std::binary_search(names.begin(), names.end(), name)) missing.push_back(name);
    }
    // A listed name the source lacks stops the build instead of being dropped silently. All are
    // gathered first so the message can give their count.
    if (!missing.empty()) {
      throw PackError(fmt::format("{} names {} file(s) that {} does not have, first \"{}\"", *options.packagedOnly,
                                  missing.size(), packagedSource, missing.front()));
    }
    std::erase_if(names, [&](const std::string& name) { return !wanted.count(name); });
  }
  std::erase_if(names, [&](const std::string& name) {
    // With flags 0 the pattern is matched against the full relative name: "*.abpk" also excludes
    // "lua/game_lua.abpk". A pattern that matches nothing is no error.
    return std::any_of(options.packagedExclude.begin(), options.packagedExclude.end(),
                       [&](const std::string& glob) { return ::fnmatch(glob.c_str(), name.c_str(), 0) == 0; });
  });
  return names;
}

// Deletes the old tree first, because writeList lists whatever it finds: a file dropped from the
// release would otherwise stay and be listed again.
void resetFolder(const std::string& dir) {
  platform::FileSystem& files = platform::files();
  try {
    files.removeAll(dir);
    files.createDirectories(dir);
  } catch (const platform::IoError& e) {
    throw PackError(fmt::format("cannot create the output folder: {}", e.what()));
  }
}

}  // namespace

TreeSummary ContentPacker::writeList(const std::string& dir) {
  requireFolder(dir, "give the folder that holds the release's files");
  TreeSummary summary;
  summary.folder = dir;
  Shell::ResInfoDict dict;
  for (const std::string& name : releaseFiles(dir)) {
    const std::string path = JoinPath(dir, name);
    std::int64_t size = 0;
    std::string digest = Shell::Util::md5andSize(path, size);
    // An empty digest is how md5andSize reports failure here.
    if (digest.empty()) throw PackError(fmt::format("{}: cannot be read (see the error above)", path));
    // The list entry stores the size as a 32-bit signed number. 2147483647 bytes still pass, one
    // more throws; this must come before the narrowing cast below.
    if (size > std::numeric_limits<std::int32_t>::max()) {
      throw PackError(fmt::format("{}: {} bytes; a resource list holds sizes up to {} bytes", path, size,
                                  std::numeric_limits<std::int32_t>::max()));
    }
    dict.add(std::make_shared<Shell::UpdateResInfo>(name, std::move(digest), static_cast<std::int32_t>(size)));
    ++summary.files;
    summary.bytes += static_cast<std::uint64_t>(size);
  }
  const std::string listPath = JoinPath(dir, kListName);
  if (!Shell::UpdateResInfo::SavePath(listPath, dict)) {
    throw PackError(fmt::format("{}: cannot write the list (see the error above)", listPath));
  }
  return summary;
}

std::pair<TreeSummary, TreeSummary> ContentPacker::buildCdn(const CdnOptions& options) {
  requireFolder(options.source, "give the folder that holds the release's files");
  // Without a packagedSource both trees are built from the same folder.
  const std::string packagedSource = options.packagedSource.value_or(options.source);
  requireFolder(packagedSource, "the packaged content's source");
  const std::string cdnTree = JoinPath(JoinPath(options.out, "cdn"), kAssetDir);
  const std::string packagedTree = JoinPath(JoinPath(options.out, "packaged"), kAssetDir);
  for (const std::string& tree : {cdnTree, packagedTree}) {
    for (const std::string& source : {options.source, packagedSource}) {
      // resetFolder would delete a source lying inside a tree before it is copied, and a tree
      // inside a source would be picked up as content by the next build. Only the two trees are
      // compared, so a source may sit beside them in options.out.
      if (overlap(tree, source)) {
        throw PackError(fmt::format("{} and {} overlap; give an output folder outside the sources", tree, source));
      }
    }
  }

  // Choose everything before touching the output, so a bad option leaves it as it was.
  const std::vector<std::string> cdnFiles = releaseFiles(options.source);
  const std::vector<std::string> packagedFiles = packagedSelection(options, packagedSource);
  try {
    platform::files().createDirectories(options.out);
  } catch (const platform::IoError& e) {
    throw PackError(fmt::format("cannot create the output folder: {}", e.what()));
  }

  resetFolder(cdnTree);
  for (const std::string& name : cdnFiles) copyFile(JoinPath(options.source, name), JoinPath(cdnTree, name));
  TreeSummary cdn = writeList(cdnTree);
  // The signature is neither in the list nor counted in the summary, as both were complete before
  // it was written.
  if (options.sign) ListSigner::sign(cdnTree, *options.sign);

  resetFolder(packagedTree);
  for (const std::string& name : packagedFiles) {
    copyFile(JoinPath(packagedSource, name), JoinPath(packagedTree, name));
  }
  // Hashes the packaged copies separately: with another packagedSource the same name can have a
  // different MD5 than in the CDN tree.
  TreeSummary packaged = writeList(packagedTree);
  return {cdn, packaged};
}

std::string ContentPacker::md5(const std::string& file) {
  // Checked first so that a missing file and an unreadable one give different messages.
  if (!Shell::Util::Exists(file)) throw PackError(fmt::format("{}: no such file", file));
  std::int64_t size = 0;
  std::string digest = Shell::Util::md5andSize(file, size);
  if (digest.empty()) throw PackError(fmt::format("{}: cannot be read (see the error above)", file));
  return digest;
}

}  // namespace shellpack
