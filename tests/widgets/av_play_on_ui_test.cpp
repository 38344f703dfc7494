// AVPlayOnUI on clips made here with FFmpeg's encoder: 8 grey frames at 4 frames a second,
// frame i at video level 16 + 10 i, so one new frame each 0.25 s engine frame.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "boot/error_log.h"
#include "platform/device.h"
#include "platform/platform.h"
#include "platform/ui/controls.h"
#include "platform/ui/image.h"
#include "platform/ui/sprite.h"
#include "scripting/api/script_api.h"
#include "scripting/lua/lua_binder.h"
#include "scripting/lua_test_support.h"
#include "support/video_clip.h"
#include "widgets/av_play_on_ui.h"

namespace {

using Shell::AVPlayOnUI;

// The RGB grey of video level 16 + 10 i.
int greyOfFrame(int i) { return 255 * 10 * i / 219; }

// Each test builds a "Video" object through video(), steps the engine with frames(), and checks
// the player from C++ and, in most tests, through Lua as well. The clip is encoded anew for each
// test, and the ErrorLog component is there for the messages that errorFile() reads back.
class AVPlayOnUITest : public lua_test::LuaTest {
 protected:
  AVPlayOnUITest() {
    Shell::RegisterScriptApi(lua->binder());
    std::filesystem::create_directories(platform::device().persistentDataPath);
    clip = folder() + "/clip.mkv";
    testing_support::writeClip(clip, 8, 4);
    scene().createObject("ErrorLog")->addComponent<Shell::ErrorLog>();
  }
  ~AVPlayOnUITest() override { Shell::ErrorLog::Clear(); }

  // Surface is the control the video is shown on, RawImage or Image. It is added first and the url
  // set before a frame runs, so both are in place when the component starts in the first
  // frames(1).
  template <class Surface>
  AVPlayOnUI* video(const std::string& url) {
    platform::GameObject* o = scene().createObject("Video");
    o->addComponent<Surface>();
    auto* av = o->addComponent<AVPlayOnUI>();
    av->url = url;
    return av;
  }
  // Gives an empty string when the log file does not exist.
  std::string errorFile() {
    std::ifstream in(platform::device().persistentDataPath + "/errorLog.txt");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::string clip;
};

TEST_F(AVPlayOnUITest, PlaysAClipIntoTheRawImageFrameByFrameWithItsEvents) {
  AVPlayOnUI* av = video<platform::RawImage>(clip);
  av->UI = AVPlayOnUI::UIMode::Image;  // the start sets RawImage whatever was there
  frames(1);
  EXPECT_EQ(av->UI, AVPlayOnUI::UIMode::RawImage);
  ASSERT_NE(av->movie, nullptr);
  // The render texture has a fixed size of its own, unrelated to the 64 x 48 of the clip.
  EXPECT_EQ(av->movie->width(), 512);
  EXPECT_EQ(av->movie->height(), 512);
  EXPECT_EQ(av->movie->depth, 24);
  ASSERT_NE(av->player, nullptr);
  EXPECT_TRUE(av->player->isPlaying());

  std::vector<std::int64_t> shown;
  int ended = 0;
  // Added after the starting frame, so only what happens in the loop below is recorded.
  av->player->frameReady.addListener([&](std::int64_t n) { shown.push_back(n); });
  av->player->loopPointReached.addListener([&] { ++ended; });
  platform::RawImage* raw = av->gameObject()->getComponent<platform::RawImage>();
  std::vector<int> greys;
  // Nine steps make 2.25 s, one step more than the clip's two seconds, so its end is reached. Nine
  // samples of eight pictures must repeat a value, which is why the brightness check below allows
  // equal neighbours.
  for (int i = 0; i < 9; ++i) {
    frames(1);
    ASSERT_NE(raw->texture, nullptr);
    // Red byte of the centre pixel: row 24, column 32, four bytes a pixel, so offset 6272.
    greys.push_back(raw->texture->pixels()[(24 * 64 + 32) * 4]);
  }
  // In RawImage mode the control shows the player's own texture at the clip's size, not the 512 x
  // 512 movie.
  EXPECT_EQ(raw->texture, av->player->texture());
  EXPECT_EQ(raw->texture->width(), 64);
  EXPECT_EQ(raw->texture->height(), 48);
  EXPECT_EQ(av->player->framesShown(), 8) << "every frame of the clip, in its two seconds";
  // The number reported is a count from 1, not an index from 0: the last picture, i = 7, arrives
  // as 8.
  EXPECT_EQ(shown.back(), 8);
  EXPECT_EQ(ended, 1);
  EXPECT_FALSE(av->player->isPlaying());
  // Frame by frame: the picture grows brighter, ending on the last frame.
  for (std::size_t i = 1; i < greys.size(); ++i) EXPECT_GE(greys[i], greys[i - 1]) << i;
  // greyOfFrame(7) is 17850 / 219 = 81. The margin of 8 absorbs lossy encoding yet still rules out
  // frame 6, whose grey is 69.
  EXPECT_NEAR(greys.back(), greyOfFrame(7), 8);
  EXPECT_TRUE(logLines(platform::LogLevel::Error).empty());

  // What the scripts see of it.
  EXPECT_EQ(evalString("local av = GameObject.Find('Video'):GetComponent('AVPlayOnUI') "
                       "return table.concat({ tostring(av.UI == UIMode.RawImage), av.player.frame, "
                       "av.movie.width, tostring(av.player.isPlaying), av.player.url == '" +
                       clip + "' and 'same' or av.player.url }, ' ')"),
            "true 8 512 false same");
}

// The scripts read and set what a raw image shows: the player's texture, a render texture of
// their own, a part of it through uvRect, or nothing.
TEST_F(AVPlayOnUITest, ScriptsReachTheRawImagesTextureAndUvRect) {
  AVPlayOnUI* av = video<platform::RawImage>(clip);
  // The first frame starts the player, and by the second a picture is in the raw image. No frame
  // runs after this, so playback cannot replace what the scripts assign below.
  frames(2);
  platform::RawImage* raw = av->gameObject()->getComponent<platform::RawImage>();
  ASSERT_NE(raw->texture, nullptr);
  EXPECT_EQ(evalString("local raw = GameObject.Find('Video'):GetComponent('RawImage') "
                       "return raw.texture.width .. 'x' .. raw.texture.height"),
            "64x48");
  // `target` is deliberately global: a local would be gone when the later chunk reads
  // target.depth.
  eval(
      "local raw = GameObject.Find('Video'):GetComponent('RawImage') "
      "raw.uvRect = Rect.New(0.5, 0, 0.5, 1) "
      "target = RenderTexture.New(32, 16, 24) "
      "raw.texture = target");
  // x 0.5 with width 0.5 selects the right half at full height.
  EXPECT_EQ(raw->uvRect, (platform::Rect{0.5f, 0, 0.5f, 1}));
  ASSERT_NE(raw->texture, nullptr);
  EXPECT_EQ(raw->texture->width(), 32);
  EXPECT_EQ(raw->texture->height(), 16);
  EXPECT_EQ(evalString("local raw = GameObject.Find('Video'):GetComponent('RawImage') "
                       "return raw.uvRect.x .. ' ' .. raw.texture.width .. ' ' .. target.depth"),
            "0.5 32 24");
  eval("GameObject.Find('Video'):GetComponent('RawImage').texture = nil");
  EXPECT_EQ(raw->texture, nullptr);
}

TEST_F(AVPlayOnUITest, InImageModeEachNewFrameIsCopiedFromTheRenderTextureIntoASprite) {
  AVPlayOnUI* av = video<platform::Image>("");
  frames(1);
  // UI is set only after the first frame, because the start would put it back to RawImage, and
  // before Play so that the first picture already takes the Image path.
  eval(
      "local av = GameObject.Find('Video'):GetComponent('AVPlayOnUI') "
      "av.UI = UIMode.Image av.player.url = '" +
      clip + "' av.player:Play()");
  platform::Image* image = av->gameObject()->getComponent<platform::Image>();
  frames(1);  // frames 0 and 1 are due by the first 0.25 s
  EXPECT_EQ(av->player->texture(), av->movie) << "the player draws into the render texture";
  // Holding the pointer keeps the first sprite alive, so a later sprite cannot reuse its address
  // and pass for the same one.
  std::shared_ptr<platform::Sprite> first = image->sprite();
  ASSERT_NE(first, nullptr);
  EXPECT_NE(first->texture(), av->movie) << "a copy of its own";
  EXPECT_EQ(first->texture()->width(), 512);
  // Equal pixels in a different texture show that the copy was taken after the player drew this
  // frame.
  EXPECT_EQ(first->texture()->pixels(), av->movie->pixels());
  EXPECT_EQ(first->pivot(), (platform::Vector2{0.5f, 0.5f}));
  // Centre of the 512 x 512 copy. Frame 1 is grey 11, and the margin of 8 excludes frame 0 (0) and
  // frame 2 (23).
  EXPECT_NEAR(first->texture()->pixels()[(256 * 512 + 256) * 4], greyOfFrame(1), 8);  // scaled up to 512 x 512

  frames(1);
  EXPECT_NE(image->sprite(), first);
  EXPECT_NEAR(image->sprite()->texture()->pixels()[(256 * 512 + 256) * 4], greyOfFrame(2), 8);
  // Frames 3 to 7 need five steps; the other three run past the end.
  frames(8);  // the clip is over: no new frame, no new copy
  std::shared_ptr<platform::Sprite> last = image->sprite();
  frames(2);
  EXPECT_EQ(image->sprite(), last);
  EXPECT_NEAR(last->texture()->pixels()[(256 * 512 + 256) * 4], greyOfFrame(7), 8);
}

TEST_F(AVPlayOnUITest, AFileThatIsNotVideoPutsThePlayersErrorInTheErrorLog) {
  const std::string junk = folder() + "/junk.mp4";
  std::ofstream(junk, std::ios::binary) << std::string(4096, '\x7f');
  AVPlayOnUI* av = video<platform::RawImage>(junk);
  // Opening fails without stopping the engine: the player just stays idle and the raw image empty.
  frames(3);
  EXPECT_FALSE(av->player->isPlaying());
  EXPECT_EQ(av->gameObject()->getComponent<platform::RawImage>()->texture, nullptr);
  const std::string file = errorFile();
  // rfind with position 0 matches only at the start, so this must be the file's first entry. The
  // reason after the last colon is left unchecked.
  EXPECT_EQ(file.rfind("AVPlayOnUI Video: cannot open " + junk + ": ", 0), 0u) << file;

  // The same for a script's clip that is missing; the script goes on.
  EXPECT_EQ(luaError("local p = GameObject.Find('Video'):GetComponent('AVPlayOnUI').player "
                     "p.url = 'nowhere.mkv' p:Play()"),
            "no error");
  frames(1);
  // Searched for anywhere in the file, since the first error may stand before it.
  EXPECT_NE(errorFile().find("AVPlayOnUI Video: cannot open nowhere.mkv"), std::string::npos);
}

}  // namespace
