// The Util network helpers: MessagePack decoding for the scripts, the device's address and
// name resolution.
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "frames.h"
#include "json/msgpack_json.h"
#include "net/util_net.h"
#include "net_fixture.h"

namespace net_test {
namespace {

using platform::LogLevel;
namespace Util = Shell::Util;

TEST(UtilMsgpack, JsonTextIsTheFormBeforeTheJsonModelReadsIt) {
  msgpack::sbuffer buffer;
  msgpack::packer<msgpack::sbuffer> pk(buffer);
  pk.pack_map(3);
  pk.pack(std::string("big"));
  pk.pack(1e20);
  pk.pack(std::string("id"));
  pk.pack(std::uint64_t{12345678901234567890u});
  pk.pack(std::string("s"));
  pk.pack(std::string("q\""));
  const Bytes bytes = toBytes(buffer);
  EXPECT_EQ(Util::GetJsonFromMsgpackBytes(bytes), R"({"big":1e+20,"id":12345678901234567890,"s":"q\""})");
  // What the scripts get from the socket is the JSON model's print of it.
  EXPECT_EQ(Shell::MsgpackJson::Compact(Util::GetFromMsgpackBytes(bytes).get()),
            R"({"big":1E+20,"id":1.23456789012346E+19,"s":"q\""})");
}

// A map whose key is a map whose key is a map...: each level's key text holds the quotes of
// the level inside it, so escaping level by level doubled the text with every level. Such a
// key cannot be read by the JSON model at all: it is refused, with an error of bounded size.
TEST(UtilMsgpack, KeysNestedInKeysAreRefusedWithAShortError) {
  constexpr int kDepth = 200;
  msgpack::sbuffer buffer;
  msgpack::packer<msgpack::sbuffer> pk(buffer);
  for (int i = 0; i < kDepth; ++i) pk.pack_map(1);
  pk.pack(std::string("q"));
  for (int i = 0; i < kDepth; ++i) pk.pack(i);
  try {
    const std::string text = Util::GetJsonFromMsgpackBytes(toBytes(buffer));
    ADD_FAILURE() << "rendered " << text.size() << " bytes";
  } catch (const Shell::MsgpackDecodeError& e) {
    EXPECT_THAT(e.what(), ::testing::HasSubstr(R"(map key "{"{"{)"));
    EXPECT_LT(std::string(e.what()).size(), 200u);
  }
}

TEST(UtilMsgpack, BytesThatAreNotMessagePackThrow) {
  for (const Bytes& bad : {Bytes{}, Bytes{0xC1}, Bytes{0x92, 0x01}}) {
    EXPECT_THROW(Util::GetJsonFromMsgpackBytes(bad), Shell::MsgpackDecodeError);
    EXPECT_THROW(Util::GetFromMsgpackBytes(bad), Shell::MsgpackDecodeError);
  }
  // Nesting beyond what the JSON model reads is refused, not recursed into.
  const Bytes deep(5000, 0x91);
  EXPECT_THROW(Util::GetJsonFromMsgpackBytes(deep), Shell::MsgpackDecodeError);
}

TEST(UtilNet, TheUserIpIsAnIpv4Address) {
  const std::string ip = Util::GetUserIp();
  ASSERT_FALSE(ip.empty()) << "this machine has at least the loopback address";
  in_addr parsed{};
  EXPECT_EQ(inet_pton(AF_INET, ip.c_str(), &parsed), 1) << ip;
}

TEST_F(NetTest, GetHostAddressesGivesTheFirstIpv4Address) {
  EXPECT_EQ(Util::GetHostAddresses("127.0.0.1"), "127.0.0.1");
  EXPECT_TRUE(loggedEnding(" GetHostAddresses:127.0.0.1__InterNetwork"));
  EXPECT_EQ(Util::GetHostAddresses("::1"), "");
  EXPECT_TRUE(loggedEnding(" GetHostAddresses:::1__InterNetworkV6"));
  EXPECT_EQ(Util::GetHostAddresses("no-such-host.invalid"), "");
  EXPECT_TRUE(loggedContaining(":no-such-host.invalid", LogLevel::Error));
}

}  // namespace
}  // namespace net_test
