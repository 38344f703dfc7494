// shellpack: the content builder. Writes resource lists and lays out the CDN tree and the
// packaged-content tree of a release; "md5" prints a file's digest as the shell computes it.
#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "content_packer.h"
#include "platform/desktop/desktop_file_system.h"
#include "platform/log_sink.h"
#include "platform/platform.h"

namespace {

// The shell's error lines (a file that cannot be read, a list that cannot be written) are
// the reasons behind a failure, so they go to stderr; its ordinary chatter does not.
class ErrorLogSink final : public platform::LogSink {
 public:
  void write(platform::LogLevel level, std::string_view line) override {
    if (level == platform::LogLevel::Error || level == platform::LogLevel::Exception) {
      std::cerr << "shellpack: " << line << "\n";
    }
  }
  ListenerId addListener(Listener) override { return 0; }
  void removeListener(ListenerId) override {}
};

constexpr int kFailure = 2;

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"shellpack: builds the resource lists and content trees of a release"};
  app.require_subcommand(1);

  std::string listDir;
  CLI::App* files = app.add_subcommand("files", "Write DIR/files.txt: name|md5|size of every file below DIR");
  files->add_option("DIR", listDir, "Folder of the release's files")->required();

  shellpack::CdnOptions cdn;
  std::string packagedSource, packagedOnly;
  CLI::App* cdnCommand = app.add_subcommand(
      "cdn", "Lay out OUT/cdn/StreamingAssets (all of SRC) and OUT/packaged/StreamingAssets (a subset), each with "
             "its files.txt; both are rebuilt from scratch");
  cdnCommand->add_option("SRC", cdn.source, "Folder of the release's files")->required();
  cdnCommand->add_option("OUT", cdn.out, "Output folder (created when missing)")->required();
  cdnCommand->add_option("--packaged-src", packagedSource,
                         "Build the packaged tree from this folder instead of SRC (e.g. the previous release)");
  cdnCommand->add_option("--packaged-exclude", cdn.packagedExclude,
                         "Leave names matching this glob out of the packaged tree (\"*\" crosses \"/\"); repeatable");
  cdnCommand->add_option("--packaged-only", packagedOnly,
                         "Put only the names listed in this file into the packaged tree (one per line, text before "
                         "a \"|\"; \"#\" starts a comment line)");

  std::string md5File;
  CLI::App* md5 = app.add_subcommand("md5", "Print FILE's MD5 digest (as the shell computes it) and its name");
  md5->add_option("FILE", md5File, "File to hash")->required();

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::cout << app.help();
    return 0;
  } catch (const CLI::ParseError& e) {
    std::cerr << "shellpack: " << e.what() << " (see shellpack --help)\n";
    return kFailure;
  }

  platform::DesktopFileSystem fileSystem;
  ErrorLogSink log;
  platform::Services services;
  services.files = &fileSystem;
  services.log = &log;
  platform::install(services);

  int code = 0;
  try {
    if (*files) {
      const shellpack::TreeSummary list = shellpack::ContentPacker::writeList(listDir);
      std::cout << fmt::format("{}/files.txt: {} files, {} bytes\n", list.folder, list.files, list.bytes);
    } else if (*cdnCommand) {
      if (!packagedSource.empty()) cdn.packagedSource = packagedSource;
      if (!packagedOnly.empty()) cdn.packagedOnly = packagedOnly;
      const auto [cdnTree, packagedTree] = shellpack::ContentPacker::buildCdn(cdn);
      std::cout << fmt::format("cdn: {} ({} files, {} bytes)\npackaged: {} ({} files, {} bytes)\n", cdnTree.folder,
                               cdnTree.files, cdnTree.bytes, packagedTree.folder, packagedTree.files,
                               packagedTree.bytes);
    } else if (*md5) {
      std::cout << shellpack::ContentPacker::md5(md5File) << "  " << md5File << "\n";
    }
  } catch (const shellpack::PackError& e) {
    std::cerr << "shellpack: " << e.what() << "\n";
    code = kFailure;
  } catch (const std::exception& e) {
    std::cerr << "shellpack: " << e.what() << "\n";
    code = kFailure;
  }
  platform::install({});
  return code;
}
