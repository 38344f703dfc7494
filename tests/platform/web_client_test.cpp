/*
 * Runs CurlWebClient against servers on the loopback interface and against local files, and checks
 * what each request reports: body, status, byte counts, error text and the file it saves. A test
 * starts a request, polls it with a deadline as the transfer proceeds in the background, and reads
 * the results once it is done. The fixture's HTTP server supplies ordinary routes, while RawServer
 * covers what such a server will not do, namely send an arbitrary status line or stay silent. The
 * fixture's scratch folder holds the saved downloads as well as the content folder that jar: URLs
 * are mapped to.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>

#include "platform/desktop/curl_web_client.h"
#include "platform/desktop/desktop_file_system.h"
#include "platform/service_test_support.h"
#include "support/http_test_server.h"

// The test server's library is not built with ThreadSanitizer, which therefore cannot see its
// internal locking and reports races between the server's own worker threads.
extern "C" const char* __tsan_default_suppressions() { return "called_from_lib:libcpp-httplib.so\n"; }

namespace {

using platform::CurlWebClient;
using platform::DesktopFileSystem;
using platform::WebRequest;
using platform::WebRequestOptions;
using platform_test::readFile;
using platform_test::TempDir;
using platform_test::waitFor;
using platform_test::writeFile;

// Gives up after waitFor()'s default 20 seconds, so a request that hangs fails its ASSERT_TRUE
// instead of blocking the run.
bool finished(const std::shared_ptr<WebRequest>& r) {
  return waitFor([&] { return r->isDone(); });
}

// Deterministic bytes whose position shows in their value, so a lost or repeated chunk shows.
char patternByte(std::size_t i) { return static_cast<char>((i * 7 + (i >> 13)) & 0xff); }

std::string pattern(std::size_t size) {
  std::string out(size, '\0');
  // The i * 7 part repeats every 256 bytes, so alone it would hide a lost block of that size or a
  // multiple. The shifted part adds 1 for each 8192 bytes: byte 0 is 0 and byte 8192 is 1. The
  // whole pattern repeats only after 2 MiB.
  for (std::size_t i = 0; i < size; ++i) out[i] = patternByte(i);
  return out;
}

// Returns a listening socket that the caller must close, and stores its port in the argument.
// Connections are queued by the kernel from listen() on, so a client may connect before anyone
// calls accept().
int openListener(int& port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free port, so parallel test runs do not collide; getsockname()
  // below reads back which one it was.
  addr.sin_port = 0;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 8) != 0)
    throw std::runtime_error("cannot listen on loopback");
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  port = ntohs(addr.sin_port);
  return fd;
}

// A TCP server that answers one request at a time with fixed bytes, or (hold) keeps the
// connection open without a word until the client goes away.
class RawServer {
 public:
  explicit RawServer(std::string response, bool hold = false)
      : response_(std::move(response)), hold_(hold), listenFd_(openListener(port_)) {
    // Started in the constructor body, when all members that run() uses are initialised.
    thread_ = std::thread([this] { run(); });
  }
  ~RawServer() {
    // The thread sees the flag after one poll timeout at most. The socket is closed only after the
    // join, because until then the thread may still poll it or accept on it.
    stop_ = true;
    thread_.join();
    ::close(listenFd_);
  }
  std::string url(const std::string& path = "/") const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  int requests() const { return requests_; }
  bool peerClosed() const { return peerClosed_; }

 private:
  // Waits 20 ms at most, so the loops that call it keep coming back to check stop_. It is also
  // true when the peer has hung up, and the recv() that follows then reports the close.
  bool readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 20) > 0;
  }

  void run() {
    while (!stop_) {
      if (!readable(listenFd_)) continue;
      int fd = ::accept(listenFd_, nullptr, nullptr);
      if (fd < 0) continue;
      std::string head;
      char buffer[4096];
      // The head ends at a blank line, which may be split between two reads, so the search covers
      // all that has arrived and not just the last piece.
      while (!stop_ && head.find("\r\n\r\n") == std::string::npos) {
        if (!readable(fd)) continue;
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        head.append(buffer, static_cast<std::size_t>(n));
      }
      // Counted before any answer goes out, so a test that sees 1 from a holding server knows that
      // its request has arrived and is still open.
      ++requests_;
      // MSG_NOSIGNAL turns a write to a client that has already left into an error return; a
      // SIGPIPE would end the whole test process.
      if (!hold_) {
        ::send(fd, response_.data(), response_.size(), MSG_NOSIGNAL);
      } else {
        while (!stop_) {
          if (!readable(fd)) continue;
          // Further bytes are thrown away; only a close or an error from the client sets the flag.
          // If the server is stopped first, it stays false.
          if (::recv(fd, buffer, sizeof buffer, 0) <= 0) {
            peerClosed_ = true;
            break;
          }
        }
      }
      ::close(fd);
    }
  }

  std::string response_;
  bool hold_;
  // Has to be declared before listenFd_: members are initialised in this order, and openListener()
  // writes the port while listenFd_ is set up. Declared later, the port would be reset to 0
  // afterwards.
  int port_ = 0;
  int listenFd_;
  // The atomics are shared between the server thread and the test, which reads them while the
  // thread runs.
  std::atomic<bool> stop_{false};
  std::atomic<int> requests_{0};
  std::atomic<bool> peerClosed_{false};
  std::thread thread_;
};

class WebClientTest : public ::testing::Test {
 protected:
  // The odd 123 bytes keep the size off any chunk boundary: the /big route sends 96 chunks of 64
  // KiB and then a short one.
  static constexpr std::size_t kBigSize = 6 * 1024 * 1024 + 123;

  void SetUp() override {
    server_.Get("/hello",
                [](const httplib::Request&, httplib::Response& res) { res.set_content("hello world", "text/plain"); });
    server_.Get("/old", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/hello"); });
    server_.Get(R"(/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      res.status = std::stoi(req.matches[1]);
      res.set_content("error body", "text/plain");
    });
    server_.Get("/big", [](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(kBigSize, "application/octet-stream",
                               [](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                 // length is what remains of the body, so the last chunk shrinks
                                 // to fit. offset is the position in the whole body, which keeps
                                 // the bytes equal to pattern(kBigSize).
                                 std::string chunk(std::min<std::size_t>(length, 64 * 1024), '\0');
                                 for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = patternByte(offset + i);
                                 sink.write(chunk.data(), chunk.size());
                                 return true;
                               });
    });
    // A chunked body that never ends (until the client hangs up), as an error page too.
    const auto endless = [](const httplib::Request& req, httplib::Response& res) {
      if (req.has_param("status")) res.status = std::stoi(req.get_param_value("status"));
      res.set_chunked_content_provider("application/octet-stream", [](std::size_t, httplib::DataSink& sink) {
        static const std::string chunk(64 * 1024, 'x');
        // The write fails once the client has hung up, and returning that result ends the
        // otherwise endless body.
        return sink.write(chunk.data(), chunk.size());
      });
    };
    server_.Get("/endless", endless);
    server_.Get("/empty", [](const httplib::Request&, httplib::Response& res) { res.set_content("", "text/plain"); });
    // Answers with the client's own port, which identifies the TCP connection the request came in
    // on.
    server_.Get("/port", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(std::to_string(req.remote_port), "text/plain");
    });
    server_.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
      // Returns the form both ways: the sym field as the server decoded it, and the body as it was
      // sent.
      res.set_content(req.get_header_value("Content-Type") + "\n" + req.get_param_value("sym") + "\n" + req.body,
                      "text/plain");
    });
    server_.Start();
  }

  void TearDown() override {
    // The client goes first, which aborts transfers still running, so the server is not stopped in
    // the middle of sending to it. In a test that has already dropped the client this does
    // nothing.
    client_.reset();
    server_.Stop();
  }

  std::string url(const std::string& path) const { return server_.url(path); }

  TempDir dir_;
  DesktopFileSystem files_;
  // Built from files_ and dir_, so it must stay declared after both; it is then also destroyed
  // before them.
  std::unique_ptr<CurlWebClient> client_ = std::make_unique<CurlWebClient>(files_, dir_ / "content");
  testing_support::HttpTestServer server_;
};

TEST_F(WebClientTest, GetDeliversBodyAndTransferFacts) {
  // /old redirects to /hello. The same expectations hold for both, so the client follows the
  // redirect and reports the final response: 200 and 11 bytes, nothing of the 302.
  for (const char* path : {"/hello", "/old"}) {
    SCOPED_TRACE(path);
    auto r = client_->get(url(path));
    ASSERT_TRUE(finished(r));
    EXPECT_EQ(r->error(), "");
    EXPECT_EQ(r->text(), "hello world");
    EXPECT_EQ(r->responseCode(), 200);
    EXPECT_EQ(r->bytesReceived(), 11u);
    EXPECT_EQ(r->contentLength(), 11);
    EXPECT_EQ(r->progress(), 1.0f);
  }
}

TEST_F(WebClientTest, StatusErrorsReadLikeAnEngine) {
  struct Case {
    std::string statusLine;
    long code;
    std::string error;
  };
  // The error is put together from the code and a phrase: the server's own if it sent one,
  // otherwise the standard one. It begins with HTTP/1.1 even when the reply was HTTP/1.0, as the
  // 451 case shows. A 302 with no Location cannot be followed and so counts as an error.
  const std::vector<Case> raw = {
      {"HTTP/1.1 404 Not Found", 404, "HTTP/1.1 404 Not Found"},
      {"HTTP/1.1 404 Gone Fishing", 404, "HTTP/1.1 404 Gone Fishing"},  // the server's own phrase
      {"HTTP/1.1 503 ", 503, "HTTP/1.1 503 Service Unavailable"},       // no phrase: the standard one
      {"HTTP/1.0 451", 451, "HTTP/1.1 451 Unavailable For Legal Reasons"},
      {"HTTP/1.1 302 Found", 302, "HTTP/1.1 302 Found"},  // a redirect without a Location
  };
  for (const auto& c : raw) {
    SCOPED_TRACE(c.statusLine);
    // The length matches "oops", and the close header announces what RawServer does after each
    // answer.
    RawServer server(c.statusLine + "\r\nContent-Length: 4\r\nConnection: close\r\n\r\noops");
    auto r = client_->get(server.url());
    ASSERT_TRUE(finished(r));
    EXPECT_EQ(r->error(), c.error);
    EXPECT_EQ(r->responseCode(), c.code);
    EXPECT_EQ(r->text(), "oops");  // the error body stays readable
  }
  auto r = client_->get(url("/status/500"));
  ASSERT_TRUE(finished(r));
  EXPECT_EQ(r->error(), "HTTP/1.1 500 Internal Server Error");
}

TEST_F(WebClientTest, RefusedConnectionReadsCannotConnect) {
  int port = 0;
  ::close(openListener(port));  // the port is free again and nobody listens on it
  auto r = client_->get("http://127.0.0.1:" + std::to_string(port) + "/");
  ASSERT_TRUE(finished(r));
  EXPECT_EQ(r->error(), "Cannot connect to destination host");
  // No status line was received, so there is no code to report.
  EXPECT_EQ(r->responseCode(), 0);
}

TEST_F(WebClientTest, ParallelDownloadsStreamIntoTheirFiles) {
  std::vector<std::shared_ptr<WebRequest>> requests;
  for (int i = 0; i < 5; ++i) {
    WebRequestOptions options;
    options.saveToFile = dir_ / ("big" + std::to_string(i) + ".bin");
    // All five are started before the first is waited for, so the transfers overlap and a chunk
    // written to the wrong file would break the comparison below.
    requests.push_back(client_->get(url("/big"), options));
  }
  const std::string expected = pattern(kBigSize);
  for (int i = 0; i < 5; ++i) {
    auto& r = requests[static_cast<std::size_t>(i)];
    ASSERT_TRUE(finished(r));
    EXPECT_EQ(r->error(), "");
    EXPECT_TRUE(r->data().empty()) << "a saved body is not kept in memory";
    EXPECT_EQ(r->bytesReceived(), kBigSize);
    EXPECT_EQ(r->contentLength(), static_cast<std::int64_t>(kBigSize));
    // Compared inside EXPECT_TRUE, since EXPECT_EQ would print both 6 MiB strings on a mismatch.
    EXPECT_TRUE(readFile(dir_ / ("big" + std::to_string(i) + ".bin")) == expected) << "file " << i;
  }
}

TEST_F(WebClientTest, SaveToFileWritesOnlySuccessfulBodies) {
  const std::string target = dir_ / "saved.txt";
  writeFile(target, "previous");
  WebRequestOptions options;
  options.saveToFile = target;

  auto failed = client_->get(url("/status/404"), options);
  ASSERT_TRUE(finished(failed));
  EXPECT_EQ(failed->error(), "HTTP/1.1 404 Not Found");
  EXPECT_EQ(readFile(target), "previous") << "an error page must not replace the file";

  // A successful body of no bytes still replaces the file: "previous" has to go although no data
  // ever arrives to be written.
  auto empty = client_->get(url("/empty"), options);
  ASSERT_TRUE(finished(empty));
  EXPECT_EQ(empty->error(), "");
  EXPECT_TRUE(files_.exists(target));
  EXPECT_EQ(files_.fileSize(target), 0u);
}

TEST_F(WebClientTest, FormPostIsUrlEncoded) {
  // Covers the encoding rules: a space becomes %20 and not a plus, the form's own separators are
  // escaped, UTF-8 is escaped byte by byte, and an empty value keeps its name and equals sign. The
  // pairs stay in the order given.
  auto r = client_->postForm(url("/echo"), {{"name", "a b"}, {"sym", "&=+%"}, {"utf8", "\xE4\xB8\xAD"}, {"empty", ""}});
  ASSERT_TRUE(finished(r));
  ASSERT_EQ(r->error(), "");
  EXPECT_EQ(r->text(),
            "application/x-www-form-urlencoded\n"
            "&=+%\n"
            "name=a%20b&sym=%26%3D%2B%25&utf8=%E4%B8%AD&empty=");
}

TEST_F(WebClientTest, ConnectionsAreReused) {
  auto first = client_->get(url("/port"));
  ASSERT_TRUE(finished(first));
  // Sent only after the first has finished; while that one was still running, its connection would
  // not be free for reuse.
  auto second = client_->get(url("/port"));
  ASSERT_TRUE(finished(second));
  ASSERT_EQ(first->error(), "");
  EXPECT_EQ(first->text(), second->text()) << "the second request should reuse the first one's connection";
}

TEST_F(WebClientTest, AbortEndsTheTransferAtOnce) {
  RawServer server("", /*hold=*/true);
  auto r = client_->get(server.url());
  // Waits until the request has reached the server, so that abort() meets an open transfer and not
  // one still connecting.
  ASSERT_TRUE(waitFor([&] { return server.requests() == 1; }));
  EXPECT_FALSE(r->isDone());
  r->abort();
  // Checked without polling: the request is done as soon as abort() returns. The socket may be
  // closed a little later, so that is polled for below.
  EXPECT_TRUE(r->isDone());
  EXPECT_EQ(r->error(), "Request aborted");
  EXPECT_TRUE(waitFor([&] { return server.peerClosed(); }));
}

TEST_F(WebClientTest, DroppingTheLastReferenceAborts) {
  RawServer server("", /*hold=*/true);
  auto r = client_->get(server.url());
  ASSERT_TRUE(waitFor([&] { return server.requests() == 1; }));
  // With the request gone there is nothing left to ask, so the abort is observed from the server's
  // side. It also shows that the client does not keep an abandoned transfer going.
  r.reset();
  EXPECT_TRUE(waitFor([&] { return server.peerClosed(); }));
}

TEST_F(WebClientTest, ClientShutdownAbortsWhatIsStillRunning) {
  RawServer server("", /*hold=*/true);
  auto r = client_->get(server.url());
  ASSERT_TRUE(waitFor([&] { return server.requests() == 1; }));
  // Destroying the client settles its open requests before it returns, so the request, which
  // outlives the client, is done without any polling.
  client_.reset();
  EXPECT_TRUE(r->isDone());
  EXPECT_EQ(r->error(), "Request aborted");
  r->abort();  // harmless once the client is gone
}

TEST_F(WebClientTest, SilentServerTimesOut) {
  RawServer server("", /*hold=*/true);
  WebRequestOptions options;
  // The server accepts the request and then says nothing, so only this limit can end the transfer
  // before finished() gives up.
  options.timeoutSeconds = 0.2;
  auto r = client_->get(server.url(), options);
  ASSERT_TRUE(finished(r));
  EXPECT_EQ(r->error(), "Request timeout");
}

TEST_F(WebClientTest, LocalUrlsReadFromDisk) {
  const std::string big = pattern(3 * 1024 * 1024 + 7);  // several read chunks
  writeFile(dir_ / "data/big.bin", big);
  writeFile(dir_ / "content/sub/a b.txt", "packaged");
  struct Case {
    std::string url;
    std::string body;
  };
  // An empty host and localhost mean the same in file: URLs. Paths are percent-decoded and a query
  // is dropped, so "a%20b.txt?v=123" opens "a b.txt". For jar: URLs the archive's path does not
  // matter: what follows !/assets is looked up in the content folder, and a doubled slash is
  // tolerated.
  const std::vector<Case> cases = {
      {"file://" + (dir_ / "data/big.bin"), big},
      {"file://localhost" + (dir_ / "data/big.bin"), big},
      {"file://" + (dir_ / "content/sub/a%20b.txt") + "?v=123", "packaged"},
      {"jar:file:///data/app/com.example-1/base.apk!/assets/sub/a b.txt", "packaged"},
      {"jar:file:///data/app/base.apk!/assets//sub/a%20b.txt", "packaged"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    auto r = client_->get(c.url);
    ASSERT_TRUE(finished(r));
    EXPECT_EQ(r->error(), "");
    // A local read that succeeds reports 200, so callers can treat it like an HTTP response.
    EXPECT_EQ(r->responseCode(), 200);
    EXPECT_EQ(r->contentLength(), static_cast<std::int64_t>(c.body.size()));
    EXPECT_TRUE(r->text() == c.body);
  }

  WebRequestOptions options;
  options.saveToFile = dir_ / "copy.bin";
  auto copy = client_->get("file://" + (dir_ / "data/big.bin"), options);
  ASSERT_TRUE(finished(copy));
  EXPECT_EQ(copy->error(), "");
  EXPECT_TRUE(readFile(dir_ / "copy.bin") == big);
}

TEST_F(WebClientTest, LocalUrlFailuresNameTheProblem) {
  // This file really exists where the first URLs below would lead, so their error has to come from
  // the refusal and not from a missing file.
  writeFile(dir_ / "outside.txt", "secret");
  writeFile(dir_ / "content/inside.txt", "fine");
  // A path that climbs out of the assets folder is refused, also from a subfolder, and also when
  // the dots are percent-encoded, so the check has to look at the decoded path.
  for (const char* url : {
           "jar:file://x.apk!/assets/../outside.txt",
           "jar:file://x.apk!/assets/sub/../../outside.txt",
           "jar:file://x.apk!/assets/%2E%2E/outside.txt",
           "jar:file://x.apk!/assets/..",
       }) {
    SCOPED_TRACE(url);
    auto r = client_->get(url);
    ASSERT_TRUE(finished(r));
    EXPECT_NE(r->error().find("refused"), std::string::npos) << r->error();
    EXPECT_TRUE(r->data().empty());
  }
  const std::string missing = dir_ / "content/missing.txt";
  for (const std::string& url : {"file://" + missing, std::string("jar:file://x.apk!/assets/missing.txt")}) {
    SCOPED_TRACE(url);
    auto r = client_->get(url);
    ASSERT_TRUE(finished(r));
    // Both URL forms lead to the same path on disk, and the message names that path, not the URL.
    EXPECT_EQ(r->error(), "No such file or directory: " + missing);
    EXPECT_EQ(r->responseCode(), 0);
  }
}

TEST_F(WebClientTest, BodiesStopAtTheirBound) {
  const std::string target = dir_ / "saved.bin";
  const std::string local = dir_ / "data/local.bin";
  writeFile(local, std::string(5000, 'l'));
  const std::string tooLarge = "Response body too large: more than ";
  struct Case {
    std::string name;
    std::string url;
    bool toFile;
    std::optional<std::uint64_t> bound;
    std::string error;  // "" for success
  };
  // The bound is inclusive: 11 bytes pass at 11 and fail at 10, and the local file of 5000 passes
  // at 5000 and fails at 4999. A length announced in the head is enough to refuse the body;
  // without one, the transfer stops on reaching the bound. For an error page the HTTP status is
  // reported, not the size.
  const std::vector<Case> cases = {
      // An endless body in memory stops at the default bound when the caller names none.
      {"endless, default bound", url("/endless"), false, std::nullopt,
       tooLarge + std::to_string(platform::kDefaultMaxBodyBytes) + " bytes"},
      {"endless, own bound", url("/endless"), false, 1 << 20, tooLarge + "1048576 bytes"},
      {"endless, to a file", url("/endless"), true, 300000, tooLarge + "300000 bytes"},
      {"endless error page", url("/endless?status=500"), false, 1 << 20, "HTTP/1.1 500 Internal Server Error"},
      {"announced above the bound", url("/big"), true, 100, tooLarge + "100 bytes"},
      {"announced above the bound, in memory", url("/hello"), false, 10, tooLarge + "10 bytes"},
      {"exactly the bound", url("/hello"), false, 11, ""},
      {"local file above the bound", "file://" + local, true, 4999, tooLarge + "4999 bytes"},
      {"local file at the bound", "file://" + local, false, 5000, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WebRequestOptions options;
    if (c.toFile) options.saveToFile = target;
    options.maxBodyBytes = c.bound;
    auto r = client_->get(c.url, options);
    ASSERT_TRUE(finished(r));
    EXPECT_EQ(r->error(), c.error);
    // IsBodyTooLarge() has to recognise exactly the size errors; the endless error page is cut
    // short too but must not count as one.
    EXPECT_EQ(platform::IsBodyTooLarge(r->error()), c.error.starts_with(tooLarge));
    const std::uint64_t bound = c.bound.value_or(platform::kDefaultMaxBodyBytes);
    EXPECT_LE(r->bytesReceived(), bound) << "no byte past the bound is taken";
    EXPECT_LE(r->data().size(), bound);
    // The file check holds for the cases kept in memory as well, because all cases share one
    // target and none of them saves a body successfully.
    if (c.error.empty()) continue;
    EXPECT_FALSE(files_.exists(target)) << "a refused body leaves no file";
    if (c.name.starts_with("announced")) {
      EXPECT_EQ(r->bytesReceived(), 0u) << "refused from the head";
    }
  }
}

TEST_F(WebClientTest, FullDiskFailsTheDownloadAndRemovesThePartialFile) {
  const std::string target = dir_ / "big.bin";
  WebRequestOptions options;
  options.saveToFile = target;

  // The body of 6 MiB and 123 bytes cannot fit into 1 MiB.
  files_.setFreeSpace(1024 * 1024);
  auto r = client_->get(url("/big"), options);
  ASSERT_TRUE(finished(r));
  EXPECT_EQ(r->error(), "Disk full: " + target);
  EXPECT_FALSE(files_.exists(target));

  files_.setFreeSpace(std::nullopt);
  // Fails writes to this one path whatever the space left, so even the 11 bytes of /hello end in
  // the same error and leave no file.
  files_.failWrites([&](const std::string& path) { return path == target; }, "Disk full");
  auto injected = client_->get(url("/hello"), options);
  ASSERT_TRUE(finished(injected));
  EXPECT_EQ(injected->error(), "Disk full: " + target);
  EXPECT_FALSE(files_.exists(target));
}

}  // namespace
