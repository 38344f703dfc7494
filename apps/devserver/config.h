// The devserver's configuration: one JSON file with a section per half ("gateway", "cdn",
// "game") and a seed. LoadConfig reads and checks the whole file up front, so a misspelt
// member or a value of the wrong kind stops the server at start-up with a ConfigError that
// names the file and the member ("cfg.json: gateway.faults[1].probability: ..."), instead of
// turning into a fault that nobody asked for. docs/devserver.md describes every member.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "json/ijson_node.h"

namespace devserver {

// what() is "<file>: <member path>: <problem>".
class ConfigError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// How often a fault fires: with `probability` for each request its filters let through, and
// only for the first `times` of those requests when `times` is set.
struct FaultOdds {
  double probability = 1.0;
  std::optional<std::uint64_t> times;
};

// ---- gateway ----

enum class GatewayFaultKind { Delay, HttpError, NotMsgpack, MissingD };

struct GatewayFault {
  GatewayFaultKind kind = GatewayFaultKind::Delay;
  FaultOdds odds;
  std::optional<std::string> cc;  // only requests with this environment code
  double seconds = 0;             // Delay
  int status = 0;                 // HttpError
};

// Environment code -> language -> status document ("d"). "*" is the fallback on either level.
// A document is a JSON object, or JSON null to serve "d" as nil.
using StatusTable = std::map<std::string, std::map<std::string, Shell::JsonNodePtr>>;

struct GatewayConfig {
  StatusTable status;
  // Other members of the reply beside "d", in file order (an object; may be empty).
  Shell::JsonNodePtr reply;
  std::vector<GatewayFault> faults;
  // gateway.store.signing_key: the key the purchase verification checks signatures with;
  // without it the verification route answers 404.
  std::optional<std::string> storeKey;
};

// ---- CDN ----

struct CdnHost {
  std::string name;
  std::filesystem::path root;  // the folder that holds "StreamingAssets/"
  int port = 0;
  bool down = false;  // the port is bound but never listened on, so connections are refused
};

enum class CdnFaultKind { HttpError, Drop, Stall, Truncate, WrongSize, Slow };

struct CdnFault {
  CdnFaultKind kind = CdnFaultKind::HttpError;
  FaultOdds odds;
  std::optional<std::string> host;  // host name filter
  std::optional<std::string> path;  // resource name filter, '*' matches any run of characters
  int status = 0;                   // HttpError
  double seconds = 0;               // Stall
  std::uint64_t bytes = 0;          // Truncate, WrongSize: bytes of the body that are sent
  double bytesPerSecond = 0;        // Slow
};

struct CdnConfig {
  std::vector<CdnHost> hosts;
  std::vector<CdnFault> faults;
};

// ---- game server ----

struct GamePush {
  int m = 0;
  Shell::JsonNodePtr body;                  // object, without "m"
  std::optional<double> afterConnect;       // seconds after the connection is accepted
  std::optional<std::string> afterRequest;  // or right after the reply to this request code
};

enum class GameFaultKind { Split, Coalesce, Slow, Drop, Garbage };
enum class GarbageForm { Body, Length };

struct GameFault {
  GameFaultKind kind = GameFaultKind::Split;
  FaultOdds odds;
  std::optional<std::string> code;  // only replies to this request code
  std::uint64_t bytes = 0;          // Split: bytes per write
  double pauseSeconds = 0;          // Split: pause between the writes of one frame
  int frames = 0;                   // Coalesce: frames per write
  double bytesPerSecond = 0;        // Slow
  GarbageForm form = GarbageForm::Body;
};

struct GameConfig {
  int port = 0;
  std::optional<std::uint64_t> gzipAbove;  // bodies longer than this are sent gzip-flagged
  // Request code (or "*") -> reply body (object, without "m"); JSON null means no reply.
  std::map<std::string, Shell::JsonNodePtr> replies;
  std::vector<GamePush> pushes;
  std::vector<GameFault> faults;
};

struct Config {
  std::filesystem::path file;
  std::uint64_t seed = 0;
  std::optional<GatewayConfig> gateway;
  std::optional<CdnConfig> cdn;
  std::optional<GameConfig> game;
};

// Reads and checks the file. Throws ConfigError (also when the file cannot be read).
Config LoadConfig(const std::filesystem::path& file);

// Checks `text` as the content of `file`; relative folders resolve against file's folder.
Config ParseConfig(std::string_view text, const std::filesystem::path& file);

std::string_view KindName(GatewayFaultKind kind);
std::string_view KindName(CdnFaultKind kind);
std::string_view KindName(GameFaultKind kind);

}  // namespace devserver
