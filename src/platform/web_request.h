// Web requests as an engine offers them: start one, poll it once a frame, read the result.
//
// A request runs on the platform's I/O thread; every accessor here may be called from the
// main thread at any time and never blocks. Dropping the last reference to an unfinished
// request aborts it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// The bound of an in-memory body when the caller names none. Callers that know what they
// fetch pick their own (a resource list, a status document, a reply).
inline constexpr std::uint64_t kDefaultMaxBodyBytes = 64ull * 1024 * 1024;

// The start of the error text of a request whose body passed its bound, e.g. "Response body
// too large: more than 100 bytes".
inline constexpr std::string_view kBodyTooLarge = "Response body too large";
inline bool IsBodyTooLarge(std::string_view error) { return error.starts_with(kBodyTooLarge); }

struct WebRequestOptions {
  // When set, the body is streamed into this file by the I/O thread instead of being kept in
  // memory (data() then stays empty). The file is created or truncated when the first byte
  // arrives.
  std::string saveToFile;
  // Whole-transfer limit in seconds; 0 means none.
  double timeoutSeconds = 0;
  // The most body bytes the request takes. A successful answer that announces more fails
  // before a byte is kept or written; one that sends more fails at the first byte past the
  // bound (kBodyTooLarge; a partial file goes). Unset: kDefaultMaxBodyBytes for an in-memory
  // body, no bound for a body streamed to a file. An error answer's body is cut at the bound
  // too, and the request then fails with its status text as usual.
  std::optional<std::uint64_t> maxBodyBytes;
  // Called once on the I/O thread right after the request ends there (isDone() is already
  // true), aborted requests included, so a caller can start the next transfer without waiting
  // for a frame. It may call get(); it must not block, nor drop the last reference to an
  // unfinished request. A client without an I/O thread, or a request refused at shutdown, may
  // never call it: callers still poll.
  std::function<void()> onDone;
};

class WebRequest {
 public:
  virtual ~WebRequest() = default;

  virtual const std::string& url() const = 0;
  // True once the transfer has ended, successfully or not.
  virtual bool isDone() const = 0;
  // Empty on success; otherwise an engine-style text such as "HTTP/1.1 404 Not Found" or
  // "Cannot connect to destination host". Valid once isDone().
  virtual std::string error() const = 0;
  // HTTP status code (0 when no response arrived, 200 for a readable file:// path).
  virtual long responseCode() const = 0;
  // Download progress in 0..1; 0 while the length is unknown, 1 when done.
  virtual float progress() const = 0;
  virtual std::uint64_t bytesReceived() const = 0;
  // The announced body length, or -1 when unknown.
  virtual std::int64_t contentLength() const = 0;
  // The body received so far. Stable (and safe to move from) only once isDone().
  virtual const std::vector<std::uint8_t>& data() const = 0;
  std::string text() const { return std::string(data().begin(), data().end()); }
  // Stops the transfer; isDone() becomes true with the error "Request aborted".
  virtual void abort() = 0;
};

using FormFields = std::vector<std::pair<std::string, std::string>>;

class WebClient {
 public:
  virtual ~WebClient() = default;
  // http(s)://, file:// and the packaged-content URL "jar:file://<package>!/assets/<path>".
  virtual std::shared_ptr<WebRequest> get(const std::string& url, const WebRequestOptions& options = {}) = 0;
  // application/x-www-form-urlencoded POST.
  virtual std::shared_ptr<WebRequest> postForm(const std::string& url, const FormFields& fields,
                                               const WebRequestOptions& options = {}) = 0;
};

}  // namespace platform
