// The big-endian reader, its little-endian inheritance, and the buffer that wraps it.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "json/binary_reader2.h"
#include "json/data_buffer.h"
#include "json/memory_stream.h"

namespace {

using Bases::BinaryReader2;
using Bases::DataBuffer;
using Bases::EndOfStreamError;
using Bytes = std::vector<std::uint8_t>;

// The reader shares ownership of the stream, so the stream lives on after this function returns.
BinaryReader2 ReaderOver(Bytes bytes) { return BinaryReader2(std::make_shared<Bases::MemoryStream>(std::move(bytes))); }

TEST(BinaryReader2, BigEndianReads) {
  // The rows are read in order, each by the call its note names. In the first, 00 00 01 02 is 1 *
  // 256 + 2 = 258 with the high byte first.
  auto r = ReaderOver({0x00, 0x00, 0x01, 0x02,                          // Int32 258
                       0xFF, 0xFE,                                      // Int16 -2
                       0xFF, 0xFF, 0xFF, 0xFE,                          // UInt32 4294967294
                       0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01,  // Int64 min + 1
                       0x3F, 0x80, 0x00, 0x00,                          // Float 1.0
                       0xC0, 0x49, 0x0F, 0xDB});                        // Float -pi
  EXPECT_EQ(r.ReadInt32(), 258);
  EXPECT_EQ(r.ReadInt16(), -2);
  EXPECT_EQ(r.ReadUInt32(), 4294967294u);
  // A little-endian read of these bytes would give 0x0100000000000080 instead.
  EXPECT_EQ(r.ReadInt64(), INT64_MIN + 1);
  EXPECT_EQ(r.ReadFloat(), 1.0f);
  EXPECT_FLOAT_EQ(r.ReadFloat(), -3.14159265f);
  // The six reads take 4 + 2 + 4 + 8 + 4 + 4 = 26 bytes, the whole input, so one more byte fails.
  // A read of the wrong width would show up here.
  EXPECT_THROW(r.ReadByte(), EndOfStreamError);
}

// Only the listed reads are big-endian; the rest keep little-endian order.
TEST(BinaryReader2, OtherReadsStayLittleEndian) {
  // ReadSingle and ReadFloat differ in byte order: 3F 80 00 00 is 1.0 to ReadFloat but not to
  // ReadSingle. Likewise 01 02 is 0x0201 to ReadUInt16, although ReadInt16 takes the high byte
  // first.
  auto r = ReaderOver({0x3F, 0x80, 0x00, 0x00,                         // Single: not 1.0
                       0x01, 0x02,                                     // UInt16 0x0201
                       0x01, 0,    0,    0,    0,    0,   0,    0x02,  // UInt64
                       0,    0,    0,    0,    0,    0,   0xF8, 0x3F,  // Double 1.5
                       0x07, 0x00, 0x02, 0xAB, 0xCD, 0xEF});
  EXPECT_NE(r.ReadSingle(), 1.0f);
  EXPECT_EQ(r.ReadUInt16(), 0x0201);
  EXPECT_EQ(r.ReadUInt64(), 0x0200000000000001ull);
  EXPECT_EQ(r.ReadDouble(), 1.5);
  EXPECT_EQ(r.ReadByte(), 7);
  EXPECT_FALSE(r.ReadBoolean());
  // The byte is 2: any value but 0 is true, not just 1.
  EXPECT_TRUE(r.ReadBoolean());
  EXPECT_EQ(r.ReadBytes(2), (Bytes{0xAB, 0xCD}));
  EXPECT_EQ(r.ReadBytes(5), (Bytes{0xEF}));  // short at the end, no error
  EXPECT_EQ(r.ReadBytes(1), Bytes{});
  EXPECT_THROW(r.ReadBytes(-1), std::out_of_range);
}

TEST(BinaryReader2, Strings) {
  // A string is a two-byte big-endian length and then its text. The length counts bytes, not
  // characters: 00 06 covers two characters of three bytes each. The last string's three bytes are
  // FF, 'A' and C3.
  auto r = ReaderOver({0x00, 0x03, 'a',  'b',  'c',  0x00, 0x00, 0x00, 0x06, 0xE4,
                       0xB8, 0xAD, 0xE6, 0x96, 0x87, 0x00, 0x03, 0xFF, 'A',  0xC3});
  EXPECT_EQ(r.ReadString(), "abc");
  EXPECT_EQ(r.ReadString(), "");
  EXPECT_EQ(r.ReadString(), "中文");
  EXPECT_EQ(r.ReadString(),
            "\xEF\xBF\xBD"
            "A\xEF\xBF\xBD");  // malformed bytes read as U+FFFD

  // FF FF is -1 as a signed length and is refused as an invalid argument, although a byte follows
  // it.
  auto negative = ReaderOver({0xFF, 0xFF, 'a'});
  EXPECT_THROW(negative.ReadString(), std::invalid_argument);
  // Text shorter than its length is an error, unlike ReadBytes, which returns what is left.
  auto short_text = ReaderOver({0x00, 0x05, 'a', 'b'});
  EXPECT_THROW(short_text.ReadString(), EndOfStreamError);
}

TEST(BinaryReader2, ShortReadsFailAndConsume) {
  auto stream = std::make_shared<Bases::MemoryStream>(Bytes{1, 2, 3});
  BinaryReader2 r(stream);
  try {
    r.ReadInt32();
    FAIL();
  } catch (const EndOfStreamError& e) {
    EXPECT_STREQ(e.what(), "Unable to read beyond the end of the stream.");
  }
  // The failed read used up the three bytes that were there, so a caller cannot retry with a
  // narrower read unless it sets the position back.
  EXPECT_EQ(stream->Position(), 3);
  // The plus sign turns each lambda into a plain function pointer. The lambdas would otherwise
  // have distinct types, and the braced list needs a single one.
  for (auto read : {+[](BinaryReader2& b) { b.ReadInt16(); }, +[](BinaryReader2& b) { b.ReadInt64(); },
                    +[](BinaryReader2& b) { b.ReadUInt32(); }, +[](BinaryReader2& b) { b.ReadFloat(); },
                    +[](BinaryReader2& b) { b.ReadDouble(); }, +[](BinaryReader2& b) { b.ReadChar(); }}) {
    EXPECT_THROW(read(r), EndOfStreamError);
  }
}

TEST(BinaryReader2, ReaderStartsAtTheStreamPosition) {
  auto stream = std::make_shared<Bases::MemoryStream>(Bytes{9, 9, 0, 1});
  // Reading begins at byte 2, so 00 01 gives 1 and leaves the position at 4. Seeking back by 4
  // reaches byte 0, and the next read follows: the reader goes by the stream's position at each
  // call and not by one of its own.
  stream->SetPosition(2);
  BinaryReader2 r(stream);
  EXPECT_EQ(r.ReadInt16(), 1);
  stream->Seek(-4, Bases::SeekOrigin::Current);
  EXPECT_EQ(r.ReadByte(), 9);
  EXPECT_THROW(stream->SetPosition(-1), std::out_of_range);
}

TEST(BinaryReader2, CharactersDecodeUtf8) {
  // The first four characters take 1, 2, 3 and 4 bytes. The later C3 announces a second byte that
  // 'B' cannot be, and FF can never begin a character.
  auto r = ReaderOver({'A', 0xC3, 0xA9, 0xE4, 0xB8, 0xAD, 0xF0, 0x9F, 0x98, 0x80, 0xC3, 'B', 0xFF});
  EXPECT_EQ(r.ReadChar(), U'A');
  EXPECT_EQ(r.ReadChar(), U'é');
  EXPECT_EQ(r.ReadChar(), U'中');
  EXPECT_EQ(r.ReadChar(), U'\U0001F600');
  EXPECT_EQ(r.ReadChar(), U'\uFFFD');  // C3 not continued: B starts the next character
  EXPECT_EQ(r.ReadChar(), U'B');
  EXPECT_EQ(r.ReadChar(), U'\uFFFD');
}

TEST(BinaryReader, SevenBitLengthStrings) {
  // The base reader's length holds seven bits per byte, low bits first, with the top bit set while
  // more follow: 80 01 is 0 + (1 << 7) = 128. BinaryReader2 replaces this with its two-byte
  // length.
  Bytes bytes = {0x03, 'a', 'b', 'c', 0x80, 0x01};
  bytes.insert(bytes.end(), 128, 'x');
  Bases::BinaryReader r(std::make_shared<Bases::MemoryStream>(bytes));
  EXPECT_EQ(r.ReadString(), "abc");
  EXPECT_EQ(r.ReadString(), std::string(128, 'x'));
  EXPECT_THROW(r.ReadInt32(), EndOfStreamError);
}

TEST(BinaryReader2, DisposeClosesTheStream) {
  auto stream = std::make_shared<Bases::MemoryStream>(Bytes{1, 2});
  BinaryReader2 r(stream);
  // The test holds its own reference to the stream, so the closed stream can still be questioned:
  // IsClosed answers, while Length throws.
  r.Dispose(true);
  EXPECT_EQ(r.BaseStream(), nullptr);
  EXPECT_TRUE(stream->IsClosed());
  EXPECT_THROW(r.ReadByte(), Bases::ObjectDisposedError);
  EXPECT_THROW(stream->Length(), Bases::ObjectDisposedError);
}

TEST(BinaryReader2, ArrayReverse) {
  struct Case {
    Bytes in;
    int index;
    int length;
    Bytes out;
  };
  // The range is index and length, not a pair of ends: index 1 with length 3 turns 1 2 3 4 5 into
  // 1 4 3 2 5. An index equal to the size is allowed when the length is 0.
  const Case cases[] = {
      {{1, 2, 3, 4}, 0, 0, {1, 2, 3, 4}},       {{1, 2, 3, 4}, 0, 4, {4, 3, 2, 1}},
      {{1, 2, 3, 4, 5}, 0, 5, {5, 4, 3, 2, 1}}, {{1, 2, 3, 4, 5}, 1, 3, {1, 4, 3, 2, 5}},
      {{1, 2, 3, 4}, 4, 0, {1, 2, 3, 4}},       {{1, 2, 3}, 2, 1, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    Bytes a = c.in;
    BinaryReader2::ArrayReverse(&a, c.index, c.length);
    EXPECT_EQ(a, c.out) << c.index << "," << c.length;
  }
  Bytes whole = {1, 2, 3};
  BinaryReader2::ArrayReverse(&whole);
  EXPECT_EQ(whole, (Bytes{3, 2, 1}));

  EXPECT_THROW(BinaryReader2::ArrayReverse(nullptr), Bases::NullReferenceError);
  // A null array is refused even for an empty range that would touch nothing.
  EXPECT_THROW(BinaryReader2::ArrayReverse(nullptr, 0, 0), Bases::NullReferenceError);
  Bytes a = {1, 2, 3};
  for (auto [index, length] : {std::pair{-1, 1}, std::pair{0, -1}}) {
    try {
      BinaryReader2::ArrayReverse(&a, index, length);
      FAIL();
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), "参数错误");
    }
  }
  // Ranges that run past the end, by 2 + 2 and 0 + 4 against a size of 3. In the last pair index +
  // length exceeds the largest int, so the check must not be fooled by an overflowing sum.
  for (auto [index, length] : {std::pair{2, 2}, std::pair{0, 4}, std::pair{2147483647, 1}}) {
    try {
      BinaryReader2::ArrayReverse(&a, index, length);
      FAIL();
    } catch (const std::out_of_range& e) {
      EXPECT_STREQ(e.what(), "超过数组长度");
    }
  }
  // None of the refused calls changed the array.
  EXPECT_EQ(a, (Bytes{1, 2, 3}));
}

TEST(DataBuffer, WrapsWithoutCopyingAndCloses) {
  auto data = std::make_shared<const Bytes>(Bytes{0x00, 0x00, 0x01, 0x02, 0x00, 0x02, 'h', 'i'});
  DataBuffer buffer(data);
  // The same pointer, not equal bytes, is what proves that no copy was made.
  EXPECT_EQ(buffer.stream->Buffer().get(), data.get());
  EXPECT_EQ(buffer.reader->ReadInt32(), 258);
  EXPECT_EQ(buffer.reader->ReadString(), "hi");

  // Close clears the buffer's members, so the stream is kept here to be examined afterwards.
  auto stream = buffer.stream;
  buffer.Close();
  EXPECT_EQ(buffer.reader, nullptr);
  EXPECT_EQ(buffer.stream, nullptr);
  EXPECT_TRUE(stream->IsClosed());
  // The stream object is still held by this test, so a count of 1 shows that closing made the
  // stream itself drop its reference to the bytes.
  EXPECT_EQ(data.use_count(), 1);  // the buffer let the bytes go
  buffer.Close();                  // closing again does nothing

  EXPECT_THROW(DataBuffer(std::shared_ptr<const Bytes>()), std::invalid_argument);
}

}  // namespace
