#include "config.h"

#include <cmath>
#include <fstream>
#include <initializer_list>
#include <set>
#include <span>
#include <sstream>
#include <utility>

#include "json/my_json.h"
#include "strict_json.h"

#include <nlohmann/json.hpp>

namespace devserver {
namespace {

using Shell::IJsonNode;
using Shell::JsonNode_Object;
using Shell::JsonNode_ValueNumber;
using Shell::JsonNodePtr;
using Shell::jsontype;

// Whole numbers up to this are exact in a JSON number (a double).
constexpr double kMaxWhole = 9007199254740992.0;  // 2^53

std::string Describe(const IJsonNode& node) {
  switch (node.type()) {
    case jsontype::Object:
      return "an object";
    case jsontype::Array:
      return "a list";
    case jsontype::Value_String:
      return "a text";
    case jsontype::Value_Number: {
      const auto& n = static_cast<const JsonNode_ValueNumber&>(node);
      if (n.isNull) return "null";
      if (n.isBool) return "a boolean";
      return "a number";
    }
  }
  return "a value";
}

bool IsNull(const IJsonNode& node) {
  return node.type() == jsontype::Value_Number && static_cast<const JsonNode_ValueNumber&>(node).isNull;
}

std::string Quoted(std::string_view key) { return "[\"" + std::string(key) + "\"]"; }

// Walks the document with the member path of each value, so every complaint names its member.
class Checker {
 public:
  explicit Checker(std::string file) : file_(std::move(file)) {}

  [[noreturn]] void Fail(const std::string& path, const std::string& problem) const {
    throw ConfigError(file_ + ": " + (path.empty() ? std::string("(top level)") : path) + ": " + problem);
  }

  const JsonNode_Object& Object(const JsonNodePtr& node, const std::string& path) const {
    if (node->type() != jsontype::Object) Fail(path, "must be an object, not " + Describe(*node));
    return node->asDict();
  }

  const Shell::JsonNode_Array& List(const JsonNodePtr& node, const std::string& path) const {
    if (node->type() != jsontype::Array) Fail(path, "must be a list, not " + Describe(*node));
    return node->AsList();
  }

  // Unknown members are refused: a misspelt fault filter must not widen the fault silently.
  void AllowOnly(const JsonNode_Object& object, const std::string& path,
                 std::initializer_list<std::string_view> names) const {
    for (const auto& key : object.keys()) {
      bool known = false;
      for (auto name : names) known = known || key == name;
      if (!known) {
        std::string list;
        for (auto name : names) list += (list.empty() ? "" : ", ") + std::string(name);
        Fail(Join(path, key), "unknown member (expected one of: " + list + ")");
      }
    }
  }

  double Number(const JsonNodePtr& node, const std::string& path, double min, double max) const {
    if (node->type() != jsontype::Value_Number || IsNull(*node) ||
        static_cast<const JsonNode_ValueNumber&>(*node).isBool) {
      Fail(path, "must be a number, not " + Describe(*node));
    }
    const double v = static_cast<const JsonNode_ValueNumber&>(*node).value;
    if (!std::isfinite(v) || v < min || v > max) {
      Fail(path, max >= kMaxWhole ? "must be a number of at least " + Text(min)
                                  : "must be a number from " + Text(min) + " to " + Text(max));
    }
    return v;
  }

  std::uint64_t Whole(const JsonNodePtr& node, const std::string& path, double min, double max) const {
    const double v = Number(node, path, min, max);
    if (v != std::trunc(v)) Fail(path, "must be a whole number, not " + Text(v));
    return static_cast<std::uint64_t>(v);
  }

  bool Bool(const JsonNodePtr& node, const std::string& path) const {
    if (node->type() != jsontype::Value_Number || !static_cast<const JsonNode_ValueNumber&>(*node).isBool) {
      Fail(path, "must be true or false, not " + Describe(*node));
    }
    return static_cast<const JsonNode_ValueNumber&>(*node).value != 0;
  }

  std::string String(const JsonNodePtr& node, const std::string& path) const {
    if (node->type() != jsontype::Value_String) Fail(path, "must be a text, not " + Describe(*node));
    return node->AsString();
  }

  // A code that the URL or the wire carries as decimal text may be written as text or number.
  std::string Code(const JsonNodePtr& node, const std::string& path) const {
    if (node->type() == jsontype::Value_String) return node->AsString();
    if (node->type() == jsontype::Value_Number && !IsNull(*node) &&
        !static_cast<const JsonNode_ValueNumber&>(*node).isBool) {
      const double v = Number(node, path, -kMaxWhole, kMaxWhole);
      if (v == std::trunc(v)) return std::to_string(static_cast<long long>(v));
    }
    Fail(path, "must be a code as text or a whole number, not " + Describe(*node));
  }

  static std::string Join(const std::string& path, std::string_view key) {
    return path.empty() ? std::string(key) : path + "." + std::string(key);
  }

  static std::string Text(double v) {
    std::ostringstream out;
    out << v;
    return out.str();
  }

  const std::string& file() const { return file_; }

 private:
  std::string file_;
};

const JsonNodePtr* Find(const JsonNode_Object& object, std::string_view key) { return object.find(key); }

FaultOdds ReadOdds(const Checker& c, const JsonNode_Object& fault, const std::string& path) {
  FaultOdds odds;
  if (auto* p = Find(fault, "probability")) odds.probability = c.Number(*p, Checker::Join(path, "probability"), 0, 1);
  if (auto* t = Find(fault, "times")) odds.times = c.Whole(*t, Checker::Join(path, "times"), 0, kMaxWhole);
  return odds;
}

// The fault's "kind", checked against the kinds of one half; returns its index in `kinds`.
// Each fault kind's name, in the order of its enum: the configuration is read with these and
// the request logs print them.
constexpr std::string_view kGatewayKindNames[] = {"delay", "http_error", "not_msgpack", "missing_d"};
constexpr std::string_view kCdnKindNames[] = {"http_error", "drop", "stall", "truncate", "wrong_size", "slow"};
constexpr std::string_view kGameKindNames[] = {"split", "coalesce", "slow", "drop", "garbage"};

template <class Kind, std::size_t N>
std::string_view FaultKindName(const std::string_view (&names)[N], Kind kind) {
  const auto i = static_cast<std::size_t>(kind);
  return i < N ? names[i] : "?";
}

// The index of the fault's "kind" in `kinds`.
std::size_t ReadKind(const Checker& c, const JsonNode_Object& fault, const std::string& path,
                     std::span<const std::string_view> kinds) {
  const auto* k = Find(fault, "kind");
  std::string list;
  for (auto kind : kinds) list += (list.empty() ? "" : ", ") + std::string(kind);
  if (!k) c.Fail(Checker::Join(path, "kind"), "missing (one of: " + list + ")");
  const std::string kind = c.String(*k, Checker::Join(path, "kind"));
  std::size_t i = 0;
  for (auto known : kinds) {
    if (kind == known) return i;
    ++i;
  }
  c.Fail(Checker::Join(path, "kind"), "unknown fault kind \"" + kind + "\" (one of: " + list + ")");
}

const JsonNodePtr& Required(const Checker& c, const JsonNode_Object& object, const std::string& path,
                            std::string_view key, std::string_view what) {
  const auto* v = Find(object, key);
  if (!v) c.Fail(Checker::Join(path, key), "missing (" + std::string(what) + ")");
  return *v;
}

GatewayConfig ReadGateway(const Checker& c, const JsonNodePtr& node) {
  const std::string path = "gateway";
  const auto& gateway = c.Object(node, path);
  c.AllowOnly(gateway, path, {"status", "reply", "faults", "store"});
  GatewayConfig config;

  if (auto* store = Find(gateway, "store")) {
    const auto& members = c.Object(*store, "gateway.store");
    c.AllowOnly(members, "gateway.store", {"signing_key"});
    const JsonNodePtr& key = Required(c, members, "gateway.store", "signing_key", "the key purchases are signed with");
    if (key->type() != jsontype::Value_String || key->AsString().empty())
      c.Fail("gateway.store.signing_key", "must be a non-empty text");
    config.storeKey = key->AsString();
  }

  if (auto* status = Find(gateway, "status")) {
    const std::string statusPath = "gateway.status";
    for (const auto& [cc, languages] : c.Object(*status, statusPath)) {
      const std::string ccPath = statusPath + Quoted(cc);
      auto& byLang = config.status[cc];
      for (const auto& [lang, doc] : c.Object(languages, ccPath)) {
        if (!IsNull(*doc) && doc->type() != jsontype::Object) {
          c.Fail(ccPath + Quoted(lang),
                 "must be the status document (an object, or null for a nil \"d\"), not " + Describe(*doc));
        }
        byLang[lang] = doc;
      }
    }
  }

  config.reply = Shell::make_node<JsonNode_Object>();
  if (auto* reply = Find(gateway, "reply")) {
    const auto& members = c.Object(*reply, "gateway.reply");
    if (members.contains("d")) c.Fail("gateway.reply.d", "the status document goes under gateway.status");
    config.reply = *reply;
  }

  if (auto* faults = Find(gateway, "faults")) {
    int i = 0;
    for (const auto& item : c.List(*faults, "gateway.faults")) {
      const std::string fpath = "gateway.faults[" + std::to_string(i++) + "]";
      const auto& f = c.Object(item, fpath);
      GatewayFault fault;
      fault.kind = static_cast<GatewayFaultKind>(ReadKind(c, f, fpath, kGatewayKindNames));
      switch (fault.kind) {
        case GatewayFaultKind::Delay:
          c.AllowOnly(f, fpath, {"kind", "probability", "times", "cc", "seconds"});
          fault.seconds = c.Number(Required(c, f, fpath, "seconds", "how long to wait before answering"),
                                   Checker::Join(fpath, "seconds"), 0, 3600);
          break;
        case GatewayFaultKind::HttpError:
          c.AllowOnly(f, fpath, {"kind", "probability", "times", "cc", "status"});
          fault.status = static_cast<int>(c.Whole(Required(c, f, fpath, "status", "the HTTP status to answer"),
                                                  Checker::Join(fpath, "status"), 400, 599));
          break;
        default:
          c.AllowOnly(f, fpath, {"kind", "probability", "times", "cc"});
          break;
      }
      fault.odds = ReadOdds(c, f, fpath);
      if (auto* cc = Find(f, "cc")) fault.cc = c.Code(*cc, Checker::Join(fpath, "cc"));
      config.faults.push_back(std::move(fault));
    }
  }
  return config;
}

CdnConfig ReadCdn(const Checker& c, const JsonNodePtr& node, const std::filesystem::path& baseDir) {
  const auto& cdn = c.Object(node, "cdn");
  c.AllowOnly(cdn, "cdn", {"hosts", "faults"});
  CdnConfig config;

  const auto& hosts =
      c.List(Required(c, cdn, "cdn", "hosts", "a list of hosts, each with a name and a root folder"), "cdn.hosts");
  if (hosts.empty()) c.Fail("cdn.hosts", "must list at least one host");
  std::set<std::string> names;
  int i = 0;
  for (const auto& item : hosts) {
    const std::string hpath = "cdn.hosts[" + std::to_string(i++) + "]";
    const auto& h = c.Object(item, hpath);
    c.AllowOnly(h, hpath, {"name", "root", "port", "down"});
    CdnHost host;
    host.name =
        c.String(Required(c, h, hpath, "name", "the name that fault filters use"), Checker::Join(hpath, "name"));
    if (host.name.empty()) c.Fail(Checker::Join(hpath, "name"), "must not be empty");
    if (!names.insert(host.name).second)
      c.Fail(Checker::Join(hpath, "name"), "\"" + host.name + "\" is used by an earlier host");
    const std::string root =
        c.String(Required(c, h, hpath, "root", "the folder that holds StreamingAssets/"), Checker::Join(hpath, "root"));
    host.root = baseDir / root;
    std::error_code ec;
    if (!std::filesystem::is_directory(host.root, ec)) {
      c.Fail(Checker::Join(hpath, "root"),
             "no such folder: " + host.root.string() + " (relative roots start at the config file's folder)");
    }
    if (auto* p = Find(h, "port")) host.port = static_cast<int>(c.Whole(*p, Checker::Join(hpath, "port"), 0, 65535));
    if (auto* d = Find(h, "down")) host.down = c.Bool(*d, Checker::Join(hpath, "down"));
    config.hosts.push_back(std::move(host));
  }

  if (auto* faults = Find(cdn, "faults")) {
    i = 0;
    for (const auto& item : c.List(*faults, "cdn.faults")) {
      const std::string fpath = "cdn.faults[" + std::to_string(i++) + "]";
      const auto& f = c.Object(item, fpath);
      CdnFault fault;
      fault.kind = static_cast<CdnFaultKind>(ReadKind(c, f, fpath, kCdnKindNames));
      switch (fault.kind) {
        case CdnFaultKind::HttpError:
          c.AllowOnly(f, fpath, {"kind", "probability", "times", "host", "path", "status"});
          fault.status = static_cast<int>(c.Whole(Required(c, f, fpath, "status", "the HTTP status to answer"),
                                                  Checker::Join(fpath, "status"), 400, 599));
          break;
        case CdnFaultKind::Drop:
          c.AllowOnly(f, fpath, {"kind", "probability", "times", "host", "path"});
          break;
        case CdnFaultKind::Stall:
          c.AllowOnly(f, fpath, {"kind", "probability", "times", "host", "path", "seconds"});
          fault.seconds = c.Number(Required(c, f, fpath, "seconds", "how long to hold the body back"),
                                   Checker::Join(fpath, "seconds"), 0, 3600);
          break;
        case CdnFaultKind::Truncate:
        case CdnFaultKind::WrongSize:
          c.AllowOnly(f, fpath, {"kind", "probability", "times", "host", "path", "bytes"});
          fault.bytes = c.Whole(Required(c, f, fpath, "bytes", "how many bytes of the body to send"),
                                Checker::Join(fpath, "bytes"), 0, kMaxWhole);
          break;
        case CdnFaultKind::Slow:
          c.AllowOnly(f, fpath, {"kind", "probability", "times", "host", "path", "bytes_per_second"});
          fault.bytesPerSecond = c.Number(Required(c, f, fpath, "bytes_per_second", "the sending rate"),
                                          Checker::Join(fpath, "bytes_per_second"), 1, 1e12);
          break;
      }
      fault.odds = ReadOdds(c, f, fpath);
      if (auto* h = Find(f, "host")) {
        fault.host = c.String(*h, Checker::Join(fpath, "host"));
        if (!names.count(*fault.host))
          c.Fail(Checker::Join(fpath, "host"), "no host is named \"" + *fault.host + "\" in cdn.hosts");
      }
      if (auto* p = Find(f, "path")) fault.path = c.String(*p, Checker::Join(fpath, "path"));
      config.faults.push_back(std::move(fault));
    }
  }
  return config;
}

bool IsDecimalCode(std::string_view text) {
  std::size_t i = (!text.empty() && text[0] == '-') ? 1 : 0;
  if (i == text.size()) return false;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return text.size() <= 11;
}

GameConfig ReadGame(const Checker& c, const JsonNodePtr& node) {
  const auto& game = c.Object(node, "game");
  c.AllowOnly(game, "game", {"port", "gzip_above", "replies", "pushes", "faults"});
  GameConfig config;
  if (auto* p = Find(game, "port")) config.port = static_cast<int>(c.Whole(*p, "game.port", 0, 65535));
  if (auto* g = Find(game, "gzip_above")) config.gzipAbove = c.Whole(*g, "game.gzip_above", 0, kMaxWhole);

  if (auto* replies = Find(game, "replies")) {
    for (const auto& [code, body] : c.Object(*replies, "game.replies")) {
      const std::string rpath = "game.replies" + Quoted(code);
      if (code != "*" && !IsDecimalCode(code)) c.Fail(rpath, "the key must be a request code (decimal) or \"*\"");
      if (!IsNull(*body)) {
        if (c.Object(body, rpath).contains("m"))
          c.Fail(rpath + ".m", "the server sets \"m\" to the request code + 1 itself");
      }
      config.replies[code] = body;
    }
  }

  if (auto* pushes = Find(game, "pushes")) {
    int i = 0;
    for (const auto& item : c.List(*pushes, "game.pushes")) {
      const std::string ppath = "game.pushes[" + std::to_string(i++) + "]";
      const auto& p = c.Object(item, ppath);
      c.AllowOnly(p, ppath, {"m", "body", "after_connect", "after_request"});
      GamePush push;
      const double m = c.Number(Required(c, p, ppath, "m", "the message code"), Checker::Join(ppath, "m"),
                                -2147483648.0, 2147483647.0);
      if (m != std::trunc(m)) c.Fail(Checker::Join(ppath, "m"), "must be a whole number");
      push.m = static_cast<int>(m);
      push.body = Shell::make_node<JsonNode_Object>();
      if (auto* b = Find(p, "body")) {
        if (c.Object(*b, Checker::Join(ppath, "body")).contains("m")) {
          c.Fail(Checker::Join(ppath, "body.m"), "give the code as the push's own \"m\"");
        }
        push.body = *b;
      }
      if (auto* a = Find(p, "after_connect"))
        push.afterConnect = c.Number(*a, Checker::Join(ppath, "after_connect"), 0, 3600);
      if (auto* r = Find(p, "after_request")) push.afterRequest = c.Code(*r, Checker::Join(ppath, "after_request"));
      if (push.afterConnect.has_value() == push.afterRequest.has_value()) {
        c.Fail(ppath, "needs exactly one of after_connect (seconds) and after_request (a request code)");
      }
      config.pushes.push_back(std::move(push));
    }
  }

  if (auto* faults = Find(game, "faults")) {
    int i = 0;
    for (const auto& item : c.List(*faults, "game.faults")) {
      const std::string fpath = "game.faults[" + std::to_string(i++) + "]";
      const auto& f = c.Object(item, fpath);
      GameFault fault;
      fault.kind = static_cast<GameFaultKind>(ReadKind(c, f, fpath, kGameKindNames));
      switch (fault.kind) {
        case GameFaultKind::Split:
          c.AllowOnly(f, fpath, {"kind", "probability", "times", "code", "bytes", "pause_seconds"});
          fault.bytes =
              c.Whole(Required(c, f, fpath, "bytes", "bytes per write"), Checker::Join(fpath, "bytes"), 1, kMaxWhole);
          fault.pauseSeconds = 0.05;
          if (auto* p = Find(f, "pause_seconds"))
            fault.pauseSeconds = c.Number(*p, Checker::Join(fpath, "pause_seconds"), 0, 60);
          break;
        case GameFaultKind::Coalesce:
          c.AllowOnly(f, fpath, {"kind", "probability", "times", "code", "frames"});
          fault.frames = static_cast<int>(
              c.Whole(Required(c, f, fpath, "frames", "frames per write"), Checker::Join(fpath, "frames"), 2, 1000));
          break;
        case GameFaultKind::Slow:
          c.AllowOnly(f, fpath, {"kind", "probability", "times", "code", "bytes_per_second"});
          fault.bytesPerSecond = c.Number(Required(c, f, fpath, "bytes_per_second", "the sending rate"),
                                          Checker::Join(fpath, "bytes_per_second"), 1, 1e12);
          break;
        case GameFaultKind::Drop:
          c.AllowOnly(f, fpath, {"kind", "probability", "times", "code"});
          break;
        case GameFaultKind::Garbage:
          c.AllowOnly(f, fpath, {"kind", "probability", "times", "code", "form"});
          if (auto* form = Find(f, "form")) {
            const std::string text = c.String(*form, Checker::Join(fpath, "form"));
            if (text == "body") {
              fault.form = GarbageForm::Body;
            } else if (text == "length") {
              fault.form = GarbageForm::Length;
            } else {
              c.Fail(Checker::Join(fpath, "form"), "must be \"body\" or \"length\", not \"" + text + "\"");
            }
          }
          break;
      }
      fault.odds = ReadOdds(c, f, fpath);
      if (auto* code = Find(f, "code")) fault.code = c.Code(*code, Checker::Join(fpath, "code"));
      config.faults.push_back(std::move(fault));
    }
  }
  return config;
}

}  // namespace

std::string_view KindName(GatewayFaultKind kind) { return FaultKindName(kGatewayKindNames, kind); }

std::string_view KindName(CdnFaultKind kind) { return FaultKindName(kCdnKindNames, kind); }

std::string_view KindName(GameFaultKind kind) { return FaultKindName(kGameKindNames, kind); }

Config ParseConfig(std::string_view text, const std::filesystem::path& file) {
  Checker c(file.string());
  // Strict first: a missing comma or a file cut off is refused with its place, where the
  // lenient reader would take what it could.
  if (text.find_first_not_of(" \t\r\n") != std::string_view::npos) {
    if (auto error = tools::strictJsonError(std::string(text), file.string())) throw ConfigError(*error);
  }
  JsonNodePtr root;
  try {
    root = Shell::MyJson::Parse(text);
  } catch (const Shell::JsonParseError& e) {
    const std::string cause = e.cause_message();
    c.Fail("", "not readable as JSON" + (cause.empty() ? std::string() : " (" + cause + ")"));
  }
  if (!root) c.Fail("", "the file is empty; it needs at least a \"gateway\" section");
  const auto& top = c.Object(root, "");
  c.AllowOnly(top, "", {"seed", "gateway", "cdn", "game"});

  Config config;
  config.file = file;
  const std::filesystem::path baseDir = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
  if (auto* seed = Find(top, "seed")) config.seed = c.Whole(*seed, "seed", 0, kMaxWhole);
  if (auto* g = Find(top, "gateway")) config.gateway = ReadGateway(c, *g);
  if (auto* cdn = Find(top, "cdn")) config.cdn = ReadCdn(c, *cdn, baseDir);
  if (auto* game = Find(top, "game")) config.game = ReadGame(c, *game);
  return config;
}

Config LoadConfig(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw ConfigError(file.string() + ": (file): cannot be opened (wrong path, or not readable?)");
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw ConfigError(file.string() + ": (file): cannot be read");
  return ParseConfig(text.str(), file);
}

}  // namespace devserver
