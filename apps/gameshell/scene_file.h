// The first-scene description: a JSON file of scene-object trees that the runner builds
// before the first frame.
//
//   {"objects": [ {"name": "Canvas", "tag": "Untagged", "layer": "UI", "active": true,
//                  "rect": {"anchorMin": [0,0], "anchorMax": [1,1], "pivot": [0.5,0.5],
//                           "sizeDelta": [0,0], "anchoredPosition": [0,0]},
//                  "position": [0,0,0], "scale": [1,1,1], "rotation": [0,0,0],
//                  "components": [ {"type": "Canvas", "sortingOrder": 0} ],
//                  "children": [ ... ] } ] }
//
// Every member of a component other than "type" becomes a property text: numbers and strings
// as written, booleans "true"/"false", arrays of numbers joined with "," ("0.5,0.5").
#pragma once

#include "platform/object_desc.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace gameshell {

struct SceneFileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Parses the description text; `origin` names the file in error messages.
std::vector<platform::ObjectDesc> parseSceneDescription(const std::string& text, const std::string& origin);
std::vector<platform::ObjectDesc> loadSceneDescription(const std::string& path);

}  // namespace gameshell
