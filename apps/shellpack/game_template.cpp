/*
 * Copies a template folder, sub-folders included, into a new or empty folder and counts the files
 * it copied. Both folders are checked before the first write, and file system errors during the
 * copy come out as PackError.
 */
#include "game_template.h"

#include <fmt/format.h>

#include <filesystem>

#include "content_packer.h"

namespace shellpack {

namespace fs = std::filesystem;

TemplateResult GameTemplate::write(const std::string& templateDir, const std::string& dir) {
  std::error_code ec;
  if (!fs::is_directory(templateDir, ec))
    throw PackError(fmt::format("{}: the game template is missing (it ships beside shellpack)", templateDir));
  // A path that does not exist passes, and so does an empty folder. A plain file of that name is
  // refused, because is_directory is false for it.
  if (fs::exists(dir, ec) && !(fs::is_directory(dir, ec) && fs::is_empty(dir, ec)))
    throw PackError(fmt::format("{}: already exists and is not an empty folder; give a new folder", dir));
  TemplateResult result;
  try {
    fs::create_directories(dir);
    for (const auto& entry : fs::recursive_directory_iterator(templateDir)) {
      // The path relative to the template is kept, so T/a/b.lua lands in D/a/b.lua.
      const fs::path target = fs::path(dir) / fs::relative(entry.path(), templateDir);
      if (entry.is_directory()) {
        fs::create_directories(target);
      } else if (entry.is_regular_file()) {
        fs::create_directories(target.parent_path());
        fs::copy_file(entry.path(), target, fs::copy_options::overwrite_existing);
        // Folders are not counted, only regular files.
        ++result.files;
      }
    }
  } catch (const fs::filesystem_error& e) {
    throw PackError(fmt::format("cannot write the new game into {}: {}", dir, e.what()));
  }
  return result;
}

}  // namespace shellpack
