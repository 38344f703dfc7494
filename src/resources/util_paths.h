// Where resources live: the data folder, the packaged content, and the URL prefix under
// which local files are loaded, plus the check that keeps list names inside those folders.
//
// All values are built from platform::device() and AppConst, and each one ends in "/", so a
// resource list name is appended to it directly. Main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Shell::Util {

// The data folder of a mobile device, fixed by the first DataPath() there ("" until then).
inline std::string dataPath;

// The writable data folder:
//   Android, iOS          persistent data folder + "/norvax/" (computed once, then cached)
//   macOS editor          installation data folder up to its last "/" + "norvax/"
//   socketType 1100       packaged content folder + "/"
//   other editors         installation data folder + "/StreamingAssets/"
//   Windows player        "c:/norvax/"
//   Linux, macOS players  persistent data folder + "/norvax/" ("c:/" means nothing there)
std::string DataPath();
// Appends DataPath() to out (the per-file decisions build their paths in one buffer).
void AppendDataPath(std::string& out);

// "file://" URL prefix for loading local resources with a web request: the editor's
// working directory + "/Assets/StreamingAssets/", the data folder on a mobile device, the
// packaged content folder elsewhere.
std::string GetRelativePath();

// The packaged read-only content: installation data folder + "/Raw/" on iOS, the
// "jar:file://<package>!/assets/" URL on Android (readable only by web request),
// installation data folder + "/StreamingAssets/" elsewhere.
std::string AppContentPath();

// The path up to its last "/" (without it), or "" when it has none.
std::string ParentFolder(const std::string& path);

// The whole file as text; throws platform::IoError (naming the path) when it is missing or
// unreadable.
std::string GetFileText(const std::string& path);

// Editor-only sanity check of the development folders; 0 outside the editor. In the editor:
// -1 when installation data folder + "/StreamingAssets/" is missing, empty or has no
// "files.txt"; -2 when the generated binding sources (kGeneratedBindingsDir under
// AppConst::FrameworkRoot()) are missing or empty; 0 otherwise.
std::int32_t CheckRuntimeFile();
inline constexpr std::string_view kGeneratedBindingsDir = "/Source/Generate";

// Whether a resource list name stays inside the folder it is appended to: not empty, not
// absolute, no ".." segment, no backslash, no NUL, and naming something below the folder
// (not the folder itself, e.g. "." or "./"). A "|", CR or LF is refused too: a list line
// cannot hold it, so the saved list would read back as other entries; so is a leading
// byte-order mark, which a reader drops from the first line. Callers trim names before use,
// so the name with surrounding white space removed must pass too.
bool IsSafeResourceName(std::string_view name);

// root + name when the name is safe (root gets a "/" when it lacks one). An unsafe name is
// refused with an error line naming it, and nullopt: the caller must not touch any file for
// it. Every list name from outside (packaged, local or remote list) goes through here
// before it becomes a path.
std::optional<std::string> ResolveResourcePath(std::string_view root, std::string_view name);

// The name with control bytes shown as \xNN, for log lines about untrusted names.
std::string PrintableName(std::string_view name);
// Logs the error line for a refused name; where says whose name it was (a list and line,
// an operation), or is empty. Inside a RefusedNameSummary only the first few are logged.
void LogRefusedName(std::string_view name, std::string_view where);

// While one lives (on this thread), refused names past the first kShown are counted instead
// of logged one by one, and its end logs one error line for the rest: "<source>: ... 888614
// more refused names". A hostile list of a million bad names then costs a dozen log lines,
// not a million (the console and the error file would hold them all). Scopes may nest; the
// outermost one counts.
class RefusedNameSummary {
 public:
  static constexpr std::size_t kShown = 10;

  explicit RefusedNameSummary(std::string source);
  ~RefusedNameSummary();
  RefusedNameSummary(const RefusedNameSummary&) = delete;
  RefusedNameSummary& operator=(const RefusedNameSummary&) = delete;

  // Whether the next refused name is to be logged in full (counts it).
  static bool Admit();

 private:
  std::string source_;
  std::size_t refused_ = 0;
  RefusedNameSummary* outer_ = nullptr;
};

// Puts the cached data folder back to unset (tests, and a fresh boot in one process).
void ResetPaths();

}  // namespace Shell::Util
