// The demo's main menu end to end: "gameshell run examples/demo" with the demo's own input
// script plays to ready, opens the menu and goes through it as a player would; the scripts'
// "[menu]" lines must come in order, and the sound the run wrote (--audio-out) must hold the
// music rising through its fade-in and the click sound at the moment Play was clicked.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "support/process.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

struct MenuLine {
  double time;
  std::string text;
};

std::vector<MenuLine> menuLines(const std::string& log) {
  static const std::regex line(R"(\[menu\] ([0-9.]+) (.*))");
  std::vector<MenuLine> out;
  std::istringstream in(log);
  for (std::string text; std::getline(in, text);) {
    std::smatch m;
    if (std::regex_search(text, m, line)) out.push_back({std::stod(m[1].str()), m[2].str()});
  }
  return out;
}

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The samples of the 16-bit PCM WAV the runner writes (48 kHz stereo), as floats.
std::vector<float> readWav(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<float> samples;
  for (std::size_t at = 12; at + 8 <= bytes.size();) {
    std::uint32_t size = 0;
    std::memcpy(&size, bytes.data() + at + 4, 4);
    if (bytes.compare(at, 4, "data") == 0) {
      for (std::size_t i = at + 8; i + 2 <= at + 8 + size && i + 2 <= bytes.size(); i += 2) {
        std::int16_t s = 0;
        std::memcpy(&s, bytes.data() + i, 2);
        samples.push_back(static_cast<float>(s) / 32767.f);
      }
      break;
    }
    at += 8 + size + (size & 1);
  }
  return samples;
}

class DemoMenuE2E : public ::testing::Test {
 protected:
  testing_support::TempFolder folder_{"demo-menu-e2e"};
  const fs::path root_ = folder_.path();
};

TEST_F(DemoMenuE2E, ThePlayerGoesThroughTheMenuAndHearsItsMusicAndClick) {
  const fs::path wav = root_ / "heard.wav";
  const auto run =
      testing_support::runProcess({GAMESHELL_PATH, "run", DEMO_DIR, "--out", (root_ / "out").string(), "--fresh",
                                   "--until-ready", "--after-ready", "8", "--seconds", "120", "--speed", "2", "--",
                                   "--input", std::string(DEMO_DIR) + "/input/menu.txt", "--audio-out", wav.string()},
                                  120);
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  const std::vector<MenuLine> lines = menuLines(run.err);

  // Each step once, in this order; the throttled second click on Play leaves no line.
  const std::vector<std::string> steps = {
      "music menu starts, fading in over 2 s",
      "panel MainMenuPanel opened from bundle main_menu",
      "list shows hero: Knight, Archer, Mage (3 rows, 0 reused from pool menu_rows)",
      "panel slid in",
      "title faded in",
      "toggle Hints off",
      "slot accepted Knight",
      "name entered: Ann Lee",
      "dropdown Mode chose 1 (item)",
      "list shows item: Potion, Elixir (2 rows, 2 reused from pool menu_rows)",
      "Play clicked",
      "listener 1 heard menu.play",
      "listener 2 heard menu.play",
      "panel closed; bundle ui/main_menu released (holders 1 -> 0, waiting to unload)",
  };
  std::string all;
  for (const MenuLine& line : lines) all += line.text + "\n";
  std::size_t next = 0;
  double musicAt = -1, clickAt = -1;
  for (const MenuLine& line : lines) {
    if (line.text == "click sounds of music_common loaded") continue;
    if (next < steps.size()) {
      EXPECT_EQ(line.text, steps[next]) << "step " << next << " of the menu lines:\n" << all;
      if (next == 0) musicAt = line.time;
      if (steps[next] == "Play clicked") clickAt = line.time;
    }
    ++next;
  }
  ASSERT_GE(lines.size(), steps.size()) << all << run.err;
  EXPECT_TRUE(
      std::regex_match(lines.back().text, std::regex(R"(no battle module; the menu is done|Battle\.Start\(\))")))
      << all;
  EXPECT_EQ(count(run.err, "[input] tap UIRoot/MainMenuPanel/Play"), 2u) << run.err;
  EXPECT_EQ(count(all, "Play clicked"), 1u) << all;
  EXPECT_EQ(run.err.find("Menu.lua:"), std::string::npos) << "a script error\n" << run.err;

  // What was heard: the mix's time runs with game time; the windows allow a frame or two.
  const std::vector<float> heard = readWav(wav);
  ASSERT_FALSE(heard.empty()) << wav;
  constexpr int kRate = platform::AudioMixer::kSampleRate;
  auto peak = [&](double from, double to) { return platform::peakLevel(heard, 2, kRate, 0, from, to); };
  ASSERT_GT(musicAt, 0) << all;
  EXPECT_LT(peak(musicAt - 0.6, musicAt - 0.2), 0.01) << "silence before the music";
  const float early = peak(musicAt + 0.2, musicAt + 0.4);
  const float middle = peak(musicAt + 0.9, musicAt + 1.1);
  const float late = peak(musicAt + 1.7, musicAt + 1.9);
  EXPECT_GT(early, 0.005f);
  EXPECT_LT(early, middle);
  EXPECT_LT(middle, late);
  EXPECT_NEAR(peak(musicAt + 2.4, musicAt + 2.9), 0.3f, 0.02f) << "the music's full volume after the fade";

  ASSERT_GT(clickAt, musicAt) << all;
  EXPECT_LT(peak(clickAt - 1.0, clickAt - 0.4), 0.32f) << "only the music before the click";
  EXPECT_GT(peak(clickAt - 0.2, clickAt + 0.25), 0.6f) << "the click sound over the music";
}

}  // namespace
