// Shell.ByteBuffer through Lua: the byte layout of every write, the reads of the same
// layouts, the two string length prefixes, and reads past the end.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "lua_test_support.h"
#include "scripting/api/bind_script_classes.h"

namespace {

using ::testing::HasSubstr;

// Checks the buffer by turning its contents into hex text and back, so each case is a readable
// pair of script and bytes. Writes are compared with literal bytes and reads start from literal
// bytes, so an error made alike in both directions still shows. A buffer is either for writing,
// when made with no argument, or for reading, when made from a string. The tests cover layouts
// first, then the length prefixes, then reads that fail.
class ByteBufferTest : public lua_test::LuaTest {
 protected:
  ByteBufferTest() {
    Shell::BindScriptClassesApi(lua->binder());
    // written and reader are the two ways into a buffer: one returns the bytes a function wrote,
    // the other opens given bytes. The parentheses around each gsub drop its second result, the
    // number of replacements, which would otherwise reach ByteBuffer as an extra argument.
    eval(R"(
      function hex(s) return (s:gsub('.', function(c) return string.format('%02x', c:byte()) end)) end
      function unhex(h) return (h:gsub('%s', ''):gsub('..', function(x) return string.char(tonumber(x, 16)) end)) end
      function written(f) local b = Shell.ByteBuffer.New() f(b) return hex(b:ToBytes()) end
      function reader(h) return Shell.ByteBuffer.New(unhex(h)) end
    )");
  }
};

TEST_F(ByteBufferTest, WritesLayOutTheirBytes) {
  // WriteString puts a variable-length prefix before the text, while WriteBytes and WriteBuffer
  // use a fixed four-byte one, low byte first. Flush adds no bytes.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"b:WriteByte(255)", "ff"},
      {"b:WriteShort(0x1234)", "3412"},
      {"b:WriteShort(-1)", "ffff"},
      {"b:WriteInt(-2)", "feffffff"},
      {"b:WriteLong(0x0102030405)", "0504030201000000"},
      {"b:WriteFloat(1.0)", "3f800000"},  // big-endian, unlike the integers
      {"b:WriteDouble(-2.5)", "c004000000000000"},
      {"b:WriteString('abc')", "03616263"},
      {"b:WriteString('')", "00"},
      {"b:WriteBytes('\\1\\2')", "020000000102"},
      {"b:WriteBuffer('')", "00000000"},
      {"b:WriteByte(1) b:WriteInt(2) b:Flush()", "0102000000"},
  };
  for (const auto& [write, bytes] : cases) {
    EXPECT_EQ(evalString("return written(function(b) " + write + " end)"), bytes) << write;
  }
  // Lengths up to 127 take one byte; above, more, low seven bits first.
  EXPECT_EQ(evalString("return written(function(b) b:WriteString(string.rep('x', 127)) end):sub(1, 4)"), "7f78");
  // 128 has its low seven bits clear: they go out as 80, the high bit saying that more follows,
  // and then 01. The closing 78 is the first 'x'.
  EXPECT_EQ(evalString("return written(function(b) b:WriteString(string.rep('x', 128)) end):sub(1, 6)"), "800178");
  // 300 is 2 * 128 + 44; 44 with the high bit set is ac, followed by 02.
  EXPECT_EQ(evalString("return written(function(b) b:WriteString(string.rep('x', 300)) end):sub(1, 6)"), "ac0278");
  // 16384 is 128 * 128, so two empty seven-bit groups come before the 01.
  EXPECT_EQ(evalString("return written(function(b) b:WriteString(string.rep('x', 16384)) end):sub(1, 8)"), "80800178");
}

TEST_F(ByteBufferTest, ReadsTakeTheSameLayouts) {
  // ReadString expects a two-byte length, low byte first, and ReadBytes and ReadBuffer a four-byte
  // one. Since ReadShort is unsigned, a -1 written by WriteShort comes back as 65535. The float
  // with its bytes reversed must not read as 1, which pins the byte order.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"reader('ff'):ReadByte()", "255"},
      {"reader('3412'):ReadShort()", "4660"},
      {"reader('ffff'):ReadShort()", "65535"},  // unsigned
      {"reader('feffffff'):ReadInt()", "-2"},
      {"reader('0504030201000000'):ReadLong()", "4328719365"},
      {"reader('3f800000'):ReadFloat()", "1"},
      {"reader('0000803f'):ReadFloat() ~= 1", "true"},
      {"reader('c004000000000000'):ReadDouble()", "-2.5"},
      {"reader('0300616263'):ReadString()", "abc"},
      {"hex(reader('020000000102'):ReadBytes())", "0102"},
      {"reader('0300000061626364'):ReadBuffer()", "abc"},
      // Values written come back through the matching read.
      {"(function() local w = Shell.ByteBuffer() w:WriteInt(7) w:WriteDouble(0.1) w:WriteBuffer('hi') "
       "local r = Shell.ByteBuffer(w:ToBytes()) return r:ReadInt() .. ',' .. r:ReadDouble() .. ',' .. r:ReadBuffer() "
       "end)()",
       "7,0.1,hi"},
  };
  for (const auto& [read, value] : cases) {
    EXPECT_EQ(evalString("return tostring(" + read + ")"), value) << read;
  }
}

// Text meant to come back through this class has to be paired as WriteBuffer with ReadBuffer, as
// in the round trip above.
TEST_F(ByteBufferTest, WriteStringIsNotReadBackByReadString) {
  // 'abc' is written with a one-byte length; ReadString takes two bytes (03 61) as 24835.
  EXPECT_THAT(luaError("local w = Shell.ByteBuffer() w:WriteString('abc') Shell.ByteBuffer(w:ToBytes()):ReadString()"),
              HasSubstr("ReadString: needs 24835 bytes"));
}

TEST_F(ByteBufferTest, ReadsPastTheEndFailAndConsumeNothing) {
  // In the ReadString case the two-byte prefix has been taken, so the message counts from position
  // 2: five bytes wanted, three left. A prefix of ffffffff is signed, hence -1, and is refused
  // before a size is worked out from it. An empty string still makes a reading buffer, so that
  // case reports too few bytes and not the wrong mode.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"reader('01'):ReadShort()", "ReadShort: needs 2 bytes at position 0 but only 1"},
      {"reader('010203'):ReadInt()", "ReadInt: needs 4 bytes"},
      {"reader('01020304050607'):ReadLong()", "ReadLong: needs 8 bytes"},
      {"reader(''):ReadByte()", "ReadByte: needs 1 bytes at position 0 but only 0"},
      {"reader('000000'):ReadFloat()", "ReadFloat"},
      {"reader('0500616263'):ReadString()", "ReadString: needs 5 bytes at position 2 but only 3"},
      {"reader('64000000ff'):ReadBytes()", "ReadBytes: needs 100 bytes"},
      {"reader('ffffffff'):ReadBuffer()", "ReadBuffer: the length prefix is negative"},
      {"Shell.ByteBuffer():ReadInt()", "made empty for writing"},
      {"reader('00'):WriteInt(1)", "for reading"},
      {"local b = Shell.ByteBuffer() b:Close() b:WriteByte(1)", "closed"},
  };
  for (const auto& [chunk, message] : cases) EXPECT_THAT(luaError(chunk), HasSubstr(message)) << chunk;
  // A failed read leaves the position alone, so what is there can still be read.
  EXPECT_EQ(evalString("local r = reader('0500616263') pcall(r.ReadString, r) return tostring(r:ReadShort())"), "5");
}

}  // namespace
