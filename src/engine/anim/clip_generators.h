#pragma once
// Procedural clips: a generator name and a few numbers in data become an ordinary keyframed
// clip at load, e.g. {"generator": "humanoid_walk", "stride": 0.6, "cadence": 1.8, "speed": 1.2}.
// Unknown parameters are errors (a typo must not silently fall back to a default).
//
// Humanoid rig (box-limbed zombies). Bones are found by name anywhere below the object
// that carries the animator; the hierarchy below is the one the clips assume:
//
//   <animator object>      faces +Z, Y up; the character's left is -X
//     Hips                 pelvis joint; walks bob and sway it
//       Spine              lower back
//         Chest            upper back; breathes
//           Neck           (optional)
//             Head         head joint
//               Jaw        hinge under the head, opens with positive pitch
//           UpperArm.L/R   shoulder joints; the arm hangs along -Y
//             LowerArm.L/R elbow joints
//               Hand.L/R   (optional)
//       UpperLeg.L/R       hip joints; the leg hangs along -Y
//         LowerLeg.L/R     knee joints
//           Foot.L/R       (optional)
//
// Each bone object sits at its joint with identity rest rotation, and its box mesh and
// collider hang off it, so turning the bone swings the limb. Pitch (X) swings a limb:
// negative brings an arm or thigh forward, positive bends a knee back; roll (Z) lifts an
// arm sideways (negative for the left arm, positive for the right). The humanoid
// generators key Hips, Spine, Chest, Head, the four arm bones and the four leg bones, and
// Jaw when their "jaw" parameter is above 0 (the zombie clips in data/anim open the jaw,
// so zombie templates carry one).
//
// Weapon rig: a weapon's clip player sits on the weapon object; the clips move its model
// child "Gun" (the "bone" parameter names another), the reload drops "Magazine" below it
// and the pump clip slides "Pump" ("" for either skips it). Holder sway clips (weapon_idle,
// weapon_walk, weapon_run) usually set "bone": "" to move the holder itself.
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/clip.h"

namespace engine {

class DataNode;

inline constexpr const char* kHumanoidBones[] = {
    "Hips",       "Spine",      "Chest",  "Neck",       "Head",       "Jaw",    "UpperArm.L", "LowerArm.L", "Hand.L",
    "UpperArm.R", "LowerArm.R", "Hand.R", "UpperLeg.L", "LowerLeg.L", "Foot.L", "UpperLeg.R", "LowerLeg.R", "Foot.R"};

bool hasClipGenerator(std::string_view name);
std::vector<std::string> clipGeneratorNames();
// Builds the clip named by node["generator"] from the node's other members ("events" and
// "loop" belong to the clip and are left to the caller). Throws DataError.
Clip generateClip(const DataNode& node);

}  // namespace engine
