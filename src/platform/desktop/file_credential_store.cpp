/*
 * Keeps each secret as the whole content of one file in a single folder. Reading, writing and
 * removing all start at pathFor(), which rejects a bad key before the disk is touched. Only
 * write() creates the folder or tightens its mode. A missing file is an ordinary answer (nullopt
 * or false), while other errors in reading or removing go to throwIoError().
 */
#include "platform/desktop/file_credential_store.h"

#include "platform/desktop/io_error.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "platform/desktop/atomic_file.h"
#include "platform/desktop/desktop_file_system.h"
#include "platform/file_system.h"

namespace platform {
namespace {

constexpr std::size_t kMaxKeyBytes = 120;  // 240 hex digits + ".secret" stays under NAME_MAX

std::string hexName(const std::string& key) {
  if (key.empty() || key.size() > kMaxKeyBytes)
    throw std::invalid_argument("credential key must be 1 to 120 bytes long");
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(key.size() * 2 + 7);
  // Unsigned, so bytes from 0x80 up give an index of 8 to 15 rather than a negative one. The key
  // "Az" becomes "417a.secret".
  for (unsigned char c : key) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out + ".secret";
}

}  // namespace

// Trailing slashes go because lstat() on "dir/" would follow a symbolic link that ensureFolder()
// has to see; "/" itself is kept.
FileCredentialStore::FileCredentialStore(std::string folder) : folder_(std::move(folder)) {
  while (folder_.size() > 1 && folder_.back() == '/') folder_.pop_back();
}

std::string FileCredentialStore::pathFor(const std::string& key) const { return folder_ + "/" + hexName(key); }

std::optional<std::string> FileCredentialStore::read(const std::string& key) const {
  const std::string path = pathFor(key);
  // O_NOFOLLOW makes the open fail when the file itself is a symbolic link.
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    throwIoError(errno, path);
  }
  std::string secret;
  char buffer[4096];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved first, since close() may overwrite errno.
      int err = errno;
      ::close(fd);
      throwIoError(err, path);
    }
    if (n == 0) break;
    secret.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return secret;
}

void FileCredentialStore::write(const std::string& key, std::string_view secret) {
  const std::string path = pathFor(key);
  ensureFolder();
  writeFileAtomically(path, secret, 0600);
}

bool FileCredentialStore::remove(const std::string& key) {
  const std::string path = pathFor(key);
  if (::unlink(path.c_str()) == 0) return true;
  if (errno == ENOENT) return false;
  throwIoError(errno, path);
}

void FileCredentialStore::ensureFolder() {
  struct stat st {};
  if (::lstat(folder_.c_str(), &st) != 0) {
    if (errno != ENOENT) throwIoError(errno, folder_);
    auto slash = folder_.find_last_of('/');
    if (slash != std::string::npos && slash > 0) DesktopFileSystem().createDirectories(folder_.substr(0, slash));
    // EEXIST means someone else created it since the check above; the lstat() that follows then
    // examines what is really there.
    if (::mkdir(folder_.c_str(), 0700) != 0 && errno != EEXIST) throwIoError(errno, folder_);
    if (::lstat(folder_.c_str(), &st) != 0) throwIoError(errno, folder_);
  }
  // A symbolic link could point the secrets at a folder that others can read.
  if (!S_ISDIR(st.st_mode)) throwIoError(ENOTDIR, folder_);
  // The mask also covers the setuid, setgid and sticky bits, so a folder with any of those is
  // reset to plain 0700 too.
  if ((st.st_mode & 07777) != 0700 && ::chmod(folder_.c_str(), 0700) != 0) throwIoError(errno, folder_);
}

}  // namespace platform
