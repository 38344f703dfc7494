#include "cdn.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sstream>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <httplib.h>

namespace devserver {
namespace {

constexpr std::string_view kAssets = "/StreamingAssets/";

// A download run reuses its connections for hundreds of files; httplib's default of 5
// requests per connection would make the client reconnect all the time.
constexpr std::size_t kKeepAliveRequests = 100000;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool SafeName(std::string_view name) {
  if (name.empty()) return false;
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = name.find('/', start);
    const std::string_view segment =
        name.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (segment.empty() || segment == "." || segment == "..") return false;
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return name.find('\\') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

std::string AddressText(const sockaddr_storage& a) {
  char text[INET6_ADDRSTRLEN] = "";
  if (a.ss_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(a).sin_addr, text, sizeof text);
  } else if (a.ss_family == AF_INET6) {
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(a).sin6_addr, text, sizeof text);
  }
  return text;
}

int PortOf(const sockaddr_storage& a) {
  if (a.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(a).sin_port);
  if (a.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(a).sin6_port);
  return -1;
}

struct Peer {
  std::string address;
  int port = -1;
};

// The connected sockets of this process whose local port is `localPort` (optionally only the
// one to `peer`). cpp-httplib keeps its connection sockets to itself; this finds them for a
// drop, for noticing a client that gave up during a stall, and for closing idle keep-alive
// connections at stop. A socket found here may be closed by its worker at any moment, so
// callers only shut sockets down (harmless on a number that was reused meanwhile).
std::vector<int> ConnectedSockets(int localPort, const Peer* peer = nullptr) {
  std::vector<int> found;
  DIR* dir = ::opendir("/proc/self/fd");
  if (!dir) return found;
  while (const dirent* entry = ::readdir(dir)) {
    char* end = nullptr;
    const long fd = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != '\0' || fd == ::dirfd(dir)) continue;
    struct stat st {};
    if (::fstat(static_cast<int>(fd), &st) != 0 || !S_ISSOCK(st.st_mode)) continue;
    sockaddr_storage local{}, remote{};
    socklen_t length = sizeof local;
    if (::getsockname(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&local), &length) != 0) continue;
    if (PortOf(local) != localPort) continue;
    length = sizeof remote;
    if (::getpeername(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&remote), &length) != 0)
      continue;  // a listener
    if (peer && (PortOf(remote) != peer->port || AddressText(remote) != peer->address)) continue;
    found.push_back(static_cast<int>(fd));
  }
  ::closedir(dir);
  return found;
}

// The socket of the connection that carries `req`, or -1.
int ConnectionOf(const httplib::Request& req) {
  const Peer peer{req.remote_addr, req.remote_port};
  const auto fds = ConnectedSockets(req.local_port, &peer);
  return fds.size() == 1 ? fds.front() : -1;
}

// A socket bound to address:port but never listened on: the port stays this process's, and
// the kernel refuses every connection to it. Returns the bound port.
int BindWithoutListening(const std::string& address, int port, UniqueFd& out) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE;
  addrinfo* info = nullptr;
  if (::getaddrinfo(address.c_str(), std::to_string(port).c_str(), &hints, &info) != 0) return -1;
  int bound = -1;
  for (addrinfo* ai = info; ai && bound < 0; ai = ai->ai_next) {
    UniqueFd fd(::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol));
    if (!fd || ::bind(fd.get(), ai->ai_addr, ai->ai_addrlen) != 0) continue;
    sockaddr_storage local{};
    socklen_t length = sizeof local;
    if (::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&local), &length) != 0) continue;
    bound = PortOf(local);
    out = std::move(fd);
  }
  ::freeaddrinfo(info);
  return bound;
}

}  // namespace

struct Cdn::Host {
  std::string name;
  std::filesystem::path assets;  // root/StreamingAssets
  int configuredPort = 0;
  bool down = false;

  int port = 0;
  UniqueFd reserved;  // a down host's bound socket
  std::unique_ptr<httplib::Server> server;
  std::thread thread;
  std::atomic<bool> listenEnded = false;
};

CdnTarget ParseCdnTarget(std::string_view target) {
  const std::string_view raw = target.substr(0, target.find('?'));
  std::string path;
  path.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '%') {
      path += raw[i];
      continue;
    }
    const int high = i + 2 < raw.size() ? HexDigit(raw[i + 1]) : -1;
    const int low = high >= 0 ? HexDigit(raw[i + 2]) : -1;
    if (low < 0) return {CdnTarget::Kind::BadEscape, {}};
    path += static_cast<char>(high * 16 + low);
    i += 2;
  }
  const std::size_t at = path.find(kAssets);
  if (at == std::string::npos) return {CdnTarget::Kind::NotCdn, {}};
  std::string name = path.substr(at + kAssets.size());
  const CdnTarget::Kind kind = SafeName(name) ? CdnTarget::Kind::Resource : CdnTarget::Kind::Unsafe;
  return {kind, std::move(name)};
}

Cdn::Cdn(const CdnConfig& config, std::uint64_t seed, RequestLog& log) : log_(log), faults_(config.faults, seed) {
  for (const CdnHost& h : config.hosts) {
    auto host = std::make_unique<Host>();
    host->name = h.name;
    host->assets = h.root / "StreamingAssets";
    host->configuredPort = h.port;
    host->down = h.down;
    hosts_.push_back(std::move(host));
  }
}

Cdn::~Cdn() { Stop(); }

CdnAnswer Cdn::Answer(std::size_t hostIndex, std::string_view target) {
  const Host& host = *hosts_.at(hostIndex);
  const std::string who = "devserver cdn " + host.name + ": ";
  CdnAnswer answer;
  const CdnTarget parsed = ParseCdnTarget(target);
  switch (parsed.kind) {
    case CdnTarget::Kind::NotCdn:
      answer.status = 404;
      answer.text = who + "nothing is served here; files are at <any prefix>/StreamingAssets/<resource name>\n";
      answer.note = "not a CDN path";
      return answer;
    case CdnTarget::Kind::BadEscape:
      answer.status = 400;
      answer.text = who + "the path has a broken %-escape (a '%' must be followed by two hex digits)\n";
      answer.note = "broken escape";
      return answer;
    case CdnTarget::Kind::Unsafe:
      answer.status = 404;
      answer.text = who + "refused: a resource name has no empty, \".\" or \"..\" segment, no backslash and no NUL\n";
      answer.note = "unsafe name refused";
      return answer;
    case CdnTarget::Kind::Resource:
      break;
  }

  const CdnFault* fault = faults_.Decide(host.name, parsed.name);
  answer.fault = fault;
  if (fault) answer.note = "fault " + std::string(KindName(fault->kind));
  if (fault && fault->kind == CdnFaultKind::HttpError) {
    answer.status = fault->status;
    answer.text = who + "injected fault http_error " + std::to_string(fault->status) + "\n";
    return answer;
  }
  if (fault && fault->kind == CdnFaultKind::Drop) {
    answer.drop = true;
    return answer;
  }

  // O_NONBLOCK: opening a FIFO someone left in the tree must not hang the worker.
  UniqueFd file(::open((host.assets / parsed.name).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat st {};
  if (!file || ::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    answer.status = 404;
    answer.text = who + "no file StreamingAssets/" + parsed.name + " on this host\n";
    answer.note = answer.note.empty() ? "no such file" : answer.note + ", no such file";
    return answer;
  }

  const auto size = static_cast<std::uint64_t>(st.st_size);
  BodyShape shape;
  shape.length = size;
  if (fault) {
    switch (fault->kind) {
      case CdnFaultKind::Stall:
        shape.stallSeconds = fault->seconds;
        break;
      case CdnFaultKind::Truncate:
        shape.cutAfter = fault->bytes;
        break;
      case CdnFaultKind::WrongSize:
        shape.length = fault->bytes;
        break;
      case CdnFaultKind::Slow:
        shape.bytesPerSecond = fault->bytesPerSecond;
        break;
      case CdnFaultKind::HttpError:
      case CdnFaultKind::Drop:
        break;  // answered above
    }
  }
  answer.body = std::make_shared<CdnBody>(std::move(file), size, shape, stop_);
  return answer;
}

void Cdn::Serve(std::size_t hostIndex, const httplib::Request& req, httplib::Response& res) {
  CdnAnswer answer = Answer(hostIndex, req.target);
  const std::string line = "cdn " + hosts_[hostIndex]->name + " " + req.method + " " + req.target;
  const std::string why = answer.note.empty() ? std::string() : " (" + answer.note + ")";

  if (answer.drop) {
    const int fd = ConnectionOf(req);
    if (fd >= 0) {
      // The worker's own write then fails, and it closes the connection without an answer.
      ::shutdown(fd, SHUT_RDWR);
      log_.Line(line + " -> dropped" + why);
    } else {
      log_.Line(line + " -> 500: the connection to drop was not found" + why);
      res.set_header("Connection", "close");
    }
    res.status = 500;
    return;
  }

  if (!answer.body) {
    res.status = answer.status;
    res.set_content(answer.text, "text/plain");
    log_.Line(line + " -> " + std::to_string(answer.status) + ", " + std::to_string(answer.text.size()) + " bytes" +
              why);
    return;
  }

  const std::shared_ptr<CdnBody> body = answer.body;
  res.status = 200;
  if (body->length() == 0) {
    // httplib treats a provider of length 0 as one of unknown length; nothing to shape anyway.
    res.set_content("", "application/octet-stream");
    log_.Line(line + " -> 200, 0 bytes" + why);
    return;
  }
  const BodyShape& shape = body->shape();
  if (shape.stallSeconds || shape.bytesPerSecond > 0) body->WatchConnection(ConnectionOf(req));
  if (shape.stallSeconds) {
    log_.Line(line + ": holding the body for " + Seconds(*shape.stallSeconds) + " s" + why);
  } else if (shape.bytesPerSecond > 0) {
    log_.Line(line + ": pacing the body at " + Seconds(shape.bytesPerSecond) + " bytes/s" + why);
  }
  res.set_content_provider(
      body->length(), "application/octet-stream",
      [body](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
        return body->Provide(offset, length, sink);
      },
      [this, body, line, why, head = req.method == "HEAD"](bool success) {
        std::string text = line + " -> 200, ";
        if (head) {
          text += std::to_string(body->length()) + " bytes announced";
        } else if (success) {
          text += std::to_string(body->sent()) + " bytes";
        } else {
          text += std::to_string(body->sent()) + " of " + std::to_string(body->length()) + " bytes sent, " +
                  std::string(EndName(body->end()));
        }
        log_.Line(text + why);
      });
}

std::vector<int> Cdn::Listen(const std::string& address) {
  std::vector<int> ports;
  for (std::size_t i = 0; i < hosts_.size(); ++i) {
    Host& host = *hosts_[i];
    if (host.server || host.reserved) throw std::logic_error("the CDN is already listening");
    const std::string where = address + ":" + std::to_string(host.configuredPort);
    const std::string cannot = "cdn host \"" + host.name + "\": cannot " +
                               std::string(host.down ? "reserve " : "listen on ") + where +
                               " (port in use, or not an address of this machine?)";
    if (host.down) {
      host.port = BindWithoutListening(address, host.configuredPort, host.reserved);
      if (host.port <= 0) throw std::runtime_error(cannot);
      log_.Line("cdn " + host.name + ": " + address + ":" + std::to_string(host.port) +
                " is down (bound, never listening: connections are refused)");
      ports.push_back(host.port);
      continue;
    }

    host.server = std::make_unique<httplib::Server>();
    httplib::Server& server = *host.server;
    // Like the gateway: SO_REUSEADDR without httplib's SO_REUSEPORT, so a busy port is an
    // error; no-delay so that a small file's body does not wait for the ACK of its headers.
    server.set_socket_options([](socket_t sock) {
      int yes = 1;
      setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
      setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    });
    server.set_tcp_nodelay(true);
    server.set_keep_alive_max_count(kKeepAliveRequests);
    server.new_task_queue = [] { return new httplib::ThreadPool(kWorkersPerHost); };
    server.Get(".*", [this, i](const httplib::Request& req, httplib::Response& res) { Serve(i, req, res); });

    host.port = host.configuredPort == 0
                    ? server.bind_to_any_port(address)
                    : (server.bind_to_port(address, host.configuredPort) ? host.configuredPort : -1);
    if (host.port <= 0) {
      host.server.reset();
      throw std::runtime_error(cannot);
    }
    host.thread = std::thread([&host] {
      host.server->listen_after_bind();
      host.listenEnded = true;
    });
    // stop() is a no-op until the accept loop runs, so report ready only once it does.
    while (!server.is_running()) {
      if (host.listenEnded) throw std::runtime_error("cdn host \"" + host.name + "\": the server did not start");
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::error_code ec;
    const std::string served = address + ":" + std::to_string(host.port);
    if (!std::filesystem::is_directory(host.assets, ec)) {
      log_.Line("cdn " + host.name + ": " + host.assets.string() +
                " is not a folder, so every file answers 404 (root must hold StreamingAssets/)");
    }
    log_.Line("cdn " + host.name + ": serving " + host.assets.string() + " on " + served);
    ports.push_back(host.port);
  }
  return ports;
}

void Cdn::Stop() {
  stop_.Raise();
  for (auto& host : hosts_) {
    if (host->server) host->server->stop();
  }
  // The workers finish their connections before the listener's thread ends; shut the
  // connections down until it does, so idle keep-alive waits end now rather than at their
  // timeout (new ones may have been accepted just before the listener closed).
  for (;;) {
    bool running = false;
    for (auto& host : hosts_) {
      if (!host->server || host->listenEnded) continue;
      running = true;
      for (int fd : ConnectedSockets(host->port)) ::shutdown(fd, SHUT_RDWR);
    }
    if (!running) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  for (auto& host : hosts_) {
    if (host->thread.joinable()) host->thread.join();
    host->server.reset();
    host->reserved = UniqueFd();
  }
}

}  // namespace devserver
