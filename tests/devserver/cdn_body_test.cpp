/*
 * Drives CdnBody without a server and checks which bytes it hands out and how it says the answer
 * ended. Make writes a patterned file and builds a body over it, and Drain then plays the part of
 * the HTTP library, asking for data until the announced length is reached or the body refuses.
 * Complete, Cut, ClientGone and Stopped are told apart through end(). Stalled and slow bodies run
 * on a second thread, so the test can raise the stop signal or hang up in the middle.
 */
#include "cdn_body.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <future>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>

#include "devserver/devserver_test_util.h"

namespace devserver {
namespace {

using devserver_test::TempDir;
using Clock = std::chrono::steady_clock;

struct Drained {
  std::string bytes;
  bool complete = false;    // every announced byte arrived
  std::size_t largest = 0;  // the largest single write
};

// Calls the provider the way httplib does: from the current offset until the announced length
// is reached or it answers false.
Drained Drain(CdnBody& body, bool sinkAccepts = true) {
  Drained out;
  httplib::DataSink sink;
  sink.write = [&](const char* data, std::size_t n) {
    // Refusing the write imitates a client that no longer takes data.
    if (!sinkAccepts) return false;
    out.bytes.append(data, n);
    out.largest = std::max(out.largest, n);
    return true;
  };
  sink.is_writable = [] { return true; };
  std::size_t offset = 0;
  while (offset < body.length()) {
    const std::size_t before = out.bytes.size();
    // Progress is measured by what reached the sink. The body must write something or return
    // false, since a true without bytes would repeat the same offset forever.
    if (!body.Provide(offset, body.length() - offset, sink)) return out;
    offset += out.bytes.size() - before;
  }
  out.complete = true;
  return out;
}

class CdnBodyTest : public ::testing::Test {
 protected:
  // A body over a file of `size` bytes with a byte pattern that shows misplaced offsets.
  std::unique_ptr<CdnBody> Make(std::size_t size, BodyShape shape) {
    content.resize(size);
    // The first term repeats every 256 bytes, and the i / 251 term shifts each repeat: byte 0 is 0
    // but byte 256 is 1. Data read from a wrong offset therefore does not match by chance.
    for (std::size_t i = 0; i < size; ++i) content[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
    const auto file = tmp.Write("f.bin", content);
    UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    // The descriptor moves into the body, but the stop signal belongs to the fixture and is shared
    // by the bodies of a test. Once raised it stays relevant to the later ones, so tests raise it
    // last.
    return std::make_unique<CdnBody>(std::move(fd), size, shape, stop);
  }

  static BodyShape Exact(std::uint64_t length) {
    BodyShape s;
    s.length = length;
    return s;
  }

  TempDir tmp;
  StopSignal stop;
  std::string content;
};

// A file larger than a chunk goes out piece by piece, never more than a chunk per write.
TEST_F(CdnBodyTest, StreamsTheWholeFileInChunks) {
  // Two full chunks and a remainder need at least three writes, which covers the short last piece
  // as well.
  const std::size_t size = 2 * CdnBody::kChunk + 1234;
  auto body = Make(size, Exact(size));
  const Drained d = Drain(*body);
  EXPECT_TRUE(d.complete);
  // Compared inside EXPECT_TRUE so that a mismatch does not print the whole file.
  EXPECT_TRUE(d.bytes == content);
  EXPECT_LE(d.largest, CdnBody::kChunk);
  EXPECT_EQ(body->sent(), size);
  EXPECT_EQ(body->end(), CdnBody::End::Complete);
}

// truncate and wrong_size, as the bytes on the wire.
TEST_F(CdnBodyTest, FaultShapes) {
  struct Case {
    const char* what;
    std::size_t fileSize;
    BodyShape shape;
    std::size_t expectSent;
    bool complete;
  } cases[] = {
      {"truncate keeps the full length and cuts", 1000, {1000, 100, {}, 0}, 100, false},
      {"truncate to nothing", 1000, {1000, 0, {}, 0}, 0, false},
      {"truncate past the end sends it all", 1000, {1000, 5000, {}, 0}, 1000, true},
      {"truncate across chunks",
       CdnBody::kChunk + 10,
       {CdnBody::kChunk + 10, CdnBody::kChunk + 3, {}, 0},
       CdnBody::kChunk + 3,
       false},
      {"wrong_size shorter", 1000, {40, UINT64_MAX, {}, 0}, 40, true},
      {"wrong_size longer pads with zeros", 1000, {2500, UINT64_MAX, {}, 0}, 2500, true},
  };
  for (const auto& c : cases) {
    auto body = Make(c.fileSize, c.shape);
    const Drained d = Drain(*body);
    EXPECT_EQ(d.bytes.size(), c.expectSent) << c.what;
    EXPECT_EQ(d.complete, c.complete) << c.what;
    // Splits the output into file bytes and padding. For a length of 2500 over a 1000 byte file,
    // the first 1000 must match the file and the other 1500 must be zero.
    const std::size_t fromFile = std::min(d.bytes.size(), content.size());
    EXPECT_TRUE(d.bytes.compare(0, fromFile, content, 0, fromFile) == 0) << c.what;
    EXPECT_EQ(d.bytes.find_first_not_of('\0', fromFile), std::string::npos) << c.what;
    EXPECT_EQ(body->end(), c.complete ? CdnBody::End::Complete : CdnBody::End::Cut) << c.what;
  }
}

TEST_F(CdnBodyTest, ClientThatStopsTakingBytesEndsTheAnswer) {
  auto body = Make(1000, Exact(1000));
  EXPECT_FALSE(Drain(*body, false).complete);
  EXPECT_EQ(body->end(), CdnBody::End::ClientGone);
  // Only bytes the sink accepted count as sent, so a refused first write leaves zero.
  EXPECT_EQ(body->sent(), 0u);
}

// A stall holds the body back; the server stopping or the client hanging up ends it at once.
TEST_F(CdnBodyTest, StallEndsOnTimeOnStopAndOnHangUp) {
  BodyShape shape = Exact(1000);
  shape.stallSeconds = 0.05;
  auto brief = Make(1000, shape);
  // After the stall runs out, the body ends without sending anything, so the client sees an answer
  // cut before its first byte.
  EXPECT_TRUE(Drain(*brief).bytes.empty());
  EXPECT_EQ(brief->end(), CdnBody::End::Cut);

  shape.stallSeconds = 600;
  auto stopped = Make(1000, shape);
  // The future is declared after the body and so is destroyed first. Its destructor waits for the
  // task, which keeps the captured reference valid even if an assertion returns early.
  auto pending = std::async(std::launch::async, [&] { return Drain(*stopped); });
  // A timeout is the wanted result here: it shows the body is still stalling before the signal is
  // raised.
  EXPECT_EQ(pending.wait_for(std::chrono::milliseconds(150)), std::future_status::timeout);
  stop.Raise();
  ASSERT_EQ(pending.wait_for(std::chrono::seconds(2)), std::future_status::ready);
  EXPECT_TRUE(pending.get().bytes.empty());
  EXPECT_EQ(stopped->end(), CdnBody::End::Stopped);
}

TEST_F(CdnBodyTest, StallNoticesTheClientHangingUp) {
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  UniqueFd server(pair[0]);
  BodyShape shape = Exact(1000);
  shape.stallSeconds = 600;
  auto body = Make(1000, shape);
  // Set before draining starts. During a stall nothing is written, so a failed write cannot reveal
  // the hang-up and the body has to watch the socket itself.
  body->WatchConnection(server.get());
  auto pending = std::async(std::launch::async, [&] { return Drain(*body); });
  EXPECT_EQ(pending.wait_for(std::chrono::milliseconds(150)), std::future_status::timeout);
  ::close(pair[1]);
  ASSERT_EQ(pending.wait_for(std::chrono::seconds(2)), std::future_status::ready);
  EXPECT_EQ(body->end(), CdnBody::End::ClientGone);
}

TEST_F(CdnBodyTest, SlowBodyKeepsThePaceInSmallPieces) {
  BodyShape shape = Exact(600);
  shape.bytesPerSecond = 2000;  // 0.3 s, in pieces of 100 bytes
  auto body = Make(600, shape);
  const auto start = Clock::now();
  const Drained d = Drain(*body);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  EXPECT_TRUE(d.complete);
  EXPECT_TRUE(d.bytes == content);
  EXPECT_LE(d.largest, 100u);
  // Six pieces of 100 bytes at 2000 per second take 50 ms each, 0.3 s in all. Pausing only between
  // pieces would take 0.25 s and fail; the upper bound leaves room for a busy machine.
  EXPECT_GE(seconds, 0.28);
  EXPECT_LT(seconds, 2.0);

  // Stopping ends a slow body between pieces.
  shape.bytesPerSecond = 1;
  auto crawling = Make(600, shape);
  auto pending = std::async(std::launch::async, [&] { return Drain(*crawling); });
  EXPECT_EQ(pending.wait_for(std::chrono::milliseconds(150)), std::future_status::timeout);
  stop.Raise();
  ASSERT_EQ(pending.wait_for(std::chrono::seconds(2)), std::future_status::ready);
  EXPECT_EQ(crawling->end(), CdnBody::End::Stopped);
}

}  // namespace
}  // namespace devserver
