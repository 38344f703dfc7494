/*
 * Reads, writes, copies, lists and removes files through POSIX calls, using std::filesystem for
 * trees and folder listings, and turns failures into exceptions that name the path. Descriptors
 * are held by Fd, so an exception on the way out still closes them. Code that puts bytes into a
 * file first asks the shared Faults record whether the path may be opened, then takes the bytes
 * from its space budget; reads, removals and renames do not consult it. Streamed writes are
 * buffered, so an error of the system may surface at a later write or at close().
 */
#include "platform/desktop/desktop_file_system.h"

#include "platform/desktop/io_error.h"

#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <utility>

namespace platform {

// Shared by the file system and its open writers: a new space budget reaches files already open,
// while a new predicate only affects later opens.
struct DesktopFileSystem::Faults {
  std::mutex mutex;  // guards every field below
  std::function<bool(const std::string&)> shouldFail;
  std::string message;
  std::optional<std::uint64_t> freeSpace;

  // Throws when writes to path are set to fail.
  void checkOpen(const std::string& path) {
    std::function<bool(const std::string&)> fail;
    std::string text;
    {
      std::lock_guard lock(mutex);
      if (!shouldFail) return;
      // Copied out under the lock, so failWrites can replace the predicate on another thread while
      // this copy still runs.
      fail = shouldFail;
      text = message;
    }
    // Called unlocked, so the predicate may itself use the file system.
    if (fail(path)) throw IoError(text + ": " + path);
  }

  // Takes n bytes from the budget, or throws "Disk full" when they do not fit.
  void spend(std::size_t n, const std::string& path) {
    // Held over both the check and the subtraction; otherwise two threads could each take the same
    // last bytes.
    std::lock_guard lock(mutex);
    if (!freeSpace) return;
    // All or nothing: with 100 bytes left, a request for 150 throws and leaves the 100, so a later
    // request for 80 still fits and leaves 20.
    if (*freeSpace < n) throwIoError(ENOSPC, path);
    *freeSpace -= n;
  }
};

namespace {

namespace fs = std::filesystem;

// Sole owner of one descriptor, with -1 for none. Copying is deleted because two owners would
// close the same number twice.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }
  // Closes and reports the close's own failure (deferred write errors on some file systems).
  int closeChecked() {
    int fd = fd_;
    // Cleared before the close, so the destructor cannot close the number again after another
    // thread has been given it. The result is 0 on success or when nothing was open, else the
    // errno value.
    fd_ = -1;
    return fd >= 0 && ::close(fd) != 0 ? errno : 0;
  }

 private:
  int fd_;
};

int openOrThrow(const std::string& path, int flags, mode_t mode = 0644) {
  int fd;
  do {
    // O_CLOEXEC keeps the descriptor out of programs started later by exec. The mode only matters
    // with O_CREAT, and the process umask is taken off it.
    fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) throwIoError(errno, path);
  return fd;
}

// write() may accept less than it was given: of 10 bytes it may take 6, then p moves on by 6 and
// the next round offers 4. When this throws, the bytes already accepted stay in the file.
void writeFully(int fd, const void* data, std::size_t n, const std::string& path) {
  auto* p = static_cast<const char*>(data);
  while (n > 0) {
    ssize_t written = ::write(fd, p, n);
    if (written < 0) {
      if (errno == EINTR) continue;
      throwIoError(errno, path);
    }
    p += written;
    n -= static_cast<std::size_t>(written);
  }
}

// May return fewer than n bytes; callers must take only 0 as the end of the file, and must not ask
// for 0 bytes if they rely on that.
std::size_t readSome(int fd, void* buffer, std::size_t n, const std::string& path) {
  for (;;) {
    ssize_t got = ::read(fd, buffer, n);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) throwIoError(errno, path);
  }
}

struct stat statOrThrow(int fd, const std::string& path) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) throwIoError(errno, path);
  // Opening a folder read-only succeeds on POSIX, so it has to be refused here rather than at
  // open.
  if (S_ISDIR(st.st_mode)) throwIoError(EISDIR, path);
  return st;
}

template <typename Container>
Container readWhole(const std::string& path) {
  Fd fd(openOrThrow(path, O_RDONLY));
  struct stat st = statOrThrow(fd.get(), path);
  Container out;
  // Files whose size is not known up front (pipes, /proc) still read to the end.
  std::size_t capacity = st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 4096;
  out.resize(capacity);
  std::size_t used = 0;
  for (;;) {
    // Keeps room for the read that reports the end, since a read of 0 bytes would look like the
    // end too. A 5000-byte source of unknown size fills 4096, grows the buffer to 8192, reads 904
    // more, gets 0 and is trimmed to 5000.
    if (used == out.size()) out.resize(out.size() * 2);
    std::size_t got = readSome(fd.get(), out.data() + used, out.size() - used, path);
    if (got == 0) break;
    used += got;
  }
  out.resize(used);
  return out;
}

// Takes over the descriptor. The size is the one seen at opening and does not follow a file that
// grows or shrinks later.
class DesktopFileReader final : public FileReader {
 public:
  DesktopFileReader(std::string path, int fd, std::uint64_t size) : path_(std::move(path)), fd_(fd), size_(size) {}
  std::size_t read(void* buffer, std::size_t n) override { return readSome(fd_.get(), buffer, n, path_); }
  std::uint64_t size() const override { return size_; }

 private:
  std::string path_;
  Fd fd_;
  std::uint64_t size_;
};

class DesktopFileWriter final : public FileWriter {
 public:
  static constexpr std::size_t kBufferSize = 64 * 1024;

  DesktopFileWriter(std::string path, int fd, std::shared_ptr<DesktopFileSystem::Faults> faults)
      : path_(std::move(path)), fd_(fd), faults_(std::move(faults)) {}

  // Bytes still buffered are written here too, but an error is lost; callers that need to know
  // must call close() themselves.
  ~DesktopFileWriter() override {
    try {
      if (fd_.get() >= 0) close();
    } catch (const IoError&) {
      // A writer dropped without close() has no one left to tell.
    }
  }

  void write(const void* data, std::size_t n) override {
    if (fd_.get() < 0) throw IoError("Write after close: " + path_);
    // Charged when handed in, not when flushed, so "Disk full" comes from the very write that does
    // not fit. That write adds nothing, while bytes buffered earlier still go out on close.
    faults_->spend(n, path_);
    // Flushing first keeps the bytes in order. With 60000 buffered, a write of 10000 would pass
    // 65536, so the 60000 go out and the 10000 are held. A block of 65536 or more always finds the
    // buffer empty and goes straight to the file.
    if (buffer_.size() + n > kBufferSize) flush();
    if (n >= kBufferSize) {
      writeFully(fd_.get(), data, n, path_);
      return;
    }
    auto* p = static_cast<const std::uint8_t*>(data);
    buffer_.insert(buffer_.end(), p, p + n);
  }

  void close() override {
    if (fd_.get() < 0) return;
    try {
      flush();
    } catch (...) {
      // The descriptor is closed even though the flush failed, so the destructor does not try
      // again, and the caller gets the flush's error rather than the close's.
      fd_.closeChecked();
      throw;
    }
    if (int err = fd_.closeChecked()) throwIoError(err, path_);
  }

 private:
  void flush() {
    if (buffer_.empty()) return;
    std::vector<std::uint8_t> pending;
    // Emptied before writing: if the write fails partway, a later close() must not send the same
    // bytes twice. The swap takes the storage along, hence the new reserve.
    pending.swap(buffer_);
    buffer_.reserve(kBufferSize);
    writeFully(fd_.get(), pending.data(), pending.size(), path_);
  }

  std::string path_;
  Fd fd_;
  std::shared_ptr<DesktopFileSystem::Faults> faults_;
  std::vector<std::uint8_t> buffer_;
};

// The kernel's ways of copying between two files, fastest first.
enum class CopyWay { Range, SendFile, ReadWrite };

// Errors that only say the kernel cannot copy these two files this way.
bool wayUnsupported(int err) {
  // A real fault caught by this list is not lost: the copy ends up at plain read and write, which
  // throw on any error but an interruption.
  return err == ENOSYS || err == EXDEV || err == EINVAL || err == EOPNOTSUPP || err == ENOTSUP || err == EBADF ||
         err == EPERM;
}

// Moves up to n bytes from in to out the given way, falling back to the next way when the
// kernel refuses; returns the count, 0 at the end of in.
std::size_t copyPiece(int in, int out, std::size_t n, CopyWay& way, std::vector<char>& buffer, const std::string& to) {
  for (;;) {
    ssize_t moved = -1;
    switch (way) {
      case CopyWay::Range:
        // Null offsets make the kernel use and advance both descriptors' own positions, so after a
        // fallback the next way continues at the same byte.
        moved = ::copy_file_range(in, nullptr, out, nullptr, n, 0);
        break;
      case CopyWay::SendFile:
        moved = ::sendfile(out, in, nullptr, n);
        break;
      case CopyWay::ReadWrite: {
        if (buffer.size() < n) buffer.resize(n);
        ssize_t got;
        do {
          got = ::read(in, buffer.data(), n);
        } while (got < 0 && errno == EINTR);
        if (got < 0) throwIoError(errno, to);
        writeFully(out, buffer.data(), static_cast<std::size_t>(got), to);
        return static_cast<std::size_t>(got);
      }
    }
    if (moved >= 0) return static_cast<std::size_t>(moved);
    const int err = errno;
    if (err == EINTR) continue;
    if (!wayUnsupported(err)) throwIoError(err, to);
    // way belongs to the caller, so later pieces start with the way that worked instead of being
    // refused again.
    way = way == CopyWay::Range ? CopyWay::SendFile : CopyWay::ReadWrite;
  }
}

[[noreturn]] void throwFromErrorCode(const std::error_code& ec, const std::string& path) {
  // std::filesystem reports POSIX errors in the generic or system category with errno values.
  throwIoError(ec.value(), path);
}

}  // namespace

DesktopFileSystem::DesktopFileSystem() : faults_(std::make_shared<Faults>()) {}
DesktopFileSystem::~DesktopFileSystem() = default;

// Follows links, so a link to a missing target does not exist; any other stat failure, such as a
// denied folder, also answers false.
bool DesktopFileSystem::exists(const std::string& path) const {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

bool DesktopFileSystem::isDirectory(const std::string& path) const {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::uint64_t DesktopFileSystem::fileSize(const std::string& path) const {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) throwIoError(errno, path);
  if (S_ISDIR(st.st_mode)) throwIoError(EISDIR, path);
  return static_cast<std::uint64_t>(st.st_size);
}

std::vector<std::uint8_t> DesktopFileSystem::readAll(const std::string& path) const {
  return readWhole<std::vector<std::uint8_t>>(path);
}

std::string DesktopFileSystem::readText(const std::string& path) const { return readWhole<std::string>(path); }

void DesktopFileSystem::writeAll(const std::string& path, std::span<const std::uint8_t> bytes) {
  faults_->checkOpen(path);
  // The open already empties the file, so running out of budget on the next line leaves it empty,
  // not with its old content.
  Fd fd(openOrThrow(path, O_WRONLY | O_CREAT | O_TRUNC));
  faults_->spend(bytes.size(), path);
  writeFully(fd.get(), bytes.data(), bytes.size(), path);
  if (int err = fd.closeChecked()) throwIoError(err, path);
}

void DesktopFileSystem::appendText(const std::string& path, std::string_view text) {
  faults_->checkOpen(path);
  // O_APPEND places each write at the current end, even when someone else has appended since the
  // open.
  Fd fd(openOrThrow(path, O_WRONLY | O_CREAT | O_APPEND));
  faults_->spend(text.size(), path);
  writeFully(fd.get(), text.data(), text.size(), path);
  if (int err = fd.closeChecked()) throwIoError(err, path);
}

// Removes a file, a link or an empty folder. False means there was nothing at path; a folder with
// content throws.
bool DesktopFileSystem::remove(const std::string& path) {
  if (::unlink(path.c_str()) == 0) return true;
  int err = errno;
  if (err == EISDIR || err == EPERM) {
    // Linux answers unlink() on a folder with EISDIR (EPERM elsewhere).
    struct stat st {};
    // lstat, so a link to a folder is not mistaken for the folder. The check also keeps an EPERM
    // on a plain file as the error to report.
    if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      if (::rmdir(path.c_str()) == 0) return true;
      err = errno;
    }
  }
  if (err == ENOENT) return false;
  throwIoError(err, path);
}

std::uint64_t DesktopFileSystem::removeAll(const std::string& path) {
  std::error_code ec;
  auto count = fs::remove_all(path, ec);
  // Checked before count is used, because a failed remove_all returns the largest value. A missing
  // path is no error and counts 0.
  if (ec) throwFromErrorCode(ec, path);
  return static_cast<std::uint64_t>(count);
}

// Replaces an existing file at to in one step. Across file systems it throws, as there is no
// fallback to copying.
void DesktopFileSystem::rename(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) throwIoError(errno, from + " -> " + to);
}

void DesktopFileSystem::createDirectories(const std::string& path) {
  std::error_code ec;
  fs::create_directories(path, ec);
  if (ec) throwFromErrorCode(ec, path);
  // create_directories is content with an existing file of that name; a folder is wanted.
  if (!isDirectory(path)) throwIoError(ENOTDIR, path);
}

// Names are relative to dir and folders end in "/": for a folder holding a/b.txt the result is
// "a/", plus "a/b.txt" when recursive.
std::vector<std::string> DesktopFileSystem::list(const std::string& dir, bool recursive) const {
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0) throwIoError(errno, dir);
  if (!S_ISDIR(st.st_mode)) throwIoError(ENOTDIR, dir);

  std::vector<std::string> out;
  const fs::path root(dir);
  std::error_code ec;
  auto add = [&](const fs::directory_entry& entry) {
    std::string name = entry.path().lexically_relative(root).generic_string();
    // Kept apart from ec, so an entry whose type cannot be read is listed without the slash
    // instead of ending the listing.
    std::error_code typeError;
    if (entry.is_directory(typeError)) name += '/';
    out.push_back(std::move(name));
  };
  if (recursive) {
    fs::recursive_directory_iterator it(root, ec), end;
    for (; !ec && it != end; it.increment(ec)) add(*it);
  } else {
    fs::directory_iterator it(root, ec), end;
    for (; !ec && it != end; it.increment(ec)) add(*it);
  }
  if (ec) throwFromErrorCode(ec, dir);
  // Directory order is unspecified; sorting gives callers a repeatable result.
  std::sort(out.begin(), out.end());
  return out;
}

std::unique_ptr<FileReader> DesktopFileSystem::openRead(const std::string& path) const {
  Fd fd(openOrThrow(path, O_RDONLY));
  struct stat st = statOrThrow(fd.get(), path);
  return std::make_unique<DesktopFileReader>(path, fd.release(), static_cast<std::uint64_t>(st.st_size));
}

std::unique_ptr<FileWriter> DesktopFileSystem::openWrite(const std::string& path) {
  faults_->checkOpen(path);
  int fd = openOrThrow(path, O_WRONLY | O_CREAT | O_TRUNC);
  return std::make_unique<DesktopFileWriter>(path, fd, faults_);
}

// Returns the bytes copied, or nullopt when from is missing or a folder; both are decided before
// to is opened, so an existing target then keeps its content.
std::optional<std::uint64_t> DesktopFileSystem::copyFile(const std::string& from, const std::string& to,
                                                         const CopyProceed& proceed) {
  int inFd;
  do {
    inFd = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  } while (inFd < 0 && errno == EINTR);
  if (inFd < 0 && errno == ENOENT) return std::nullopt;
  if (inFd < 0) throwIoError(errno, from);
  Fd in(inFd);
  struct stat st {};
  if (::fstat(in.get(), &st) != 0) throwIoError(errno, from);
  if (S_ISDIR(st.st_mode)) return std::nullopt;

  faults_->checkOpen(to);
  Fd out(openOrThrow(to, O_WRONLY | O_CREAT | O_TRUNC));
  const std::uint64_t size = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
  // Only regular files are worth the kernel's copy; anything else streams through memory.
  CopyWay way = S_ISREG(st.st_mode) && size > 0 ? CopyWay::Range : CopyWay::ReadWrite;
  std::vector<char> buffer;
  std::uint64_t copied = 0;
  for (;;) {
    // Asked before each piece, the first time with 0. A false answer ends the copy with the count
    // so far and leaves the partial target in place.
    if (proceed && !proceed(copied)) return copied;
    // The budget is spent before the bytes land, as a write spends it; bytes past the size
    // the file had when opened (it grew, or /proc says 0) are charged once they are read.
    const bool known = copied < size;
    // A file of 2.5 MiB moves as 1, 1 and 0.5 MiB when the kernel takes whole pieces; a further
    // round past the known size then gets 0 bytes and ends the loop.
    const std::size_t piece =
        known ? static_cast<std::size_t>(std::min<std::uint64_t>(size - copied, kCopyPiece)) : kCopyPiece;
    if (known) faults_->spend(piece, to);
    const std::size_t moved = copyPiece(in.get(), out.get(), piece, way, buffer, to);
    if (!known && moved > 0) faults_->spend(moved, to);
    if (moved == 0) {
      // A file whose size says 0 (as in /proc) may still have bytes for a plain read.
      if (copied == 0 && way != CopyWay::ReadWrite) {
        way = CopyWay::ReadWrite;
        continue;
      }
      break;
    }
    copied += moved;
  }
  if (int err = out.closeChecked()) throwIoError(err, to);
  return copied;
}

void DesktopFileSystem::failWrites(std::function<bool(const std::string& path)> shouldFail, std::string message) {
  // Predicate and message change under one lock, so checkOpen never pairs a new predicate with an
  // old text.
  std::lock_guard lock(faults_->mutex);
  faults_->shouldFail = std::move(shouldFail);
  faults_->message = std::move(message);
}

void DesktopFileSystem::setFreeSpace(std::optional<std::uint64_t> bytes) {
  std::lock_guard lock(faults_->mutex);
  faults_->freeSpace = bytes;
}

}  // namespace platform
