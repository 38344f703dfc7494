// Fuzz target for the game server's frame decoder.
//
// Input: one byte that seeds the cuts, then the byte stream. The stream is decoded twice: in
// one piece, and cut at pseudo-random points into pieces of 1 to 9000 bytes, fed in order
// (stopping at a decoding error, as the socket client does). Properties checked:
//  - both runs give the same messages, the same error or none, and the same carried bytes;
//  - every message's text is what the JSON model prints for it (it reads back unchanged).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "json/my_json.h"
#include "net/frame_decoder.h"

namespace {

struct Outcome {
  std::vector<Shell::SocketMessage> messages;
  std::optional<std::string> error;
  std::size_t carried = 0;
  bool headerPending = false;
};

Outcome run(std::span<const std::uint8_t> stream, const std::vector<std::size_t>& cuts) {
  Outcome o;
  Shell::FrameDecoder decoder;
  std::size_t at = 0;
  for (std::size_t cut : cuts) {
    try {
      decoder.Feed(stream.subspan(at, cut - at), o.messages);
    } catch (const Shell::FrameDecodeError& e) {
      o.error = e.what();
      return o;
    }
    at = cut;
  }
  o.carried = decoder.CarriedBytes();
  o.headerPending = decoder.HeaderPending();
  return o;
}

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::span<const std::uint8_t> stream(data + 1, size - 1);

  const Outcome whole = run(stream, {stream.size()});

  std::minstd_rand cutter(data[0] + 1u);
  std::vector<std::size_t> cuts;
  for (std::size_t at = 0; at < stream.size();) {
    at += std::min<std::size_t>(stream.size() - at, 1 + cutter() % (data[0] < 128 ? 16 : 9000));
    cuts.push_back(at);
  }
  if (cuts.empty()) cuts.push_back(0);
  const Outcome split = run(stream, cuts);

  if (whole.messages != split.messages) Fail("messages differ between one piece and many");
  if (whole.error != split.error) Fail("the error differs between one piece and many");
  if (!whole.error && (whole.carried != split.carried || whole.headerPending != split.headerPending))
    Fail("the carried state differs between one piece and many");

  for (const Shell::SocketMessage& m : whole.messages) {
    Shell::JsonNodePtr root = Shell::MyJson::Parse(m.json);
    std::string again;
    if (root) root->ConvertToString(again);
    if (again != m.json) Fail("a message's text does not read back unchanged");
  }
  return 0;
}
