/*
 * Registers the memory stream, the binary reader, the data buffer and the event dispatcher as Lua
 * classes of the module Bases. Each registration pairs a C++ type with a script name and chains
 * the members that scripts can reach. Two small factories build a reader, either from a byte
 * string or over an existing stream, and two adapters turn the in-place array reversal into
 * functions with a result.
 */
#include "scripting/api/bind_bases.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "json/binary_reader2.h"
#include "json/data_buffer.h"
#include "json/memory_stream.h"
#include "scripting/lua/lua_binder.h"
#include "widgets/event_dispatcher.h"

namespace Shell {

namespace {

using Bytes = std::vector<std::uint8_t>;

// The new stream belongs to the reader alone at first; a script can reach it later through
// BaseStream.
std::shared_ptr<Bases::BinaryReader2> ReaderOverBytes(Bytes bytes) {
  return std::make_shared<Bases::BinaryReader2>(std::make_shared<Bases::MemoryStream>(std::move(bytes)));
}

// The reader shares the stream object the script already holds, not a copy of its bytes, so
// closing the stream affects both.
std::shared_ptr<Bases::BinaryReader2> ReaderOverStream(std::shared_ptr<Bases::MemoryStream> stream) {
  return std::make_shared<Bases::BinaryReader2>(std::move(stream));
}

// nil stands for the absent array, which the reader refuses with its null-reference error.
Bytes Reversed(std::optional<Bytes> bytes) {
  // The reversal works in place on this function's own copy, so bytes 1, 2, 3 come back as 3, 2,
  // 1.
  Bases::BinaryReader2::ArrayReverse(bytes ? &*bytes : nullptr);
  // Relies on the call above having thrown for nil: past it, the optional holds a value.
  return std::move(*bytes);
}

// Returns the whole array, including the bytes outside the range, and not just the reversed part.
Bytes ReversedPart(std::optional<Bytes> bytes, int index, int length) {
  Bases::BinaryReader2::ArrayReverse(bytes ? &*bytes : nullptr, index, length);
  return std::move(*bytes);
}

}  // namespace

void BindBasesApi(Lua::LuaBinder& bind) {
  using Bases::BinaryReader;
  using Bases::BinaryReader2;
  using Bases::DataBuffer;
  using Bases::MemoryStream;

  bind.class_<MemoryStream>("Bases", "MemoryStream")
      .constructor<Bytes>()
      .property("Length", &MemoryStream::Length)
      .property("Position", &MemoryStream::Position, &MemoryStream::SetPosition)
      .method("ReadByte", &MemoryStream::ReadByte)
      .method("Close", &MemoryStream::Close);

  // Byte order differs between the two groups of reads: bytes 00 01 give 1 through ReadInt16 but
  // 256 through ReadUInt16. BaseStream yields null if the stream under the reader is not a
  // MemoryStream. The casts on Dispose pick one overload each.
  bind.class_<BinaryReader2>("Bases", "BinaryReader2")
      .staticMethod("New", &ReaderOverBytes)
      .staticMethod("New", &ReaderOverStream)
      .property("BaseStream",
                [](const BinaryReader2& r) { return std::dynamic_pointer_cast<MemoryStream>(r.BaseStream()); })
      // Big-endian reads.
      .method("ReadInt16", &BinaryReader2::ReadInt16)
      .method("ReadInt32", &BinaryReader2::ReadInt32)
      .method("ReadInt64", &BinaryReader2::ReadInt64)
      .method("ReadUInt32", &BinaryReader2::ReadUInt32)
      .method("ReadFloat", &BinaryReader2::ReadFloat)
      .method("ReadString", &BinaryReader2::ReadString)
      // The general reader's little-endian and byte reads.
      .method("ReadBoolean", &BinaryReader::ReadBoolean)
      .method("ReadByte", &BinaryReader::ReadByte)
      .method("ReadSByte", &BinaryReader::ReadSByte)
      .method("ReadChar", &BinaryReader::ReadChar)
      .method("ReadBytes", &BinaryReader::ReadBytes)
      .method("ReadUInt16", &BinaryReader::ReadUInt16)
      .method("ReadUInt64", &BinaryReader::ReadUInt64)
      .method("ReadSingle", &BinaryReader::ReadSingle)
      .method("ReadDouble", &BinaryReader::ReadDouble)
      .method("Close", &BinaryReader::Close)
      .method("Dispose", static_cast<void (BinaryReader::*)()>(&BinaryReader::Dispose))
      .method("Dispose", static_cast<void (BinaryReader::*)(bool)>(&BinaryReader::Dispose))
      .staticMethod("ArrayReverse", &Reversed)
      .staticMethod("ArrayReverse", &ReversedPart);

  bind.class_<DataBuffer>("Bases", "DataBuffer")
      .constructor<Bytes>()
      .field("stream", &DataBuffer::stream)
      .field("reader", &DataBuffer::reader)
      .method("Close", &DataBuffer::Close);

  using Bases::EventDispatcher;
  using Listener = EventDispatcher::Listener;
  // Dispatch goes through lambdas that fix the number of arguments, since a function's address
  // alone cannot carry a default argument or choose between overloads.
  bind.class_<EventDispatcher>("Bases", "EventDispatcher")
      .constructor<>()
      .staticMethod("AddEventListener", &EventDispatcher::AddEventListener)
      .staticMethod("RegisterEventListener", &EventDispatcher::RegisterEventListener)
      .staticMethod("RemoveEventListener", &EventDispatcher::RemoveEventListener)
      .staticMethod("DeleteEventListener", &EventDispatcher::DeleteEventListener)
      .staticMethod("RemoveEventListeners", &EventDispatcher::RemoveEventListeners)
      .staticMethod("Dispatch", [](const std::string& type) { EventDispatcher::Dispatch(type); })
      .staticMethod("Dispatch",
                    [](const std::string& type, Shell::ScriptValue o) { EventDispatcher::Dispatch(type, o); })
      .staticMethod("HasEventListener", &EventDispatcher::HasEventListener);
  (void)sizeof(Listener);
}

}  // namespace Shell
