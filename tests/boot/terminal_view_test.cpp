// The runner's terminal view of the loading screen, redrawn in place on a terminal and as
// plain lines otherwise, with popups printed once.
#include <gtest/gtest.h>

#include <sstream>

#include "loading_fixture.h"
#include "platform/overlay.h"
#include "terminal_view.h"

namespace loading_test {
namespace {

using gameshell::TerminalView;
using Shell::StartLoading;

// What the stream received since the last call.
class Capture {
 public:
  // Tests write here through the view. Its contents must not be reset, because take() measures
  // from the start of everything ever written.
  std::ostringstream stream;
  // Copies the whole stream, returns the part past seen_, then moves seen_ to the end. Two calls
  // with no output between them give first the text and then an empty string, which is how the
  // tests show that a frame drew nothing.
  std::string take() {
    std::string all = stream.str();
    std::string fresh = all.substr(seen_);
    seen_ = all.size();
    return fresh;
  }

 private:
  // Number of characters already handed out. It must stay at or below the stream's length,
  // otherwise substr() throws std::out_of_range.
  std::size_t seen_ = 0;
};

TEST_F(LoadingTest, OnATerminalTheProgressLineIsRedrawnInPlace) {
  boot();
  StartLoading& loading = create();
  Capture out;
  // The second argument selects the behaviour: true redraws one line in place, false prints whole
  // lines without control codes.
  TerminalView view(out.stream, true);

  loading.SetLoadTips("Loading resources......", 0, 100);
  view.onFrame(scene());
  // The carriage return goes back to column 0, and ESC [K erases what an earlier, longer line left
  // to the right. No newline is written, so the line stays open for the next redraw.
  EXPECT_EQ(out.take(), "\rLoading resources...... [------------------------] 0%\x1b[K");
  view.onFrame(scene());
  EXPECT_EQ(out.take(), "");  // nothing changed, nothing drawn

  loading.SetLoadTips("Loading resources......", 50, 100);
  view.onFrame(scene());
  // The bar has 24 cells, so 50 of 100 fills 12 of them.
  EXPECT_EQ(out.take(), "\rLoading resources...... [############------------] 50%\x1b[K");

  // A popup ends the line, is printed once, and the line is drawn anew below it.
  loading.ShowNetworkTips();
  view.onFrame(scene());
  EXPECT_EQ(out.take(),
            "\n[popup] No networks detected, unable to access the game  [1: Sure] [2: Cancel]\n"
            "\rLoading resources...... [############------------] 50%\x1b[K");
  view.onFrame(scene());
  EXPECT_EQ(out.take(), "");

  // The screen going away ends the line; finish() then has nothing left to end.
  loading.Dispose();
  // The view learns that the screen is gone only from the next frame, so the newline appears here
  // and not at Dispose().
  view.onFrame(scene());
  EXPECT_EQ(out.take(), "\n");
  view.finish();
  EXPECT_EQ(out.take(), "");
}

TEST_F(LoadingTest, FinishEndsAnOpenLine) {
  boot();
  create().SetLoadTips("check loading......", 100, 100);
  Capture out;
  TerminalView view(out.stream, true);
  view.onFrame(scene());
  EXPECT_EQ(out.take(), "\rcheck loading...... [########################] 100%\x1b[K");
  // Without this newline, whatever is printed next would continue on the progress line.
  view.finish();
  EXPECT_EQ(out.take(), "\n");
}

TEST_F(LoadingTest, ElsewhereEachNewStatusOrWholePercentIsOnePlainLine) {
  boot();
  StartLoading& loading = create();
  Capture out;
  TerminalView view(out.stream, false);

  // The steps run in order on one view, so each expected text depends on the rows before it. An
  // empty text means the frame printed nothing.
  struct Step {
    std::string tips;
    // Percentages are cut, not rounded: 21 of 200 is 10.5 and prints 10%, and 21.5 of 200 is
    // 10.75, still 10%, so that row prints nothing. A maximum of 0 gives 0%.
    float value, max;
    std::string printed;
  };
  const Step steps[] = {
      {"Update resources......", 0, 200, "[loading] Update resources...... 0%\n"},
      {"Update resources......", 1, 200, ""},  // still 0%
      {"Update resources......", 21, 200, "[loading] Update resources...... 10%\n"},
      {"Update resources......", 21.5f, 200, ""},
      // Tags are dropped and line breaks become spaces.
      {"<color=#00ff00>Loading</color>\nresources", 21.5f, 200, "[loading] Loading resources 10%\n"},
      {"x", 5, 0, "[loading] x 0%\n"},  // no range
      {std::string(70, 'a'), 5, 0, "[loading] " + std::string(60, 'a') + "... 0%\n"},
  };
  for (const Step& s : steps) {
    loading.SetLoadTips(s.tips, s.value, s.max);
    view.onFrame(scene());
    EXPECT_EQ(out.take(), s.printed) << s.tips << " " << s.value;
  }

  loading.ClientDisable("<color=#ff0000>The game is under maintenance</color>");
  view.onFrame(scene());
  // The second frame sees the same popup still open and must add nothing to the single line
  // expected below.
  view.onFrame(scene());
  EXPECT_EQ(out.take(), "[popup] The game is under maintenance  [1: Sure] [2: Cancel]\n");
  // Shown again after being hidden: printed again.
  object("SystemTips").setActive(false);
  // This frame lets the view see the popup closed before the next one opens. It prints nothing
  // itself, as the single line expected below shows.
  view.onFrame(scene());
  loading.ShowNetworkTips();
  view.onFrame(scene());
  EXPECT_EQ(out.take(), "[popup] No networks detected, unable to access the game  [1: Sure] [2: Cancel]\n");
  // Plain lines already end with their own newline, so there is no open line to end.
  view.finish();
  EXPECT_EQ(out.take(), "");
}

TEST_F(LoadingTest, TheViewIsQuietWithoutALoadingScreen) {
  boot();
  // Both views write to the same stream, so the one check at the end covers the two modes
  // together.
  Capture out;
  TerminalView plain(out.stream, false);
  TerminalView live(out.stream, true);
  // The templates are inactive until a controller shows them; then the root goes away.
  object("Load").setActive(false);
  plain.onFrame(scene());
  live.onFrame(scene());
  // Removes the root at once, so the two frames below run on a scene that no longer has it.
  scene().destroyImmediate(scene().find("ForwardRoot"));
  plain.onFrame(scene());
  live.onFrame(scene());
  live.finish();
  EXPECT_EQ(out.take(), "");
}

TEST(TerminalViewOverlay, PrintsFieldsAndButtonsWhenTheyChangeAndSkipsLabels) {
  platform::Overlay overlay;
  Capture out;
  TerminalView view(out.stream, false);
  // Rebuilds the whole panel and shows it to the view, as one pass would. The label is part of
  // each pass, yet no expected line contains it.
  auto pass = [&](const std::string& field) {
    overlay.beginPass();
    overlay.label({0, 0, 10, 10}, "FPS: 29.97");
    overlay.textField({0, 0, 10, 10}, field);
    overlay.button({0, 0, 10, 10}, "go");
    view.onOverlay(overlay);
  };
  pass("http://a");
  EXPECT_EQ(out.take(), "[overlay] field: http://a | button: go\n");
  pass("http://a");
  EXPECT_EQ(out.take(), "") << "an unchanged panel is not printed again";
  pass("http://b");
  EXPECT_EQ(out.take(), "[overlay] field: http://b | button: go\n");
  // This pass has neither a field nor a button. The panel differs from the previous one, but
  // nothing is left to print once the label is skipped.
  overlay.beginPass();
  overlay.label({0, 0, 10, 10}, "only a label");
  view.onOverlay(overlay);
  EXPECT_EQ(out.take(), "");
}

}  // namespace
}  // namespace loading_test

TEST(TerminalViewLog, LogLinesClearTheBarAndRedrawItAndDoneEndsIt) {
  // Two streams keep the terminal and the log apart, so the test can tell what was written to
  // each.
  std::ostringstream out, log;
  gameshell::TerminalView view(out, true);
  gameshell::ScreenState screen;
  screen.loading = true;
  screen.status = "Loading resources......60%";  // the bar shows the percentage once
  screen.value = 60;
  screen.maxValue = 100;
  screen.percent = 60;
  view.onFrame(screen);
  // 60% of 24 cells is 14.4, cut to 14 filled cells and 10 empty ones.
  const std::string bar = "Loading resources...... [##############----------] 60%";
  EXPECT_EQ(out.str(), "\r" + bar + "\x1b[K");
  out.str("");
  // The last argument says that the log shares the terminal. The bar is erased first so the log
  // text does not land on it, and it is drawn again afterwards on a fresh line.
  view.printLog(log, "Error: something", true);
  EXPECT_EQ(out.str(), "\r\x1b[K\r" + bar + "\x1b[K");
  EXPECT_EQ(log.str(), "Error: something\n");
  out.str("");
  view.printLog(log, "to a file", false);
  EXPECT_EQ(out.str(), "") << "a log that is not the terminal leaves the bar alone";
  view.done();
  // The last frame stood at 60%, but done() draws a full bar and ends the line.
  EXPECT_EQ(out.str(), "\rLoading resources...... [" + std::string(24, '#') + "] 100% done\x1b[K\n");
  out.str("");
  view.onFrame(screen);
  view.finish();
  EXPECT_EQ(out.str(), "") << "nothing of the loading screen after done";
}

TEST(TerminalViewLog, TheUpdateLineShowsFilesBytesAndSpeed) {
  std::ostringstream out;
  gameshell::TerminalView view(out, true);
  gameshell::ScreenState screen;
  screen.loading = true;
  screen.status = "Update resources......42%  3.2M    850KB/S";
  screen.value = 42;
  screen.maxValue = 100;
  screen.percent = 42;
  screen.filesDone = 3;
  screen.filesTotal = 10;
  // 1.25 MB is shown with one decimal as 1.2. The amount comes from this field and not from the
  // 3.2M inside the status text.
  screen.bytes = 1.25 * 1024 * 1024;
  screen.speedKBs = 850;
  view.onFrame(screen);
  // Only the part after the bar is searched for, so the test does not fix how the status text
  // before it is shown.
  EXPECT_NE(out.str().find("] 42% 3/10 files, 1.2 MB at 850 KB/s"), std::string::npos) << out.str();
}
