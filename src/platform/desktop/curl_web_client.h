// Web requests on the desktop: libcurl's multi interface on one I/O thread.
//
// The I/O thread owns every curl handle and does all reading and writing (network, file://
// reads and the saveToFile stream); the main thread only reads each request's atomics and a
// lock-guarded body, so polling never waits on the network. Connections are kept alive and
// reused across requests through the multi handle's connection cache.
//
// URLs:
//   http://, https://    through curl; redirects are followed (to http(s) only).
//   file://<path>        the file at path ("file:///abs", "file://localhost/abs" and
//                        "file://relative" all work); %XX escapes are decoded and a "?query"
//                        or "#fragment" is dropped.
//   jar:file://<package>!/assets/<rest>
//                        the file <packaged content folder>/<rest>, as the packaged content
//                        of an Android package is read; a <rest> with a ".." segment is
//                        refused.
//
// Error texts read like an engine's: "HTTP/1.1 404 Not Found" for a status outside 2xx (the
// server's reason phrase, or the standard one when it sent none), "Cannot connect to
// destination host", "Cannot resolve destination host", "Request timeout", "Request
// aborted", the file system's text for local files and for saveToFile writes ("Disk full:
// <path>"), and curl's own text otherwise.
//
// saveToFile: only a 2xx body is written (through the FileSystem given here, so its faults
// apply); an empty 2xx body still creates an empty file; a request that fails after the file
// was created removes it again, so a failed download never leaves a partial file behind. An
// error body is dropped and the file is not touched.
//
// Bounds (WebRequestOptions::maxBodyBytes): a 2xx answer whose Content-Length is above the
// bound fails from its head, before any body byte; a body that goes on past it fails at the
// first extra byte ("Response body too large: more than N bytes"), also for file:// reads.
// An error answer's body is cut at the bound and the request fails with its status text.
//
// abort() returns once the I/O thread has let go of the request (it never waits on the
// network): the transfer is stopped, its partial file removed, and isDone() is true.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/web_request.h"

namespace platform {

class FileSystem;
class CurlTransport;

struct CurlWebClientOptions {
  // Receive buffer of each transfer, and the chunk size of file reads.
  std::size_t bufferSize = 256 * 1024;
  // Parallel connections to one host; 0 for no limit.
  long maxConnectionsPerHost = 0;
  std::string userAgent = "gameshell";
  // Counts every request from submission to its end and is notified as each ends, so an
  // unpaced frame loop can idle while transfers run (Engine::frameWake).
  std::shared_ptr<FrameWake> wake;
};

class CurlWebClient final : public WebClient {
 public:
  // files must outlive the client; packagedContentFolder serves the jar:file:// URLs.
  CurlWebClient(FileSystem& files, std::string packagedContentFolder, CurlWebClientOptions options = {});
  // Aborts every unfinished request and stops the I/O thread. Requests still held by callers
  // stay readable (done, "Request aborted").
  ~CurlWebClient() override;
  CurlWebClient(const CurlWebClient&) = delete;
  CurlWebClient& operator=(const CurlWebClient&) = delete;

  std::shared_ptr<WebRequest> get(const std::string& url, const WebRequestOptions& options = {}) override;
  std::shared_ptr<WebRequest> postForm(const std::string& url, const FormFields& fields,
                                       const WebRequestOptions& options = {}) override;

 private:
  std::shared_ptr<CurlTransport> transport_;
};

}  // namespace platform
