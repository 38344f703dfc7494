// Fixture of the task-mode pipeline tests: the asset fixture's desktop platform and manager,
// a web client that reads file:// URLs from disk at once and serves http URLs from an
// in-memory CDN (404 for anything else, or held open on request), the tick list driven
// once a frame, and the manifest loaded so the manager runs in task mode.
#pragma once

#include <algorithm>
#include <map>

#include "assets/assets_fixture.h"
#include "assets/load_manager.h"
#include "boot/main.h"
#include "platform/engine.h"
#include "resources/fake_web_client.h"
#include "resources/md5_manager.h"
#include "scripting/tick_manager.h"

namespace pipeline_test {

inline std::string asText(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

class PipelineTest : public assets_test::AssetsTest {
 protected:
  static constexpr const char* kCdn = "http://cdn.test/";

  PipelineTest() {
    resetPipelineStatics();
    web.responder = [this](flow_test::FakeRequest& request) { answer(request); };
    platform::Services services = platform::services();
    services.web = &web;
    platform::install(services);
    Shell::AppConst::WebUrl = kCdn;
    engine().addFrameListener(platform::FramePhase::Update, [] { Shell::TickManager::Update(); });
  }
  ~PipelineTest() override { resetPipelineStatics(); }

  static void resetPipelineStatics() {
    Shell::LoadManager::Reset();
    Shell::TickManager::Clear();
    Shell::Md5Manager::Reset();
    Shell::Main::bundleKey = 0;
  }

  // Writes the manifest, loads it (the manager switches to task mode) and sets up the pipeline.
  void startTaskMode(const std::vector<std::pair<std::string, std::vector<std::string>>>& bundles) {
    putManifest(bundles);
    bool done = false;
    manager->Initialize("StreamingAssets", [&] { done = true; });
    ASSERT_TRUE(runUntil([&] { return done; })) << console.str();
    ASSERT_TRUE(manager->newLoad);
    Shell::LoadManager::Init();
  }

  void onCdn(const std::string& fullName, std::vector<std::uint8_t> bytes) {
    cdn[std::string(kCdn) + "StreamingAssets/" + fullName] = std::move(bytes);
  }

  std::shared_ptr<Shell::LoadTask> task(const std::string& fullName) {
    auto it = Shell::LoadManager::loadTaskDict.find(fullName);
    return it == Shell::LoadManager::loadTaskDict.end() ? nullptr : it->second;
  }
  std::shared_ptr<Shell::LoadUnit> unit(const std::string& fullName) {
    auto it = Shell::LoadManager::unitDict.find(fullName);
    return it == Shell::LoadManager::unitDict.end() ? nullptr : it->second;
  }
  bool waiting(const std::shared_ptr<Shell::LoadTask>& t) const {
    const auto& list = Shell::LoadManager::WaitForUnLoads;
    return std::find(list.begin(), list.end(), t) != list.end();
  }
  std::vector<std::string> urls() const {
    std::vector<std::string> out;
    for (const auto& r : web.requests) out.push_back(r->url());
    return out;
  }
  // Names of the assets as an action saw them ("null" for a failed load).
  Shell::AssetsAction recordInto(std::vector<std::string>& out, const std::string& tag) {
    return [&out, tag](const Shell::AssetList* assets) {
      std::string seen = tag + ":";
      if (!assets)
        seen += "null";
      else
        for (const auto& a : *assets) seen += (a ? a->name() : std::string("<nil>")) + ",";
      out.push_back(seen);
    };
  }

  flow_test::FakeWebClient web;
  std::map<std::string, std::vector<std::uint8_t>> cdn;
  bool holdCdn = false;  // leave CDN requests running

 private:
  void answer(flow_test::FakeRequest& request) {
    const std::string& url = request.url();
    if (url.rfind("file://", 0) == 0) {
      const std::string path = url.substr(7);
      if (std::filesystem::exists(path)) {
        std::ifstream in(path, std::ios::binary);
        request.succeed(std::string(std::istreambuf_iterator<char>(in), {}));
      } else {
        request.fail("Cannot open file " + path);
      }
      return;
    }
    if (holdCdn) return;
    auto it = cdn.find(url.substr(0, url.find('?')));
    if (it == cdn.end())
      request.fail("HTTP/1.1 404 Not Found");
    else
      request.succeed(asText(it->second));
  }
};

}  // namespace pipeline_test
