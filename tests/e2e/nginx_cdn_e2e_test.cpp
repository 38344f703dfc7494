// The CDN served by an ordinary web server: nginx, started on a free loopback port with its
// own configuration in a scratch folder (the one docs/content-layout.md shows), serves the
// tree that `shellpack cdn` writes; devserver only plays the gateway. A first run extracts the
// package and downloads what changed, an update run fetches the next release, and nginx's
// access log shows the "?v=" stamps, the five transfers kept alive across requests and the
// 404 of a listed file that the tree lacks. Skipped when nginx is not installed.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/cdn_tree.h"
#include "support/background_process.h"
#include "support/devserver_ready.h"
#include "support/process.h"
#include "support/run_log.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;
using testing_support::BackgroundProcess;

namespace {

using e2e::List;
using e2e::parseList;
using e2e::readAll;
using e2e::resourceName;
using e2e::writeBytes;

// Builds two releases of generated files, packs them, and lets the shell fetch them from a real
// nginx while devserver answers as the gateway. SetUp works in a fixed order: pack the tree, take
// one listed file out, link it as "served", start nginx, and only then write the gateway's
// configuration, which needs nginx's port. runToHandOver plays the shell on one data folder that
// both runs share, so the second starts from what the first left. The checks compare three views
// of the same transfers: the shell's log, the files in the data folder and nginx's access log.
std::string findNginx() {
  for (const char* dir : {"/usr/sbin", "/usr/local/sbin", "/usr/bin", "/sbin"}) {
    const fs::path path = fs::path(dir) / "nginx";
    if (::access(path.c_str(), X_OK) == 0) return path.string();
  }
  // No program found: SetUp takes the empty path as the sign to skip the test.
  return "";
}

// A port that was free a moment ago (nginx may still lose it to another program; the start
// then tries another).
int freePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  // The port in addr is still 0, which asks the system to choose a free one; getsockname then
  // reads the choice back into addr. The tests run from left to right, so bind is not called with
  // a failed socket.
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    // The throw would leave the descriptor open, so it is closed first.
    if (fd >= 0) ::close(fd);
    throw std::runtime_error("no free loopback port");
  }
  ::close(fd);
  // The port is kept in network byte order and has to be turned round before it is printed or
  // compared.
  return ntohs(addr.sin_port);
}

// Tells whether something listens on the port by connecting and closing again without sending a
// request. A closed loopback port refuses at once, so this can be called in a tight polling loop.
bool accepts(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  const bool ok = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  if (fd >= 0) ::close(fd);
  return ok;
}

// nginx serving <served>/StreamingAssets/ under /assets/Norvax/StreamingAssets/, with the
// cache headers of docs/content-layout.md; the access log has one line per request:
// connection number, requests on it so far, status, URI with its query.
class Nginx {
 public:
  // Tries up to three times, each time with a new port and a configuration rewritten for it. One
  // attempt polls up to 500 times with 10 ms between, about five seconds, and ends early once Poll
  // has a result. When the constructor returns, the port accepts connections; otherwise it throws
  // with nginx's error log.
  Nginx(const std::string& binary, const fs::path& dir, const fs::path& served) : dir_(dir) {
    // nginx creates the last folder of each temporary path itself but not the parent, so tmp must
    // exist before it starts.
    fs::create_directories(dir / "tmp");
    for (int attempt = 0; attempt < 3; ++attempt) {
      port_ = freePort();
      std::ofstream(dir / "nginx.conf") << config(served);
      // "daemon off;" keeps nginx in the foreground; otherwise the started process would exit at
      // once and leave a server that this object does not hold. -e gives the error log a place
      // even before the configuration has been read.
      process_ = std::make_unique<BackgroundProcess>(
          std::vector<std::string>{binary, "-p", dir.string(), "-c", (dir / "nginx.conf").string(), "-e",
                                   (dir / "error.log").string(), "-g", "daemon off;"});
      for (int i = 0; i < 500 && !process_->Poll(); ++i) {
        if (accepts(port_)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      // Drops this attempt's process before the next one writes the same nginx.conf.
      process_.reset();
    }
    throw std::runtime_error("nginx did not start: " + readAll(dir / "error.log"));
  }
  ~Nginx() {
    if (process_) process_->Stop();
  }

  int port() const { return port_; }

  struct Request {
    std::string connection;
    // Starts at 1 for the first request of a connection, so the highest value seen is the number
    // of requests it carried.
    int onConnection = 0;
    int status = 0;
    std::string uri;
  };
  // Reads the log afresh at each call, so the result holds everything logged so far.
  std::vector<Request> requests() const {
    std::vector<Request> out;
    std::istringstream in(readAll(dir_ / "access.log"));
    for (std::string line; std::getline(in, line);) {
      std::istringstream words(line);
      Request r;
      // The order must match log_format in config(): a field added there has to be read here too.
      words >> r.connection >> r.onConnection >> r.status >> r.uri;
      out.push_back(r);
    }
    return out;
  }

 private:
  // Uses port_, so the constructor has to choose the port first. All temporary paths, the pid file
  // and the log point into the scratch folder, since nginx's built-in places usually need more
  // rights than a test has.
  std::string config(const fs::path& served) const {
    const std::string d = dir_.string();
    const std::string root = served.string();
    // An exact "location =" wins over a prefix one, so files.txt stays no-cache even when asked
    // with "?v=10005", which the map would otherwise mark immutable. alias replaces the matched
    // prefix: /assets/Norvax/StreamingAssets/a.abpk is read from <served>/StreamingAssets/a.abpk.
    // The high keepalive_requests prevents nginx from closing a busy connection in the middle of a
    // run.
    return "worker_processes 1;\n"
           "pid " +
           d +
           "/nginx.pid;\n"
           "events { worker_connections 256; }\n"
           "http {\n"
           "  client_body_temp_path " +
           d +
           "/tmp/body;\n"
           "  proxy_temp_path " +
           d +
           "/tmp/proxy;\n"
           "  fastcgi_temp_path " +
           d +
           "/tmp/fastcgi;\n"
           "  uwsgi_temp_path " +
           d +
           "/tmp/uwsgi;\n"
           "  scgi_temp_path " +
           d +
           "/tmp/scgi;\n"
           "  log_format cdn '$connection $connection_requests $status $request_uri';\n"
           "  access_log " +
           d +
           "/access.log cdn;\n"
           "  default_type application/octet-stream;\n"
           "  keepalive_timeout 60s;\n"
           "  keepalive_requests 10000;\n"
           "  map $arg_v $stamped_cache { '' 'no-cache'; default 'public, max-age=31536000, immutable'; }\n"
           "  server {\n"
           "    listen 127.0.0.1:" +
           std::to_string(port_) +
           ";\n"
           "    location = /assets/Norvax/StreamingAssets/files.txt {\n"
           "      alias " +
           root +
           "/StreamingAssets/files.txt;\n"
           "      add_header Cache-Control no-cache;\n"
           "    }\n"
           "    location /assets/Norvax/ {\n"
           "      alias " +
           root +
           "/;\n"
           "      add_header Cache-Control $stamped_cache;\n"
           "    }\n"
           "  }\n"
           "}\n";
  }

  fs::path dir_;
  int port_ = 0;
  std::unique_ptr<BackgroundProcess> process_;
};

class NginxCdnE2E : public ::testing::Test {
 protected:
  // With 20, 6 and 12 the second release lists 32 files, of which 18 differ from the package or
  // are new to it.
  static constexpr int kPackaged = 20;
  static constexpr int kChanged = 6;
  static constexpr int kNew = 12;
  // Must be one of the kNew files, numbered 0 to 11: a kNew below 6 would leave this name out of
  // the list.
  static inline const std::string kMissing = "ui/new_5.abpk";  // listed, but not in the tree

  void SetUp() override {
    nginx_ = findNginx();
    // GTEST_SKIP returns from SetUp, so nothing below runs and the test body is not entered.
    if (nginx_.empty()) GTEST_SKIP() << "nginx is not installed (apt-get install nginx-light): the test needs it";
    // nginx's workers may run as another user: they must read the tree.
    fs::permissions(root(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    for (int i = 0; i < kPackaged; ++i) {
      const std::string name = resourceName(i);
      // Sizes from 1500 bytes for file 0 to 60400 for file 19, so a mixed-up file shows in the
      // size check.
      const std::size_t size = 1500 + static_cast<std::size_t>(i) * 3100;
      writeBytes(root() / "release1" / name, size, 100 + i);
      // The first six files get other bytes and 700 more of them: file 0 grows from 1500 to 2200.
      // The rest repeat the arguments of release1 and so keep their digest.
      writeBytes(root() / "release2" / name, i < kChanged ? size + 700 : size, i < kChanged ? 500 + i : 100 + i);
    }
    for (int i = 0; i < kNew; ++i)
      writeBytes(root() / "release2" / ("ui/new_" + std::to_string(i) + ".abpk"), 4000 + i * 2500, 900 + i);
    pack("release2", "out2");
    // Only after packing: the list already names the file, so the shell asks for something the
    // server does not have.
    fs::remove(root() / "out2/cdn/StreamingAssets" / kMissing);
    // nginx is told the link's path, not out2, so the test can put another release behind it later
    // without a restart.
    fs::create_directory_symlink(root() / "out2/cdn", root() / "served");
    cdnList_ = parseList(root() / "served/StreamingAssets/files.txt");
    ASSERT_EQ(cdnList_.size(), static_cast<std::size_t>(kPackaged + kNew));

    // Before the gateway's configuration is written, because cdn_domain there carries the port
    // that nginx got.
    server_ = std::make_unique<Nginx>(nginx_, root() / "nginx", root() / "served");
    std::ofstream(root() / "gateway.json") << R"({"seed": 1, "gateway": {"status": {"*": {"*":
        {"r_ver": "10005", "ver": "1.0.0", "res_ver": 31, "cdn_dir": "Norvax", "cdn_domain": ["http://127.0.0.1:)"
                                           << server_->port() << R"("]}}}}})";
    gateway_ = std::make_unique<BackgroundProcess>(
        std::vector<std::string>{DEVSERVER_PATH, "--config", (root() / "gateway.json").string()});
    // The gateway's address is known only from its ready line, so this has to wait for it.
    gatewayUrl_ = "http://" + testing_support::ReadyAddress(gateway_->WaitForLine("devserver ready", 20), "gateway");
  }
  // Also runs after a skip, when both pointers are still null; reset accepts that.
  void TearDown() override {
    gateway_.reset();
    server_.reset();
  }

  fs::path root() const { return folder_.path(); }
  fs::path data() const { return root() / "data/norvax"; }

  // Both releases are packed against release1 as the package, so the installed files stay the same
  // while the CDN moves on. A failed ASSERT leaves only this helper, not the test.
  void pack(const std::string& release, const std::string& out) {
    const auto packed =
        testing_support::runProcess({SHELLPACK_PATH, "cdn", (root() / release).string(), (root() / out).string(),
                                     "--packaged-src", (root() / "release1").string()});
    ASSERT_EQ(packed.exitCode, 0) << packed.err;
  }

  // Runs the shell until the resource flow hands over; returns its log.
  std::string runToHandOver() {
    std::ofstream(root() / "meta.json") << "{\"address\": \"" << gatewayUrl_ << "\", \"enableLog\": 1}";
    BackgroundProcess shell({GAMESHELL_PATH, "--content", (root() / "out2/packaged/StreamingAssets").string(), "--data",
                             (root() / "data").string(), "--platform", "android", "--app-version", "1.0.0", "--meta",
                             (root() / "meta.json").string(), "--speed", "10", "--frame-rate", "100"});
    // The shell does not end at the hand-over by itself, so it is stopped once the line appears.
    // The result is kept and checked after Stop, so the process is gone in the failing case as
    // well.
    const bool done = shell.WaitForStderr("ForceLog:LogOnScreen:OnResourceInited", 90);
    shell.Stop();
    EXPECT_TRUE(done) << "no hand-over\n" << shell.Stderr().substr(0, 20000);
    return shell.Stderr();
  }

  // Every list line names a file of that size; every CDN file but the missing one is there.
  void expectMatchesCdn(const List& cdn, const std::set<std::string>& absent) {
    // The local list is compared with the CDN list by digest, and each file on disk with the
    // listed size.
    const List local = parseList(data() / "files.txt");
    for (const auto& [name, entry] : cdn) {
      if (absent.count(name)) {
        // An unfetched file must stay out of the local list: if it were listed as present, the
        // next run would have no reason to ask for it again.
        EXPECT_EQ(local.count(name), 0u) << name << " cannot be fetched and is not listed";
        continue;
      }
      // ASSERT, since local.at below would throw for a name that is not there.
      ASSERT_EQ(local.count(name), 1u) << name;
      EXPECT_EQ(local.at(name).md5, entry.md5) << name;
      ASSERT_TRUE(fs::exists(data() / name)) << name;
      EXPECT_EQ(static_cast<long long>(fs::file_size(data() / name)), entry.size) << name;
    }
  }

  // Declared before the two servers and so destroyed after them: the folder outlives the processes
  // that use it.
  testing_support::TempFolder folder_{"nginx-e2e"};
  std::string nginx_;
  List cdnList_;
  std::string gatewayUrl_;
  std::unique_ptr<Nginx> server_;
  std::unique_ptr<BackgroundProcess> gateway_;
};

TEST_F(NginxCdnE2E, AFirstRunAndAnUpdateAgainstNginx) {
  const std::string first = runToHandOver();
  EXPECT_NE(first.find("ForceLog:LogOnScreen:开始释放资源.."), std::string::npos) << "a fresh folder is extracted";
  std::set<std::string> expected;
  const List packaged = parseList(root() / "out2/packaged/StreamingAssets/files.txt");
  for (const auto& [name, entry] : cdnList_) {
    auto p = packaged.find(name);
    // A file is due when the package lacks it or has it with another digest. This counts the
    // missing file too, since the shell tries it although the transfer fails.
    if (p == packaged.end() || p->second.md5 != entry.md5) expected.insert(name);
  }
  EXPECT_EQ(expected.size(), static_cast<std::size_t>(kChanged + kNew));
  EXPECT_EQ(testing_support::downloadedNames(first), expected);
  EXPECT_NE(first.find("HTTP/1.1 404 Not Found"), std::string::npos);
  expectMatchesCdn(cdnList_, {kMissing});

  // What nginx saw: the list with the server version, each file with its digest as the stamp
  // (the missing one twice, both 404), over connections that served many requests each.
  std::map<std::string, std::vector<int>> statuses;
  std::map<std::string, int> perConnection;
  for (const Nginx::Request& r : server_->requests()) {
    const std::string prefix = "/assets/Norvax/StreamingAssets/";
    ASSERT_TRUE(r.uri.starts_with(prefix)) << r.uri;
    // The key keeps the query, so a request without its stamp, or with a wrong one, lands under
    // another name and fails the checks below.
    statuses[r.uri.substr(prefix.size())].push_back(r.status);
    if (r.uri.find("files.txt") == std::string::npos)
      perConnection[r.connection] = std::max(perConnection[r.connection], r.onConnection);
  }
  // 10005 is the r_ver from the gateway's answer; a single 200 also means that the list was
  // fetched once.
  EXPECT_EQ(statuses["files.txt?v=10005"], std::vector<int>{200});
  for (const std::string& name : expected) {
    const std::string stamped = name + "?v=" + cdnList_.at(name).md5;
    if (name == kMissing) {
      EXPECT_EQ(statuses[stamped], (std::vector<int>{404, 404})) << "tried twice";
    } else {
      EXPECT_EQ(statuses[stamped], std::vector<int>{200}) << stamped;
    }
  }
  int fileRequests = 0;
  // Cuts the query off before the lookup. files.txt is not an entry of its own list, so it does
  // not count: 6 + 12 + 1 = 19.
  for (const auto& [uri, list] : statuses)
    if (cdnList_.count(uri.substr(0, uri.find('?')))) fileRequests += static_cast<int>(list.size());
  EXPECT_EQ(fileRequests, kChanged + kNew + 1) << "one transfer per file, the missing one twice";
  EXPECT_LE(perConnection.size(), 6u) << "five transfers at a time, each connection kept alive";
  int reused = 0;
  // 19 requests over at most six connections put at least four on one of them, so the bound below
  // leaves room.
  for (const auto& [connection, most] : perConnection) reused = std::max(reused, most);
  EXPECT_GE(reused, 3) << "a connection carried several transfers";

  // The next release: three files change, and the missing file is there now.
  for (int i : {4, 7, 11}) writeBytes(root() / "release2" / resourceName(i), 2222 + i, 7000 + i);
  // Packs into a new folder, and nothing is taken out this time, so ui/new_5.abpk is really there.
  // Of the three rewritten files, number 4 had already changed in the first update while 7 and 11
  // still had their packaged bytes.
  pack("release2", "out3");
  // The link has to go first, because creating one over an existing name fails. fs::remove deletes
  // the link, not the tree behind it, and nginx follows the new link at the next request.
  fs::remove(root() / "served");
  fs::create_directory_symlink(root() / "out3/cdn", root() / "served");
  const List next = parseList(root() / "served/StreamingAssets/files.txt");
  const std::string second = runToHandOver();
  EXPECT_EQ(second.find("开始释放资源"), std::string::npos) << "no second extraction";
  // The missing file comes along without having changed: the first run left it out of the local
  // list.
  EXPECT_EQ(testing_support::downloadedNames(second),
            (std::set<std::string>{resourceName(4), resourceName(7), resourceName(11), kMissing}));
  expectMatchesCdn(next, {});
  // With every CDN name found above, an equal count means that the local list has no extra names.
  EXPECT_EQ(parseList(data() / "files.txt").size(), next.size());
}

}  // namespace
