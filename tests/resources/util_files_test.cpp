// Digests and sizes of texts, buffers and files.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/platform.h"
#include "resources/util_files.h"
#include "resources_fixture.h"

namespace {

using platform::LogLevel;
using resources_test::writeFile;
namespace Util = Shell::Util;

// The digests from Util are compared with OpenSSL's one-call MD5, which serves as the reference
// for texts, buffers and files of sizes around the chunk size. This helper shares BytesToString
// with the code under test, so the hex form is checked separately against fixed strings. To see
// how files are read, a recording file system is installed in the platform services for two calls,
// and the previous services are put back before it goes out of scope. The last test covers missing
// files, folders and a null reader.
std::string oneShotMd5(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EXPECT_EQ(EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr), 1);
  return Util::BytesToString({digest, length});
}

// A fixed seed gives the same bytes on every run, so a failure can be repeated. The cast keeps the
// low byte of each 32-bit number.
std::string randomBytes(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string out(n, '\0');
  for (char& c : out) c = static_cast<char>(gen());
  return out;
}

// Forwards to the desktop files and records how they were read: whole-file reads, and the
// largest single read of a stream.
class RecordingFiles final : public platform::FileSystem {
 public:
  explicit RecordingFiles(platform::FileSystem& inner) : inner_(inner) {}
  std::size_t wholeReads = 0;
  std::size_t largestRead = 0;
  // Counts the reads of all readers opened through this object together, including reads that only
  // find the end of the file.
  std::size_t reads = 0;

  bool exists(const std::string& p) const override { return inner_.exists(p); }
  bool isDirectory(const std::string& p) const override { return inner_.isDirectory(p); }
  std::uint64_t fileSize(const std::string& p) const override { return inner_.fileSize(p); }
  std::vector<std::uint8_t> readAll(const std::string& p) const override {
    // The interface makes reading const, so the counter is reached through a cast. This is defined
    // only while the object itself is not declared const, as with the local in the test below.
    ++const_cast<RecordingFiles*>(this)->wholeReads;
    return inner_.readAll(p);
  }
  std::string readText(const std::string& p) const override {
    ++const_cast<RecordingFiles*>(this)->wholeReads;
    return inner_.readText(p);
  }
  void writeAll(const std::string& p, std::span<const std::uint8_t> b) override { inner_.writeAll(p, b); }
  void appendText(const std::string& p, std::string_view t) override { inner_.appendText(p, t); }
  bool remove(const std::string& p) override { return inner_.remove(p); }
  std::uint64_t removeAll(const std::string& p) override { return inner_.removeAll(p); }
  void rename(const std::string& f, const std::string& t) override { inner_.rename(f, t); }
  void createDirectories(const std::string& p) override { inner_.createDirectories(p); }
  std::vector<std::string> list(const std::string& d, bool r) const override { return inner_.list(d, r); }
  std::unique_ptr<platform::FileWriter> openWrite(const std::string& p) override { return inner_.openWrite(p); }
  std::optional<std::uint64_t> copyFile(const std::string& f, const std::string& t,
                                        const CopyProceed& proceed) override {
    // The copy runs entirely inside the inner file system, so its reads do not reach the counters.
    return inner_.copyFile(f, t, proceed);
  }
  std::unique_ptr<platform::FileReader> openRead(const std::string& p) const override {
    class Reader final : public platform::FileReader {
     public:
      // The reader keeps a reference to its owner for the counters, so it must not outlive the
      // RecordingFiles that opened it.
      Reader(std::unique_ptr<platform::FileReader> r, RecordingFiles& owner) : r_(std::move(r)), owner_(owner) {}
      std::size_t read(void* buffer, std::size_t n) override {
        ++owner_.reads;
        // Records the size asked for, not the bytes returned, so one oversized request shows up
        // even on a small file.
        owner_.largestRead = std::max(owner_.largestRead, n);
        return r_->read(buffer, n);
      }
      std::uint64_t size() const override { return r_->size(); }

     private:
      std::unique_ptr<platform::FileReader> r_;
      RecordingFiles& owner_;
    };
    return std::make_unique<Reader>(inner_.openRead(p), *const_cast<RecordingFiles*>(this));
  }

 private:
  // Not owned; the wrapped file system has to live longer than this object.
  platform::FileSystem& inner_;
};

class UtilFilesTest : public resources_test::ResourcesTest {};

TEST_F(UtilFilesTest, TextDigestsAndHex) {
  // No bytes still have a digest, which tells an empty file apart from a failed read, whose result
  // is an empty string.
  EXPECT_EQ(Util::md5(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(Util::md5("The quick brown fox jumps over the lazy dog"), "9e107d9d372bb6826bd81d3542a419d6");
  EXPECT_EQ(Util::md5("\xe4\xb8\xad\xe6\x96\x87"), oneShotMd5("\xe4\xb8\xad\xe6\x96\x87")) << "UTF-8 bytes as they are";
  EXPECT_EQ(Util::convertToMd5("abc"), "900150983cd24fb0d6963f7d28e17f72");
  const std::uint8_t bytes[] = {0x0A, 0xFF};
  // Each byte becomes two lower-case digits, so 0x0A keeps its leading zero and gives "0a".
  EXPECT_EQ(Util::BytesToString(bytes), "0aff");
  EXPECT_EQ(Util::BytesToString({}), "");
  EXPECT_EQ(Util::md5file(std::span<const std::uint8_t>(bytes)), oneShotMd5("\x0a\xff"));
}

TEST_F(UtilFilesTest, FileDigestsMatchOpenSslAcrossChunkBoundaries) {
  const std::size_t chunk = Util::kHashChunkSize;
  // An exact chunk is the case where the end shows only on the next read. The last size is two
  // full chunks and a partial one of half a chunk plus 7 bytes.
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, chunk - 1, chunk, chunk + 1, chunk * 5 / 2 + 7}) {
    const std::string bytes = randomBytes(size, static_cast<unsigned>(size));
    const std::string path = folder.path() + "/f.bin";
    writeFile(path, bytes);
    const std::string expected = oneShotMd5(bytes);
    SCOPED_TRACE(size);
    EXPECT_EQ(Util::md5file(path), expected);
    EXPECT_EQ(Util::md5fileFromPath(path), expected);
    EXPECT_EQ(Util::md5file(files().openRead(path)), expected);
    // No file has size -1, so the check below proves that the size was written, even for the empty
    // file where it is 0.
    std::int64_t measured = -1;
    EXPECT_EQ(Util::md5andSize(path, measured), expected);
    EXPECT_EQ(measured, static_cast<std::int64_t>(size));
    EXPECT_EQ(Util::sizefile(path), static_cast<std::int64_t>(size));
  }
}

TEST_F(UtilFilesTest, FilesAreHashedInChunksNeverReadWhole) {
  const std::string bytes = randomBytes(Util::kHashChunkSize * 3 + 11, 3);
  const std::string path = folder.path() + "/big.bin";
  writeFile(path, bytes);

  RecordingFiles recording(files());
  platform::Services services = platform::services();
  // The recorder goes into a second copy, so the first can be installed again unchanged.
  platform::Services swapped = services;
  swapped.files = &recording;
  platform::install(swapped);
  std::int64_t size = 0;
  const std::string a = Util::md5file(path);
  const std::string b = Util::md5andSize(path, size);
  // Has to happen before recording is destroyed, or the installed services would keep a dangling
  // pointer to it.
  platform::install(services);

  EXPECT_EQ(a, oneShotMd5(bytes));
  EXPECT_EQ(b, a);
  EXPECT_EQ(recording.wholeReads, 0u);
  EXPECT_LE(recording.largestRead, Util::kHashChunkSize);
  // Three chunks and 11 bytes need at least four reads of at most one chunk, and two calls read
  // the file, which makes eight.
  EXPECT_GE(recording.reads, 2u * 4u) << "several reads per file";
}

TEST_F(UtilFilesTest, MissingOrUnreadableFilesGiveEmptyResults) {
  const std::string missing = folder.path() + "/nothing.bin";
  // A missing file and an empty one both give 0, so the size alone does not show that a file
  // exists.
  EXPECT_EQ(Util::sizefile(missing), 0);
  EXPECT_EQ(Util::md5file(missing), "");
  EXPECT_EQ(Util::sizefile(folder.path()), 0) << "a folder is not a file";
  EXPECT_EQ(Util::md5file(folder.path()), "");
  EXPECT_EQ(Util::md5file(std::unique_ptr<platform::FileReader>()), "");
  EXPECT_FALSE(Util::Exists(missing));
  EXPECT_FALSE(Util::Exists(folder.path()));
  writeFile(missing, "x");
  EXPECT_TRUE(Util::Exists(missing));

  // Drops what the calls above logged, so the check at the end sees only the line from md5andSize.
  clearLog();
  std::int64_t size = 42;
  EXPECT_EQ(Util::md5andSize(folder.path() + "/gone.bin", size), "");
  EXPECT_EQ(size, 42) << "size untouched on failure";
  EXPECT_TRUE(loggedWith(LogLevel::Error, "> fail, error:No such file or directory: " + folder.path() + "/gone.bin"));
}

}  // namespace
