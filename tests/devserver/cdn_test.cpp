/*
 * Checks in process, without a socket, how a request target becomes a resource name and what
 * answer a Cdn gives for it. The first test feeds targets straight to ParseCdnTarget; the others
 * build a Cdn from a JSON section over a temporary folder and call Answer with a host index and a
 * target. An answer carries either a status with text or a body object, and BodyOf drains that
 * object the way the HTTP library would, so faults that shorten, pad or hold a body show up as
 * plain strings. Faults with `times` keep count between calls, so the order of the Answer calls
 * within a test is part of what it checks.
 */
#include "cdn.h"

#include <gtest/gtest.h>

#include <httplib.h>

#include "devserver/devserver_test_util.h"

namespace devserver {
namespace {

using devserver_test::TempDir;
using Kind = CdnTarget::Kind;

// The query is cut off before the folder is looked for, so a StreamingAssets in `?next=` does not
// count, and the name starts after the first match. Unsafe targets still report their decoded
// name; the NotCdn and BadEscape ones leave it empty.
TEST(ParseCdnTarget, MapsRequestsToResourceNames) {
  struct Case {
    const char* target;
    Kind kind;
    const char* name;
  } cases[] = {
      {"/StreamingAssets/files.txt", Kind::Resource, "files.txt"},
      {"/StreamingAssets/lua/game_lua.abpk?v=0cc175b9c0f1b6a831c399e269772661", Kind::Resource, "lua/game_lua.abpk"},
      {"/StreamingAssets/ui/a.abpk?v=0cc1-10005&x=/../..", Kind::Resource, "ui/a.abpk"},
      // Any prefix before the first /StreamingAssets/, doubled slashes included.
      {"/assets/Norvax/StreamingAssets/basedata.txt", Kind::Resource, "basedata.txt"},
      {"/assets//Norvax//StreamingAssets/3dmodel/r101.abpk", Kind::Resource, "3dmodel/r101.abpk"},
      {"/x/..%2f../StreamingAssets/files.txt", Kind::Resource, "files.txt"},  // the prefix is never used
      // The manifest bundle is itself named StreamingAssets.
      {"/cdn/StreamingAssets/StreamingAssets", Kind::Resource, "StreamingAssets"},
      {"/StreamingAssets/ui/my%20panel.abpk", Kind::Resource, "ui/my panel.abpk"},
      {"/StreamingAssets/a+b.txt", Kind::Resource, "a+b.txt"},
      // Decoded once: "%252e" is the literal name "%2e", not "." again.
      {"/StreamingAssets/%252e%252e/x", Kind::Resource, "%2e%2e/x"},

      {"/StreamingAssets/../secret.txt", Kind::Unsafe, "../secret.txt"},
      {"/StreamingAssets/%2e%2e/secret.txt", Kind::Unsafe, "../secret.txt"},
      {"/StreamingAssets/%2E%2e%2Fsecret.txt", Kind::Unsafe, "../secret.txt"},
      {"/StreamingAssets/lua/../../secret.txt", Kind::Unsafe, "lua/../../secret.txt"},
      {"/StreamingAssets/lua/..", Kind::Unsafe, "lua/.."},
      {"/StreamingAssets/../StreamingAssets/files.txt", Kind::Unsafe, "../StreamingAssets/files.txt"},
      {"/StreamingAssets/./files.txt", Kind::Unsafe, "./files.txt"},
      {"/StreamingAssets//etc/passwd", Kind::Unsafe, "/etc/passwd"},
      {"/StreamingAssets/%2fetc/passwd", Kind::Unsafe, "/etc/passwd"},
      {"/StreamingAssets/lua//a.abpk", Kind::Unsafe, "lua//a.abpk"},
      {"/StreamingAssets/..\\secret.txt", Kind::Unsafe, "..\\secret.txt"},
      {"/StreamingAssets/..%5csecret.txt", Kind::Unsafe, "..\\secret.txt"},
      {"/StreamingAssets/", Kind::Unsafe, ""},
      {"/StreamingAssets/lua/", Kind::Unsafe, "lua/"},

      {"/files.txt", Kind::NotCdn, ""},
      {"/StreamingAssets", Kind::NotCdn, ""},
      {"/streamingassets/files.txt", Kind::NotCdn, ""},
      {"/files.txt?next=/StreamingAssets/files.txt", Kind::NotCdn, ""},

      {"/StreamingAssets/a%zz", Kind::BadEscape, ""},
      {"/StreamingAssets/a%2", Kind::BadEscape, ""},
      {"/StreamingAssets/a%", Kind::BadEscape, ""},
  };
  for (const auto& c : cases) {
    const CdnTarget t = ParseCdnTarget(c.target);
    EXPECT_EQ(t.kind, c.kind) << c.target;
    EXPECT_EQ(t.name, c.name) << c.target;
  }
  // Kept out of the table because a const char* would end the expected name at the NUL. The length
  // is 9 + 1 + 4 = 14.
  const CdnTarget nul = ParseCdnTarget("/StreamingAssets/files.txt%00.png");
  EXPECT_EQ(nul.kind, Kind::Unsafe);
  EXPECT_EQ(nul.name, std::string("files.txt\0.png", 14));
}

// The body of a file answer, drained as httplib would.
std::string BodyOf(const CdnAnswer& a) {
  // No body and an empty body both give "", so tests that care about the difference check `body`
  // first.
  if (!a.body) return {};
  std::string out;
  httplib::DataSink sink;
  // Takes everything offered and never reports a closed client, so a body that ends early does so
  // by its own doing.
  sink.write = [&](const char* data, std::size_t n) {
    out.append(data, n);
    return true;
  };
  sink.is_writable = [] { return true; };
  std::size_t offset = 0;
  // Provide may write less than it was asked for, so the offset moves by what reached the sink. A
  // false return ends the loop early: a body of length 11 truncated to 3 gives "lua".
  while (offset < a.body->length()) {
    const std::size_t before = out.size();
    if (!a.body->Provide(offset, a.body->length() - offset, sink)) break;
    offset += out.size() - before;
  }
  return out;
}

class CdnAnswerTest : public ::testing::Test {
 protected:
  CdnAnswerTest() {
    tmp.Write("cdn/StreamingAssets/files.txt", "lua/game_lua.abpk|0cc1|11\n");
    tmp.Write("cdn/StreamingAssets/lua/game_lua.abpk", "lua-content");
    tmp.Write("cdn/StreamingAssets/StreamingAssets", "manifest");
    // Exists to create the ui folder, so that a request for a folder can be tested.
    tmp.Write("cdn/StreamingAssets/ui/keep", "");
    // The decoys carry SECRET so that a leak can be recognised in an answer's text.
    tmp.Write("cdn/secret.txt", "SECRET-ROOT");
    tmp.Write("secret.txt", "SECRET-TMP");
    tmp.Write("other/StreamingAssets/files.txt", "other host");
  }

  // Builds the Cdn from the `cdn` section alone. The path is never written to; its folder is what
  // the relative roots resolve against. A second call destroys the earlier Cdn, so references from
  // a previous Make must not be used afterwards.
  Cdn& Make(std::string_view cdnSection, std::uint64_t seed = 1) {
    config = ParseConfig(std::string(R"({"cdn": )") + std::string(cdnSection) + "}", tmp.path() / "c.json");
    cdn = std::make_unique<Cdn>(*config.cdn, seed, log);
    return *cdn;
  }

  // The outer object is left open on purpose: callers append "}" or a faults list and then the
  // brace.
  static constexpr const char* kTwoHosts =
      R"({"hosts": [{"name": "a", "root": "cdn"}, {"name": "b", "root": "other"}])";

  TempDir tmp;
  Config config;
  RequestLog log;
  // Declared last and so destroyed first, while the config and log it was built from still exist.
  std::unique_ptr<Cdn> cdn;
};

TEST_F(CdnAnswerTest, ServesEachHostsRootUnderStreamingAssets) {
  Cdn& c = Make(std::string(kTwoHosts) + "}");
  const CdnAnswer lua = c.Answer(0, "/assets/Norvax/StreamingAssets/lua/game_lua.abpk?v=0cc1");
  EXPECT_EQ(lua.status, 200);
  ASSERT_TRUE(lua.body);
  EXPECT_EQ(lua.body->length(), 11u);
  EXPECT_EQ(BodyOf(lua), "lua-content");
  EXPECT_EQ(BodyOf(c.Answer(0, "/StreamingAssets/StreamingAssets")), "manifest");
  EXPECT_EQ(BodyOf(c.Answer(1, "/StreamingAssets/files.txt")), "other host");

  // Three ways to miss: no such file, a folder, and a path that goes on below a regular file.
  for (const char* missing :
       {"/StreamingAssets/nothing.abpk", "/StreamingAssets/ui", "/StreamingAssets/lua/game_lua.abpk/x"}) {
    const CdnAnswer a = c.Answer(0, missing);
    EXPECT_EQ(a.status, 404) << missing;
    EXPECT_FALSE(a.body) << missing;
    EXPECT_NE(a.text.find("no file StreamingAssets/"), std::string::npos) << a.text;
  }
  // A target outside StreamingAssets is simply not found, while a broken escape is the client's
  // mistake, 400.
  EXPECT_EQ(c.Answer(0, "/other").status, 404);
  EXPECT_EQ(c.Answer(0, "/StreamingAssets/a%zz").status, 400);
}

// Whatever the spelling, nothing outside StreamingAssets/ is opened.
TEST_F(CdnAnswerTest, PathsThatLeaveTheFolderAreRefused) {
  Cdn& c = Make(std::string(kTwoHosts) + "}");
  // The last target would lead back to a file that exists and is refused all the same: the
  // spelling decides, not where the path ends up.
  for (const char* target :
       {"/StreamingAssets/../secret.txt", "/StreamingAssets/%2e%2e/secret.txt",
        "/StreamingAssets/%2E%2E/%2E%2E/secret.txt", "/StreamingAssets/lua/../../secret.txt",
        "/StreamingAssets/..%5csecret.txt",
        "/StreamingAssets/%2f"
        "tmp/x",
        "/StreamingAssets/../../other/StreamingAssets/files.txt", "/StreamingAssets/../StreamingAssets/files.txt"}) {
    const CdnAnswer a = c.Answer(0, target);
    EXPECT_EQ(a.status, 404) << target;
    EXPECT_FALSE(a.body) << target;
    EXPECT_EQ(a.text.find("SECRET"), std::string::npos) << target;
    // The status equals that of a missing file; only the note tells the two apart.
    EXPECT_EQ(a.note, "unsafe name refused") << target;
  }
}

TEST_F(CdnAnswerTest, FaultsShapeTheAnswer) {
  Cdn& c = Make(std::string(kTwoHosts) + R"(, "faults": [
      {"kind": "http_error", "status": 503, "host": "b", "times": 1},
      {"kind": "drop", "path": "drop*", "times": 1},
      {"kind": "truncate", "bytes": 3, "path": "lua/*", "times": 1},
      {"kind": "wrong_size", "bytes": 15, "path": "lua/*", "times": 2},
      {"kind": "stall", "seconds": 0.01, "path": "files.txt", "host": "a", "times": 1},
      {"kind": "slow", "bytes_per_second": 1000000, "path": "StreamingAssets"}]})");

  const CdnAnswer error = c.Answer(1, "/StreamingAssets/files.txt");
  EXPECT_EQ(error.status, 503);
  EXPECT_FALSE(error.body);
  EXPECT_EQ(error.note, "fault http_error");
  EXPECT_EQ(c.Answer(1, "/StreamingAssets/files.txt").status, 200);  // spent

  const CdnAnswer drop = c.Answer(0, "/StreamingAssets/drop-me");  // even without the file
  EXPECT_TRUE(drop.drop);

  // The truncate fires first; the wrong_size behind it still counts the request.
  const CdnAnswer cut = c.Answer(0, "/StreamingAssets/lua/game_lua.abpk");
  ASSERT_TRUE(cut.body);
  // The length is still the full 11 although 3 bytes follow, so a client can see that the file was
  // cut.
  EXPECT_EQ(cut.body->length(), 11u);
  EXPECT_EQ(BodyOf(cut), "lua");
  EXPECT_EQ(cut.note, "fault truncate");
  const CdnAnswer longer = c.Answer(0, "/StreamingAssets/lua/game_lua.abpk");
  ASSERT_TRUE(longer.body);
  EXPECT_EQ(longer.body->length(), 15u);
  // 11 bytes of content and 4 zeros make the 15; the explicit length keeps the zeros in the
  // expected string.
  EXPECT_EQ(BodyOf(longer), std::string("lua-content\0\0\0\0", 15));
  EXPECT_EQ(BodyOf(c.Answer(0, "/StreamingAssets/lua/game_lua.abpk")), "lua-content");

  const CdnAnswer stall = c.Answer(0, "/StreamingAssets/files.txt");
  ASSERT_TRUE(stall.body);
  EXPECT_TRUE(stall.body->shape().stallSeconds);
  // Must come before the check of end(), because draining the body is what brings it to its end.
  // The stall is only 0.01 s to keep the test quick.
  EXPECT_EQ(BodyOf(stall), "");
  EXPECT_EQ(stall.body->end(), CdnBody::End::Cut);

  const CdnAnswer slow = c.Answer(0, "/StreamingAssets/StreamingAssets");
  ASSERT_TRUE(slow.body);
  // At this rate the 8 bytes of "manifest" take microseconds, so the pacing is configured without
  // slowing the test.
  EXPECT_EQ(slow.body->shape().bytesPerSecond, 1000000);
  EXPECT_EQ(BodyOf(slow), "manifest");

  // A body fault on a missing file leaves the 404.
  Cdn& other = Make(std::string(kTwoHosts) + R"(, "faults": [{"kind": "truncate", "bytes": 1}]})");
  const CdnAnswer missing = other.Answer(0, "/StreamingAssets/none");
  EXPECT_EQ(missing.status, 404);
  // The note names the fault even though there was no body to shorten, so the log explains which
  // rule matched.
  EXPECT_EQ(missing.note, "fault truncate, no such file");
}

// Refused and foreign paths neither fire a fault nor use up its `times`.
TEST_F(CdnAnswerTest, OnlyResourceRequestsRollTheFaults) {
  Cdn& c = Make(std::string(kTwoHosts) + R"(, "faults": [{"kind": "http_error", "status": 500, "times": 1}]})");
  // The rule has a single use. Had one of these three requests spent it, the first good request
  // below would get 200 instead of 500.
  EXPECT_EQ(c.Answer(0, "/StreamingAssets/../secret.txt").status, 404);
  EXPECT_EQ(c.Answer(0, "/favicon.ico").status, 404);
  EXPECT_EQ(c.Answer(0, "/StreamingAssets/%zz").status, 400);
  EXPECT_EQ(c.Answer(0, "/StreamingAssets/files.txt").status, 500);
  EXPECT_EQ(c.Answer(0, "/StreamingAssets/files.txt").status, 200);
}

}  // namespace
}  // namespace devserver
