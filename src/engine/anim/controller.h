#pragma once
// An animator controller as data: named parameters, states that play a clip (or blend
// clips by a float parameter), and transitions between them on parameter conditions, with
// optional exit times, cross-fades and "any state" transitions. Loaded once per file and
// shared by every animator that names it.
//
//   {"parameters": {"animState": {"type": "int", "default": 7}, "Hit": "bool", "speed": "float", "Open": "trigger"},
//    "libraries": ["data/anim/zombie_clips.json"],   // where bare clip names are looked up after "clips"
//    "clips": {"flinch": {...}},                      // clips of this file
//    "defaultState": "Chase",
//    "states": {"Chase": {"clip": "shamble", "speed": 1.0},
//               "Attack": {"clip": "data/anim/other.json#swipe", "loop": true},
//               "Move": {"blend": {"parameter": "speed", "motions": [{"threshold": 0, "clip": "idle"},
//                                                                    {"threshold": 4, "clip": "walk"}]}}},
//    "transitions": [{"from": "any", "to": "Hit", "conditions": [{"parameter": "Hit", "is": true}], "duration": 0.1},
//                    {"from": "Chase", "to": "Attack", "conditions": [{"parameter": "animState", "equals": 3}]},
//                    {"from": "Hit", "to": "Chase", "exitTime": 1.0, "duration": 0.2}]}
//
// Conditions: "equals"/"notEquals" (int), "greater"/"less" (int or float), "is": true/false
// (bool), none for a trigger (set, and consumed by the transition that fires on it).
// Transitions are tried in file order, "any state" ones first; an "any state" transition
// does not re-enter the state it leads to unless "toSelf" is true. A running cross-fade is
// not interrupted.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/anim/clip.h"
#include "engine/anim/pose.h"

namespace engine {

enum class ParameterType { Int, Float, Bool, Trigger };

struct ParameterDef {
  std::string name;
  ParameterType type = ParameterType::Float;
  float defaultValue = 0.0f;  // ints and flags too (1 = true)
};

enum class ConditionMode { Equals, NotEquals, Greater, Less, IsTrue, IsFalse, TriggerSet };

struct Condition {
  int parameter = 0;
  ConditionMode mode = ConditionMode::IsTrue;
  float value = 0.0f;
};

struct Motion {
  int clip = 0;  // index into ControllerAsset::clips
  float threshold = 0.0f;
};

struct StateDef {
  std::string name;
  std::vector<Motion> motions;  // one, or a 1D blend in rising threshold order
  int blendParameter = -1;
  float speed = 1.0f;
  int speedParameter = -1;  // multiplies speed when set
  bool loop = true;
};

struct TransitionDef {
  int from = -1;  // -1: any state
  int to = 0;
  std::vector<Condition> conditions;
  bool hasExitTime = false;
  float exitTime = 0.0f;  // normalized time of the state being left
  float duration = 0.2f;  // cross-fade, seconds
  float offset = 0.0f;    // normalized time the new state starts at
  bool toSelf = false;
};

struct ControllerAsset {
  std::string path;
  std::vector<ParameterDef> parameters;
  std::vector<std::shared_ptr<const Clip>> clips;
  std::vector<StateDef> states;
  int defaultState = 0;
  std::vector<TransitionDef> anyState;
  std::vector<std::vector<TransitionDef>> fromState;  // per state
  BoneLayout layout;                                  // over clips

  int parameterIndex(std::string_view name) const;
  int stateIndex(std::string_view name) const;
};

// The controller in a data file, cached; throws DataError naming file and JSON pointer.
std::shared_ptr<const ControllerAsset> loadController(const std::string& path);
// From a document in memory; file names it in messages and is where bare clip names are found.
ControllerAsset buildController(const nlohmann::json& doc, const std::string& file);

}  // namespace engine
