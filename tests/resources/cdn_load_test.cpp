// On-demand CDN loading on the manual clock, with a web client the test answers by hand.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "flow_fixture.h"
#include "resources/cdn_load_manager.h"
#include "resources/md5_manager.h"
#include "resources/util_files.h"
#include "scripting/api/bind_cdn.h"
#include "scripting/api/bind_engine.h"
#include "scripting/lua/lua_stack.h"
#include "scripting/lua/lua_state.h"
#include "support/lua_eval.h"
#include "support/script_doubles.h"

namespace flow_test {
namespace {

using Shell::AppConst;
using Shell::CdnLoadManager;
using Shell::CdnLoadTaskList;
using testing_support::RecordingFunction;

class CdnLoadTest : public FlowTest {
 protected:
  CdnLoadTest() {
    useFakeWeb();
    AppConst::WebUrl = "http://cdn.test/";
    // The digest list is static and outlives a test, so it is cleared here and again in the
    // destructor. An entry left over would change the URLs and body checks of later tests.
    Shell::Md5Manager::Reset();
    loader = scene().createObject("CdnLoader")->addComponent<CdnLoadManager>();
  }
  ~CdnLoadTest() override { Shell::Md5Manager::Reset(); }

  std::string url(const std::string& name) const { return "http://cdn.test/StreamingAssets/" + name; }
  std::vector<std::string> urls() const {
    std::vector<std::string> out;
    for (const auto& r : web.requests) out.push_back(r->url());
    return out;
  }
  // Requests made through this helper share one pair of recorders, so their call counts add up
  // across the loads of a test.
  std::shared_ptr<CdnLoadTaskList> load(const std::vector<std::string>& names) {
    return loader->Load(names, complete, progress);
  }
  // -1 means that no progress was reported yet; it lies outside the 0 to 1 of real reports.
  double lastProgress() const { return progress->calls.empty() ? -1 : std::get<double>(progress->calls.back().at(0)); }

  CdnLoadManager* loader = nullptr;
  std::shared_ptr<RecordingFunction> complete = std::make_shared<RecordingFunction>();
  std::shared_ptr<RecordingFunction> progress = std::make_shared<RecordingFunction>();
};

TEST_F(CdnLoadTest, ABatchRunsThreeAtATimeWithProgressAndOneCompletion) {
  Shell::Md5Manager::AddServer("ui/b.abpk", "v-b", 0);
  auto list = load({"ui/a.abpk", "ui/b.abpk", "ui/a.abpk", "ui/c.abpk", "ui/d.abpk", "ui/e.abpk"});
  ASSERT_EQ(list->allTasks.size(), 5u);  // the second "ui/a.abpk" is dropped
  EXPECT_EQ(list->allTasks[0]->resName, "ui/a.abpk");
  EXPECT_EQ(list->allTasks[1]->resName, "ui/b.abpk");
  // Counts the tasks left once the duplicate is dropped, and is the divisor for progress: with a
  // at 50 of 100 bytes, 0.5 / 5 = 0.1.
  EXPECT_EQ(list->totalProgress, 5);

  frames(1);
  // Only a listed name carries the digest stamp.
  EXPECT_THAT(urls(), ::testing::ElementsAre(url("ui/a.abpk"), url("ui/b.abpk") + "?v=v-b", url("ui/c.abpk")));
  EXPECT_EQ(lastProgress(), 0);

  web.last("ui/a.abpk").receive(50, 100);
  frames(1);
  EXPECT_FLOAT_EQ(static_cast<float>(lastProgress()), 0.5f / 5);  // a 32-bit float
  web.last("ui/a.abpk").succeed("AAAA");
  frames(1);  // a ends in this frame's file step
  EXPECT_EQ(web.requests.size(), 3u);
  frames(1);  // its place goes to d
  EXPECT_EQ(web.requests.size(), 4u);
  EXPECT_EQ(web.requests.back()->url(), url("ui/d.abpk"));
  EXPECT_FLOAT_EQ(static_cast<float>(lastProgress()), 1.0f / 5);

  // Each body is the file's own name. The first frame ends the three transfers and the next gives
  // a free place to e, hence two frames.
  for (const char* name : {"ui/b.abpk", "ui/c.abpk", "ui/d.abpk"}) web.last(name).succeed(name);
  frames(2);
  ASSERT_EQ(web.requests.size(), 5u);
  // A failed file still counts as finished, so the batch completes. The callback comes in the next
  // frame, not from inside the answer.
  web.last("ui/e.abpk").fail("HTTP/1.1 404 Not Found");
  EXPECT_TRUE(complete->calls.empty());
  frames(1);
  EXPECT_EQ(complete->calls.size(), 1u);
  EXPECT_TRUE(complete->calls.front().empty());
  EXPECT_TRUE(loader->taskLists.empty());
  EXPECT_TRUE(list->allTasks.empty());  // disposed
  frames(3);
  EXPECT_EQ(complete->calls.size(), 1u);

  EXPECT_EQ(readFile(data() + "ui/a.abpk"), "AAAA");
  EXPECT_EQ(readFile(data() + "ui/d.abpk"), "ui/d.abpk");
  EXPECT_FALSE(exists(data() + "ui/e.abpk"));
  for (const char* name : {"ui/a.abpk_LoadComplete", "ui/e.abpk_LoadComplete"}) EXPECT_TRUE(logged(name)) << name;
}

TEST_F(CdnLoadTest, ARequestWhoseFileNeverArrivesEndsAfterSixtySeconds) {
  load({"big.abpk"});
  frames(1);
  // The loop below moves the manual clock, so nothing really waits, and it gives up at 70 s so
  // that a missing timeout fails the checks instead of hanging. The bounds leave room for frame
  // steps around 60 s.
  const double made = now();
  while (complete->calls.empty() && now() - made < 70) frames(1);
  EXPECT_EQ(complete->calls.size(), 1u);
  EXPECT_GT(now() - made, 59.5);
  EXPECT_LT(now() - made, 61);
  EXPECT_TRUE(web.last("big.abpk").aborted);  // the abandoned transfer is released
  EXPECT_FALSE(exists(data() + "big.abpk"));
}

TEST_F(CdnLoadTest, OnlyAGoodBodyReplacesTheOlderCopy) {
  const std::string good = "fresh bytes";
  // Two separate checks are set up: "sized.abpk" has a length but a tag that is no digest of its
  // body; "digest.abpk" has a digest and size 0, which sets no length. The wrong body sent for it
  // is also 11 bytes, so only the digest can refuse it.
  Shell::Md5Manager::AddServer("sized.abpk", "tag-1", static_cast<std::int32_t>(good.size()));
  Shell::Md5Manager::AddServer("digest.abpk", Shell::Util::md5(good), 0);
  const std::vector<std::string> names{"failed.abpk", "sized.abpk", "digest.abpk", "ok.abpk"};
  for (const std::string& name : names) writeFile(data() + name, "old copy");
  load(names);
  frames(2);
  web.last("failed.abpk").fail("Cannot connect to destination host");
  web.last("sized.abpk").succeed(good + "!");
  web.last("digest.abpk").succeed("other bytes");
  // Three transfers run at once, so "ok.abpk" gets its request only after the ones above have
  // ended.
  frames(2);
  web.last("ok.abpk").succeed(good);
  frames(2);
  ASSERT_EQ(complete->calls.size(), 1u);
  for (const char* kept : {"failed.abpk", "sized.abpk", "digest.abpk"})
    EXPECT_EQ(readFile(data() + kept), "old copy") << kept;
  EXPECT_EQ(readFile(data() + "ok.abpk"), good);
  EXPECT_TRUE(logged("SaveFile:sized.abpk has 12 bytes, the list says 11; not written", platform::LogLevel::Error));

  // The same bodies, right this time, replace the copies.
  load({"sized.abpk", "digest.abpk"});
  frames(1);
  web.last("sized.abpk").succeed(good);
  web.last("digest.abpk").succeed(good);
  frames(2);
  EXPECT_EQ(readFile(data() + "sized.abpk"), good);
  EXPECT_EQ(readFile(data() + "digest.abpk"), good);
}

TEST_F(CdnLoadTest, NamesThatWouldLeaveTheDataFolderAreRefused) {
  auto list = load({"../escape.abpk", "/etc/passwd", "  ok.abpk  ", "ok.abpk"});
  // Names are trimmed before the duplicate check, so the padded and the plain "ok.abpk" become one
  // task. The two refused names account for both errors below; a duplicate logs none.
  ASSERT_EQ(list->allTasks.size(), 1u);
  EXPECT_EQ(list->allTasks[0]->localUrl, data() + "ok.abpk");
  EXPECT_EQ(count("", platform::LogLevel::Error), 2u);

  // A request left with no file completes at once, at full progress.
  load({"../x"});
  frames(1);
  // The first batch is still waiting for its answer, so this completion and the progress of 1
  // belong to the empty request.
  EXPECT_EQ(complete->calls.size(), 1u);
  EXPECT_EQ(lastProgress(), 1);
}

TEST_F(CdnLoadTest, ARemovedRequestNeverCallsBackAndRequestsRunSideBySide) {
  auto first = load({"a", "b", "c"});
  auto otherComplete = std::make_shared<RecordingFunction>();
  auto second = loader->Load(std::string("d"), otherComplete, nullptr);
  frames(1);
  EXPECT_EQ(web.requests.size(), 4u);  // no common limit across requests
  // Removed while its transfers are open. The answers below still go to its requests, and must
  // neither cause a callback nor disturb the other list.
  loader->RemoveTask(first);
  for (const auto& r : web.requests) r->succeed("x");
  frames(2);
  EXPECT_TRUE(complete->calls.empty());
  EXPECT_EQ(otherComplete->calls.size(), 1u);
}

TEST_F(CdnLoadTest, TheScriptsLoadABatchAndBuildARequestOfTheirOwn) {
  Shell::Lua::LuaState lua;
  Shell::BindEngineApi(lua.binder());
  Shell::BindCdnApi(lua.binder());
  Shell::Lua::Stack<platform::Component*>::push(lua.L(), loader);
  lua_setglobal(lua.L(), "loader");
  // The script puts its own list among the loader's by reading taskLists, appending, and assigning
  // the table back. AddTask gives a false value for a refused name, which the second assert relies
  // on.
  testing_support::evalLua(lua, R"(
    steps = {}
    batch = loader:Load({'a.abpk', 'b.abpk', 'a.abpk'}, function() steps[#steps + 1] = 'done' end,
                        function(p) steps[#steps + 1] = string.format('%.2f', p) end)
    single = loader:Load('c.abpk', nil, nil)
    own = Shell.CdnLoadTaskList(function() steps[#steps + 1] = 'own done' end, nil, loader)
    assert(own:AddTask('d.abpk'))
    assert(not own:AddTask('../outside.abpk'))
    local lists = loader.taskLists
    lists[#lists + 1] = own
    loader.taskLists = lists
  )");
  frames(1);
  // Two from the batch once its duplicate is dropped, plus c and d.
  EXPECT_EQ(web.requests.size(), 4u);
  EXPECT_EQ(testing_support::evalLuaString(
                lua, "return #batch.allTasks .. ' ' .. batch.allTasks[2].resName .. ' ' .. #loader.taskLists"),
            "2 b.abpk 3");
  for (const auto& r : web.requests) r->succeed("x");
  frames(2);
  // Only the batch has a progress function. Both its files end in the same frame, so 1.00 follows
  // 0.00 with no 0.50 between; "own done" comes last, as its list was added after the batch.
  EXPECT_EQ(testing_support::evalLuaString(lua, "return table.concat(steps, ' ')"), "0.00 1.00 done own done");
  EXPECT_EQ(readFile(data() + "d.abpk"), "x");
  EXPECT_FALSE(exists(data() + "../outside.abpk"));
  EXPECT_TRUE(loader->taskLists.empty());
}

}  // namespace
}  // namespace flow_test
