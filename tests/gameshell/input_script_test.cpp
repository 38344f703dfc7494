// The runner's --input scripts: what a line may say, and each command reaching the controls
// at its game time.
#include <gtest/gtest.h>

#include <fstream>

#include "input_script.h"
#include "platform/canvas.h"
#include "platform/clock.h"
#include "platform/engine.h"
#include "platform/scene.h"
#include "platform/transform.h"
#include "platform/ui/button.h"
#include "platform/ui/controls.h"
#include "platform/ui/image.h"
#include "support/temp_folder.h"

namespace {

// Scripts are loaded from a real file in the fixture's own folder, so a test knows the full path
// and can compare an error message whole, path and line number included.
class InputScriptTest : public ::testing::Test {
 protected:
  InputScriptTest() : folder("input-script") {}
  // The ofstream is a temporary that closes at the end of its statement, so the text is on disk
  // before the path is returned. A second call truncates the same file, which lets one test load
  // many scripts in turn.
  std::string write(const std::string& text) {
    const std::string path = folder.path() + "/input.txt";
    std::ofstream(path) << text;
    return path;
  }
  // Accepted scripts give the fixed text "no error", so refused and accepted rows can share a
  // single comparison.
  std::string loadError(const std::string& text) {
    try {
      gameshell::InputScript::load(write(text));
    } catch (const std::exception& e) {
      return e.what();
    }
    return "no error";
  }
  testing_support::TempFolder folder;
};

TEST_F(InputScriptTest, ABadLineIsRefusedWithItsLineNumber) {
  const std::string at = folder.path() + "/input.txt:";
  struct Case {
    const char* text;
    std::string error;
  };
  const Case cases[] = {
      {"# fine\n\n1 click 10 20\n", "no error"},
      {"1 click 10\n", at + "1: 'click' takes 2 arguments"},
      {"# c\nsoon tap A\n", at + "2: the time 'soon' is not a number of seconds"},
      {"1 jump A\n", at + "1: unknown command 'jump'"},
      {"1 key Q\n", at + "1: unknown key 'Q'"},
      {"1 drag 1 2 x 4\n", at + "1: 'drag' takes numbers of pixels"},
      {"2 tap A\n1 tap B\n", at + "2: the commands must be in time order"},
      {"2 tap A\n+0.5 tap B\n3 popup 2\n", "no error"},
      {"2 tap A\n+1 tap B\n1 tap C\n", at + "3: the commands must be in time order"},
      {"+ tap A\n", at + "1: the time '+' is not a number of seconds"},
      {"+-1 tap A\n", at + "1: the time '+-1' is not a number of seconds"},
      {"1 popup 3\n", at + "1: the popup has the buttons 1 and 2"},
      {"1 wait\n", at + "1: 'wait' takes 1 arguments"},
  };
  for (const auto& c : cases) EXPECT_EQ(loadError(c.text), c.error) << c.text;
  // A script with no lines at all is accepted.
  EXPECT_NE(loadError("").find("no error"), std::string::npos);
}

TEST_F(InputScriptTest, CommandsRunAtTheirGameTimeAgainstTheObjectsAtTheirPaths) {
  // The script times below are multiples of the clock's 0.5, so a frame can land on each of them.
  platform::Engine engine(std::make_unique<platform::ManualClock>(0.5), 2);
  platform::Scene& scene = engine.scene();
  platform::GameObject* canvas = scene.createObject("Canvas");
  canvas->addComponent<platform::Canvas>();
  // x is an offset from the canvas centre. The three objects sit 300 apart, so the pixel click
  // further down can be aimed at just one of them.
  auto place = [&](const char* name, float x) {
    platform::GameObject* o = scene.createObject(name, canvas);
    o->addComponent<platform::Image>();
    o->rectTransform()->setAnchoredPosition({x, 0});
    return o;
  };
  int clicks = 0;
  place("Play", -300)->addComponent<platform::Button>()->onClick.addListener([&] { ++clicks; });
  auto* name = place("Name", 0)->addComponent<platform::InputField>();
  auto* toggle = place("Sound", 300)->addComponent<platform::Toggle>();
  std::vector<std::string> ends;
  name->onEndEdit.addListener([&](const std::string& t) { ends.push_back(t); });

  // The C++ escapes leave \s and \n as two-character sequences in the file: \s is typed as a space
  // and \n ends the edit, which is why onEndEdit receives "Ann Lee". The second 0.5 line names a
  // path that does not exist, and the lines after it must still run.
  auto script =
      gameshell::InputScript::load(write("0.5 tap Canvas/Play\n"
                                         "0.5 tap Canvas/Missing\n"
                                         "1 type Canvas/Name Ann\\sLee\\n\n"
                                         "1.5 click 967 375\n"
                                         "2 key Escape\n"));
  // Frames up to game time t, then the script, as the runner does after every frame.
  auto at = [&](double t) {
    while (engine.time().time < t - 1e-9) engine.runFrame();
    script.update(engine);
  };
  at(0);
  EXPECT_EQ(clicks, 0);
  at(0.5);
  EXPECT_EQ(clicks, 1);  // the missing path was reported and skipped
  EXPECT_TRUE(ends.empty());
  at(1);
  EXPECT_EQ(ends, (std::vector<std::string>{"Ann Lee"}));
  EXPECT_FALSE(toggle->isOn());
  at(1.5);
  EXPECT_TRUE(toggle->isOn());  // 667 + 300 is the toggle's centre
  // The Escape line at 2 is still to come, so the script is not finished although its click has
  // worked.
  EXPECT_FALSE(script.done());
  at(2);
  EXPECT_TRUE(script.done());
  // The script ran after the frame at 2, so the key press is seen in the frame that follows.
  // done() is already true before that, since it speaks of the lines and not of their effect.
  engine.runFrame();
  EXPECT_TRUE(engine.getKeyDown(platform::KeyCode::Escape));
}

// "wait" holds the script until its object shows, "+S" counts from the command before, and
// "popup" presses the blocking popup's button once the popup is up, as the keys 1 and 2 do.
TEST_F(InputScriptTest, WaitsForAnObjectAndForThePopupBeforeTheCommandsAfterThem) {
  platform::Engine engine(std::make_unique<platform::ManualClock>(0.5), 2);
  platform::Scene& scene = engine.scene();
  platform::GameObject* canvas = scene.createObject("Canvas");
  canvas->addComponent<platform::Canvas>();
  platform::GameObject* menu = scene.createObject("Menu", canvas);
  // Play exists from the start but is hidden by its parent, so the wait line must test whether the
  // object shows, not just whether the path can be found.
  menu->setActive(false);
  platform::GameObject* play = scene.createObject("Play", menu);
  play->addComponent<platform::Image>();
  std::vector<double> clicks;
  play->addComponent<platform::Button>()->onClick.addListener([&] { clicks.push_back(engine.time().time); });

  // The popup command names no path, so it has to find its button in this tree:
  // ForwardRoot/SystemTips/Content/Actions with Btn1 and Btn2 below.
  platform::GameObject* popup = scene.createObject("SystemTips", scene.createObject("ForwardRoot"));
  popup->setActive(false);
  platform::GameObject* actions = scene.createObject("Actions", scene.createObject("Content", popup));
  std::string answered;
  // The listener takes name by value, because the loop variable is gone by the time the button is
  // pressed; answered outlives the listeners' use and is taken by reference.
  for (const char* name : {"Btn1", "Btn2"})
    scene.createObject(name, actions)->addComponent<platform::Button>()->onClick.addListener([&answered, name] {
      answered += name;
    });

  // Expected course: the wait is met at 2.5, the first update after the menu is shown, so the
  // first tap falls at 3.5. The popup line then holds until 5.5, and the last tap falls half a
  // second later, at 6.
  auto script =
      gameshell::InputScript::load(write("0 wait Canvas/Menu/Play\n"
                                         "+1 tap Canvas/Menu/Play\n"
                                         "+0 popup 2\n"
                                         "+0.5 tap Canvas/Menu/Play\n"));
  // The small tolerance keeps rounding in the summed time from causing one frame too many. If t is
  // already reached, no frame runs and the script alone is updated.
  auto at = [&](double t) {
    while (engine.time().time < t - 1e-9) engine.runFrame();
    script.update(engine);
  };
  // Had "+1" counted from the wait line's written time of 0, the tap would have been due at 1.
  at(2);
  EXPECT_TRUE(clicks.empty()) << "the menu is not up yet";
  menu->setActive(true);
  at(2.5);
  at(3);
  EXPECT_TRUE(clicks.empty());
  at(3.5);
  EXPECT_EQ(clicks, std::vector<double>{3.5}) << "one second after the menu was found";
  at(5);
  EXPECT_EQ(answered, "");
  EXPECT_EQ(script.popupPressed(), 0);
  EXPECT_EQ(clicks.size(), 1u) << "the popup line holds the rest";
  popup->setActive(true);
  at(5.5);
  EXPECT_EQ(answered, "Btn2");
  // The pressed button is reported as the key's character '2', not the number 2; before any press
  // it is 0.
  EXPECT_EQ(script.popupPressed(), '2');
  at(6);
  EXPECT_EQ(clicks, (std::vector<double>{3.5, 6}));
  EXPECT_TRUE(script.done());
}

}  // namespace
