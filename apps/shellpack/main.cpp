// shellpack: the content builder. Builds asset bundles and their manifest, the script bundle
// and the base data archive, writes resource lists and lays out the CDN tree and the
// packaged-content tree of a release; "game" does all of it for a game folder; "md5" prints a
// file's digest as the shell computes it.
#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "base_data_builder.h"
#include "bundle_builder.h"
#include "command_line.h"
#include "content_packer.h"
#include "game_builder.h"
#include "game_template.h"
#include "list_signer.h"
#include "platform/desktop/asset_bundle_file.h"
#include "resources/list_signature.h"
#include "platform/desktop/desktop_file_system.h"
#include "platform/desktop/sndfile_decoder.h"
#include "platform/log_sink.h"
#include "platform/platform.h"

namespace {

// The shell's error lines (a file that cannot be read, a list that cannot be written) are
// the reasons behind a failure, so they go to stderr; its ordinary chatter does not.
class ErrorLogSink final : public platform::LogSink {
 public:
  // The prefix matches the one main puts before a caught exception, so a cause and the failure it
  // leads to read alike on stderr.
  void write(platform::LogLevel level, std::string_view line) override {
    if (level == platform::LogLevel::Error || level == platform::LogLevel::Exception) {
      std::cerr << "shellpack: " << line << "\n";
    }
  }
  // Listeners are not kept: every caller gets the id 0, and removeListener has nothing to undo.
  ListenerId addListener(Listener) override { return 0; }
  void removeListener(ListenerId) override {}
};

// The exit code for an exception caught in main and for a tree in which verify finds problems.
constexpr int kFailure = 2;

// The game template ships beside the program.
std::string besideProgram(const char* name) {
  // On Linux this link points at the running executable, whatever folder the command was started
  // from: /opt/x/shellpack with "template" gives /opt/x/template. If the link cannot be read, the
  // bare name is returned, which is then relative to the current folder.
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return (ec ? std::filesystem::path(name) : exe.parent_path() / name).string();
}

// The signing options of "cdn" and "game": the key, the list version and the expiry.
struct SignArgs {
  std::string key;
  std::uint64_t version = 0;
  std::string expires;

  // CLI11 keeps references to these members and fills them while parsing, so the object must stay
  // alive and in place until then. Each command has its own SignArgs, so "cdn" and "game" do not
  // share values.
  void addTo(CLI::App* command) {
    command->add_option("--sign-key", key,
                        "Sign the CDN tree's files.txt with this private key (shellpack keygen), writing "
                        "files.txt.sig beside it");
    command->add_option("--list-version", version,
                        "The signed list's version: raise it with every release (players refuse a lower one)");
    command->add_option("--expires", expires,
                        "The signature's expiry, UTC: 2027-01-31 or 2027-01-31T12:00:00Z (players refuse the list "
                        "after it)");
  }
  // Throws PackError for an option that makes no sense alone.
  std::optional<shellpack::SignOptions> options(CLI::App* command) const {
    // No key means no signing, and nullopt tells the builder so. The other two options are refused
    // in that case, so nobody takes an unsigned tree for a signed one.
    if (key.empty()) {
      // The version is a number whose default 0 could also be typed, so only count() tells whether
      // it was given. For the expiry, a non-empty string is enough.
      if (command->count("--list-version") || !expires.empty()) {
        throw shellpack::PackError("--list-version and --expires need --sign-key");
      }
      return std::nullopt;
    }
    // An explicit "--list-version 0" passes, because the test is whether the option was given, not
    // its value.
    if (!command->count("--list-version")) throw shellpack::PackError("--sign-key needs --list-version N");
    shellpack::SignOptions out;
    out.keyFile = key;
    out.version = version;
    if (!expires.empty()) {
      // Parsed here and not by CLI11, so a bad date ends as a PackError with the accepted forms in
      // its text. Without --expires the field stays unset.
      out.expires = Shell::ListSigning::ParseTime(expires);
      if (!out.expires)
        throw shellpack::PackError("--expires " + expires + ": give 2027-01-31 or 2027-01-31T12:00:00Z");
    }
    return out;
  }
};

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{
      "shellpack: builds the bundles, script bundle, base data, resource lists and content trees of a "
      "release"};
  // Exactly one subcommand must be given, so exactly one branch of the dispatch below runs.
  app.require_subcommand(1);

  // Option targets are locals of main because CLI11 writes into them during the parse and the
  // dispatch reads them afterwards. They have to be declared in this scope, not inside a helper
  // block.
  std::string listDir;
  CLI::App* files = app.add_subcommand("files", "Write DIR/files.txt: name|md5|size of every file below DIR");
  files->add_option("DIR", listDir, "Folder of the release's files")->required();

  shellpack::CdnOptions cdn;
  // Kept as plain strings beside `cdn` and copied into it after parsing only when they are not
  // empty, so an omitted option leaves the field as CdnOptions sets it up.
  std::string packagedSource, packagedOnly;
  CLI::App* cdnCommand = app.add_subcommand(
      "cdn",
      "Lay out OUT/cdn/StreamingAssets (all of SRC) and OUT/packaged/StreamingAssets (a subset), each with "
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
  SignArgs cdnSign;
  cdnSign.addTo(cdnCommand);

  // Shared by "bundles", "lua" and "game". As the text has it, only the low 8 bits count: 300 and
  // 44 scramble alike, since 300 - 256 = 44.
  const char* keyHelp =
      "Scramble the bundles with this key (each byte XOR the key's low 8 bits, as the shell unscrambles them; "
      "the gateway's \"abkey\" must match). The manifest bundle stays plain";

  std::string bundleSrc, bundleOut;
  // Stays 0 when --key is omitted, which means plain output, as for GameOptions::key.
  int bundleKey = 0;
  CLI::App* bundlesCommand =
      app.add_subcommand("bundles",
                         "Build the bundles SRC/bundles.json lists into OUT/<name>.abpk, plus the manifest bundle "
                         "OUT/StreamingAssets (format: docs/content-layout.md)");
  bundlesCommand->add_option("SRC", bundleSrc, "Folder of bundles.json and the files it names")->required();
  bundlesCommand->add_option("OUT", bundleOut, "Output folder (created when missing)")->required();
  bundlesCommand->add_option("--key", bundleKey, keyHelp);

  std::string luaSrc, luaOut;
  int luaKey = 0;
  CLI::App* luaCommand =
      app.add_subcommand("lua",
                         "Build the script bundle OUT/lua/game_lua.abpk: every *.lua below SCRIPTS as the text asset "
                         "\"<file name>.bytes\" (file names must be unique across folders)");
  luaCommand->add_option("SCRIPTS", luaSrc, "Folder of the game's Lua scripts")->required();
  luaCommand->add_option("OUT", luaOut, "Output folder (created when missing)")->required();
  luaCommand->add_option("--key", luaKey, keyHelp);

  std::string tablesSrc, tablesOut;
  CLI::App* baseDataCommand =
      app.add_subcommand("basedata",
                         "Build the base data archive OUT/basedata.txt (a ZIP): each file of TABLES as the entry "
                         "\"<file name>.dat\"");
  baseDataCommand->add_option("TABLES", tablesSrc, "Folder with one file per table (no sub-folders)")->required();
  baseDataCommand->add_option("OUT", tablesOut, "Output folder (created when missing)")->required();

  // CLI11 fills the folders, the key and the exclude list straight into this struct. Only `sign`
  // is set later, because it has to be worked out from three options together.
  shellpack::GameOptions game;
  CLI::App* gameCommand =
      app.add_subcommand("game",
                         "Pack a game folder (resources/, bundles/, scripts/, tables/) into OUT/release, then lay out "
                         "OUT/cdn/StreamingAssets and OUT/packaged/StreamingAssets with their files.txt");
  gameCommand->add_option("GAME", game.game, "Game folder")->required();
  gameCommand->add_option("OUT", game.out, "Output folder (created when missing)")->required();
  gameCommand->add_option("--key", game.key, keyHelp);
  gameCommand->add_option("--packaged-exclude", game.packagedExclude,
                          "Leave names matching this glob out of the packaged tree (\"*\" crosses \"/\"); repeatable");
  SignArgs gameSign;
  gameSign.addTo(gameCommand);

  std::string keyDir;
  CLI::App* keygenCommand = app.add_subcommand(
      "keygen",
      "Make an Ed25519 key pair for signing lists: DIR/list.key (private, mode 0600) and DIR/list.pub "
      "(the value for the build meta's \"listKeys\")");
  keygenCommand->add_option("DIR", keyDir, "Folder for the two key files (created when missing)")->required();

  std::string verifyTree, verifyKey;
  CLI::App* verifyCommand =
      app.add_subcommand("verify",
                         "Check a CDN tree before upload: every listed file present with its digest and size, no stray "
                         "file, and the signature when --key is given; one line per problem, exit 2 on any");
  verifyCommand->add_option("CDN_DIR", verifyTree, "The StreamingAssets folder of the CDN tree")->required();
  // Not required: left empty, it makes ListSigner::verify skip the signature and check the files
  // alone. A value starting with "ed25519:" is the key itself; any other value is read as a file
  // path.
  verifyCommand->add_option("--key", verifyKey, "Public key (ed25519:...) or its file");

  std::string initDir;
  CLI::App* initCommand = app.add_subcommand(
      "init",
      "Write a small working game folder into DIR (scripts with every callback the shell calls, a bundle "
      "with a text and a picture, a table, devserver.json); \"gameshell run DIR\" plays it");
  initCommand->add_option("DIR", initDir, "New game folder (must not exist, or be empty)")->required();

  std::string md5File;
  CLI::App* md5 = app.add_subcommand("md5", "Print FILE's MD5 digest (as the shell computes it) and its name");
  md5->add_option("FILE", md5File, "File to hash")->required();

  // A returned value means the program is to end with that code. This happens before the services
  // are installed, so there is nothing to take down yet.
  if (const auto code = tools::parseCommandLine(app, argc, argv, "shellpack")) return *code;

  // The services are locals and Services holds only their addresses, so they must outlive every
  // command below. They are declared before the install and withdrawn again at the end of main.
  platform::DesktopFileSystem fileSystem;
  ErrorLogSink log;
  platform::AssetBundleFileFormat bundleFormat;
  platform::SndfileDecoder audioDecoder;
  platform::Services services;
  services.files = &fileSystem;
  services.bundles = &bundleFormat;
  services.audio = &audioDecoder;
  services.log = &log;
  // Has to come before the dispatch: ListSigner, for one, reaches its files through
  // platform::files().
  platform::install(services);

  int code = 0;
  try {
    // A CLI::App converts to true when its subcommand was on the command line. The pointer has to
    // be dereferenced; testing the pointer itself would always take this first branch.
    if (*files) {
      const shellpack::TreeSummary list = shellpack::ContentPacker::writeList(listDir);
      std::cout << fmt::format("{}/files.txt: {} files, {} bytes\n", list.folder, list.files, list.bytes);
    } else if (*cdnCommand) {
      if (!packagedSource.empty()) cdn.packagedSource = packagedSource;
      if (!packagedOnly.empty()) cdn.packagedOnly = packagedOnly;
      // Called after the parse, since it asks the command which options were given, and inside the
      // try, since it throws PackError for a bad combination. It also runs before buildCdn, so
      // wrong signing options stop the command before any tree is rebuilt.
      cdn.sign = cdnSign.options(cdnCommand);
      // The CDN tree comes first in the pair and the packaged tree second; swapping the names
      // would swap the two printed lines.
      const auto [cdnTree, packagedTree] = shellpack::ContentPacker::buildCdn(cdn);
      std::cout << fmt::format("cdn: {} ({} files, {} bytes)\npackaged: {} ({} files, {} bytes)\n", cdnTree.folder,
                               cdnTree.files, cdnTree.bytes, packagedTree.folder, packagedTree.files,
                               packagedTree.bytes);
    } else if (*bundlesCommand) {
      const shellpack::BuildResult built = shellpack::BundleBuilder::buildBundles(bundleSrc, bundleOut, bundleKey);
      // The manifest is one of the built files, so it is taken off the count: four files print as
      // "3 bundles and the manifest".
      std::cout << fmt::format("{}: {} bundles and the manifest, {} bytes\n", bundleOut, built.files.size() - 1,
                               built.bytes);
    } else if (*luaCommand) {
      const shellpack::BuildResult built = shellpack::BundleBuilder::buildLua(luaSrc, luaOut, luaKey);
      // Relies on buildLua naming at least one file; front() on an empty list is undefined.
      std::cout << fmt::format("{}/{}: {} bytes\n", luaOut, built.files.front(), built.bytes);
    } else if (*baseDataCommand) {
      const shellpack::BuildResult built = shellpack::BaseDataBuilder::build(tablesSrc, tablesOut);
      std::cout << fmt::format("{}/{}: {} bytes\n", tablesOut, built.files.front(), built.bytes);
    } else if (*gameCommand) {
      // As with "cdn", the signing options are settled before the build starts.
      game.sign = gameSign.options(gameCommand);
      const shellpack::GameSummary built = shellpack::GameBuilder::build(game);
      std::cout << fmt::format(
          "release: {}/release ({} files, {} bytes)\ncdn: {} ({} files, {} bytes)\n"
          "packaged: {} ({} files, {} bytes)\n",
          game.out, built.release.files.size(), built.release.bytes, built.cdn.folder, built.cdn.files, built.cdn.bytes,
          built.packaged.folder, built.packaged.files, built.packaged.bytes);
      // Warnings go to stderr, apart from the summary, and leave the exit code at 0.
      for (const std::string& warning : built.warnings) std::cerr << "shellpack: warning: " << warning << "\n";
    } else if (*keygenCommand) {
      const std::string publicKey = shellpack::ListSigner::keygen(keyDir);
      std::cout << fmt::format("{}/{}: private key (keep it secret)\n{}/{}: {}\n", keyDir,
                               shellpack::ListSigner::kPrivateName, keyDir, shellpack::ListSigner::kPublicName,
                               publicKey);
    } else if (*verifyCommand) {
      // Problems are the result of this command, so they go to stdout, one per line. A check that
      // cannot be carried out, such as one on a folder that does not exist, throws instead and
      // ends on stderr.
      const std::vector<std::string> problems = shellpack::ListSigner::verify(verifyTree, verifyKey);
      for (const std::string& problem : problems) std::cout << problem << "\n";
      if (problems.empty()) std::cout << verifyTree << ": ok\n";
      // A non-zero code lets a release script stop before the upload without reading the output.
      code = problems.empty() ? 0 : kFailure;
    } else if (*initCommand) {
      // The template is looked up beside the executable, so the command works from any folder;
      // initDir, if relative, is still taken from the current one.
      const shellpack::TemplateResult made = shellpack::GameTemplate::write(besideProgram("template"), initDir);
      std::cout << fmt::format("{}: a new game ({} files); play it with: gameshell run {}\n", initDir, made.files,
                               initDir);
    } else if (*md5) {
      // Digest, two spaces, name: the layout md5sum prints, so the lines can be compared directly.
      std::cout << shellpack::ContentPacker::md5(md5File) << "  " << md5File << "\n";
    }
  } catch (const shellpack::PackError& e) {
    // Only the message is printed, because a PackError already names the file or folder at fault.
    // The code is stored rather than returned, so that control still reaches the clean-up below.
    std::cerr << "shellpack: " << e.what() << "\n";
    code = kFailure;
  } catch (const std::exception& e) {
    // Catches the remaining standard exceptions, for example from the file system library, so they
    // too end with a message and exit code 2 instead of terminating the program.
    std::cerr << "shellpack: " << e.what() << "\n";
    code = kFailure;
  }
  // Withdraws the services before the locals behind them are destroyed on return; otherwise the
  // platform would keep pointers to dead objects. Success and caught failure both pass through
  // here.
  platform::install({});
  return code;
}
