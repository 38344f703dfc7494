// The demo's battle end to end: "gameshell run" packs a copy of examples/demo whose gateway
// holds the 3D models back from a first run's update, so the battle fetches its heroes'
// models from the CDN itself. The menu's input script presses Play, the menu starts the
// battle and the game server's opening message sets it up; the log must show the heroes
// loaded one at a time in order, the animation events at their clip times, every floating
// number on its fixed motion, and the pooled flame back in its pool.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The fixed number motion in closed form (out-quadratic pieces).
struct Motion {
  float scale, rise, alpha;
};
float outQuad(float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return 1 - (1 - t) * (1 - t);
}
Motion motionAt(float t) {
  Motion m{};
  m.scale = t >= 0.13f ? 1 : 3 - 2 * outQuad(t / 0.13f);
  m.rise = t <= 0.5f ? 0 : 70 * outQuad((t - 0.5f) / 0.26f);
  m.alpha = t < 0.13f ? outQuad(t / 0.13f) : t <= 0.53f ? 1 : 1 - outQuad((t - 0.53f) / 0.23f);
  return m;
}

// Whether `value` is what the motion shows somewhere in [from, to] (finely sampled).
bool reachedIn(float from, float to, float value, float Motion::*field, float tolerance) {
  float lo = 1e9f, hi = -1e9f;
  for (int i = 0; i <= 400; ++i) {
    const float v = motionAt(from + (to - from) * i / 400.0f).*field;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  return value >= lo - tolerance && value <= hi + tolerance;
}

class DemoBattleE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    // A copy of the demo whose status asks a first run to hold the models back.
    game_ = root_ / "demo";
    fs::create_directories(game_);
    for (const char* part : {"scripts", "bundles", "resources", "tables", "input", "devserver.json"})
      fs::copy(fs::path(DEMO_DIR) / part, game_ / part, fs::copy_options::recursive);
    std::string config = readFile(game_ / "devserver.json");
    const std::string marker = "\"cdn_dir\": \"Norvax\"";
    const auto at = config.find(marker);
    ASSERT_NE(at, std::string::npos) << config;
    config.insert(at + marker.size(), ", \"open_gameload\": 1");
    std::ofstream(game_ / "devserver.json", std::ios::trunc) << config;
  }
  // The lines of the run's log holding `text`, in order.
  std::vector<std::string> linesWith(const std::string& text) const {
    std::vector<std::string> out;
    std::istringstream in(log_);
    for (std::string line; std::getline(in, line);)
      if (line.find(text) != std::string::npos) out.push_back(line);
    return out;
  }
  std::size_t lineOf(const std::string& text) const {
    std::istringstream in(log_);
    std::size_t n = 0;
    for (std::string line; std::getline(in, line); ++n)
      if (line.find(text) != std::string::npos) return n;
    return std::string::npos;
  }
  std::string tail() const { return log_.size() > 30000 ? log_.substr(log_.size() - 30000) : log_; }

  testing_support::TempFolder folder_{"demo-battle-e2e"};
  const fs::path root_ = folder_.path();
  fs::path game_;
  std::string log_;
};

TEST_F(DemoBattleE2E, TheBattlePlaysThroughFromTheServersOpening) {
  const auto r =
      testing_support::runProcess({GAMESHELL_PATH, "run", game_.string(), "--out", (root_ / "out").string(), "--fresh",
                                   "--packaged-exclude", "3dmodel/*", "--until-ready", "--after-ready", "25",
                                   "--seconds", "120", "--", "--input", (game_ / "input/menu.txt").string()},
                                  180);
  log_ = r.err;
  ASSERT_EQ(r.exitCode, 0) << r.out << tail();
  ASSERT_NE(lineOf("[battle] over:"), std::string::npos) << "the battle did not finish\n" << tail();
  EXPECT_LT(lineOf("Battle.Start()"), lineOf("[battle] asked the game server for a battle")) << "the menu starts it";
  EXPECT_EQ(log_.find("CheckLoadCharacter by update"), std::string::npos) << "no load should have stalled";

  // The update left the heroes' models to the battle, which fetched each once.
  EXPECT_NE(lineOf("[battle] opening: map Field, heroes H1001,H1002,H1003,H1004, 4 rounds"), std::string::npos);
  EXPECT_NE(lineOf("[battle] models ready (4 fetched from the CDN)"), std::string::npos) << tail();
  const std::string cdn = readFile(root_ / "out/logs/devserver.log");
  for (const char* hero : {"h1001", "h1002", "h1003", "h1004"}) {
    const std::regex fetch(std::string("GET /assets/game/StreamingAssets/3dmodel/") + hero + R"(\.abpk\S* -> 200)");
    EXPECT_EQ(std::distance(std::sregex_iterator(cdn.begin(), cdn.end(), fetch), std::sregex_iterator()), 1) << hero;
  }

  // Serial loading: each hero's load starts only once the one before it has loaded.
  std::vector<std::size_t> order;
  for (const char* hero : {"H1001", "H1002", "H1003", "H1004"}) {
    order.push_back(lineOf(std::string("BattleManager: loading the character ") + hero));
    order.push_back(lineOf(std::string("BattleManager: the character ") + hero + " is loaded (3 of 3 anchors)"));
  }
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end()) &&
              std::find(order.begin(), order.end(), std::string::npos) == order.end())
      << tail();
  EXPECT_LT(lineOf("[battle] hero 4 H1004 placed"), lineOf("[battle] round 1: H1001 attacks H1003"));

  // Animation events reach the heroes' tables at their clip times (attack lengths 0.8, 1.0,
  // 0.8 and 1.2 s; events at a quarter, a half and three quarters): in the frame the time
  // passes, so never early and at most that frame late, even for an attack played from the
  // previous attacker's event.
  const std::map<std::string, float> attack = {{"H1001", 0.8f}, {"H1002", 1.0f}, {"H1003", 0.8f}, {"H1004", 1.2f}};
  const std::regex eventLine(
      R"(\[battle\] (H\d+) (AttackStart|AttackTrigger|AttackEnd) at \+([0-9.]+) \(frame ([0-9.]+)\))");
  const std::map<std::string, float> share = {{"AttackStart", 0.25f}, {"AttackTrigger", 0.5f}, {"AttackEnd", 0.75f}};
  int events = 0;
  for (auto it = std::sregex_iterator(log_.begin(), log_.end(), eventLine); it != std::sregex_iterator(); ++it) {
    const float expected = attack.at((*it)[1]) * share.at((*it)[2]);
    const float at = std::stof((*it)[3]);
    EXPECT_GE(at, expected - 0.002f) << it->str();
    EXPECT_LE(at, expected + std::stof((*it)[4]) + 0.002f) << it->str();
    ++events;
  }
  EXPECT_EQ(events, 12) << tail();
  // The hit frame shows the number: damage, critical (with the shake), healing.
  EXPECT_LT(lineOf("[battle] H1001 AttackTrigger"), lineOf("[battle] number 1 CommonHurtNum '-120' over H1003"));
  EXPECT_NE(lineOf("[battle] number 3 CritNum '-480' over H1001"), std::string::npos);
  EXPECT_NE(lineOf("[battle] camera shake: critical hit on H1001 (shaking true)"), std::string::npos);
  EXPECT_NE(lineOf("[battle] number 4 AddHpNum '+90' over H1002"), std::string::npos);
  const std::vector<std::string> chain = linesWith("[battle] chain lightning H1002 -> H1004 (");
  ASSERT_EQ(chain.size(), 1u) << tail();
  EXPECT_GT(std::stoi(chain[0].substr(chain[0].rfind('(') + 1)), 2) << chain[0];

  // Every motion sample matches the fixed motion at the sample's time. The tween starts in
  // the frame of the call or the next and the sample may run before it steps, so the
  // motion's own time lies between t minus this frame and the first frame, and t.
  const std::regex sample(
      R"(\[number\] (\d) t=([0-9.]+) dt=([0-9.]+) rise=(-?[0-9.]+) scale=([0-9.]+) alpha=([0-9.]+))");
  std::map<int, float> firstDt, lastT;
  int samples = 0;
  for (auto it = std::sregex_iterator(log_.begin(), log_.end(), sample); it != std::sregex_iterator(); ++it) {
    const int id = std::stoi((*it)[1]);
    const float t = std::stof((*it)[2]), dt = std::stof((*it)[3]);
    if (!firstDt.count(id)) firstDt[id] = dt;
    lastT[id] = t;
    const float from = t - dt - firstDt[id] - 0.002f, to = t + 0.002f;
    EXPECT_TRUE(reachedIn(from, to, std::stof((*it)[4]), &Motion::rise, 0.01f)) << it->str();
    EXPECT_TRUE(reachedIn(from, to, std::stof((*it)[5]), &Motion::scale, 0.001f)) << it->str();
    EXPECT_TRUE(reachedIn(from, to, std::stof((*it)[6]), &Motion::alpha, 0.001f)) << it->str();
    ++samples;
  }
  EXPECT_GT(samples, 40) << tail();
  for (int id = 1; id <= 4; ++id) {
    EXPECT_NE(lineOf("[battle] number " + std::to_string(id) + " done"), std::string::npos) << id;
    // Asked for two seconds, the damage numbers are gone soon after 0.76 s.
    if (id != 4) {
      EXPECT_LT(lastT[id], 0.76f + 3 * firstDt[id]) << id;
    }
  }

  // The effect manager's first flame is a new instance beside the pool's idle one; it joins
  // them when it ends.
  EXPECT_NE(lineOf("[battle] loop effect LoopFlame on H1002 (pool battle_fx_LoopFlame idle 1)"), std::string::npos)
      << tail();
  EXPECT_NE(lineOf("[battle] loop effect on H1002 ended: back in its pool (idle 2)"), std::string::npos) << tail();
  EXPECT_NE(lineOf("[battle] over: pool battle_fx_LoopFlame idle 2, pending 0, effect layer children 0"),
            std::string::npos)
      << tail();
}

}  // namespace
