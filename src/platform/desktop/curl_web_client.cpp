#include "platform/desktop/curl_web_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cmath>
#include <list>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/file_system.h"

namespace platform {
namespace {

constexpr std::string_view kAborted = "Request aborted";
constexpr std::string_view kTimeout = "Request timeout";
// Upper bound on one idle sleep of the I/O thread; submit, wake and stop cut it short with
// curl_multi_wakeup.
constexpr int kIdlePollMs = 1000;
// A server's Content-Length is only a hint for how much memory to set aside.
constexpr std::int64_t kMaxReserve = 64ll * 1024 * 1024;

using SteadyClock = std::chrono::steady_clock;

// What one request shares between the main thread and the I/O thread.
struct RequestState {
  RequestState(std::string u, WebRequestOptions o, bool isPost, FormFields f)
      : url(std::move(u)), options(std::move(o)), post(isPost), fields(std::move(f)) {}

  // Fixed at creation.
  const std::string url;
  const WebRequestOptions options;
  const bool post;
  const FormFields fields;

  std::atomic<bool> done{false};  // released by the I/O thread after error and body are final
  // Set once by abort and not cleared; the I/O thread looks at it between turns, on incoming data
  // and again in finish.
  std::atomic<bool> abortRequested{false};
  // Stays 0 until a status line has been read or a local file opened.
  std::atomic<long> responseCode{0};
  std::atomic<std::uint64_t> bytesReceived{0};
  // -1 means unknown, which progress reports as 0 until the request is done.
  std::atomic<std::int64_t> contentLength{-1};

  std::mutex bodyMutex;  // guards body until done; the I/O thread appends, readers copy
  std::vector<std::uint8_t> body;
  std::string error;  // written only by the I/O thread, before done
};

// Lowers ASCII letters only, whatever the locale. If s is shorter than n the result is shorter
// too, so comparing it with a prefix of length n simply fails.
std::string lowerPrefix(std::string_view s, std::size_t n) {
  std::string out(s.substr(0, n));
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Drops "?query" and "#fragment" and decodes %XX escapes (a stray "%" stays as it is).
std::string decodeUrlPath(std::string_view s) {
  // npos is the largest size value, so min picks whichever delimiter comes first, or the whole
  // string when there is neither.
  s = s.substr(0, std::min(s.find('?'), s.find('#')));
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    int hi, lo;
    // Both digits must exist and be hexadecimal. "%41" gives 4 * 16 + 1 = 65, the letter A, while
    // a "%4" at the end is copied as it stands.
    if (s[i] == '%' && i + 2 < s.size() && (hi = hexValue(s[i + 1])) >= 0 && (lo = hexValue(s[i + 2])) >= 0) {
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Compares whole segments: "a/../b" matches but "a..b" does not. The loop condition includes start
// == size so that the text after the last slash is looked at as well.
bool hasDotDotSegment(std::string_view path) {
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = std::min(path.find('/', start), path.size());
    if (path.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return false;
}

// For a file:// or packaged-content URL, the file it names (or an error text); nullopt for
// any other URL.
struct LocalTarget {
  std::string path;
  std::string error;
};

// Scheme names are matched in any letter case. For a jar URL the archive's own path is ignored and
// what follows "!/assets/" is looked up under packagedFolder. When error is set the caller must
// not use path.
std::optional<LocalTarget> localTarget(const std::string& url, const std::string& packagedFolder) {
  static constexpr std::string_view kFile = "file://";
  static constexpr std::string_view kJar = "jar:file://";
  static constexpr std::string_view kAssets = "!/assets";
  LocalTarget target;
  if (lowerPrefix(url, kJar.size()) == kJar) {
    std::string_view rest(url);
    auto marker = rest.find(kAssets, kJar.size());
    // With no marker this unsigned sum wraps around, so the test below looks at marker before it
    // uses after.
    std::size_t after = marker + kAssets.size();
    // The marker must end the URL or be followed by a slash, so "!/assetsX" is not taken for the
    // assets folder.
    if (marker == std::string_view::npos || (after < rest.size() && rest[after] != '/')) {
      target.error = "Unsupported packaged content URL: " + url;
      return target;
    }
    // Skips the slash after the marker. When the URL ends right at "!/assets", after + 1 lies past
    // the end and substr would throw, hence the min.
    std::string inner = decodeUrlPath(rest.substr(std::min(after + 1, rest.size())));
    // Tested after decoding, so that "%2e%2e" and "%00" are caught like their plain forms.
    if (hasDotDotSegment(inner) || inner.find('\0') != std::string::npos) {
      target.error = "Path outside the packaged content refused: " + url;
      return target;
    }
    // Joined as text: a leading "/" in inner must not make it an absolute path.
    target.path = packagedFolder + "/" + inner;
    return target;
  }
  if (lowerPrefix(url, kFile.size()) == kFile) {
    std::string_view rest = std::string_view(url).substr(kFile.size());
    if (lowerPrefix(rest, 10) == "localhost/") rest.remove_prefix(9);
    target.path = decodeUrlPath(rest);
    if (target.path.empty() || target.path.find('\0') != std::string::npos) target.error = "Invalid file URL: " + url;
    return target;
  }
  return std::nullopt;
}

// Stands in for a missing reason phrase. There are no 2xx entries because statusError is called
// only for codes outside 200 to 299.
std::string_view standardReason(long code) {
  switch (code) {
    case 300:
      return "Multiple Choices";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 303:
      return "See Other";
    case 304:
      return "Not Modified";
    case 305:
      return "Use Proxy";
    case 307:
      return "Temporary Redirect";
    case 308:
      return "Permanent Redirect";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 402:
      return "Payment Required";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 406:
      return "Not Acceptable";
    case 407:
      return "Proxy Authentication Required";
    case 408:
      return "Request Timeout";
    case 409:
      return "Conflict";
    case 410:
      return "Gone";
    case 411:
      return "Length Required";
    case 412:
      return "Precondition Failed";
    case 413:
      return "Payload Too Large";
    case 414:
      return "URI Too Long";
    case 415:
      return "Unsupported Media Type";
    case 416:
      return "Range Not Satisfiable";
    case 417:
      return "Expectation Failed";
    case 418:
      return "I'm a teapot";
    case 421:
      return "Misdirected Request";
    case 422:
      return "Unprocessable Entity";
    case 425:
      return "Too Early";
    case 426:
      return "Upgrade Required";
    case 428:
      return "Precondition Required";
    case 429:
      return "Too Many Requests";
    case 431:
      return "Request Header Fields Too Large";
    case 451:
      return "Unavailable For Legal Reasons";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    case 504:
      return "Gateway Timeout";
    case 505:
      return "HTTP Version Not Supported";
    case 507:
      return "Insufficient Storage";
    case 508:
      return "Loop Detected";
    case 511:
      return "Network Authentication Required";
    default:
      return "Unknown Error";
  }
}

std::string statusError(long code, const std::string& reason) {
  // The engine words every status error as HTTP/1.1, whatever the protocol was.
  return "HTTP/1.1 " + std::to_string(code) + " " + (reason.empty() ? std::string(standardReason(code)) : reason);
}

// The common connection failures get fixed wording. For the rest, detail is the transfer's error
// buffer, preferred over curl's general text for the code when curl has filled it.
std::string curlErrorText(CURLcode code, const char* detail) {
  switch (code) {
    case CURLE_COULDNT_CONNECT:
      return "Cannot connect to destination host";
    case CURLE_COULDNT_RESOLVE_HOST:
      return "Cannot resolve destination host";
    case CURLE_COULDNT_RESOLVE_PROXY:
      return "Cannot resolve proxy";
    case CURLE_OPERATION_TIMEDOUT:
      return std::string(kTimeout);
    default:
      return detail && *detail ? std::string(detail) : std::string(curl_easy_strerror(code));
  }
}

// Returns a view into the argument's text, so the result must not outlive it.
std::string_view trimLine(std::string_view s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ' || s.back() == '\t'))
    s.remove_suffix(1);
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

// The prefix must already be lower case, since only s is lowered.
bool startsWithIgnoringCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && lowerPrefix(s, prefix.size()) == prefix;
}

// The most body bytes a request takes (see WebRequestOptions::maxBodyBytes).
std::uint64_t bodyLimit(const WebRequestOptions& options) {
  // An explicit limit applies to both kinds of request. Without one, a body kept in memory gets
  // the default bound and a saved one is practically unbounded.
  if (options.maxBodyBytes) return *options.maxBodyBytes;
  return options.saveToFile.empty() ? kDefaultMaxBodyBytes : UINT64_MAX;
}

std::string tooLargeError(std::uint64_t limit) {
  return std::string(kBodyTooLarge) + ": more than " + std::to_string(limit) + " bytes";
}

}  // namespace

// The I/O thread, its multi handle and the queue of requests waiting to start.
class CurlTransport {
 public:
  CurlTransport(FileSystem& files, std::string packagedFolder, CurlWebClientOptions options);
  ~CurlTransport();

  void submit(const std::shared_ptr<RequestState>& state);
  void wake();
  void stop();

 private:
  // One running request; lives on the I/O thread only.
  struct Transfer {
    explicit Transfer(std::shared_ptr<RequestState> s) : state(std::move(s)) {}
    // The easy handle must already be detached from the multi handle, which finishAndErase takes
    // care of. The header list goes last because curl uses it without copying.
    ~Transfer() {
      if (easy) curl_easy_cleanup(easy);
      curl_slist_free_all(headers);
    }
    std::shared_ptr<RequestState> state;
    // Way back to the transport for the static curl callbacks, which are handed only the Transfer.
    CurlTransport* transport = nullptr;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    // Curl reads the body from here without copying it, so it must stay unchanged until the
    // transfer ends.
    std::string postBody;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    long statusCode = 0;  // of the latest response head
    std::string reason;   // its reason phrase
    // From the head being read; copied to the shared contentLength only when that head is
    // complete.
    std::int64_t announcedLength = -1;
    std::unique_ptr<FileWriter> writer;  // saveToFile, opened at the first byte
    // Lets finish remove only a file this transfer opened for its body: a request that fails
    // before its first byte leaves an existing target alone.
    bool fileCreated = false;
    // Why accept or readHeaderLine stopped the transfer; complete prefers it to curl's general
    // write error.
    std::string writeError;
    // Being set is also what marks a transfer as local for pumpFiles.
    std::unique_ptr<FileReader> reader;  // file:// and packaged content
    // Checked only for local files; HTTP transfers rely on curl's own timeout.
    std::optional<SteadyClock::time_point> deadline;
    std::uint64_t limit = UINT64_MAX;  // bodyLimit of the options

    // One line of a response head, as curl hands it over; false stops the transfer (with
    // writeError set).
    bool readHeaderLine(std::string_view line);
    bool success() const { return statusCode >= 200 && statusCode < 300; }
  };
  using Transfers = std::list<std::unique_ptr<Transfer>>;

  void run();
  void start(const std::shared_ptr<RequestState>& state);
  void startHttp(std::unique_ptr<Transfer> t);
  void startFile(std::unique_ptr<Transfer> t, const std::string& path);
  bool pumpFiles();
  void complete(Transfer* t, CURLcode result);
  void finishAndErase(Transfers::iterator it, std::string error);
  void finish(Transfer& t, std::string error);
  bool accept(Transfer& t, const char* data, std::size_t n);

  static std::size_t onWrite(char* data, std::size_t size, std::size_t n, void* user);
  static std::size_t onHeader(char* data, std::size_t size, std::size_t n, void* user);

  FileSystem& files_;
  const std::string packagedFolder_;
  const CurlWebClientOptions options_;
  // Once the thread runs, other threads call nothing but curl_multi_wakeup on it, and the I/O
  // thread frees it as it ends.
  CURLM* multi_;

  std::mutex mutex_;  // guards pending_, stopping_, multiAlive_
  std::vector<std::shared_ptr<RequestState>> pending_;
  bool stopping_ = false;
  bool multiAlive_ = true;

  // I/O thread only.
  Transfers active_;
  // One buffer serves all local files, since pumpFiles reads them one after another.
  std::vector<char> readBuffer_;

  std::thread thread_;
};

namespace {

// The caller's side of a request. It holds the transport weakly, so a request may outlive the
// client without keeping the transport alive.
class CurlWebRequest final : public WebRequest {
 public:
  CurlWebRequest(std::shared_ptr<RequestState> state, std::weak_ptr<CurlTransport> transport)
      : state_(std::move(state)), transport_(std::move(transport)) {}

  // Dropping an unfinished request cancels it and blocks until the I/O thread has finished it.
  ~CurlWebRequest() override { abort(); }

  const std::string& url() const override { return state_->url; }
  // The acquire pairs with the release in finish: once this returns true, error and body can be
  // read without a lock.
  bool isDone() const override { return state_->done.load(std::memory_order_acquire); }
  // Empty while running as well as after success, so check isDone first.
  std::string error() const override { return isDone() ? state_->error : std::string(); }
  long responseCode() const override { return state_->responseCode.load(std::memory_order_relaxed); }

  // With 512 of 2048 bytes received this gives 0.25. An unknown or zero length gives 0 until done,
  // and the min holds the value at 1 if more arrives than was announced.
  float progress() const override {
    if (isDone()) return 1.0f;
    std::int64_t total = contentLength();
    if (total <= 0) return 0.0f;
    double fraction = static_cast<double>(bytesReceived()) / static_cast<double>(total);
    return static_cast<float>(std::min(fraction, 1.0));
  }

  std::uint64_t bytesReceived() const override { return state_->bytesReceived.load(std::memory_order_relaxed); }
  std::int64_t contentLength() const override { return state_->contentLength.load(std::memory_order_relaxed); }

  // While running, the returned reference is to partial_, which the next call may change or empty;
  // once done it is to the final body. With saveToFile the body stays empty.
  const std::vector<std::uint8_t>& data() const override {
    if (isDone()) {
      // Swapping with a temporary gives the memory back, which clear would not do.
      if (!partial_.empty()) std::vector<std::uint8_t>().swap(partial_);
      return state_->body;
    }
    // While running, the caller gets its own copy; only the new bytes are copied each time.
    std::lock_guard lock(state_->bodyMutex);
    // The body only grows at its end, so what was copied before still matches. With 100 bytes in
    // partial_ and 150 in body, the last 50 are added.
    partial_.insert(partial_.end(), state_->body.begin() + static_cast<std::ptrdiff_t>(partial_.size()),
                    state_->body.end());
    return partial_;
  }

  // Blocks until the I/O thread has finished the request, so it must not be called on that thread,
  // for instance from onDone, for another request that is still running.
  void abort() override {
    if (isDone()) return;
    // Stored before the wake-up, so the turn that follows it sees the request to abort.
    state_->abortRequested.store(true);
    if (auto transport = transport_.lock()) transport->wake();
    // The I/O thread answers at its next turn; it finishes every request before it exits.
    state_->done.wait(false, std::memory_order_acquire);
  }

 private:
  std::shared_ptr<RequestState> state_;
  std::weak_ptr<CurlTransport> transport_;
  mutable std::vector<std::uint8_t> partial_;  // main thread only
};

}  // namespace

CurlTransport::CurlTransport(FileSystem& files, std::string packagedFolder, CurlWebClientOptions options)
    : files_(files), packagedFolder_(std::move(packagedFolder)), options_(std::move(options)) {
  static std::once_flag globalInit;
  // Curl's global setup has to come before its other calls and is shared by all transports in the
  // process.
  std::call_once(globalInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  multi_ = curl_multi_init();
  if (!multi_) throw std::runtime_error("curl_multi_init failed");
  if (options_.maxConnectionsPerHost > 0)
    curl_multi_setopt(multi_, CURLMOPT_MAX_HOST_CONNECTIONS, options_.maxConnectionsPerHost);
  // Must not be empty, because pumpFiles takes a read of 0 bytes for the end of the file.
  readBuffer_.resize(std::max<std::size_t>(options_.bufferSize, 4096));
  // Started last, as run uses the multi handle and the buffer at once.
  thread_ = std::thread([this] { run(); });
}

CurlTransport::~CurlTransport() { stop(); }

// Leaves the state either queued or already done, so a caller waiting on it is released even
// during shutdown.
void CurlTransport::submit(const std::shared_ptr<RequestState>& state) {
  {
    std::lock_guard lock(mutex_);
    if (!stopping_) {
      // Reported under the lock, before the I/O thread can take the request, so the matching
      // workEnded in finish cannot come first.
      if (options_.wake) options_.wake->workBegun();
      pending_.push_back(state);
      curl_multi_wakeup(multi_);
      return;
    }
  }
  // The client is shutting down: nothing will run this request.
  state->error = std::string(kAborted);
  // No workBegun was reported on this path, so there is no workEnded either.
  state->done.store(true, std::memory_order_release);
  state->done.notify_all();
}

void CurlTransport::wake() {
  std::lock_guard lock(mutex_);
  // The I/O thread clears multiAlive_ and frees the handle under this same mutex, so a late
  // wake-up cannot reach a freed handle.
  if (multiAlive_) curl_multi_wakeup(multi_);
}

// Only the first call does the work; a later one, such as the destructor's after the client has
// stopped the transport, returns at once.
void CurlTransport::stop() {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    stopping_ = true;
    curl_multi_wakeup(multi_);
  }
  // Joined with the mutex released: run needs it to notice stopping_ and again to clean up.
  if (thread_.joinable()) thread_.join();
}

// One turn takes the queue, ends aborted transfers, starts new ones, lets curl and the local files
// move on, then sleeps until there is something to do.
void CurlTransport::run() {
  for (;;) {
    std::vector<std::shared_ptr<RequestState>> incoming;
    bool stop;
    {
      std::lock_guard lock(mutex_);
      // Taking the whole queue in one swap keeps the lock short, so callers can submit while
      // requests are being started.
      incoming.swap(pending_);
      stop = stopping_;
    }
    // Aborts first, so an aborted transfer gets no further turn (and its caller, waiting in
    // abort(), is released as soon as possible).
    for (auto it = active_.begin(); it != active_.end();) {
      // Taken before the current element may be erased; erasing from a list leaves the other
      // iterators valid.
      auto next = std::next(it);
      if ((*it)->state->abortRequested.load() || stop) finishAndErase(it, std::string(kAborted));
      it = next;
    }
    if (stop) {
      for (auto& state : incoming) {
        // A bare Transfer without handle or files is enough for finish to report the abort and
        // balance workBegun.
        Transfer t(state);
        finish(t, std::string(kAborted));
      }
      break;
    }
    for (auto& state : incoming) start(state);

    int running = 0;
    curl_multi_perform(multi_, &running);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
      if (msg->msg != CURLMSG_DONE) continue;
      Transfer* t = nullptr;
      curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
      // The result is passed by value, because complete removes the easy handle and msg must not
      // be read after that.
      complete(t, msg->data.result);
    }
    bool fileWork = pumpFiles();
    // A timeout of 0 keeps local reads going without a pause. Otherwise socket activity, curl's
    // own timers or a wake-up end the sleep early.
    curl_multi_poll(multi_, nullptr, 0, fileWork ? 0 : kIdlePollMs, nullptr);
  }
  // Each transfer has been finished and erased by now, so no easy handle is still attached, and
  // stopping_ keeps new requests out of the queue.
  std::lock_guard lock(mutex_);
  multiAlive_ = false;
  curl_multi_cleanup(multi_);
  multi_ = nullptr;
}

void CurlTransport::start(const std::shared_ptr<RequestState>& state) {
  auto t = std::make_unique<Transfer>(state);
  t->transport = this;
  t->limit = bodyLimit(state->options);
  // Aborted while still queued: ends here before a connection or file is opened.
  if (state->abortRequested.load()) {
    finish(*t, std::string(kAborted));
    return;
  }
  // Zero or a negative value means no time limit. The clock starts here, not when the request was
  // submitted.
  if (state->options.timeoutSeconds > 0)
    t->deadline = SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(
                                           std::chrono::duration<double>(state->options.timeoutSeconds));
  // Local URLs are settled before curl is involved; they would be refused by the protocol list in
  // startHttp.
  if (auto local = localTarget(state->url, packagedFolder_)) {
    if (!local->error.empty())
      finish(*t, local->error);
    else
      startFile(std::move(t), local->path);
    return;
  }
  startHttp(std::move(t));
}

void CurlTransport::startHttp(std::unique_ptr<Transfer> t) {
  CURL* e = curl_easy_init();
  if (!e) {
    finish(*t, "Cannot create a curl handle");
    return;
  }
  t->easy = e;
  const RequestState& s = *t->state;
  curl_easy_setopt(e, CURLOPT_URL, s.url.c_str());
  // Lets run find the Transfer again from the easy handle of a finished message.
  curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorBuffer);
  // Keeps curl from using signals for timeouts, which does not work in a program with several
  // threads.
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  // Never let a server's redirect reach file:// or any other scheme.
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(e, CURLOPT_BUFFERSIZE,
                   static_cast<long>(std::clamp<std::size_t>(options_.bufferSize, 1024, CURL_MAX_READ_SIZE)));
  curl_easy_setopt(e, CURLOPT_TCP_KEEPALIVE, 1L);
  curl_easy_setopt(e, CURLOPT_USERAGENT, options_.userAgent.c_str());
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &CurlTransport::onWrite);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &CurlTransport::onHeader);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());
  if (s.options.timeoutSeconds > 0) {
    // Rounded up, so 0.0015 seconds becomes 2 ms. A value of 0 must not reach curl, where it means
    // no timeout.
    auto ms = static_cast<long>(std::ceil(s.options.timeoutSeconds * 1000));
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, std::max(ms, 1L));
  }
  if (s.post) {
    for (const auto& [name, value] : s.fields) {
      // Names and values are escaped so that "&" or "=" inside them cannot split a field: a field
      // q with the value "x y&z" becomes "q=x%20y%26z".
      char* n = curl_easy_escape(e, name.data(), static_cast<int>(name.size()));
      char* v = curl_easy_escape(e, value.data(), static_cast<int>(value.size()));
      if (!t->postBody.empty()) t->postBody += '&';
      t->postBody.append(n ? n : "").append("=").append(v ? v : "");
      curl_free(n);
      curl_free(v);
    }
    t->headers = curl_slist_append(t->headers, "Content-Type: application/x-www-form-urlencoded");
    // Send the body at once rather than waiting for a "100 Continue" first.
    t->headers = curl_slist_append(t->headers, "Expect:");
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t->postBody.size()));
    // Also makes the request a POST. Curl keeps this pointer, so postBody is complete before it is
    // handed over.
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, t->postBody.c_str());
  }
  // On failure the handle was not attached, so the Transfer can free it when t goes out of scope.
  if (CURLMcode mc = curl_multi_add_handle(multi_, e); mc != CURLM_OK) {
    finish(*t, curl_multi_strerror(mc));
    return;
  }
  // Only the owning pointer moves; the Transfer keeps its address, which curl holds for its
  // callbacks and error buffer.
  active_.push_back(std::move(t));
}

void CurlTransport::startFile(std::unique_ptr<Transfer> t, const std::string& path) {
  RequestState& s = *t->state;
  try {
    t->reader = files_.openRead(path);
  } catch (const IoError& e) {
    finish(*t, e.what());
    return;
  }
  // A local file counts as a 200 response; without a success code, accept would drop the bytes
  // meant for saveToFile.
  t->statusCode = 200;
  s.responseCode.store(200);
  auto size = static_cast<std::int64_t>(t->reader->size());
  s.contentLength.store(size);
  // The size is known up front, so a file over the limit is refused before any of it is read.
  if (static_cast<std::uint64_t>(size) > t->limit) {
    finish(*t, tooLargeError(t->limit));
    return;
  }
  if (s.options.saveToFile.empty()) {
    std::lock_guard lock(s.bodyMutex);
    s.body.reserve(static_cast<std::size_t>(std::min(size, kMaxReserve)));
  }
  active_.push_back(std::move(t));
}

// Reads at most one buffer per file and turn, so a large file does not hold up the other
// transfers. Returns true if some file may have more to read.
bool CurlTransport::pumpFiles() {
  bool work = false;
  auto now = SteadyClock::now();
  for (auto it = active_.begin(); it != active_.end();) {
    auto next = std::next(it);
    Transfer& t = **it;
    if (!t.reader) {
      it = next;
      continue;
    }
    // Looked at between reads, so a single read is not interrupted by the deadline.
    if (t.deadline && now >= *t.deadline) {
      finishAndErase(it, std::string(kTimeout));
    } else {
      try {
        std::size_t n = t.reader->read(readBuffer_.data(), readBuffer_.size());
        // End of the file, which is success: finish gets an empty error.
        if (n == 0)
          finishAndErase(it, "");
        else if (!accept(t, readBuffer_.data(), n))
          finishAndErase(it, t.writeError.empty() ? std::string(kAborted) : t.writeError);
        else
          work = true;
      } catch (const std::exception& e) {
        finishAndErase(it, e.what());
      }
    }
    it = next;
  }
  return work;
}

// Picks the error by priority: an abort, then a status outside 200 to 299 (a 404 is CURLE_OK to
// curl), then the reason accept or the header reader stored, then curl's own text.
void CurlTransport::complete(Transfer* t, CURLcode result) {
  std::string error;
  if (t->state->abortRequested.load()) {
    error = kAborted;
  } else if (result == CURLE_OK) {
    if (t->statusCode < 200 || t->statusCode >= 300) error = statusError(t->statusCode, t->reason);
  } else if (result == CURLE_WRITE_ERROR && !t->writeError.empty()) {
    error = t->writeError;
  } else {
    error = curlErrorText(result, t->errorBuffer);
  }
  auto it = std::find_if(active_.begin(), active_.end(), [t](const auto& p) { return p.get() == t; });
  if (it != active_.end()) finishAndErase(it, std::move(error));
}

// Invalidates the iterator and destroys the Transfer, so callers take the next iterator beforehand
// and do not touch the transfer afterwards.
void CurlTransport::finishAndErase(Transfers::iterator it, std::string error) {
  Transfer& t = **it;
  // Detached first, so the connection goes back to the cache (or is closed when cut short).
  if (t.easy) curl_multi_remove_handle(multi_, t.easy);
  finish(t, std::move(error));
  active_.erase(it);
}

// Where each request that reached the I/O thread ends. The target file is closed or removed before
// done is published, so a caller that sees isDone finds the file in its final state.
void CurlTransport::finish(Transfer& t, std::string error) {
  RequestState& s = *t.state;
  // An abort wins even over a transfer that has just succeeded, and the file it wrote is then
  // removed below.
  if (s.abortRequested.load()) error = kAborted;
  const std::string& target = s.options.saveToFile;
  if (!target.empty()) {
    if (t.writer) {
      try {
        // Closing can still report a failed write, which turns a success into an error; an earlier
        // error is kept.
        t.writer->close();
      } catch (const IoError& e) {
        if (error.empty()) error = e.what();
      }
      t.writer.reset();
    } else if (error.empty()) {
      // An empty body still yields its (empty) file.
      try {
        files_.openWrite(target)->close();
      } catch (const IoError& e) {
        error = e.what();
      }
    }
    if (!error.empty() && t.fileCreated) {
      try {
        files_.remove(target);
      } catch (const IoError&) {
        // The error already tells the caller the download failed.
      }
    }
  }
  t.reader.reset();
  s.error = std::move(error);
  // The release makes error and body visible to whoever reads done as true; the notify wakes a
  // caller blocked in abort.
  s.done.store(true, std::memory_order_release);
  s.done.notify_all();
  // Runs on the I/O thread after done is set, so it sees the finished request, and the other
  // transfers wait until it returns.
  if (s.options.onDone) s.options.onDone();
  if (options_.wake) options_.wake->workEnded();
}

// Takes body bytes from curl or a local file; false stops the transfer. The bound is tested
// against the room left, since adding n to the count could overflow: with a limit of 10 and 8
// received, 2 more bytes pass and 3 are refused.
bool CurlTransport::accept(Transfer& t, const char* data, std::size_t n) {
  RequestState& s = *t.state;
  if (s.abortRequested.load(std::memory_order_relaxed)) return false;
  // A body that never ends (or is far longer than it should be) stops at its bound, before
  // the extra bytes reach memory or the disk.
  if (n > t.limit - std::min(t.limit, s.bytesReceived.load(std::memory_order_relaxed))) {
    // An overlong error page is reported by its status, which tells the caller more than its size.
    t.writeError = t.success() ? tooLargeError(t.limit) : statusError(t.statusCode, t.reason);
    return false;
  }
  if (!s.options.saveToFile.empty()) {
    // Error bodies are dropped so they never overwrite the target.
    if (t.success()) {
      try {
        // Opened only once a successful body has bytes, so a failed response does not create or
        // truncate the target.
        if (!t.writer) {
          t.writer = files_.openWrite(s.options.saveToFile);
          t.fileCreated = true;
        }
        t.writer->write(data, n);
      } catch (const std::exception& e) {
        t.writeError = e.what();
        return false;
      }
    }
  } else {
    try {
      // The caller's thread may be copying the body in data, and growing the vector can move its
      // storage.
      std::lock_guard lock(s.bodyMutex);
      s.body.insert(s.body.end(), reinterpret_cast<const std::uint8_t*>(data),
                    reinterpret_cast<const std::uint8_t*>(data) + n);
    } catch (const std::bad_alloc&) {
      t.writeError = "Out of memory";
      return false;
    }
  }
  // Dropped error bodies are counted too, so the limit ends them as well.
  s.bytesReceived.fetch_add(n, std::memory_order_relaxed);
  return true;
}

std::size_t CurlTransport::onWrite(char* data, std::size_t size, std::size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::size_t bytes = size * n;
  // Any count other than bytes makes curl stop with CURLE_WRITE_ERROR.
  return t->transport->accept(*t, data, bytes) ? bytes : 0;
}

// Curl passes one complete header line per call, line end included. Returning 0 makes it stop with
// CURLE_WRITE_ERROR, and complete then reports writeError if it is set.
std::size_t CurlTransport::onHeader(char* data, std::size_t size, std::size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::size_t bytes = size * n;
  std::string_view line(data, bytes);
  try {
    if (!t->readHeaderLine(line)) return 0;
  } catch (...) {
    // Nothing may be thrown through curl; stop the transfer instead.
    return 0;
  }
  return bytes;
}

// A status line starts a new head, a Content-Length line is remembered, and the blank line
// publishes the length and applies the limit. With redirects this repeats for each response, so
// the last head decides.
bool CurlTransport::Transfer::readHeaderLine(std::string_view line) {
  if (line.starts_with("HTTP/")) {
    // "HTTP/1.1 404 Not Found" or, from HTTP/2, "HTTP/2 404" without a phrase.
    std::string_view rest = trimLine(line);
    // For "HTTP/1.1 404 Not Found" the rest becomes "404 Not Found", giving code 404 and the
    // phrase after it. "HTTP/2 404" leaves the phrase empty, and standardReason fills in later.
    auto space = rest.find(' ');
    rest = space == std::string_view::npos ? std::string_view() : trimLine(rest.substr(space + 1));
    long code = 0;
    std::size_t digits = 0;
    while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9')
      code = code * 10 + (rest[digits++] - '0');
    statusCode = code;
    reason = std::string(trimLine(rest.substr(digits)));
    // Forgets the previous response's length, so a redirect's value is not taken for that of the
    // page it leads to.
    announcedLength = -1;
    state->responseCode.store(code, std::memory_order_relaxed);
  } else if (startsWithIgnoringCase(line, "content-length:")) {
    // 15 is the length of "content-length:".
    std::string_view value = trimLine(line.substr(15));
    std::int64_t length = 0;
    bool ok = !value.empty();
    for (char c : value) {
      // The bound leaves room for length * 10 + 9 within 64 bits. A value that is too large or not
      // a number counts as unknown and does not fail the request.
      if (c < '0' || c > '9' || length > (INT64_MAX - 9) / 10) {
        ok = false;
        break;
      }
      length = length * 10 + (c - '0');
    }
    announcedLength = ok ? length : -1;
  } else if (trimLine(line).empty()) {
    // End of one response head (a redirect or "100 Continue" may be followed by another).
    RequestState& s = *state;
    s.contentLength.store(announcedLength, std::memory_order_relaxed);
    // Only a successful response is refused for its size here; a redirect or error keeps its own
    // status.
    if (success() && announcedLength > 0 && static_cast<std::uint64_t>(announcedLength) > limit) {
      // Refused before a byte of the body is kept or written.
      writeError = tooLargeError(limit);
      return false;
    }
    // Sets memory aside only for a body that will be kept in memory, not for one going to a file.
    if (success() && announcedLength > 0 && s.options.saveToFile.empty()) {
      std::lock_guard lock(s.bodyMutex);
      try {
        s.body.reserve(static_cast<std::size_t>(std::min(announcedLength, kMaxReserve)));
      } catch (const std::bad_alloc&) {
        // Only a hint; the body grows as it arrives.
      }
    }
  }
  return true;
}

CurlWebClient::CurlWebClient(FileSystem& files, std::string packagedContentFolder, CurlWebClientOptions options)
    : transport_(std::make_shared<CurlTransport>(files, std::move(packagedContentFolder), std::move(options))) {}

// Stops the transport explicitly, as an abort on another thread may briefly hold a reference to
// it. Unfinished requests end as aborted, and files is not used after this returns, so it must
// live until then.
CurlWebClient::~CurlWebClient() { transport_->stop(); }

// The URL and options are copied into the state, so the caller's may go away. The request may
// already be done when it is returned.
std::shared_ptr<WebRequest> CurlWebClient::get(const std::string& url, const WebRequestOptions& options) {
  auto state = std::make_shared<RequestState>(url, options, false, FormFields{});
  transport_->submit(state);
  return std::make_shared<CurlWebRequest>(state, transport_);
}

// Differs from get only in the post flag and the fields, from which startHttp builds the body. For
// a local URL they are ignored and the file is simply read.
std::shared_ptr<WebRequest> CurlWebClient::postForm(const std::string& url, const FormFields& fields,
                                                    const WebRequestOptions& options) {
  auto state = std::make_shared<RequestState>(url, options, true, fields);
  transport_->submit(state);
  return std::make_shared<CurlWebRequest>(state, transport_);
}

}  // namespace platform
