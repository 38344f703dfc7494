// GZIP and its Base64 text form: framing, empty input, chunked reading, the size limit,
// damaged input and UTF-8 repair.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "resources/util_compress.h"

namespace {

using Shell::CompressError;
namespace Util = Shell::Util;

std::vector<std::uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }
std::string textOf(const std::vector<std::uint8_t>& b) { return {b.begin(), b.end()}; }

// Text of n bytes that compresses but is not one repeated byte.
std::string pattern(std::size_t n) {
  std::string s;
  // Yields "0,919,838," and so on. The numbers repeat only after 1000 steps, which is 3890 bytes,
  // and the resize below may cut the last one short.
  for (std::size_t i = 0; s.size() < n; ++i) s += std::to_string(i * 7919 % 1000) + ",";
  s.resize(n);
  return s;
}

// A gzip member has a header and trailer even with no content, so empty text must be passed
// through rather than packed.
TEST(CompressTest, EmptyTextStaysEmptyBothWays) {
  EXPECT_EQ(Util::GZipCompressString(""), "");
  EXPECT_EQ(Util::GZipDecompressString(""), "");
}

TEST(CompressTest, TextsSurviveTheRoundTrip) {
  // The last text is given its length, 10, because a plain literal would stop at the nul.
  for (const std::string& text :
       {std::string("a"), std::string("hello world"), std::string("Grüße, 世界, مرحبا, \xF0\x9F\x98\x80"),
        pattern(5000), std::string("nul\0inside", 10)}) {
    const std::string packed = Util::GZipCompressString(text);
    EXPECT_EQ(packed.find('\n'), std::string::npos);
    EXPECT_EQ(packed.size() % 4, 0u);
    EXPECT_EQ(Util::GZipDecompressString(packed), text) << text.substr(0, 40);
  }
}

TEST(CompressTest, CompressWritesAGzipMemberThatOtherToolsRead) {
  const std::vector<std::uint8_t> packed = Util::Compress(bytesOf("abc"));
  // Ten bytes of header and eight of trailer are the least a gzip member has; asserted so that the
  // indexes below are in range.
  ASSERT_GE(packed.size(), 18u);
  EXPECT_EQ(packed[0], 0x1F);
  EXPECT_EQ(packed[1], 0x8B);
  EXPECT_EQ(packed[2], 8);
  // Made by Python's gzip module, so both directions agree with another implementation.
  const std::vector<std::uint8_t> python = {0x1F, 0x8B, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x03, 0xCB,
                                            0x48, 0xCD, 0xC9, 0xC9, 0xD7, 0x51, 0x48, 0xAF, 0xCA, 0x2C, 0xE0,
                                            0x02, 0x00, 0x86, 0x1F, 0x82, 0xA4, 0x0C, 0x00, 0x00, 0x00};
  EXPECT_EQ(textOf(Util::Decompress(python)), "hello, gzip\n");
  EXPECT_EQ(Util::GZipDecompressString("H4sIAAAAAAACA3MvOrzn8PxUHYUnO6Y9n9oDAEwMRlIPAAAA"), "Grüße, 世界");
}

TEST(CompressTest, DecompressReturnsEveryChunkOfALargePayload) {
  // Sizes just below, at and just above 1024 catch a reader that loses or repeats bytes at a block
  // edge; the last size needs many blocks.
  for (std::size_t size : {1023u, 1024u, 1025u, 300000u}) {
    const std::string text = pattern(size);
    EXPECT_EQ(textOf(Util::Decompress(Util::Compress(bytesOf(text)))), text) << size;
  }
}

TEST(CompressTest, Base64KeepsExactLengthsAcrossPadding) {
  // One and two padding characters must not leave zero bytes behind.
  for (std::size_t n = 0; n < 7; ++n) {
    std::vector<std::uint8_t> bytes(n, 0xAB);
    const std::string text = Util::ToBase64(bytes);
    // Integer division rounds up to whole groups of three: 4 bytes give 6 / 3 * 4 = 8 characters,
    // and no bytes give none.
    EXPECT_EQ(text.size(), (n + 2) / 3 * 4);
    EXPECT_EQ(Util::FromBase64(text), bytes) << n;
  }
  EXPECT_EQ(textOf(Util::FromBase64("aGVs\nbG8=")), "hello");
}

TEST(CompressTest, DamagedInputThrowsTheFormatError) {
  const std::vector<std::uint8_t> good = Util::Compress(bytesOf(pattern(4000)));
  std::vector<std::uint8_t> truncated(good.begin(), good.begin() + good.size() / 2);
  std::vector<std::uint8_t> badCrc = good;
  // The last eight bytes are the checksum and then the length, four each, so size - 6 falls in the
  // checksum and the compressed data stays intact.
  badCrc[badCrc.size() - 6] ^= 0xFF;
  for (const auto& [name, input] : std::vector<std::pair<std::string, std::vector<std::uint8_t>>>{
           {"not gzip", bytesOf("plain text, no header")}, {"truncated", truncated}, {"bad checksum", badCrc}}) {
    // Caught by hand because the message is checked as well as the type.
    try {
      Util::Decompress(input);
      ADD_FAILURE() << name << " did not throw";
    } catch (const CompressError& e) {
      EXPECT_NE(std::string(e.what()).find("invalid gzip data: "), std::string::npos) << name << ": " << e.what();
    }
  }
  EXPECT_THROW(Util::GZipDecompressString("bm90IGd6aXA="), CompressError);  // Base64 of "not gzip"
}

TEST(CompressTest, InvalidBase64Throws) {
  // In turn: a length that is no multiple of four, a character outside the alphabet, padding in
  // the middle, padding alone, and text after the padding.
  for (const char* text : {"abc", "ab$=", "a=bc", "====", "ab==x"}) {
    EXPECT_THROW(Util::FromBase64(text), CompressError) << text;
    EXPECT_THROW(Util::GZipDecompressString(text), CompressError) << text;
  }
}

TEST(CompressTest, OutputAboveTheLimitThrows) {
  // One byte over the limit must fail and, after the pop_back below, exactly the limit must pass.
  // Zeros pack tightly, so a small input asks for the whole output.
  std::vector<std::uint8_t> zeros(Util::kMaxDecompressedSize + 1, 0);
  const std::vector<std::uint8_t> bomb = Util::Compress(zeros);
  EXPECT_LT(bomb.size(), 200000u);
  try {
    Util::Decompress(bomb);
    ADD_FAILURE() << "no error";
  } catch (const CompressError& e) {
    EXPECT_NE(std::string(e.what()).find("64 MiB"), std::string::npos) << e.what();
  }
  zeros.pop_back();
  EXPECT_EQ(Util::Decompress(Util::Compress(zeros)).size(), Util::kMaxDecompressedSize);
}

TEST(CompressTest, InvalidUtf8DecodesWithReplacementCharacters) {
  const std::string r = "\xEF\xBF\xBD";
  // A sequence cut short is replaced once, while bytes that cannot form a valid sequence are
  // replaced one by one. The first literal is split because its hex escape would otherwise take in
  // the "b".
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a\xFF"
       "b",
       "a" + r + "b"},
      {"\xC0\xAF", r + r},                  // overlong '/'
      {"\xE4\xB8", r},                      // cut short: one replacement
      {"\xED\xA0\x80", r + r + r},          // a surrogate
      {"\xF4\x90\x80\x80", r + r + r + r},  // above U+10FFFF
      {"ok \xE4\xB8\x96 \xF0\x9F\x98\x80", "ok \xE4\xB8\x96 \xF0\x9F\x98\x80"},
  };
  for (const auto& [input, expected] : cases) {
    EXPECT_EQ(Util::ToValidUtf8(input), expected);
    EXPECT_EQ(Util::GZipDecompressString(Util::ToBase64(Util::Compress(bytesOf(input)))), expected);
  }
}

}  // namespace
