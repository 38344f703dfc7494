// TranslateManager: direct translation over HTTP and translation through the Android host.
#include <gtest/gtest.h>

#include "support/http_test_server.h"
#include "support/script_doubles.h"
#include <httplib.h>

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "boot/translate_manager.h"
#include "lang_test_support.h"
#include "platform/android_host.h"
#include "platform/scene.h"

// ThreadSanitizer looks this function up by name and reads suppressions from it. It therefore
// needs C linkage and has to stay outside the anonymous namespace. The rule silences reports from
// intercepted calls made by the HTTP library.
extern "C" const char* __tsan_default_suppressions() { return "called_from_lib:libcpp-httplib.so\n"; }

namespace {

using Shell::ScriptValue;
using Shell::TranslateManager;

// A recognisable value, so a search through the logs can tell whether the key leaked into them.
constexpr const char* kApiKey = "SECRET-KEY-123";

using testing_support::RecordingFunction;

// The manager keeps its request counter, waiting callbacks and service URL in static members,
// which outlive the component. The fixture resets the first two before each test and puts the URL
// back afterwards, so the result of a test does not depend on which ran before it.
class TranslateManagerTest : public lang_test::PlatformTest {
 protected:
  TranslateManagerTest() {
    // Requests then start at number 1, which the host tests rely on in their expected arguments
    // and answers.
    TranslateManager::key = 0;
    TranslateManager::transDict.clear();
    savedUrl_ = TranslateManager::TranslateUrl;
    manager = engine().scene().createObject("TranslateManager")->addComponent<TranslateManager>();
  }
  // The server is stopped first because its handler uses the mutex and the reply fields. Those are
  // declared after server_ and so are destroyed before it.
  ~TranslateManagerTest() override {
    server_.Stop();
    TranslateManager::TranslateUrl = savedUrl_;
    TranslateManager::transDict.clear();
  }

  // A stand-in for the translation service; it answers with the status and body of reply().
  void serve(int status, std::string body) {
    // The answer is in place before the server starts, so the first request already finds it.
    reply(status, std::move(body));
    server_.Get("/language/translate/v2", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard<std::mutex> lock(mutex_);
      // Keeps the path and query as they were sent, still percent-encoded, so a test can check the
      // encoding itself.
      targets_.push_back(req.target);
      res.status = status_;
      res.set_content(body_, "application/json");
    });
    // One request per connection: a kept-alive connection would hold up stop() for seconds.
    server_.set_keep_alive_max_count(1);
    server_.Start();
    // Sends the manager to the local server. The destructor restores the saved URL.
    TranslateManager::TranslateUrl = base();
  }
  // Replaces the answer for later requests while the server is running, so one test can go through
  // several bodies. The lock keeps the status and body together for the handler.
  void reply(int status, std::string body) {
    std::lock_guard<std::mutex> lock(mutex_);
    status_ = status;
    body_ = std::move(body);
  }
  std::string base() const { return server_.url("/language/translate/v2"); }
  // Returns a copy made under the lock, so the caller can inspect it while the server thread goes
  // on.
  std::vector<std::string> targets() {
    std::lock_guard<std::mutex> lock(mutex_);
    return targets_;
  }

  // Sends one fixed request and runs frames until the engine has no tasks left, so the reply has
  // been handled on return. The text holds a space, an ampersand and Arabic letters to exercise
  // the encoding. A failed ASSERT leaves only this helper, and the calling test continues.
  void translate(const std::shared_ptr<RecordingFunction>& fn) {
    manager->Translate("Hello world & سلام", "en", "ar", fn, kApiKey, "client/7");
    ASSERT_TRUE(framesUntil([&] { return engine().taskCount() == 0; })) << "the request never finished";
  }

  // Looks through both the collected log lines and the console text, since the key could show up
  // in either.
  void expectKeyNeverLogged() {
    for (const auto& line : logLines()) EXPECT_EQ(line.find(kApiKey), std::string::npos) << line;
    EXPECT_EQ(consoleText().find(kApiKey), std::string::npos);
  }

  TranslateManager* manager = nullptr;
  // The query as the error log shows it: the same as the one sent, but with nothing after "key=".
  // A space becomes %20, the ampersand %26 and the slash %2F.
  static constexpr const char* kQueryShown =
      "?q=Hello%20world%20%26%20%D8%B3%D9%84%D8%A7%D9%85&target=ar&source=en&key=&cid=client%2F7";

 private:
  std::string savedUrl_;
  testing_support::HttpTestServer server_;
  std::mutex mutex_;  // guards the three below (the server thread reads and writes them)
  std::vector<std::string> targets_;
  int status_ = 200;
  std::string body_;
};

TEST_F(TranslateManagerTest, DirectTranslationSendsTheQueryAndHandsTheTextToTheScript) {
  serve(200, R"({"data":{"translations":[{"translatedText":"مرحبا بالعالم","detectedSourceLanguage":"en"}]}})");
  auto fn = std::make_shared<RecordingFunction>();
  translate(fn);

  ASSERT_EQ(targets().size(), 1u);
  EXPECT_EQ(targets()[0],
            "/language/translate/v2?q=Hello%20world%20%26%20%D8%B3%D9%84%D8%A7%D9%85&target=ar&source=en"
            "&key=SECRET-KEY-123&cid=client%2F7");
  // The script function is called once, with the translated text as its only argument.
  ASSERT_EQ(fn->calls.size(), 1u);
  ASSERT_EQ(fn->calls[0].size(), 1u);
  EXPECT_EQ(std::get<std::string>(fn->calls[0][0]), "مرحبا بالعالم");
  expectKeyNeverLogged();
}

TEST_F(TranslateManagerTest, ReplyWithoutTranslationCallsNothing) {
  // The handler is registered once. This empty body is never sent, because reply() replaces it
  // before the first request.
  serve(200, "");
  // All are sent with status 200, so only the body decides. They cover an error object, an empty
  // list, an entry without translatedText, data of the wrong type, an array at the top, and a
  // repeated name.
  for (const char* body :
       {R"({"error":"quota"})", R"({"data":{"translations":[]}})", R"({"data":{"translations":[{"text":"x"}]}})",
        R"({"data":"x"})", "[1,2]", R"({"a":1,"a":2})"}) {
    SCOPED_TRACE(body);
    reply(200, body);
    auto fn = std::make_shared<RecordingFunction>();
    translate(fn);
    EXPECT_TRUE(fn->calls.empty());
  }
  // Proves that each of the six requests reached the server, so the missing calls come from the
  // replies and not from requests that were never made.
  EXPECT_EQ(targets().size(), 6u);
  expectKeyNeverLogged();
}

TEST_F(TranslateManagerTest, FailedRequestLogsTheErrorAndTheUrlWithoutTheKey) {
  serve(403, R"({"error":{"message":"API key not valid"}})");
  auto fn = std::make_shared<RecordingFunction>();
  translate(fn);
  EXPECT_TRUE(fn->calls.empty());
  // The log joins the HTTP status line and the URL with an underscore, and the key is blanked in
  // that URL.
  EXPECT_TRUE(logged("ForceLog:LogOnScreen:ERROR:HTTP/1.1 403 Forbidden_" + base() + kQueryShown));
  expectKeyNeverLogged();
}

TEST_F(TranslateManagerTest, UnreachableServiceLogsWithoutTheKey) {
  // Nothing is expected to listen on port 1, so the connection itself fails and no HTTP status
  // exists to report.
  TranslateManager::TranslateUrl = "http://127.0.0.1:1/language/translate/v2";
  auto fn = std::make_shared<RecordingFunction>();
  translate(fn);
  EXPECT_TRUE(fn->calls.empty());
  EXPECT_TRUE(logged("ForceLog:LogOnScreen:ERROR:Cannot connect to destination host_" + TranslateManager::TranslateUrl +
                     kQueryShown));
  expectKeyNeverLogged();
}

class HostTranslateTest : public TranslateManagerTest {
 protected:
  HostTranslateTest() {
    plat().device().platform = platform::RuntimePlatform::Android;
    // The canned return value of the host call. Translate2 logs it, which the numbering test
    // checks.
    plat().android().setResult("googleTranslate", "queued");
  }
  // The callback holds a reference to the vector, so the vector must live until the last answer
  // has been delivered.
  TranslateManager::Callback recordInto(std::vector<std::string>& out) {
    return [&out](const std::string& text) { out.push_back(text); };
  }
  // The host addresses its message by object name and method name, so the first argument must
  // match the name the fixture gave the object. A frame runs before the caller looks at the
  // result.
  void hostAnswers(const std::string& text) {
    plat().android().sendMessage("TranslateManager", "TransBack", text);
    frames(1);
  }
};

TEST_F(HostTranslateTest, RequestsAreNumberedAndEachAnswerIsDeliveredOnce) {
  std::vector<std::string> first, second;
  manager->Translate2("Hello", "en", "fr", recordInto(first));
  manager->Translate2("World", "en", "fr", recordInto(second));
  const auto calls = plat().android().calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].method, "googleTranslate");
  // The request number travels as the last argument, and the host sends it back after the
  // separator.
  EXPECT_EQ(calls[0].args, (std::vector<std::string>{"Hello", "en", "fr", "1"}));
  EXPECT_EQ(calls[1].args, (std::vector<std::string>{"World", "en", "fr", "2"}));
  EXPECT_TRUE(logged("ForceLog:LogOnScreen:queued"));

  // The second request is answered first: delivery goes by the number, not by the order of asking.
  hostAnswers("Monde||2");
  hostAnswers("Bonjour||3");  // never asked
  hostAnswers("Bonjour||1");
  hostAnswers("Encore||1");  // already answered
  hostAnswers("garbage");
  EXPECT_EQ(first, std::vector<std::string>{"Bonjour"});
  EXPECT_EQ(second, std::vector<std::string>{"Monde"});
  // An answered request leaves the table, which is why the repeated answer for number 1 found no
  // callback.
  EXPECT_TRUE(TranslateManager::transDict.empty());
}

TEST_F(HostTranslateTest, TranslationMayHoldTheSeparatorItself) {
  std::vector<std::string> got;
  manager->Translate2("a||b", "en", "fr", recordInto(got));
  // The number is what follows the last separator, here 1, and the text is all before it, "x||y".
  // Splitting at the first separator would take "y||1" for the number.
  hostAnswers("x||y||1");
  EXPECT_EQ(got, std::vector<std::string>{"x||y"});
}

TEST_F(HostTranslateTest, RefusedRequestReachesTheCallerAndKeepsNothing) {
  plat().android().failOn("googleTranslate", "no such method");
  std::vector<std::string> got;
  EXPECT_THROW(manager->Translate2("Hello", "en", "fr", recordInto(got)), platform::AndroidHostError);
  // The entry for the refused request must not stay behind, since no answer will ever come to
  // remove it.
  EXPECT_TRUE(TranslateManager::transDict.empty());
}

TEST_F(HostTranslateTest, OffAndroidNothingIsAsked) {
  // Overrides the platform that the fixture constructor set to Android.
  plat().device().platform = platform::RuntimePlatform::LinuxPlayer;
  std::vector<std::string> got;
  manager->Translate2("Hello", "en", "fr", recordInto(got));
  EXPECT_TRUE(plat().android().calls().empty());
  EXPECT_TRUE(TranslateManager::transDict.empty());
}

TEST_F(HostTranslateTest, OtherHostMessagesAreLogged) {
  EXPECT_EQ(TranslateManager::Instance, manager);
  plat().android().sendMessage("TranslateManager", "TransCall", "billing ready");
  plat().android().sendMessage("TranslateManager", "MessageFromAndroid", "hello from host");
  frames(1);
  EXPECT_TRUE(logged("ForceLog:LogOnScreen:billing ready"));
  bool seen = false;
  // Searches for the message as part of a line, so other text around it does not matter.
  for (const auto& l : logLines()) seen |= l.find("MessageFromAndroid:hello from host") != std::string::npos;
  EXPECT_TRUE(seen);

  engine().scene().destroy(manager->gameObject());
  // The object is removed through destroy(), so a frame runs before the static pointer is checked.
  frames(1);
  EXPECT_EQ(TranslateManager::Instance, nullptr);
}

}  // namespace
