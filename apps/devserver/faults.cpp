#include "faults.h"

namespace devserver {

std::uint64_t StreamSeed(std::uint64_t seed, std::string_view half) {
  // FNV-1a of the name, mixed into the seed with one splitmix64 step.
  std::uint64_t h = 0xcbf29ce484222325ULL;
  for (unsigned char ch : half) h = (h ^ ch) * 0x100000001b3ULL;
  std::uint64_t z = seed + h + 0x9e3779b97f4a7c15ULL;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

bool FaultCounter::Roll(FaultDice& dice) {
  ++seen_;
  if (odds_.times && seen_ > *odds_.times) return false;
  return dice.Next() < odds_.probability;
}

GatewayFaults::GatewayFaults(std::vector<GatewayFault> faults, std::uint64_t seed)
    : faults_(std::move(faults)), dice_(StreamSeed(seed, "gateway")) {
  counters_.reserve(faults_.size());
  for (const auto& f : faults_) counters_.emplace_back(f.odds);
}

GatewayFaultDecision GatewayFaults::Decide(std::string_view cc) {
  std::lock_guard lock(mutex_);
  GatewayFaultDecision decision;
  for (std::size_t i = 0; i < faults_.size(); ++i) {
    const GatewayFault& fault = faults_[i];
    if (fault.cc && *fault.cc != cc) continue;
    if (!counters_[i].Roll(dice_)) continue;
    decision.fired.push_back(&fault);
    if (fault.kind == GatewayFaultKind::Delay) {
      decision.delaySeconds += fault.seconds;
    } else if (!decision.answer) {
      decision.answer = &fault;
    }
  }
  return decision;
}

bool GlobMatch(std::string_view pattern, std::string_view text) {
  // Greedy matching that backtracks only to the last '*': linear for the patterns in use.
  std::size_t p = 0, t = 0;
  std::size_t starP = std::string_view::npos, starT = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starT = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      t = ++starT;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

CdnFaults::CdnFaults(std::vector<CdnFault> faults, std::uint64_t seed)
    : faults_(std::move(faults)), dice_(StreamSeed(seed, "cdn")) {
  counters_.reserve(faults_.size());
  for (const auto& f : faults_) counters_.emplace_back(f.odds);
}

const CdnFault* CdnFaults::Decide(std::string_view host, std::string_view name) {
  std::lock_guard lock(mutex_);
  const CdnFault* first = nullptr;
  for (std::size_t i = 0; i < faults_.size(); ++i) {
    const CdnFault& fault = faults_[i];
    if (fault.host && *fault.host != host) continue;
    if (fault.path && !GlobMatch(*fault.path, name)) continue;
    // Later faults are rolled too, so that each one's `times` counts every request it saw.
    if (counters_[i].Roll(dice_) && !first) first = &fault;
  }
  return first;
}

GameFaults::GameFaults(std::vector<GameFault> faults, std::uint64_t seed)
    : faults_(std::move(faults)), dice_(StreamSeed(seed, "game")) {
  counters_.reserve(faults_.size());
  for (const auto& f : faults_) counters_.emplace_back(f.odds);
}

const GameFault* GameFaults::Decide(std::optional<std::string_view> code) {
  std::lock_guard lock(mutex_);
  const GameFault* first = nullptr;
  for (std::size_t i = 0; i < faults_.size(); ++i) {
    const GameFault& fault = faults_[i];
    if (fault.code && (!code || *fault.code != *code)) continue;
    if (counters_[i].Roll(dice_) && !first) first = &fault;
  }
  return first;
}

}  // namespace devserver
