/*
 * Checks a credential store that keeps each secret in a file of its own inside one folder. Writing
 * creates the folder and sets the modes of folder and file, while reading a missing key gives no
 * value and leaves the disk alone. Keys are arbitrary text, so the store has to turn them into
 * file names that stay inside the folder. Failures are reported as exceptions.
 */
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/desktop/desktop_file_system.h"
#include "platform/desktop/file_credential_store.h"
#include "platform/file_system.h"
#include "platform/service_test_support.h"

namespace {

using platform::FileCredentialStore;
using platform_test::TempDir;
using platform_test::writeFile;

// Uses lstat so that a symbolic link would show its own mode, not its target's. The mask keeps the
// set-id and sticky bits, so a stray one fails the comparison too.
mode_t modeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

class CredentialStoreTest : public ::testing::Test {
 protected:
  // The order of these members matters: the folder path is built from the temporary directory, and
  // the store from that path.
  TempDir dir_;
  std::string folder_ = dir_ / "data/credentials";
  FileCredentialStore store_{folder_};
};

TEST_F(CredentialStoreTest, SecretsRoundTripByKey) {
  EXPECT_EQ(store_.read("AUTH_TOKEN"), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(folder_)) << "reading must not create the folder";

  // The length is given because the literal holds a zero byte, where a plain C string would end
  // after "tok". The eight bytes also include a newline and a byte that is not valid UTF-8.
  const std::string secret("tok\0en\n\xff", 8);
  store_.write("AUTH_TOKEN", secret);
  store_.write("other", "x");
  EXPECT_EQ(store_.read("AUTH_TOKEN"), secret);
  store_.write("AUTH_TOKEN", "replaced");
  // A second store on the same folder reads the value, so it must come from disk and not from the
  // first object's memory.
  EXPECT_EQ(FileCredentialStore(folder_).read("AUTH_TOKEN"), "replaced");

  EXPECT_TRUE(store_.remove("AUTH_TOKEN"));
  EXPECT_FALSE(store_.remove("AUTH_TOKEN"));
  EXPECT_EQ(store_.read("AUTH_TOKEN"), std::nullopt);
  EXPECT_EQ(store_.read("other"), "x");
}

TEST_F(CredentialStoreTest, FolderAndFilesArePrivate) {
  mode_t old = ::umask(0);  // even a permissive umask must not widen the modes
  store_.write("AUTH_TOKEN", "secret");
  ::umask(old);
  EXPECT_EQ(modeOf(folder_), 0700u);
  EXPECT_EQ(modeOf(store_.pathFor("AUTH_TOKEN")), 0600u);

  // A folder that someone opened up is closed again at the next write.
  ::chmod(folder_.c_str(), 0755);
  store_.write("AUTH_TOKEN", "secret2");
  EXPECT_EQ(modeOf(folder_), 0700u);
}

TEST_F(CredentialStoreTest, KeysNeverBecomePaths) {
  for (const std::string& key :
       std::vector<std::string>{"../../escape", "/etc/passwd", "a/b", ".", "..", std::string("\0x", 2)}) {
    SCOPED_TRACE(key);
    store_.write(key, "v");
    EXPECT_EQ(store_.read(key), "v");
    EXPECT_EQ(std::filesystem::path(store_.pathFor(key)).parent_path(), folder_);
  }
  // Six files for six keys means that no two keys share a file, not even "." and "..".
  EXPECT_EQ(platform::DesktopFileSystem().list(dir_.path(), true).size(), 8u) << "data/, credentials/ and six files";
  EXPECT_THROW(store_.write("", "v"), std::invalid_argument);
  EXPECT_THROW(store_.read(std::string(121, 'k')), std::invalid_argument);
}

TEST_F(CredentialStoreTest, FailuresNeverShowTheSecret) {
  writeFile(dir_ / "blocked", "a file where the folder should be");
  FileCredentialStore blocked(dir_ / "blocked");
  try {
    blocked.write("AUTH_TOKEN", "hunter2-secret");
    FAIL() << "writing into a file should fail";
  } catch (const platform::IoError& e) {
    // The message may name the path, which helps to find the trouble, but no part of the secret.
    EXPECT_EQ(std::string(e.what()).find("hunter2"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find(dir_ / "blocked"), std::string::npos) << e.what();
  }
}

}  // namespace
