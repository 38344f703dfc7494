// The CDN half: one listener per configured host (so the shell's host rotation moves between
// real hosts), each serving
//   GET <prefix>/StreamingAssets/<name>[?v=<stamp>]  ->  <root>/StreamingAssets/<name>
// where the prefix (everything before the first "/StreamingAssets/") and the query (the cache
// stamp) are ignored. A name that could leave the folder (an empty, "." or ".." segment, a
// backslash, a NUL, after decoding %XX once) is refused with 404 and never opened. Files are
// streamed with their exact Content-Length in chunks (CdnBody), on keep-alive connections.
// Faults (http_error, drop, stall, truncate, wrong_size, slow) are decided per request from
// the seed (CdnFaults). A "down" host's port is bound but never listened on, so every
// connection to it is refused.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "cdn_body.h"
#include "config.h"
#include "faults.h"
#include "request_log.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace devserver {

// Where a request target points.
struct CdnTarget {
  enum class Kind {
    Resource,   // a safe resource name
    NotCdn,     // no "/StreamingAssets/" in the path
    Unsafe,     // a name that could leave the folder
    BadEscape,  // a broken %-escape
  };
  Kind kind = Kind::NotCdn;
  std::string name;  // the decoded resource name (for Resource and Unsafe)
};

// Reads a raw request target ("/assets/x/StreamingAssets/lua/a.abpk?v=1f").
CdnTarget ParseCdnTarget(std::string_view target);

// The answer to one request, before anything is sent.
struct CdnAnswer {
  int status = 200;
  std::string text;                 // the body of an answer without a file (errors)
  std::shared_ptr<CdnBody> body;    // the file, for a 200 with a file
  const CdnFault* fault = nullptr;  // the fault that fired, if any
  bool drop = false;                // close the connection without answering
  std::string note;                 // why, for the request log
};

class Cdn {
 public:
  static constexpr std::size_t kWorkersPerHost = 32;

  Cdn(const CdnConfig& config, std::uint64_t seed, RequestLog& log);
  ~Cdn();  // stops serving
  Cdn(const Cdn&) = delete;
  Cdn& operator=(const Cdn&) = delete;

  // The answer to GET `target` on host number `host` (config order). A resource request rolls
  // the faults, so each call counts as one request; a refused path does not.
  CdnAnswer Answer(std::size_t host, std::string_view target);

  // Binds every host on `address` at its configured port (0: any free port) and serves each
  // on threads of its own. Returns the ports in host order once all accept connections (a
  // down host's port refuses them). Throws std::runtime_error when a port cannot be bound.
  std::vector<int> Listen(const std::string& address);

  // Stops serving: cuts stalled and slow transfers and idle keep-alive connections short.
  // Safe to call more than once.
  void Stop();

 private:
  struct Host;

  void Serve(std::size_t host, const httplib::Request& req, httplib::Response& res);

  RequestLog& log_;
  CdnFaults faults_;
  StopSignal stop_;
  std::vector<std::unique_ptr<Host>> hosts_;
};

}  // namespace devserver
