// The frame decoder on its own: frames in any split, gzip bodies, the length limit, bodies
// that do not decode, and how MessagePack values reach the scripts as JSON.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "frames.h"
#include "net/frame_decoder.h"

namespace net_test {
namespace {

using Shell::FrameDecodeError;
using Shell::FrameDecoder;
using Shell::SocketMessage;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Feeds hand-built byte streams to FrameDecoder and checks the messages, the state held between
// reads and the errors that come out. The builders in frames.h make a MessagePack body, gzip it
// where wanted and put a flag byte and a four-byte length in front; feed and decodeAll pass the
// result through a decoder. Tests that look at the state between reads keep a decoder of their
// own, while whole streams go through decodeAll. After an error a decoder refuses further input
// until Reset. How values render is tested through DecodeBody, on bare bodies without a frame.
std::vector<SocketMessage> feed(FrameDecoder& decoder, std::span<const std::uint8_t> bytes) {
  std::vector<SocketMessage> out;
  decoder.Feed(bytes, out);
  return out;
}

// Each call starts from a fresh decoder, so no state carries over between streams. If Feed throws,
// the messages decoded before the bad frame are lost with the local vector, so a test that needs
// them calls Feed itself.
std::vector<SocketMessage> decodeAll(const Bytes& stream) {
  FrameDecoder decoder;
  return feed(decoder, stream);
}

TEST(FrameDecoder, TwoFramesInOneReadAreTwoEventsInOrder) {
  const Bytes stream = concat({frame(message(1002, "first")), frame(gzip(message(2001, "second")), 1)});
  EXPECT_THAT(decodeAll(stream), ElementsAre(SocketMessage{1002, R"({"m":1002,"d":"first"})"},
                                             SocketMessage{2001, R"({"m":2001,"d":"second"})"}));
}

TEST(FrameDecoder, FramesSplitAtEveryPositionAreDeliveredOnceWhenComplete) {
  for (std::uint8_t flag : {0, 1}) {
    // The body is 311 bytes: 1 for the map, 2 + 3 for "m" and 1002, 2 + 3 + 300 for "d" and the
    // text. The plain frame is therefore 316 bytes, and the splits fall in the header, in the body
    // and on the seam between the frames.
    const Bytes body = message(1002, std::string(300, 'p'));
    const Bytes one = frame(flag ? gzip(body) : body, flag);
    const Bytes stream = concat({one, one});
    const std::vector<SocketMessage> whole = decodeAll(stream);
    ASSERT_EQ(whole.size(), 2u);
    for (std::size_t split = 1; split < stream.size(); ++split) {
      SCOPED_TRACE("flag " + std::to_string(flag) + ", split at " + std::to_string(split));
      FrameDecoder decoder;
      const std::span<const std::uint8_t> all(stream);
      // For the plain 316-byte frame, split 3 leaves 3 header bytes carried, split 10 leaves the
      // header pending with 5 body bytes carried, and split 316 gives one message with nothing
      // carried.
      std::vector<SocketMessage> got = feed(decoder, all.first(split));
      // Only a frame that ended inside the first part is out; the state says where it stopped.
      const std::size_t inFrame = split < one.size() ? split : split - one.size();
      ASSERT_EQ(got.size(), split < one.size() ? 0u : 1u);
      // A read header is used up; only the body's bytes wait.
      const bool headerRead = inFrame >= FrameDecoder::kHeaderLength;
      EXPECT_EQ(decoder.HeaderPending(), headerRead);
      EXPECT_EQ(decoder.CarriedBytes(), headerRead ? inFrame - FrameDecoder::kHeaderLength : inFrame);
      // The second part must finish the open frame from what was carried. A message delivered
      // again here would make got longer than whole.
      for (const SocketMessage& m : feed(decoder, all.subspan(split))) got.push_back(m);
      EXPECT_EQ(got, whole);
      EXPECT_EQ(decoder.CarriedBytes(), 0u);
      EXPECT_FALSE(decoder.HeaderPending());
    }
  }
}

TEST(FrameDecoder, ByteByByteFeedingGivesTheSameMessages) {
  const Bytes stream =
      concat({frame(message(5, "a")), frame(gzip(message(6, std::string(5000, 'z'))), 1), frame(message(7, ""))});
  FrameDecoder decoder;
  std::vector<SocketMessage> got;
  // The span covers the loop's own copy of the byte, which is gone after the call, so the decoder
  // has to keep its own copy of an unfinished frame.
  for (std::uint8_t b : stream) decoder.Feed(std::span<const std::uint8_t>(&b, 1), got);
  EXPECT_EQ(got, decodeAll(stream));
}

TEST(FrameDecoder, AnyNonZeroFlagMeansGzipAndDecodesLikeThePlainBody) {
  // Large enough that the gzip body unpacks over many steps.
  const Bytes body = message(3001, std::string(20000, 'q') + "tail");
  const std::vector<SocketMessage> plain = decodeAll(frame(body, 0));
  ASSERT_EQ(plain.size(), 1u);
  for (std::uint8_t flag : {1, 2, 0xFF}) {
    SCOPED_TRACE(flag);
    EXPECT_EQ(decodeAll(frame(gzip(body), flag)), plain);
  }
  // Concatenated gzip members are one stream.
  const Bytes half1(body.begin(), body.begin() + 100), half2(body.begin() + 100, body.end());
  // The cut at byte 100 falls inside the text, as the text starts at byte 11. Neither half is a
  // whole MessagePack body, so the result matches only if both members are unpacked and joined
  // first.
  EXPECT_EQ(decodeAll(frame(concat({gzip(half1), gzip(half2)}), 1)), plain);
}

TEST(FrameDecoder, TheLengthIsSignedBigEndian) {
  const Bytes body = message(1, std::string(248, 'x'));
  // 1 + 2 + 1 bytes for the map, "m" and the code, 2 + 2 for "d" and the text's length, then 248
  // of text. The header below announces exactly this size.
  ASSERT_EQ(body.size(), 256u);
  FrameDecoder decoder;
  // The length bytes 00 00 01 00 are 256 in big-endian order; little-endian order would give 65536
  // and the decoder would go on waiting after the body.
  const Bytes head = {0x00, 0x00, 0x00, 0x01, 0x00};
  EXPECT_TRUE(feed(decoder, head).empty());
  EXPECT_TRUE(decoder.HeaderPending());
  EXPECT_EQ(decoder.PendingLength(), 256);
  EXPECT_FALSE(decoder.PendingCompressed());
  const std::vector<SocketMessage> got = feed(decoder, body);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].code, 1);
}

TEST(FrameDecoder, LengthsOutsideTheLimitFailOnTheHeaderAlone) {
  const std::uint32_t limit = FrameDecoder::kMaxBodyLength;
  // Read as signed, the first two are -1 and the smallest 32-bit integer; the other two are
  // positive but above the limit. No body follows, so the error has to come from the header.
  for (std::uint32_t length : {0xFFFFFFFFu, 0x80000000u, limit + 1, 0x7FFFFFFFu}) {
    SCOPED_TRACE(length);
    FrameDecoder decoder;
    std::vector<SocketMessage> out;
    EXPECT_THROW(decoder.Feed(header(0, length), out), FrameDecodeError);
    EXPECT_TRUE(decoder.Failed());
  }
  // The limit itself is a frame like any other: it waits for its body.
  FrameDecoder decoder;
  EXPECT_TRUE(feed(decoder, header(1, limit)).empty());
  EXPECT_EQ(decoder.PendingLength(), FrameDecoder::kMaxBodyLength);
  EXPECT_EQ(decoder.CarriedBytes(), 0u);
}

TEST(FrameDecoder, AGzipBodyThatUnpacksPastTheLimitFails) {
  // 17 MiB of one string gzips to a few kilobytes.
  const Bytes bomb = gzip(message(9, std::string(17u << 20, 'a')));
  // The gzipped body must itself be under the length limit, or the header check would fail first.
  // Its text alone is 17825792 bytes, above the 16777216 named in the error.
  ASSERT_LT(bomb.size(), 100000u);
  try {
    decodeAll(frame(bomb, 1));
    FAIL() << "no error";
  } catch (const FrameDecodeError& e) {
    EXPECT_THAT(e.what(), HasSubstr("more than 16777216 bytes"));
  }
}

// Gives the bare body that write packs, without a header. The bytes are copied out before the
// local buffer goes, so the result stands on its own.
Bytes packed(const std::function<void(msgpack::packer<msgpack::sbuffer>&)>& write) {
  msgpack::sbuffer buffer;
  msgpack::packer<msgpack::sbuffer> pk(buffer);
  write(pk);
  return toBytes(buffer);
}

TEST(FrameDecoder, BodiesThatDoNotDecodeFailAndStopTheStream) {
  using Pk = msgpack::packer<msgpack::sbuffer>;
  const Bytes good = frame(message(1002, "before"));
  // The gzip trailer is 8 bytes, so the case that drops the last 6 still has all its compressed
  // data and 2 bytes of the trailer. It must fail all the same.
  const Bytes gz = gzip(message(1, "x"));
  struct Case {
    const char* name;
    Bytes frame;
    const char* why;
  };
  // Each case holds a whole frame with a correct length, so the fault lies in the body. The two
  // 32-bit cases are one step outside the range: 2147483648 and -2147483649.
  const std::vector<Case> cases = {
      {"empty body", frame({}), "cut short"},
      {"not MessagePack", frame({0xC1}), "not MessagePack"},
      {"cut-short map", frame({0x82, 0xA1, 'm'}), "cut short"},
      {"an array", frame(packed([](Pk& p) {
         p.pack_array(1);
         p.pack(1);
       })),
       "not a MessagePack map"},
      {"no m", frame(packed([](Pk& p) {
         p.pack_map(1);
         p.pack(std::string("c"));
         p.pack(1);
       })),
       "no code"},
      {"m as text", frame(packed([](Pk& p) {
         p.pack_map(1);
         p.pack(std::string("m"));
         p.pack(std::string("1002"));
       })),
       "not a 32-bit integer"},
      {"m as float", frame(packed([](Pk& p) {
         p.pack_map(1);
         p.pack(std::string("m"));
         p.pack(1.5);
       })),
       "not a 32-bit integer"},
      {"m above 32 bits", frame(message(std::int64_t{1} << 31)), "not a 32-bit integer"},
      {"m below 32 bits", frame(message(-(std::int64_t{1} << 31) - 1)), "not a 32-bit integer"},
      {"flagged but plain", frame(message(1), 1), "gzip"},
      {"cut-short gzip", frame(Bytes(gz.begin(), gz.end() - 6), 1), "ends before"},
      {"two keys of one text", frame(packed([](Pk& p) {
         // The integer key 5 and the text key "5" differ in MessagePack but both become "5" as
         // JSON names, so the object would hold one name twice.
         p.pack_map(3);
         p.pack(std::string("m"));
         p.pack(1);
         p.pack(5);
         p.pack(1);
         p.pack(std::string("5"));
         p.pack(2);
       })),
       "does not read as JSON"},
      {"a count beyond the body", frame({0x81, 0xA1, 'm', 0xDD, 0xFF, 0xFF, 0xFF, 0xFF}), "not MessagePack"},
      // The JSON model would end the object at the brace: the message would read as {}.
      {"a key the JSON model cannot read", frame(packed([](Pk& p) {
         p.pack_map(2);
         p.pack(std::string("a}"));
         p.pack(1);
         p.pack(std::string("m"));
         p.pack(1002);
       })),
       "map key \"a}\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrameDecoder decoder;
    std::vector<SocketMessage> out;
    try {
      // Feed is called directly because out has to survive the exception: it holds the message
      // completed before the bad frame.
      decoder.Feed(concat({good, c.frame, good}), out);
      // ADD_FAILURE, unlike FAIL, does not leave the function, so the remaining cases still run.
      ADD_FAILURE() << "no error";
    } catch (const FrameDecodeError& e) {
      EXPECT_THAT(e.what(), HasSubstr(c.why));
    }
    // What came before is whole; nothing after the bad frame is read, now or later.
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].json, R"({"m":1002,"d":"before"})");
    EXPECT_THROW(decoder.Feed(good, out), FrameDecodeError);
    EXPECT_EQ(out.size(), 1u);
    // Reset must clear the failure as well as the leftover bytes, otherwise the next feed would
    // throw again.
    decoder.Reset();
    EXPECT_EQ(feed(decoder, good).size(), 1u);
  }
}

TEST(FrameDecoder, ExtremeCodesInTheRangeAreKept) {
  // The ends of the accepted range; one step further out is refused in the cases above. Zero is a
  // valid code too.
  for (std::int64_t code : {std::int64_t{std::numeric_limits<std::int32_t>::max()},
                            std::int64_t{std::numeric_limits<std::int32_t>::min()}, std::int64_t{0}}) {
    const std::vector<SocketMessage> got = decodeAll(frame(message(code)));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].code, code);
  }
}

TEST(FrameDecoder, ResetForgetsAHalfReadFrame) {
  const Bytes one = frame(message(77, "whole"));
  FrameDecoder decoder;
  // Nine bytes are the 5-byte header and 4 of the 12 body bytes. If Reset kept any of them, the
  // full frame fed afterwards would be read out of step.
  feed(decoder, std::span<const std::uint8_t>(one).first(9));
  ASSERT_TRUE(decoder.HeaderPending());
  decoder.Reset();
  EXPECT_FALSE(decoder.HeaderPending());
  EXPECT_EQ(decoder.CarriedBytes(), 0u);
  EXPECT_THAT(feed(decoder, one), ElementsAre(SocketMessage{77, R"({"m":77,"d":"whole"})"}));
}

// How each MessagePack kind reads in the text the scripts get (the JSON model's compact form).
TEST(FrameDecoder, ValuesRenderAsTheJsonModelPrintsThem) {
  using Pk = msgpack::packer<msgpack::sbuffer>;
  struct Case {
    const char* name;
    std::function<void(Pk&)> value;
    const char* json;
  };
  // The largest unsigned value prints as a rounded floating-point number, not digit for digit.
  // NaN, infinity and extension values have no JSON form and become null, and binary data reads as
  // text.
  const std::vector<Case> cases = {
      {"nil", [](Pk& p) { p.pack_nil(); }, "null"},
      {"booleans",
       [](Pk& p) {
         p.pack_array(2);
         p.pack_true();
         p.pack_false();
       },
       "[true,false]"},
      {"negative", [](Pk& p) { p.pack(-7); }, "-7"},
      {"largest unsigned", [](Pk& p) { p.pack(std::numeric_limits<std::uint64_t>::max()); }, "1.84467440737096E+19"},
      {"float", [](Pk& p) { p.pack(0.25); }, "0.25"},
      {"float32", [](Pk& p) { p.pack(1.5f); }, "1.5"},
      {"not a number", [](Pk& p) { p.pack(std::nan("")); }, "null"},
      {"infinity", [](Pk& p) { p.pack(std::numeric_limits<double>::infinity()); }, "null"},
      {"quote and backslash", [](Pk& p) { p.pack(std::string("a\"b\\c")); }, R"("a\"b\\c")"},
      {"unicode", [](Pk& p) { p.pack(std::string("战斗")); }, "\"战斗\""},
      {"bytes",
       [](Pk& p) {
         p.pack_bin(2);
         p.pack_bin_body("hi", 2);
       },
       "\"hi\""},
      {"extension",
       [](Pk& p) {
         p.pack_ext(1, 3);
         p.pack_ext_body("abc", 1);
       },
       "null"},
      {"nested",
       [](Pk& p) {
         p.pack_array(2);
         p.pack(1);
         p.pack_array(1);
         p.pack_map(0);
       },
       "[1,[{}]]"},
      {"integer key",
       [](Pk& p) {
         p.pack_map(1);
         p.pack(5);
         p.pack(std::string("v"));
       },
       R"({"5":"v"})"},
      {"backslash key",
       [](Pk& p) {
         // The key's single backslash comes out as it is, whereas the backslash in the text value
         // above is doubled. Scripts see this exact text.
         p.pack_map(1);
         p.pack(std::string("a\\b"));
         p.pack(1);
       },
       R"({"a\b":1})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The code sits second, after "z", so it has to be found by its key and not by position. For
    // nil the whole text is {"z":1,"m":42,"v":null}.
    const Bytes body = packed([&](Pk& p) {
      p.pack_map(3);
      p.pack(std::string("z"));
      p.pack(1);
      p.pack(std::string("m"));
      p.pack(42);
      p.pack(std::string("v"));
      c.value(p);
    });
    // Key order is the message's own.
    EXPECT_EQ(FrameDecoder::DecodeBody(body, false).json, std::string(R"({"z":1,"m":42,"v":)") + c.json + "}");
  }
}

}  // namespace
}  // namespace net_test
