// The video player on a clip made here with FFmpeg's encoder: its frames in its duration on
// game time, looping, and errors for files that are not video.
#include "support/temp_folder.h"
#include "support/video_clip.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/desktop/ffmpeg_video_player.h"

namespace {

struct VideoFolder : testing_support::TempFolder {
  VideoFolder() : testing_support::TempFolder("video-test") {}
};

using testing_support::writeClip;

// Game time in steps of 1/30 s, as the engine's frames would give it.
void run(platform::VideoPlayer& player, double seconds) {
  for (int i = 0; i < static_cast<int>(seconds * 30); ++i) player.update(1.0 / 30);
}

TEST(FfmpegVideoPlayer, PlaysEveryFrameOfAClipInItsDurationAndEndsOnce) {
  VideoFolder folder;
  const std::string clip = folder.path() + "/clip.mkv";
  writeClip(clip, 20, 10);
  platform::FfmpegVideoPlayer player;
  int ended = 0;
  std::string error;
  player.loopPointReached.addListener([&] { ++ended; });
  player.errorReceived.addListener([&](std::string e) { error = e; });
  ASSERT_TRUE(player.open(clip)) << error;
  EXPECT_NEAR(player.frameRate(), 10, 0.01);
  player.play();
  run(player, 1.0);
  // About half way: frames 0..9 are due by 1 s (frame 10 is at exactly 1 s).
  EXPECT_GE(player.framesShown(), 10);
  EXPECT_LE(player.framesShown(), 11);
  run(player, 1.5);
  EXPECT_EQ(player.framesShown(), 20);
  EXPECT_EQ(ended, 1);
  EXPECT_FALSE(player.isPlaying());
  EXPECT_EQ(error, "");
  // The last frame is in the texture: video level 16 + 190, which is 221 of 255 in RGB.
  auto tex = player.texture();
  ASSERT_NE(tex, nullptr);
  EXPECT_EQ(tex->width(), 64);
  EXPECT_EQ(tex->height(), 48);
  EXPECT_NEAR(tex->pixels()[(24 * 64 + 32) * 4], 221, 8);
}

TEST(FfmpegVideoPlayer, WithATargetTextureFramesAreScaledIntoIt) {
  VideoFolder folder;
  const std::string clip = folder.path() + "/clip.mkv";
  writeClip(clip, 5, 10);
  platform::FfmpegVideoPlayer player;
  auto target = std::make_shared<platform::RenderTexture>(32, 16, 24);
  player.targetTexture = target;
  ASSERT_TRUE(player.open(clip));
  EXPECT_EQ(player.url(), clip);
  player.play();
  run(player, 1);
  EXPECT_EQ(player.texture(), target);
  EXPECT_EQ(target->width(), 32);
  EXPECT_EQ(target->height(), 16);
  EXPECT_EQ(target->version(), 5u);                                                 // one upload a frame
  EXPECT_NEAR(target->pixels()[(8 * 32 + 16) * 4], 255 * (16 + 40 - 16) / 219, 8);  // the last frame's grey
  player.targetTexture = nullptr;
  EXPECT_EQ(player.texture(), nullptr) << "no frame went into a texture of its own";
}

TEST(FfmpegVideoPlayer, ALoopingClipStartsOverAndStopRewinds) {
  VideoFolder folder;
  const std::string clip = folder.path() + "/clip.mkv";
  writeClip(clip, 10, 10);
  platform::FfmpegVideoPlayer player;
  int ended = 0;
  player.loopPointReached.addListener([&] { ++ended; });
  ASSERT_TRUE(player.open(clip));
  player.isLooping = true;
  player.play();
  run(player, 2.5);
  EXPECT_GE(ended, 2);
  EXPECT_GE(player.framesShown(), 20);
  EXPECT_TRUE(player.isPlaying());
  player.stop();
  EXPECT_FALSE(player.isPlaying());
  EXPECT_EQ(player.time(), 0);
}

TEST(FfmpegVideoPlayer, FilesThatAreNotVideoGiveTheDecodersErrorNotACrash) {
  VideoFolder folder;
  const std::string junk = folder.path() + "/junk.mp4";
  std::ofstream(junk) << std::string(5000, 'x');
  const std::string clip = folder.path() + "/clip.mkv";
  writeClip(clip, 20, 10);
  // A clip cut off half way plays what it has, then ends or reports the break.
  std::string bytes;
  {
    std::ifstream in(clip, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const std::string cut = folder.path() + "/cut.mkv";
  std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() / 2);

  for (const std::string& path : {junk, folder.path() + "/missing.mkv"}) {
    platform::FfmpegVideoPlayer player;
    std::string error;
    player.errorReceived.addListener([&](std::string e) { error = e; });
    EXPECT_FALSE(player.open(path));
    EXPECT_NE(error.find(path), std::string::npos) << error;
    player.play();
    run(player, 1);
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(player.texture(), nullptr);
  }
  platform::FfmpegVideoPlayer player;
  ASSERT_TRUE(player.open(cut));
  player.play();
  run(player, 3);
  EXPECT_GT(player.framesShown(), 0);
  EXPECT_LT(player.framesShown(), 20);
  EXPECT_FALSE(player.isPlaying());
}

}  // namespace
