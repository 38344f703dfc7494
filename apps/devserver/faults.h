// Fault selection. Every random choice of the server comes from the run's seed, so a run with
// the same seed and the same order of requests injects the same faults. Each half draws from
// its own stream (derived from the seed and the half's name), so traffic to one half does not
// shift the faults of another.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <random>
#include <string_view>
#include <vector>

#include "config.h"

namespace devserver {

// Uniform numbers in [0, 1) from a seed; the same seed gives the same sequence everywhere.
class FaultDice {
 public:
  explicit FaultDice(std::uint64_t seed) : engine_(seed) {}
  double Next() { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }

 private:
  std::mt19937_64 engine_;
};

// The seed of one half's stream.
std::uint64_t StreamSeed(std::uint64_t seed, std::string_view half);

// One fault's count of the requests that its filters let through. Roll is called once for
// each such request: past `times` the fault is spent and draws nothing; otherwise it fires
// when the draw falls below its probability.
class FaultCounter {
 public:
  explicit FaultCounter(FaultOdds odds) : odds_(odds) {}
  bool Roll(FaultDice& dice);

 private:
  FaultOdds odds_;
  std::uint64_t seen_ = 0;
};

struct GatewayFaultDecision {
  double delaySeconds = 0;                 // sum of the delays that fired
  const GatewayFault* answer = nullptr;    // the first fault that replaces the reply, if any
  std::vector<const GatewayFault*> fired;  // every fault that fired, in list order
};

// Decides the faults of each gateway request. All faults whose filter matches are rolled, in
// list order; delays add up, and the first http_error, not_msgpack or missing_d that fires
// decides the answer. Thread-safe: decisions are made one request at a time.
class GatewayFaults {
 public:
  GatewayFaults(std::vector<GatewayFault> faults, std::uint64_t seed);

  GatewayFaultDecision Decide(std::string_view cc);

 private:
  std::mutex mutex_;  // guards dice_ and counters_
  std::vector<GatewayFault> faults_;
  std::vector<FaultCounter> counters_;
  FaultDice dice_;
};

// Whether `text` matches `pattern` as a whole, where '*' matches any run of characters ('/'
// included) and every other character only itself. The CDN's "path" filter.
bool GlobMatch(std::string_view pattern, std::string_view text);

// Decides the fault of each CDN request, for all hosts together (one stream, "cdn"). All faults
// whose host and path filters match are rolled, in list order; the first one that fires
// applies. Thread-safe: decisions are made one request at a time.
class CdnFaults {
 public:
  CdnFaults(std::vector<CdnFault> faults, std::uint64_t seed);

  // The fault for a request of resource `name` on host `host`, or null. Each call counts as one
  // request for every fault whose filters let it through.
  const CdnFault* Decide(std::string_view host, std::string_view name);

 private:
  std::mutex mutex_;  // guards dice_ and counters_
  std::vector<CdnFault> faults_;
  std::vector<FaultCounter> counters_;
  FaultDice dice_;
};

// Decides the fault of each outgoing game-server frame (stream "game"). An answer to request
// `code` is matched against the faults' `code` filters; a push (no code) only against the faults
// without one. All matching faults are rolled in list order; the first one that fires applies.
// Thread-safe: decisions are made one frame at a time.
class GameFaults {
 public:
  GameFaults(std::vector<GameFault> faults, std::uint64_t seed);

  // The fault for an answer to request `code` (nullopt: a push), or null.
  const GameFault* Decide(std::optional<std::string_view> code);

 private:
  std::mutex mutex_;  // guards dice_ and counters_
  std::vector<GameFault> faults_;
  std::vector<FaultCounter> counters_;
  FaultDice dice_;
};

}  // namespace devserver
