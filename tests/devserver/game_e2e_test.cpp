// Starts the real devserver binary with a game section and talks the socket protocol to it over
// plain TCP: requests as the shell writes them, frames read back and decoded.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <regex>
#include <sys/socket.h>
#include <unistd.h>

#include <msgpack.hpp>
#include <zlib.h>

#include "devserver/devserver_test_util.h"
#include "devserver/running_devserver.h"
#include "support/devserver_ready.h"

namespace {

using devserver_test::Member;
using devserver_test::Str;
using devserver_test::TempDir;
using testing_support::PortOf;
using testing_support::ReadyAddress;
using Clock = std::chrono::steady_clock;

struct Frame {
  int flag = 0;
  std::int32_t length = 0;
  std::string body;  // as received (still gzip-compressed when flagged)

  // The decoded message; throws msgpack::unpack_error for a body that is not MessagePack.
  msgpack::object_handle Decode() const {
    std::string plain = body;
    if (flag != 0) {
      z_stream z{};
      inflateInit2(&z, 15 + 16);
      plain.assign(1 << 20, '\0');
      z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
      z.avail_in = static_cast<uInt>(body.size());
      z.next_out = reinterpret_cast<Bytef*>(plain.data());
      z.avail_out = static_cast<uInt>(plain.size());
      const int rc = inflate(&z, Z_FINISH);
      plain.resize(z.total_out);
      inflateEnd(&z);
      if (rc != Z_STREAM_END) throw std::runtime_error("the gzip body does not inflate");
    }
    return msgpack::unpack(plain.data(), plain.size());
  }

  std::int64_t M() const {
    const auto handle = Decode();
    const msgpack::object* m = Member(handle.get(), "m");
    if (!m) throw std::runtime_error("a frame without \"m\"");
    return m->as<std::int64_t>();
  }
};

// One connection to the game server, reading frames the way the shell's client does: whatever
// each read brings, carried over until a frame is complete.
class GameClient {
 public:
  explicit GameClient(int port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) throw std::runtime_error("cannot connect");
  }
  ~GameClient() { ::close(fd_); }

  void Send(const std::string& bytes) {
    ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
  }

  // Sends {"c": code} as the shell does (a string) and the delimiter.
  void Request(const std::string& code) {
    msgpack::sbuffer buffer;
    msgpack::packer<msgpack::sbuffer> packer(buffer);
    packer.pack_map(1);
    packer.pack(std::string("c"));
    packer.pack(code);
    Send(std::string(buffer.data(), buffer.size()) + "\r\r\n");
  }

  // The next frame, or nullopt when the connection closes or nothing complete arrives in time.
  // A header with a negative length is returned without a body.
  std::optional<Frame> Read(double seconds = 10) {
    const auto deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    for (;;) {
      if (pending_.size() >= 5) {
        Frame f;
        f.flag = static_cast<unsigned char>(pending_[0]);
        std::uint32_t n = 0;
        for (int i = 1; i <= 4; ++i) n = n << 8 | static_cast<unsigned char>(pending_[i]);
        f.length = static_cast<std::int32_t>(n);
        if (f.length < 0) {
          pending_.erase(0, 5);
          return f;
        }
        if (pending_.size() >= 5 + n) {
          f.body = pending_.substr(5, n);
          pending_.erase(0, 5 + n);
          return f;
        }
      }
      if (!Fill(deadline)) return std::nullopt;
    }
  }

  // Whether the server closes the connection within the time (bytes that arrive are kept).
  bool ClosedWithin(double seconds) {
    const auto deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    while (Fill(deadline)) {
    }
    return closed_;
  }

  // Whether any byte arrives within the time.
  bool AnythingWithin(double seconds) {
    pollfd p{fd_, POLLIN, 0};
    return ::poll(&p, 1, static_cast<int>(seconds * 1000)) > 0;
  }

  int reads() const { return reads_; }
  const std::string& pending() const { return pending_; }

 private:
  bool Fill(Clock::time_point deadline) {
    if (closed_) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd p{fd_, POLLIN, 0};
    if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0) return false;
    char buffer[8192];
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    if (n <= 0) {
      closed_ = true;
      return false;
    }
    ++reads_;
    pending_.append(buffer, static_cast<std::size_t>(n));
    return true;
  }

  int fd_;
  std::string pending_;
  int reads_ = 0;
  bool closed_ = false;
};

struct GameServer : devserver_test::RunningDevserver {
  explicit GameServer(const std::filesystem::path& config, std::vector<std::string> extra = {})
      : RunningDevserver(config, std::move(extra)), port(PortOf(ReadyAddress(ready, "game"))) {}

  int port = 0;
};

constexpr const char* kReplies = R"("replies": {"1001": {"uid": 7, "name": "demo"}, "10229": {}, "*": {"ok": 1}})";

std::filesystem::path GameConfig(TempDir& tmp, const std::string& members) {
  return tmp.Write("game.json",
                   std::string(R"({"seed": 3, "game": {)") + kReplies + (members.empty() ? "" : ", ") + members + "}}");
}

void ExpectDemoReply(const Frame& f) {
  const auto handle = f.Decode();
  EXPECT_EQ(Member(handle.get(), "m")->as<int>(), 1002);
  EXPECT_EQ(Member(handle.get(), "uid")->as<int>(), 7);
  EXPECT_EQ(Str(*Member(handle.get(), "name")), "demo");
}

TEST(GameE2E, AnswersRequestsWithPushesAndGzipAndStopsWithConnectionsOpen) {
  TempDir tmp;
  GameServer server(tmp.Write("game.json", R"({"game": {"gzip_above": 200,
      "replies": {"1001": {"uid": 7, "name": "demo"}, "2001": {"list": ")" +
                                               std::string(500, 'q') + R"("}, "*": {"ok": 1}},
      "pushes": [{"m": 20001, "body": {"notice": "welcome"}, "after_request": 1001},
                 {"m": 30001, "after_connect": 0.05}]}})"));
  EXPECT_TRUE(std::regex_match(server.ready, std::regex(R"(devserver ready game=127\.0\.0\.1:\d+)"))) << server.ready;

  GameClient client(server.port);
  // The after_connect push comes unasked.
  auto hello = client.Read();
  ASSERT_TRUE(hello);
  EXPECT_EQ(hello->M(), 30001);

  client.Request("1001");
  auto reply = client.Read();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->flag, 0);
  ExpectDemoReply(*reply);
  auto push = client.Read();
  ASSERT_TRUE(push);
  EXPECT_EQ(push->M(), 20001);
  EXPECT_EQ(Str(*Member(push->Decode().get(), "notice")), "welcome");

  client.Request("2001");
  auto big = client.Read();
  ASSERT_TRUE(big);
  EXPECT_EQ(big->flag, 1);
  EXPECT_LT(big->body.size(), 200u);
  EXPECT_EQ(big->M(), 2002);
  EXPECT_EQ(Str(*Member(big->Decode().get(), "list")), std::string(500, 'q'));

  // Bad input closes that connection only.
  GameClient bad(server.port);
  bad.Send("\xC1\r\r\n");
  EXPECT_TRUE(bad.ClosedWithin(10));
  client.Request("77");
  auto fallback = client.Read();
  ASSERT_TRUE(fallback);
  EXPECT_EQ(fallback->M(), 78);

  GameClient idle(server.port);
  const auto start = Clock::now();
  server.process.Signal(SIGTERM);
  EXPECT_EQ(server.process.Wait(10), 0);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
  EXPECT_TRUE(client.ClosedWithin(5));
  const std::string log = server.process.Stderr();
  EXPECT_NE(log.find("request c=1001 -> m=1002"), std::string::npos) << log;
  EXPECT_NE(log.find("bad request, closing the connection: not a MessagePack value"), std::string::npos) << log;
}

TEST(GameE2E, SplitAndCoalescedFramesDecodeToTheSameMessages) {
  TempDir tmp;
  GameServer server(
      GameConfig(tmp, R"("faults": [{"kind": "split", "bytes": 3, "pause_seconds": 0.02, "code": 1001, "times": 1},
                                                   {"kind": "coalesce", "frames": 3, "code": 5, "times": 1}])"));
  GameClient client(server.port);
  client.Request("1001");
  auto split = client.Read();
  ASSERT_TRUE(split);
  ExpectDemoReply(*split);
  EXPECT_GE(client.reads(), 3);  // the frame came in pieces

  // The answer to 5 waits for two more frames, then all three leave in one write.
  client.Request("5");
  EXPECT_FALSE(client.AnythingWithin(0.3));
  const int before = client.reads();
  client.Request("1001");
  client.Request("10229");
  std::vector<std::int64_t> codes;
  for (int i = 0; i < 3; ++i) {
    auto f = client.Read();
    ASSERT_TRUE(f) << i;
    codes.push_back(f->M());
  }
  EXPECT_EQ(codes, (std::vector<std::int64_t>{6, 1002, 10230}));
  EXPECT_EQ(client.reads() - before, 1) << "the three frames were not written together";
}

TEST(GameE2E, CoalescedFrameGoesOutAloneAfterASecond) {
  TempDir tmp;
  GameServer server(GameConfig(tmp, R"("faults": [{"kind": "coalesce", "frames": 5}])"));
  GameClient client(server.port);
  const auto start = Clock::now();
  client.Request("1001");
  auto f = client.Read(5);
  ASSERT_TRUE(f);
  ExpectDemoReply(*f);
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(900));
}

TEST(GameE2E, GarbageFramesAreDetectableAndTheStreamGoesOn) {
  TempDir tmp;
  GameServer server(GameConfig(tmp, R"("faults": [{"kind": "garbage", "code": 1, "times": 1},
                                                   {"kind": "garbage", "form": "length", "code": 2, "times": 1}])"));
  GameClient client(server.port);
  client.Request("1");
  auto body = client.Read();
  ASSERT_TRUE(body);
  EXPECT_EQ(body->flag, 0);
  EXPECT_THROW(body->Decode(), msgpack::unpack_error);
  client.Request("1001");
  auto next = client.Read();
  ASSERT_TRUE(next);
  ExpectDemoReply(*next);

  client.Request("2");
  auto length = client.Read();
  ASSERT_TRUE(length);
  EXPECT_EQ(length->length, -1);
  EXPECT_TRUE(!client.pending().empty() || client.AnythingWithin(5));  // the few bytes after the header
}

TEST(GameE2E, DropClosesTheConnectionInsteadOfTheFrame) {
  TempDir tmp;
  GameServer server(GameConfig(tmp, R"("faults": [{"kind": "drop", "code": 1001, "times": 1}])"));
  {
    GameClient client(server.port);
    client.Request("1001");
    EXPECT_TRUE(client.ClosedWithin(10));
    EXPECT_TRUE(client.pending().empty());
  }
  GameClient again(server.port);
  again.Request("1001");
  auto f = again.Read();
  ASSERT_TRUE(f);
  ExpectDemoReply(*f);
  EXPECT_TRUE(server.process.WaitForStderr("closing the connection instead of sending m=1002 (fault drop)", 5))
      << server.process.Stderr();
}

TEST(GameE2E, SlowFrameTakesItsTime) {
  TempDir tmp;
  GameServer server(GameConfig(tmp, R"("faults": [{"kind": "slow", "bytes_per_second": 100, "code": 1001}])"));
  GameClient client(server.port);
  const auto start = Clock::now();
  client.Request("1001");
  auto f = client.Read();
  ASSERT_TRUE(f);
  ExpectDemoReply(*f);
  // About 30 bytes at 100 bytes a second, in pieces of 5.
  const std::size_t size = 5 + f->body.size();
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(static_cast<int>(size * 10 * 0.8)));
  EXPECT_GE(client.reads(), 3);
}

// A split frame with long pauses is cut short by stopping.
TEST(GameE2E, StopsPromptlyDuringAPausedFrame) {
  TempDir tmp;
  GameServer server(GameConfig(tmp, R"("faults": [{"kind": "split", "bytes": 2, "pause_seconds": 60}])"));
  GameClient client(server.port);
  client.Request("1001");
  ASSERT_TRUE(client.AnythingWithin(10));
  const auto start = Clock::now();
  server.process.Signal(SIGTERM);
  EXPECT_EQ(server.process.Wait(10), 0);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
  EXPECT_TRUE(client.ClosedWithin(5));
  EXPECT_LT(client.pending().size(), 10u);
}

}  // namespace
