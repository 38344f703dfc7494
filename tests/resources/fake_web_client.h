// A web client the test drives by hand: every request waits until the test makes it receive
// bytes, succeed or fail, so the downloader and the update flow run on the manual clock with
// exact timing. A successful request with saveToFile writes its body through platform::files()
// (so injected write faults apply, as they do to the real client's I/O thread); a failed write
// fails the request with the platform's text and leaves no file, as the real client does.
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/platform.h"
#include "platform/web_request.h"

namespace flow_test {

class FakeRequest : public platform::WebRequest {
 public:
  FakeRequest(std::string url, platform::WebRequestOptions options)
      : url_(std::move(url)), options_(std::move(options)) {}

  const std::string& url() const override { return url_; }
  bool isDone() const override { return done_; }
  std::string error() const override { return done_ ? error_ : std::string(); }
  long responseCode() const override { return code_; }
  float progress() const override {
    if (done_) return 1;
    return length_ > 0 ? static_cast<float>(received_) / static_cast<float>(length_) : 0;
  }
  std::uint64_t bytesReceived() const override { return received_; }
  std::int64_t contentLength() const override { return length_; }
  const std::vector<std::uint8_t>& data() const override { return body_; }
  void abort() override {
    if (done_) return;
    aborted = true;
    finish("Request aborted");
  }

  const platform::WebRequestOptions& options() const { return options_; }

  // ---- the test's controls ----
  // Bytes arrive (counted, not stored).
  void receive(std::uint64_t bytes, std::int64_t announced = -1) {
    received_ += bytes;
    if (announced >= 0) length_ = announced;
  }
  // A 200 with this body (announced with its length). A body longer than the request's
  // bound fails as the real client fails it, from the head, with no byte taken.
  void succeed(const std::string& body) {
    code_ = 200;
    if (options_.maxBodyBytes && body.size() > *options_.maxBodyBytes) {
      length_ = static_cast<std::int64_t>(body.size());
      removeFile();
      finish(std::string(platform::kBodyTooLarge) + ": more than " + std::to_string(*options_.maxBodyBytes) + " bytes");
      return;
    }
    received_ = body.size();
    if (options_.saveToFile.empty()) {
      body_.assign(body.begin(), body.end());
      finish("");
      return;
    }
    try {
      platform::files().writeText(options_.saveToFile, body);
      finish("");
    } catch (const platform::IoError& e) {
      removeFile();
      finish(e.what());
    }
  }
  void fail(const std::string& error = "Cannot connect to destination host") {
    removeFile();
    finish(error);
  }

  bool aborted = false;
  // Calls the request's onDone when it ends.
  bool reportsEnds = false;

 private:
  void finish(std::string error) {
    error_ = std::move(error);
    done_ = true;
    // As a client with an I/O thread does (here on the test's thread, when the test says so).
    if (reportsEnds && options_.onDone) options_.onDone();
  }
  void removeFile() {
    if (options_.saveToFile.empty()) return;
    try {
      platform::files().remove(options_.saveToFile);
    } catch (const platform::IoError&) {
    }
  }

  std::string url_;
  platform::WebRequestOptions options_;
  bool done_ = false;
  std::string error_;
  long code_ = 0;
  std::uint64_t received_ = 0;
  std::int64_t length_ = -1;
  std::vector<std::uint8_t> body_;
};

class FakeWebClient : public platform::WebClient {
 public:
  // Runs on every new request (may answer it at once); none by default.
  std::function<void(FakeRequest&)> responder;
  std::vector<std::shared_ptr<FakeRequest>> requests;
  // New requests call their onDone when they end, as the real client's I/O thread does.
  bool reportEnds = false;

  std::shared_ptr<platform::WebRequest> get(const std::string& url,
                                            const platform::WebRequestOptions& options) override {
    auto request = std::make_shared<FakeRequest>(url, options);
    request->reportsEnds = reportEnds;
    requests.push_back(request);
    if (responder) responder(*request);
    return request;
  }
  std::shared_ptr<platform::WebRequest> postForm(const std::string&, const platform::FormFields&,
                                                 const platform::WebRequestOptions&) override {
    throw std::logic_error("FakeWebClient: no POST in these tests");
  }

  // The requests whose URL contains part, in the order they were made.
  std::vector<std::shared_ptr<FakeRequest>> matching(const std::string& part) const {
    std::vector<std::shared_ptr<FakeRequest>> out;
    for (const auto& r : requests)
      if (r->url().find(part) != std::string::npos) out.push_back(r);
    return out;
  }
  // The latest request whose URL contains part; throws when there is none.
  FakeRequest& last(const std::string& part) const {
    auto found = matching(part);
    if (found.empty()) throw std::runtime_error("no request for " + part);
    return *found.back();
  }
  std::vector<std::shared_ptr<FakeRequest>> pending() const {
    std::vector<std::shared_ptr<FakeRequest>> out;
    for (const auto& r : requests)
      if (!r->isDone()) out.push_back(r);
    return out;
  }
};

}  // namespace flow_test
