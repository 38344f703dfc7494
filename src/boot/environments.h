// The server addresses of every environment, as settings.
//
// AppConst picks its gateway, CDN and game-server defaults from here by socketType. The
// values come from one JSON file (docs/environments.md lists every key); a key the file leaves
// out keeps the default below, so an empty object "{}" means "all defaults". The defaults are
// non-routable example hosts: a real build ships its own file.
//
// Current() is what the shell uses; the runner loads its file once at start and installs it
// with SetCurrent() before the boot reads any address (then AppConst::ResetToDefaults() to
// refresh the two address defaults). Main thread only.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Shell {

class EnvironmentsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Environments {
  // Base URL (scheme, host, port; no trailing "/") of the LAN development server.
  std::string lanServer = "http://192.168.1.100:8080";
  // Base URL of the test gateway (socketType 2).
  std::string testGateway = "https://gateway-test.example.com";
  // Base URL of the test CDN; the environment's folder path is appended.
  std::string testCdn = "https://cdn-test.example.com";
  // Gateway hosts that the status check rotates over: A, B, C, then A again.
  std::vector<std::string> productionGateways = {
      "https://gateway-a.example.com",
      "https://gateway-b.example.com",
      "https://gateway-c.example.com",
      "https://gateway-a.example.com",
  };
  // A gateway address containing either marker is a test server (status code cc=1).
  std::string testServerHost = "gateway-test.example.com";
  std::string testServerAddress = "10.0.0.20";
  // Default game server host (AppConst::SocketAddress).
  std::string socketAddress = "192.168.1.100";
  // Base URL of the second development server, whose CDN folder holds its own base data.
  std::string devServer2 = "http://192.168.1.101:8080";

  // Fixed paths of the environments.
  static constexpr std::string_view kLanGatewayPath = "/csp";
  static constexpr std::string_view kLanCdnPath = "/csp/cdn/assets/Norvax/";
  static constexpr std::string_view kLanHttpPath = "/appz/";
  static constexpr std::string_view kLanStatusPath = "/appz/api/v1/server/status/?cc=1&lang=ch";
  static constexpr std::string_view kTestCdnPath = "/csp/assets/GPTest/";
  static constexpr std::string_view kDevServer2CdnPath = "/appz/cdn/assets/Norvax/";

  // socketType 1: the gateway and CDN of the LAN server.
  std::string LanGateway() const { return lanServer + std::string(kLanGatewayPath); }
  std::string LanCdn() const { return lanServer + std::string(kLanCdnPath); }
  // The default AppConst::HttpAddress.
  std::string LanHttpAddress() const { return lanServer + std::string(kLanHttpPath); }
  // The status URL of the LAN probe (editor only).
  std::string LanStatusUrl() const { return lanServer + std::string(kLanStatusPath); }
  // The asset folder of the second development server.
  std::string DevServer2Cdn() const { return devServer2 + std::string(kDevServer2CdnPath); }
  // socketType 2: the test CDN with its folder.
  std::string TestCdnUrl() const { return testCdn + std::string(kTestCdnPath); }
  // True when the gateway address points at a test server (either marker; empty markers
  // never match).
  bool IsTestServer(std::string_view gateway) const;

  // Reads settings from JSON text; `source` names the file in error messages. Throws
  // EnvironmentsError when the text does not parse, is not an object, or a key has the
  // wrong kind of value. Unknown keys are an error too, so a misspelt key is not silently
  // left at its default.
  static Environments FromJson(std::string_view text, const std::string& source);
  // Reads the file at path; EnvironmentsError naming the file when it cannot be read.
  static Environments Load(const std::string& path);

  static const Environments& Current();
  static void SetCurrent(Environments settings);
};

}  // namespace Shell
