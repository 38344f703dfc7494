// devserver: the local gateway, CDN and game server that the shell's end-to-end tests and the
// demo run against. Prints one "devserver ready ..." line on standard output once every
// listener is bound, then serves until SIGINT or SIGTERM (exit 0).
// Configuration errors exit with 2 and one line that names the file and the member.
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <pthread.h>
#include <string>

#include <CLI/CLI.hpp>

#include "cdn.h"
#include "config.h"
#include "game.h"
#include "gateway.h"
#include "request_log.h"

namespace {

constexpr int kConfigError = 2;
constexpr int kStartError = 1;

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{
      "Local development server for the game shell: the gateway's status check, the CDN hosts and "
      "the game server, driven by one JSON config (see docs/devserver.md), with seeded fault injection."};
  std::string configFile;
  std::string host = "127.0.0.1";
  int port = 0;
  std::uint64_t seed = 0;
  std::string logFile;
  app.add_option("--config", configFile, "the JSON configuration file")->required();
  app.add_option("--host", host, "address to listen on")->capture_default_str();
  app.add_option("--port", port, "gateway port (0: any free port)")->capture_default_str()->check(CLI::Range(0, 65535));
  CLI::Option* seedOption =
      app.add_option("--seed", seed, "seed of the fault choices (overrides the config's \"seed\")");
  app.add_option("--log", logFile, "append the request log to this file instead of standard error");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int rc = app.exit(e);
    return rc == 0 ? 0 : kConfigError;
  }

  // Block the stop signals before any thread starts, so every thread inherits the mask and
  // only sigwait below receives them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  std::signal(SIGPIPE, SIG_IGN);  // a client that hangs up must not end the server

  devserver::Config config;
  std::unique_ptr<devserver::RequestLog> log;
  try {
    config = devserver::LoadConfig(configFile);
    if (!config.gateway && !config.cdn && !config.game) {
      throw devserver::ConfigError(configFile +
                                   ": (top level): nothing to serve; add a \"gateway\", a \"cdn\" or a "
                                   "\"game\" section");
    }
    log = logFile.empty() ? std::make_unique<devserver::RequestLog>()
                          : std::make_unique<devserver::RequestLog>(std::filesystem::path(logFile));
  } catch (const std::exception& e) {
    std::cerr << "devserver: " << e.what() << std::endl;
    return kConfigError;
  }
  if (*seedOption) config.seed = seed;

  log->Line("devserver: config " + configFile + ", seed " + std::to_string(config.seed));

  std::unique_ptr<devserver::Gateway> gateway;
  std::unique_ptr<devserver::Cdn> cdn;
  std::unique_ptr<devserver::Game> game;
  std::string ready = "devserver ready";
  try {
    if (config.gateway) {
      gateway = std::make_unique<devserver::Gateway>(*config.gateway, config.seed, *log);
      const int bound = gateway->Listen(host, port);
      ready += " gateway=" + host + ":" + std::to_string(bound);
    }
    if (config.cdn) {
      cdn = std::make_unique<devserver::Cdn>(*config.cdn, config.seed, *log);
      std::string hosts;
      for (int bound : cdn->Listen(host)) hosts += (hosts.empty() ? "" : ",") + host + ":" + std::to_string(bound);
      ready += " cdn=" + hosts;
    }
    if (config.game) {
      game = std::make_unique<devserver::Game>(*config.game, config.seed, *log);
      ready += " game=" + host + ":" + std::to_string(game->Listen(host, config.game->port));
    }
  } catch (const std::exception& e) {
    std::cerr << "devserver: " << e.what() << std::endl;
    return kStartError;
  }

  std::cout << ready << std::endl;  // endl flushes: the caller waits for this line

  int signal = 0;
  sigwait(&stopSignals, &signal);
  log->Line(std::string("devserver: stopping on ") + (signal == SIGINT ? "SIGINT" : "SIGTERM"));
  if (game) game->Stop();
  if (cdn) cdn->Stop();
  if (gateway) gateway->Stop();
  return 0;
}
