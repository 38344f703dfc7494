/*
 * Checks how parseSceneDescription turns JSON scene text into a tree of object descriptions, each
 * holding its rect, transform, components and children. Component members are flattened to
 * strings, while the object's own members become typed fields. Anything unreadable, unknown or of
 * the wrong shape raises SceneFileError, whose message leads with the given file name and, for a
 * fault inside an object, the place within the tree.
 */
#include "scene_file.h"

#include <gtest/gtest.h>

using gameshell::parseSceneDescription;
using gameshell::SceneFileError;

TEST(SceneFile, ReadsObjectsRectsComponentsAndChildren) {
  auto objects = parseSceneDescription(R"({"objects": [
    {"name": "ForwardCanvas", "layer": "Forward", "active": false,
     "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [10, 20]},
     "position": [1, 2, 3], "scale": [2, 2, 2],
     "components": [{"type": "CanvasScaler", "referenceResolution": [1334, 750], "matchWidthOrHeight": 1,
                     "uiScaleMode": "ScaleWithScreenSize", "flag": true}],
     "children": [{"name": "Load", "tag": "T"}]}]})",
                                       "scene.json");
  // ASSERT rather than EXPECT: the lines below index into the vector, so the test must end here if
  // it is empty. The same holds for the component and child counts.
  ASSERT_EQ(objects.size(), 1u);
  const auto& o = objects[0];
  EXPECT_EQ(o.name, "ForwardCanvas");
  EXPECT_EQ(o.layer, "Forward");
  EXPECT_FALSE(o.active);
  ASSERT_TRUE(o.rect.has_value());
  EXPECT_EQ(o.rect->anchorMax.x, 1);
  EXPECT_EQ(o.rect->sizeDelta.y, 20);
  EXPECT_EQ(o.rect->pivot.x, 0.5f) << "unset members keep their defaults";
  EXPECT_EQ(o.transform.localPosition.z, 3);
  ASSERT_EQ(o.components.size(), 1u);
  EXPECT_EQ(o.components[0].type, "CanvasScaler");
  // Property values become text whatever their JSON type: the array [1334, 750] is joined as
  // "1334,750" without the space, the number 1 is "1" and true is "true".
  EXPECT_EQ(o.components[0].properties.at("referenceResolution"), "1334,750");
  EXPECT_EQ(o.components[0].properties.at("matchWidthOrHeight"), "1");
  EXPECT_EQ(o.components[0].properties.at("uiScaleMode"), "ScaleWithScreenSize");
  EXPECT_EQ(o.components[0].properties.at("flag"), "true");
  ASSERT_EQ(o.children.size(), 1u);
  EXPECT_EQ(o.children[0].tag, "T");
}

TEST(SceneFile, ErrorsNameTheFileAndThePlace) {
  // A place is built from index and name at every level, so the wrong "active" of child B reads
  // objects[0] 'A'.children[0] 'B'.active. The expected texts are fragments of the message, since
  // wording may surround them.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "expected an object with an \"objects\" array"},
      {"{\"objects\": {}}", "\"objects\" must be an array"},
      {"{\"objects\": [{\"name\": \"A\", \"colour\": 1}]}", "objects[0] 'A'.colour: unknown member"},
      {"{\"objects\": [{\"name\": \"A\", \"position\": [1, 2]}]}", "expected an array of 3 numbers"},
      {"{\"objects\": [{\"name\": \"A\", \"children\": [{\"name\": \"B\", \"active\": 1}]}]}",
       "objects[0] 'A'.children[0] 'B'.active: expected true or false"},
      {"{\"objects\": [{\"name\": \"A\", \"components\": [{\"size\": 1}]}]}", "needs a \"type\""},
      {"{\"objects\": [{\"name\": \"A\", \"components\": [{\"type\": \"X\", \"p\": {}}]}]}", "components[0].p"},
      {"{\"objects\": [}]}", "not readable as JSON"},
  };
  for (const auto& [text, expected] : cases) {
    try {
      parseSceneDescription(text, "scene.json");
      ADD_FAILURE() << "accepted: " << text;
    } catch (const SceneFileError& e) {
      const std::string what = e.what();
      // The file name must open the message, even when the text is not JSON at all.
      EXPECT_EQ(what.rfind("scene.json: ", 0), 0u) << what;
      EXPECT_NE(what.find(expected), std::string::npos) << what;
    }
  }
}
