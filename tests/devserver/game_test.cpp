/*
 * Tests the game server's side of the socket protocol: cutting a byte stream into requests,
 * building answer frames, choosing replies and pushes from configuration, and injecting faults.
 * The helpers take the client's part, packing requests and undoing the five-byte frame header and
 * its optional gzip. Reader tests feed bytes and then call Next until it comes back empty; answer
 * tests load a JSON configuration, build a Game and decode what Answer returns. The fault tests
 * put whole sequences of frames through one GameFaults, because its counters and random draws
 * carry over from one Decide call to the next.
 */
#include "game.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <msgpack.hpp>
#include <zlib.h>

#include "devserver/devserver_test_util.h"

namespace devserver {
namespace {

using devserver_test::Member;
using devserver_test::Str;
using devserver_test::TempDir;

// One request as the shell's socket client writes it: a map of strings, then 0D 0D 0A.
std::string Request(const std::vector<std::pair<std::string, std::string>>& members) {
  msgpack::sbuffer buffer;
  msgpack::packer<msgpack::sbuffer> packer(buffer);
  // pack_map writes only the member count, so exactly that many key and value pairs have to
  // follow.
  packer.pack_map(static_cast<std::uint32_t>(members.size()));
  for (const auto& [k, v] : members) {
    packer.pack(k);
    packer.pack(v);
  }
  return std::string(buffer.data(), buffer.size()) + "\r\r\n";
}

// Packs values that Request cannot express, such as integer codes or a list. No delimiter is
// added; callers append it themselves.
template <class T>
std::string Packed(const T& value) {
  msgpack::sbuffer buffer;
  msgpack::pack(buffer, value);
  return std::string(buffer.data(), buffer.size());
}

std::string Gunzip(const std::string& bytes) {
  z_stream z{};
  // 15 is the largest window and the added 16 makes zlib accept only a gzip wrapper, so a bare
  // zlib stream fails here.
  EXPECT_EQ(inflateInit2(&z, 15 + 16), Z_OK);
  // The single Z_FINISH call needs room for the whole result: a body over 1 MiB would not reach
  // Z_STREAM_END and would fail the test.
  std::string out(1 << 20, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  inflateEnd(&z);
  return out;
}

// The body of a frame, after checking its header against its size.
std::string FrameBody(const std::string& frame, bool* gzip = nullptr) {
  EXPECT_GE(frame.size(), 5u);
  // Going through unsigned char prevents sign extension: byte FF must become 255, not FFFFFFFF,
  // before it is shifted into the length.
  const auto b = [&](int i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(frame[i])); };
  const std::uint32_t length = b(1) << 24 | b(2) << 16 | b(3) << 8 | b(4);
  // The length counts the bytes as sent, compressed or not, without the flag byte and the four
  // length bytes.
  EXPECT_EQ(length, frame.size() - 5);
  if (gzip) *gzip = frame[0] == 1;
  return frame[0] == 1 ? Gunzip(frame.substr(5)) : frame.substr(5);
}

// Takes out the complete requests and stops at the first empty result; an unfinished request stays
// in the reader for the next Feed.
std::vector<std::int64_t> ReadAll(GameRequestReader& reader) {
  std::vector<std::int64_t> codes;
  while (auto r = reader.Next()) codes.push_back(r->code);
  return codes;
}

TEST(GameRequestReader, SplitsTheStreamAtEveryPointTheSame) {
  // The second request holds the delimiter bytes inside a string: it must not end there.
  const std::string stream = Request({{"c", "1001"}, {"a", "{\"b\":2}"}}) +
                             Request({{"note", "x\r\r\ny"}, {"c", "10229"}}) + Request({{"c", "01001"}});
  // Both ends are included, so one of the two feeds is empty at cut 0 and at the full size.
  for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
    GameRequestReader reader;
    reader.Feed(std::string_view(stream).substr(0, cut));
    std::vector<std::int64_t> codes = ReadAll(reader);
    reader.Feed(std::string_view(stream).substr(cut));
    for (auto c : ReadAll(reader)) codes.push_back(c);
    // "01001" has to read as decimal 1001: a leading zero does not make it octal.
    EXPECT_EQ(codes, (std::vector<std::int64_t>{1001, 10229, 1001})) << "cut at " << cut;
    EXPECT_EQ(reader.buffered(), 0u);
  }
  // And one byte at a time.
  GameRequestReader reader;
  std::vector<std::int64_t> codes;
  for (char ch : stream) {
    reader.Feed(std::string_view(&ch, 1));
    for (auto c : ReadAll(reader)) codes.push_back(c);
  }
  EXPECT_EQ(codes.size(), 3u);
}

// The code may arrive as text or as a MessagePack integer, may be negative, and may need more than
// 32 bits, as 9000000000 does.
TEST(GameRequestReader, CodeAsTextOrInteger) {
  struct Case {
    std::string bytes;
    std::int64_t code;
  };
  std::map<std::string, int> asInt = {{"c", 1001}};
  std::map<std::string, int> negative = {{"c", -5}};
  std::map<std::string, std::string> big = {{"c", "9000000000"}};
  const std::vector<Case> cases = {
      {Request({{"c", "1001"}}), 1001},
      {Packed(asInt) + "\r\r\n", 1001},
      {Packed(negative) + "\r\r\n", -5},
      {Packed(big) + "\r\r\n", 9000000000},
  };
  for (const auto& c : cases) {
    GameRequestReader reader;
    reader.Feed(c.bytes);
    const auto request = reader.Next();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->code, c.code);
    // The size includes the delimiter: the map with "1001" takes 1 + 2 + 5 = 8 bytes, so its
    // request counts 11.
    EXPECT_EQ(request->size, c.bytes.size());
  }
}

TEST(GameRequestReader, RefusesWhatCannotBeARequestButWaitsForAnIncompleteOne) {
  std::map<std::string, bool> boolCode = {{"c", true}};
  std::map<int, std::string> intKey = {{1, "x"}};
  std::vector<std::string> list = {"c", "1001"};
  // Each entry pairs the bytes with a part of the expected error. In the delimiter case the first
  // 8 bytes are the whole map, so only the three bytes after it are wrong. The largest 64-bit code
  // is out of range although it parses; replies carry the code plus one, which would not fit.
  const std::vector<std::pair<std::string, std::string>> bad = {
      {"\xC1\r\r\n", "not a MessagePack value"},
      {Packed(list) + "\r\r\n", "not a MessagePack map"},
      {Request({{"a", "1"}}), "no \"c\""},
      {Request({{"c", "abc"}}), "\"c\" is \"abc\", not a request code"},
      {Request({{"c", ""}}), "not a request code"},
      {Packed(boolCode) + "\r\r\n", "must be a string or an integer"},
      {Packed(intKey) + "\r\r\n", "key that is not a string"},
      {Request({{"c", "1001"}}).substr(0, 8) + "\r\n\n", "not followed by 0D 0D 0A"},
      {Request({{"c", "9223372036854775807"}}), "out of range"},
      // A map header that claims far more members than any request has.
      {std::string("\xDF\x7F\xFF\xFF\xFF"), "not a MessagePack value"},
  };
  for (const auto& [bytes, message] : bad) {
    GameRequestReader reader;
    reader.Feed(bytes);
    try {
      reader.Next();
      // Reached whenever Next returns without throwing, so waiting for more bytes counts as a
      // failure here too.
      ADD_FAILURE() << "accepted: " << message;
    } catch (const BadRequest& e) {
      EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
    }
  }

  const std::string whole = Request({{"c", "1001"}});
  // Of the 11 bytes these keep 3 (map header and key), 8 (the whole map without a delimiter) and
  // 10 (all but the final 0A). Each could still become a request, so Next returns nothing instead
  // of throwing.
  for (const std::string& partial :
       {whole.substr(0, 3), whole.substr(0, whole.size() - 3), whole.substr(0, whole.size() - 1)}) {
    GameRequestReader reader;
    reader.Feed(partial);
    EXPECT_FALSE(reader.Next()) << partial.size();
  }

  // A request that keeps growing is refused once it passes the limit, not buffered for ever.
  const std::string nearLimit("\xDB\x00\x0F\xFF\xF0", 5);  // a string of 1048560 bytes
  GameRequestReader endless;
  // Adds up to 3 + 5 + 1048560 + 2 + 5 = 1048575 bytes, one below the limit, with the second
  // string announced but not begun. The literals are split after A1 because a following c or d
  // would be read as another hex digit.
  endless.Feed(std::string("\x82\xA1"
                           "c",
                           3) +
               nearLimit + std::string(0xFFFF0, 'x') +
               "\xA1"
               "d" +
               nearLimit);
  EXPECT_FALSE(endless.Next());  // still within the limit: waiting
  // The second string still lacks most of its bytes, so the error has to come from the buffered
  // size and not from a finished request.
  endless.Feed(std::string(100000, 'x'));
  try {
    endless.Next();
    ADD_FAILURE() << "an endless request was buffered";
  } catch (const BadRequest& e) {
    EXPECT_NE(std::string(e.what()).find("a request of more than 1048576 bytes"), std::string::npos) << e.what();
  }
}

// The limit is exclusive: a body of exactly gzipAbove bytes goes out plain and one byte more is
// compressed. Without a limit nothing is compressed.
TEST(GameFrames, GzipFlagOnlyAboveTheLimitAndTheSameBodyEitherWay) {
  const std::string body = PackGameMessage(1002, nullptr) + std::string(300, 'a');
  struct Case {
    std::optional<std::uint64_t> gzipAbove;
    bool gzip;
  };
  for (const Case& c :
       {Case{std::nullopt, false}, Case{body.size(), false}, Case{body.size() - 1, true}, Case{0, true}}) {
    const std::string frame = BuildGameFrame(body, c.gzipAbove);
    bool gzip = false;
    EXPECT_EQ(FrameBody(frame, &gzip), body);
    EXPECT_EQ(gzip, c.gzip) << (c.gzipAbove ? *c.gzipAbove : -1);
    if (c.gzip) {
      EXPECT_LT(frame.size(), body.size());  // a run of 'a' compresses
    }
  }
  // The length is big-endian: 256 bytes is 00 00 01 00.
  EXPECT_EQ(BuildGameFrame(std::string(256, 'x'), std::nullopt).substr(0, 5), std::string("\x00\x00\x00\x01\x00", 5));
}

TEST(GameFrames, GarbageIsDetectable) {
  const std::string body = GarbageFrame(GarbageForm::Body);
  EXPECT_EQ(body[0], 0);
  // FrameBody has already checked the length, so this form has an honest header and only its
  // content fails to decode.
  EXPECT_THROW(msgpack::unpack(FrameBody(body).data(), body.size() - 5), msgpack::unpack_error);
  const std::string length = GarbageFrame(GarbageForm::Length);
  // This form lies in the header instead, claiming 4294967295 bytes while only a few follow.
  EXPECT_EQ(length.substr(1, 4), "\xFF\xFF\xFF\xFF");
  EXPECT_GT(length.size(), 5u);
}

class GameAnswers : public ::testing::Test {
 protected:
  // Hands the text straight to ParseConfig; the path names a file that is not written here.
  Config Load(const std::string& game) { return ParseConfig(R"({"game": )" + game + "}", tmp.path() / "c.json"); }

  // (m, the message) of every frame of the answer to `code`.
  std::vector<std::pair<std::int64_t, msgpack::object_handle>> Frames(Game& game, std::int64_t code) {
    std::vector<std::pair<std::int64_t, msgpack::object_handle>> out;
    for (const GameFrame& f : game.Answer(GameRequest{code, 0}, "game #1")) {
      const std::string body = FrameBody(f.bytes);
      auto handle = msgpack::unpack(body.data(), body.size());
      const msgpack::object* m = Member(handle.get(), "m");
      EXPECT_NE(m, nullptr);
      // The cast alone moves nothing: the handle is moved inside emplace_back, after m, which
      // points into its data, has been read. The handle is kept because it owns the decoded
      // objects.
      out.emplace_back(m ? m->as<std::int64_t>() : -1, std::move(handle));
    }
    return out;
  }

  // Must stay above log, whose initializer uses its path; in reverse order, the log is also
  // destroyed before the folder.
  TempDir tmp;
  RequestLog log{tmp.path() / "log.txt"};
};

TEST_F(GameAnswers, ReplyCarriesTheBodyAndCodePlusOneThenItsPushes) {
  const Config c = Load(R"({
    "replies": {"1001": {"uid": 7, "name": "demo"}, "01003": {}, "5": null, "*": {"ok": 1}},
    "pushes": [{"m": 20001, "body": {"notice": "welcome"}, "after_request": 1001},
               {"m": 20003, "after_request": "5"}, {"m": 30000, "after_connect": 1}]})");
  Game game(*c.game, 1, log);

  auto frames = Frames(game, 1001);
  // The reply comes first and its push second. The 30000 push is tied to after_connect, so it
  // appears in none of these answers.
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].first, 1002);
  EXPECT_EQ(Member(frames[0].second.get(), "uid")->as<int>(), 7);
  EXPECT_EQ(Str(*Member(frames[0].second.get(), "name")), "demo");
  EXPECT_EQ(frames[1].first, 20001);
  EXPECT_EQ(Str(*Member(frames[1].second.get(), "notice")), "welcome");

  // "01003" is the code 1003; "*" answers the rest; a null reply is silent but its push goes.
  frames = Frames(game, 1003);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].first, 1004);
  // The configured body is empty, so the only member is the "m" that the server adds.
  EXPECT_EQ(frames[0].second.get().via.map.size, 1u);
  frames = Frames(game, -7);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].first, -6);
  EXPECT_EQ(Member(frames[0].second.get(), "ok")->as<int>(), 1);
  frames = Frames(game, 5);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].first, 20003);
}

TEST_F(GameAnswers, UnknownCodeWithoutFallbackIsNotAnswered) {
  const Config c = Load(R"({"replies": {"1001": {}}})");
  Game game(*c.game, 1, log);
  EXPECT_TRUE(Frames(game, 42).empty());
  // The log is still open while it is read, so the line must have reached the file by the time
  // Answer returns.
  std::ifstream in(tmp.path() / "log.txt");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("request c=42 -> no answer (no game.replies entry for \"42\""), std::string::npos) << text;
}

TEST_F(GameAnswers, LargeBodiesGoOutGzipFlagged) {
  const Config c = Load(R"({"gzip_above": 64, "replies": {"1": {"text": ")" + std::string(100, 'z') +
                        R"("}, "2": {"text": "short"}}})");
  Game game(*c.game, 1, log);
  // The limit applies to the uncompressed body: a hundred z's exceed 64 bytes even though they
  // shrink well below that, while the "short" body takes about 15.
  EXPECT_EQ(game.Answer(GameRequest{1, 0}, "g").at(0).bytes[0], 1);
  EXPECT_EQ(game.Answer(GameRequest{2, 0}, "g").at(0).bytes[0], 0);
  EXPECT_EQ(Frames(game, 1).at(0).first, 2);
}

// With the defaults a fault applies to every frame, pushes included, with certainty and without a
// limit on its uses.
GameFault Fault(GameFaultKind kind, std::optional<std::string> code = std::nullopt, double probability = 1,
                std::optional<std::uint64_t> times = std::nullopt) {
  GameFault f;
  f.kind = kind;
  f.code = std::move(code);
  f.odds.probability = probability;
  f.odds.times = times;
  return f;
}

// One letter per frame: the fault's kind, '.' for none; "p" in `frames` stands for a push.
std::string Outcomes(GameFaults& faults, const std::vector<std::string>& frames) {
  std::string out;
  for (const auto& f : frames) {
    // A push answers no request and so has no code, which Decide is told with nullopt.
    const GameFault* fault = f == "p" ? faults.Decide(std::nullopt) : faults.Decide(f);
    out += fault ? KindName(fault->kind)[0] : '.';
  }
  return out;
}

// Checks how faults in one list share the frames. If garbage counted only the frames it was
// applied to, it would still have one use left at "7" and the outcome would be "sgdg.".
TEST(GameFaults, CodeFiltersSkipPushesAndTheFirstThatFiresApplies) {
  GameFaults faults({Fault(GameFaultKind::Split, "1001", 1, 1), Fault(GameFaultKind::Drop, "1001"),
                     Fault(GameFaultKind::Garbage, std::nullopt, 1, 2)},
                    3);
  // Split fires once for 1001, then drop; garbage (no filter) is counted by every frame it
  // saw, pushes included, so it is spent after the first two.
  EXPECT_EQ(Outcomes(faults, {"1001", "p", "1001", "7", "p"}), "sgd..");
}

TEST(GameFaults, SeededChoicesRepeatAndDifferFromOtherStreams) {
  const std::vector<GameFault> list = {Fault(GameFaultKind::Drop, std::nullopt, 0.3),
                                       Fault(GameFaultKind::Coalesce, std::nullopt, 0.3)};
  std::vector<std::string> frames(200, "1001");
  GameFaults a(list, 11), b(list, 11), other(list, 12);
  const std::string run = Outcomes(a, frames);
  EXPECT_EQ(run, Outcomes(b, frames));
  EXPECT_NE(run, Outcomes(other, frames));
  // About 200 * 0.3 = 60 drops are expected, and the bounds leave 30 either way. With a fixed seed
  // the count does not change between runs.
  const auto drops = std::count(run.begin(), run.end(), 'd');
  EXPECT_GT(drops, 30);
  EXPECT_LT(drops, 90);
  // Coalesce comes second in the list, so it gets only frames that drop passed over, about 200 *
  // 0.7 * 0.3 = 42.
  EXPECT_NE(run.find('c'), std::string::npos);
  // The game stream is its own: the same seed gives other choices than the CDN's dice.
  EXPECT_NE(StreamSeed(11, "game"), StreamSeed(11, "cdn"));
}

}  // namespace
}  // namespace devserver
