// The thread manager's worker: real downloads from a local HTTP server, the reports they
// produce, the jobs that fail, and the worker's end with its component.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "boot/app_const.h"
#include "boot/app_facade.h"
#include "boot/thread_manager.h"
#include "boot/view.h"
#include "platform/service_test_support.h"
#include "shell_fixture.h"
#include "support/http_test_server.h"

namespace registry_test {
namespace {

using Shell::AppFacade;
using Shell::NotiData;
using Shell::ThreadEvent;

// What reached the job callback (on the worker thread).
class Reports {
 public:
  Shell::ThreadManager::SyncEvent callback() {
    return [this](const NotiData& data) {
      std::lock_guard lock(lock_);
      items_.emplace_back(data.evName, Shell::BodyText(data.evParam));
    };
  }
  std::vector<std::pair<std::string, std::string>> items() const {
    std::lock_guard lock(lock_);
    return items_;
  }
  std::vector<std::pair<std::string, std::string>> named(const std::string& name) const {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& i : items())
      if (i.first == name) out.push_back(i);
    return out;
  }

 private:
  mutable std::mutex lock_;
  std::vector<std::pair<std::string, std::string>> items_;
};

// Keeps the "UpdateDownload" notifications the registry delivers (on the worker thread).
class DownloadView : public Shell::View {
 public:
  void OnMessage(Shell::IMessage& message) override {
    std::lock_guard lock(lock_);
    files_.push_back(Shell::BodyText(message.Body()));
  }
  std::vector<std::string> files() const {
    std::lock_guard lock(lock_);
    return files_;
  }

 private:
  mutable std::mutex lock_;
  std::vector<std::string> files_;
};

std::string bytes(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 26);
  return s;
}

class ThreadManagerTest : public ShellTest {
 protected:
  ThreadManagerTest() {
    // A body of announced length, sent in pieces so the worker sees it grow.
    server.Get("/file", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(body.size(), "application/octet-stream",
                               [this](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                 const std::size_t n = std::min<std::size_t>(length, 64 * 1024);
                                 sink.write(body.data() + offset, n);
                                 std::this_thread::sleep_for(std::chrono::milliseconds(5));
                                 return true;
                               });
    });
    // The same body without a length.
    server.Get("/chunked", [this](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("application/octet-stream", [this](std::size_t offset, httplib::DataSink& sink) {
        if (offset >= body.size()) {
          sink.done();
          return true;
        }
        sink.write(body.data() + offset, std::min<std::size_t>(body.size() - offset, 64 * 1024));
        return true;
      });
    });
    // Sends a first piece, then holds the rest until the test lets go.
    server.Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(body.size(), "application/octet-stream",
                               [this](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                 if (offset == 0) {
                                   sink.write(body.data(), 1024);
                                   return true;
                                 }
                                 while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(2));
                                 return false;
                               });
    });
    // One request per connection, so stopping the server never waits on an idle one.
    server.set_keep_alive_max_count(1);
    server.Start();
  }
  ~ThreadManagerTest() override {
    release = true;
    server.Stop();
  }

  std::string url(const std::string& path) const { return server.url(path); }
  std::string file(const std::string& name) const { return folder.path() + "/data/" + name; }

  // The manager on the "GameManager" object, with its worker running.
  Shell::ThreadManager& manager() {
    auto* tm = AppFacade::Instance().AddManager<Shell::ThreadManager>(Shell::ManagerName::Thread);
    frames(1);
    return *tm;
  }
  void download(Shell::ThreadManager& tm, const std::string& path, const std::string& name) {
    tm.AddEvent(ThreadEvent("UpdateDownload", {url(path), file(name)}), reports.callback());
  }
  // Jobs run one at a time: once this one reports, every job before it has ended.
  void drain(Shell::ThreadManager& tm) {
    const std::size_t before = reports.named("UpdateDownload").size();
    tm.AddEvent(ThreadEvent("UpdateExtract", {}), reports.callback());
    ASSERT_TRUE(platform_test::waitFor([&] { return reports.named("UpdateDownload").size() > before; }));
  }

  std::string body = bytes(300 * 1024);
  std::atomic<bool> release{false};
  testing_support::HttpTestServer server;
  Reports reports;
};

TEST_F(ThreadManagerTest, DownloadStreamsIntoTheFileAndReportsRateThenCompletion) {
  auto* view = scene().createObject("view")->addComponent<DownloadView>();
  view->RegisterMessage(view->AsView(), {"UpdateDownload"});
  Shell::ThreadManager& tm = manager();
  download(tm, "/file", "a.bin");
  ASSERT_TRUE(platform_test::waitFor([&] { return !reports.named("UpdateDownload").empty(); }));

  EXPECT_EQ(platform_test::readFile(file("a.bin")), body);
  const auto progress = reports.named("UpdateProgress");
  ASSERT_GE(progress.size(), 2u);  // the body arrived in several pieces
  const std::regex rate(R"(\d+\.\d\d kb/s)");
  for (const auto& p : progress) EXPECT_TRUE(std::regex_match(p.second, rate)) << p.second;
  // Completion comes last, once, with the destination; the registry's views get it too.
  EXPECT_EQ(reports.items().back(), std::make_pair(std::string("UpdateDownload"), file("a.bin")));
  EXPECT_EQ(reports.named("UpdateDownload").size(), 1u);
  EXPECT_THAT(view->files(), ::testing::ElementsAre(file("a.bin")));
}

TEST_F(ThreadManagerTest, UnknownSizeNeverReportsCompletion) {
  Shell::ThreadManager& tm = manager();
  download(tm, "/chunked", "b.bin");
  drain(tm);
  EXPECT_EQ(platform_test::readFile(file("b.bin")), body);
  EXPECT_FALSE(reports.named("UpdateProgress").empty());
  // The only "UpdateDownload" is the extract job's, without a parameter.
  EXPECT_THAT(reports.named("UpdateDownload"),
              ::testing::ElementsAre(std::make_pair(std::string("UpdateDownload"), std::string("null"))));
}

TEST_F(ThreadManagerTest, ExtractOnlyReportsBack) {
  Shell::ThreadManager& tm = manager();
  tm.AddEvent(ThreadEvent("UpdateExtract", {std::string("x"), std::string("y")}), reports.callback());
  ASSERT_TRUE(platform_test::waitFor([&] { return !reports.items().empty(); }));
  EXPECT_THAT(reports.items(),
              ::testing::ElementsAre(std::make_pair(std::string("UpdateDownload"), std::string("null"))));
  EXPECT_TRUE(logged("Thread evParams: >>2", platform::LogLevel::Warning));
}

TEST_F(ThreadManagerTest, FailedJobsAreLoggedAndTheWorkerGoesOn) {
  Shell::ThreadManager& tm = manager();
  download(tm, "/missing", "c.bin");
  tm.AddEvent(ThreadEvent("UpdateDownload", {url("/file")}), reports.callback());  // no destination
  tm.AddEvent(ThreadEvent("SomethingElse", {}), reports.callback());               // dropped
  drain(tm);
  EXPECT_TRUE(
      logged("UpdateDownload " + url("/missing") + " failed: HTTP/1.1 404 Not Found", platform::LogLevel::Error));
  EXPECT_TRUE(logged("UpdateDownload needs [url, file]; file is missing", platform::LogLevel::Error));
  EXPECT_FALSE(std::filesystem::exists(file("c.bin")));
  EXPECT_EQ(reports.items().size(), 1u);  // only the extract's report
}

TEST_F(ThreadManagerTest, JobsQueuedBeforeTheFirstFrameWaitForTheWorker) {
  auto* tm = AppFacade::Instance().AddManager<Shell::ThreadManager>(Shell::ManagerName::Thread);
  tm->AddEvent(ThreadEvent("UpdateExtract", {}), reports.callback());
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(Shell::ThreadManager::PendingEvents(), 1u);
  frames(1);
  ASSERT_TRUE(platform_test::waitFor([&] { return !reports.items().empty(); }));
  EXPECT_EQ(Shell::ThreadManager::PendingEvents(), 0u);
}

TEST_F(ThreadManagerTest, DestroyingTheManagerStopsTheWorkerAndAbortsTheDownload) {
  Shell::ThreadManager& tm = manager();
  download(tm, "/stall", "d.bin");
  ASSERT_TRUE(platform_test::waitFor([&] { return !reports.named("UpdateProgress").empty(); }));
  EXPECT_TRUE(std::filesystem::exists(file("d.bin")));

  const auto began = std::chrono::steady_clock::now();
  scene().destroyImmediate(tm.gameObject());  // joins the worker
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(5));
  EXPECT_FALSE(std::filesystem::exists(file("d.bin")));  // no partial file left
  EXPECT_TRUE(reports.named("UpdateDownload").empty());
}

}  // namespace
}  // namespace registry_test
