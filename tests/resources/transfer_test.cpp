// The downloader over real transfers: the libcurl client against a local HTTP server on
// loopback. A large file streams on the I/O thread without holding up frames, and bodies cut
// short or of the wrong size never land under the resource's name.
#include <gtest/gtest.h>

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "flow_fixture.h"
#include "support/http_test_server.h"

namespace flow_test {
namespace {

using Shell::AppConst;
using Shell::DownLoadHelper;

// Serves GET .../StreamingAssets/<name> from memory. A name can be set to answer some
// requests cut short (the full length announced, half the body sent, then the connection
// closed), complete but shorter than the file, or as a chunked body that never ends.
class LocalCdn {
 public:
  // HoldHalf sends half the body, then waits for release() before the rest.
  enum class Answer { Full, CutShort, Shorter, HoldHalf, Endless };

  LocalCdn() {
    // One request per connection: stopping then never waits out an idle keep-alive.
    server_.set_keep_alive_max_count(1);
    server_.Get(R"(.*/StreamingAssets/(.+))",
                [this](const httplib::Request& req, httplib::Response& res) { Serve(req.matches[1].str(), req, res); });
    server_.Start();
  }
  ~LocalCdn() {
    release();
    server_.Stop();
  }

  std::string webUrl() const { return server_.url("/assets/Norvax/"); }
  void put(const std::string& name, std::string body, std::vector<Answer> answers = {}) {
    std::lock_guard lock(mutex_);
    files_[name] = std::make_shared<const std::string>(std::move(body));
    answers_[name] = std::move(answers);
  }
  bool holding() const {
    std::lock_guard lock(mutex_);
    return holding_;
  }
  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    gate_.notify_all();
  }
  // The query strings of the requests for name, in order.
  std::vector<std::string> stamps(const std::string& name) const {
    std::lock_guard lock(mutex_);
    auto it = stamps_.find(name);
    return it == stamps_.end() ? std::vector<std::string>{} : it->second;
  }

 private:
  void Serve(const std::string& name, const httplib::Request& req, httplib::Response& res) {
    std::shared_ptr<const std::string> body;
    Answer answer = Answer::Full;
    {
      std::lock_guard lock(mutex_);
      stamps_[name].push_back(req.get_param_value("v"));
      auto file = files_.find(name);
      if (file == files_.end()) {
        res.status = 404;
        return;
      }
      body = file->second;
      auto& queue = answers_[name];
      if (!queue.empty()) {
        answer = queue.front();
        queue.erase(queue.begin());
      }
    }
    if (answer == Answer::Endless) {
      std::string chunk;
      while (chunk.size() < 64 * 1024) chunk += *body;
      res.set_chunked_content_provider("text/plain", [chunk](std::size_t, httplib::DataSink& sink) {
        return sink.write(chunk.data(), chunk.size());  // false once the client hangs up
      });
      return;
    }
    if (answer == Answer::Shorter) {
      res.set_content(body->substr(0, body->size() / 2), "application/octet-stream");
      return;
    }
    const std::size_t limit = answer == Answer::CutShort ? body->size() / 2 : body->size();
    const std::size_t hold = answer == Answer::HoldHalf ? body->size() / 2 : body->size();
    res.set_content_provider(
        body->size(), "application/octet-stream",
        [this, body, limit, hold](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
          if (offset >= limit) return false;  // drops the connection mid-body
          if (offset >= hold) Hold();
          length = offset < hold ? std::min(length, hold - offset) : length;
          const std::size_t n = std::min({length, limit - offset, std::size_t{256 * 1024}});
          sink.write(body->data() + offset, n);
          return true;
        });
  }

  void Hold() {
    std::unique_lock lock(mutex_);
    holding_ = true;
    gate_.wait_for(lock, std::chrono::seconds(60), [this] { return released_; });
  }

  testing_support::HttpTestServer server_;
  mutable std::mutex mutex_;  // guards files_, answers_, stamps_, holding_, released_
  std::condition_variable gate_;
  bool holding_ = false;
  bool released_ = false;
  std::map<std::string, std::shared_ptr<const std::string>> files_;
  std::map<std::string, std::vector<Answer>> answers_;
  std::map<std::string, std::vector<std::string>> stamps_;
};

class TransferTest : public FlowTest {
 protected:
  // 10 ms a frame: these transfers are real, and at 0.1 s a frame a machine busy enough to
  // starve the server thread for 150 frames would trip the 15-second stall watchdog.
  TransferTest() : FlowTest(platform::RuntimePlatform::LinuxPlayer, 0.01) {
    AppConst::WebUrl = cdn.webUrl();
    AppConst::cdns.reset();  // one host: a switch keeps the URL
    AppConst::cdnHost.clear();
  }

  Shell::UpdateEntry entry(const std::string& name, std::size_t size, const std::string& md5) {
    return {name, AppConst::WebUrl + "StreamingAssets/" + name, data() + name, md5, std::to_string(size)};
  }
  void start(const std::vector<Shell::UpdateEntry>& files) {
    helper = DownLoadHelper::GetLoadHelper();
    helper->StartLoad(files, {}, [this] { ++completions; });
  }

  LocalCdn cdn;
  DownLoadHelper* helper = nullptr;
  int completions = 0;
};

TEST_F(TransferTest, AFiftyMegabyteFileStreamsWithoutHoldingUpFrames) {
  std::string big(50u << 20, '\0');
  for (std::size_t i = 0; i < big.size(); i += 4096) big[i] = static_cast<char>(i / 4096);
  cdn.put("3dmodel/r101.abpk", big, {LocalCdn::Answer::HoldHalf});
  cdn.put("ui/a.abpk", "small");
  start({entry("3dmodel/r101.abpk", big.size(), "m1"), entry("ui/a.abpk", 5, "m2")});

  // The body goes to the file on the I/O thread: with half of it sent and the rest held back,
  // frames go on and nothing completes. How long a frame takes meanwhile is a speed figure
  // for the download benchmark, not for a unit test.
  // The small file lands meanwhile, so the list's order is known.
  ASSERT_TRUE(framesUntil([&] { return cdn.holding() && exists(data() + "ui/a.abpk"); }));
  for (int i = 0; i < 5; ++i) engine().runFrame();
  EXPECT_EQ(completions, 0) << "the transfer spans frames";
  cdn.release();
  ASSERT_TRUE(framesUntil([&] { return completions == 1; }));
  EXPECT_TRUE(readFile(data() + "3dmodel/r101.abpk") == big);
  EXPECT_FALSE(exists(data() + "3dmodel/r101.abpk.tmp"));
  EXPECT_EQ(localList(), "ui/a.abpk|m2|5\n3dmodel/r101.abpk|m1|" + std::to_string(big.size()) + "\n");
  EXPECT_EQ(helper->totalByteLoad, static_cast<double>(big.size() + 5));
}

TEST_F(TransferTest, SmallFilesKeepArrivingBetweenFramesAndEachIsListed) {
  std::vector<Shell::UpdateEntry> files;
  std::vector<std::string> lines;
  for (int i = 0; i < 40; ++i) {
    const std::string name = "ui/s" + std::to_string(i) + ".abpk";
    const std::string body(200 + i, static_cast<char>('a' + i % 26));
    cdn.put(name, body);
    files.push_back(entry(name, body.size(), "m" + std::to_string(i)));
    lines.push_back(name + "|m" + std::to_string(i) + "|" + std::to_string(body.size()));
  }
  start(files);
  engine().runFrame();
  // No frame runs now: every later file is started on the I/O thread as another ends.
  const auto served = [&] {
    return std::count_if(files.begin(), files.end(), [&](const auto& f) { return !cdn.stamps(f[0]).empty(); });
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (served() < 40 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_EQ(served(), 40);
  ASSERT_TRUE(framesUntil([&] { return completions == 1; }));
  EXPECT_EQ(helper->correctCount, 40);
  std::vector<std::string> listed;
  std::istringstream list(localList());
  for (std::string line; std::getline(list, line);) listed.push_back(line);
  std::sort(listed.begin(), listed.end());
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(listed, lines);
  EXPECT_EQ(readFile(data() + "ui/s39.abpk"), std::string(239, 'n'));
}

TEST_F(TransferTest, CutAndShortBodiesNeverLandUnderTheName) {
  const std::string body(300000, 'b');
  cdn.put("ui/cut.abpk", body, {LocalCdn::Answer::CutShort, LocalCdn::Answer::CutShort});
  cdn.put("ui/short.abpk", body, {LocalCdn::Answer::Shorter});
  writeFile(data() + "ui/cut.abpk", "old");
  Shell::MainState::serverVersion = "10009";
  start({entry("ui/cut.abpk", body.size(), "c1"), entry("ui/short.abpk", body.size(), "s1")});

  ASSERT_TRUE(framesUntil([&] {
    if (exists(data() + "ui/cut.abpk")) {
      EXPECT_EQ(readFile(data() + "ui/cut.abpk"), "old");
    }
    return completions == 1;
  })) << logText();

  EXPECT_EQ(readFile(data() + "ui/cut.abpk"), "old") << "the old file stays whole";
  EXPECT_FALSE(exists(data() + "ui/cut.abpk.tmp"));
  EXPECT_TRUE(logged("TrackEvent:ag_load_error"));
  EXPECT_EQ(cdn.stamps("ui/cut.abpk"), (std::vector<std::string>{"c1", "c1"})) << "a request error keeps the stamp";

  EXPECT_TRUE(readFile(data() + "ui/short.abpk") == body);
  EXPECT_EQ(cdn.stamps("ui/short.abpk"), (std::vector<std::string>{"s1", "s1-10009"}));
  EXPECT_EQ(localList(), "ui/short.abpk|s1-10009|300000\n");
}

TEST_F(TransferTest, AnEndlessListFailsAtItsBoundAndTheNextAttemptReadsTheList) {
  // The first answer repeats the list's line for ever; the watchdog's retry gets the list (on
  // a slow machine it may do so before the endless one has reached its bound).
  cdn.put("files.txt", "ui/a.abpk|m1|5\n", {LocalCdn::Answer::Endless});
  cdn.put("ui/a.abpk", "small");
  manager->StartUpdateResource();
  ASSERT_TRUE(framesUntil([&] { return logged("下载files.txt失败:"); })) << logText();
  EXPECT_TRUE(logged(",Response body too large: more than 67108864 bytes", platform::LogLevel::Error)) << logText();
  ASSERT_TRUE(framesUntil([&] { return localList() == "ui/a.abpk|m1|5\n"; })) << logText();
  EXPECT_EQ(readFile(data() + "ui/a.abpk"), "small");
  EXPECT_EQ(cdn.stamps("files.txt").size(), 2u);
}

}  // namespace
}  // namespace flow_test
