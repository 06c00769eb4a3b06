#pragma once
// An animation clip is data: a length, a loop flag, keyframed tracks per bone name (local
// rotation keyed as Euler degrees, local position), root motion curves and events. Every
// clip, hand-keyed or generated from parameters, ends up in this one shape, so playback has
// a single code path.
//
// Keys are relative to the bone's rest pose (its local pose when the animator bound it):
// a rotation key turns the bone on top of its rest rotation, a position key offsets it from
// its rest position. The same clip therefore fits rigs of other proportions.
//
// Data form (inside a "clips" object of a file under data/anim/):
//   "walk": {"length": 1.2, "loop": true,
//            "tracks": {"UpperLeg.L": {"rotation": [[0, [-20, 0, 0]], [0.6, [20, 0, 0]], [1.2, [-20, 0, 0]]],
//                                      "position": [[0, [0, 0, 0]], ...], "interpolation": "smooth"}},
//            "root": {"speed": 1.1},
//            "events": [{"time": 0.6, "method": "Footstep", "arg": 1}]}
//   or a generator and its parameters: {"generator": "humanoid_walk", "stride": 0.6, "events": [...]}
// A track named "" animates the animator's own object.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/math.h"
#include "engine/scene/value.h"

namespace engine {

enum class Interpolation { Linear, Smooth };

template <class T>
struct KeyTrack {
  int bone = 0;  // index into Clip::bones
  Interpolation interpolation = Interpolation::Linear;
  std::vector<float> times;  // strictly increasing, within [0, length]
  std::vector<T> values;
};
using RotationTrack = KeyTrack<Quat>;
using PositionTrack = KeyTrack<Vec3>;

struct ClipEvent {
  float time = 0.0f;
  std::string method;
  Value arg;
};

// Where the root has got to since the clip's start: a displacement in the clip's own frame
// (+Z forward) and a yaw in degrees. Speed curves are integrated into this form at load.
struct RootCurve {
  std::vector<float> times;
  std::vector<Vec3> positions;
  std::vector<float> yawTimes;
  std::vector<float> yaws;
  bool empty() const { return times.empty() && yawTimes.empty(); }
};

struct Clip {
  std::string name;
  float length = 1.0f;
  bool loop = false;
  std::vector<std::string> bones;
  std::vector<RotationTrack> rotations;
  std::vector<PositionTrack> positions;
  std::vector<ClipEvent> events;  // sorted by time
  RootCurve root;

  // Local clip time of an unbounded playback time: wrapped for loops, clamped otherwise.
  double localTime(double t, bool looping) const;
  Quat sample(const RotationTrack& track, float localT, bool looping) const;
  // The same, left unnormalised for blending (normalise after summing).
  Quat sampleUnnormalized(const RotationTrack& track, float localT, bool looping) const;
  Vec3 sample(const PositionTrack& track, float localT, bool looping) const;
  // Root displacement (in the frame the root faces at t0) and yaw from playback time t0 to t1.
  void rootDelta(double t0, double t1, bool looping, Vec3& position, float& yawDegrees) const;
  // Appends the events passed from playback time t0 to t1 (t0 < t1), in order: those in
  // (t0, t1], or [t0, t1] when includeStart (playback just began). Each pass of a looping
  // clip fires its events once.
  void collectEvents(double t0, double t1, bool looping, bool includeStart, std::vector<const ClipEvent*>& out) const;
};

// A clip by reference "data/anim/file.json#name" (the "clips" member of that file); cached.
// Throws DataError naming the file and JSON pointer of what is wrong.
std::shared_ptr<const Clip> loadClip(const std::string& reference);
std::shared_ptr<const Clip> loadClip(const std::string& file, const std::string& name);
// Whether the file's "clips" holds that name (false for a missing or malformed file).
bool fileHasClip(const std::string& file, const std::string& name);
// Every clip of a file, in name order.
std::vector<std::shared_ptr<const Clip>> loadClipLibrary(const std::string& file);
// Builds a clip from its JSON description (keyframes or a generator); pointer names where
// the description sits in file, for messages.
Clip buildClip(const nlohmann::json& description, const std::string& name, const std::string& file,
               const std::string& pointer);
// Forgets cached clips and controllers (tests that switch asset roots).
void clearAnimationCache();

}  // namespace engine
