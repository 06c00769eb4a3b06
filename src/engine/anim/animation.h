#pragma once
// Animation: the legacy clip player. A set of named clips from data, played by name, one
// at a time or cross-faded; a clip that does not loop ends at its length and stops, holding
// its last pose. Weapons use it for fire, reload, ready and hide, and gate their actions on
// isPlaying().
//
//   {"type": "Animation", "fields": {"clips": ["data/anim/weapon_rifle.json"], "clip": "ready"}}
//
// An entry of "clips" is a clip file (every clip in it, under its name there) or one clip
// "file.json#name". "clip" is played each time the behaviour is enabled when
// playAutomatically is set.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/animation_system.h"
#include "engine/anim/pose.h"

namespace engine {

class Animation : public AnimatedBehaviour {
 public:
  // --- data fields ---
  std::vector<std::string> clips;
  std::string clip;
  bool playAutomatically = true;

  // Plays a clip from its start at its speed (or at this speed, which it keeps), stopping
  // the others; false when there is no clip of that name.
  bool play(std::string_view name);
  bool play(std::string_view name, float speed);
  // Fades this clip in and the others out over fade seconds.
  bool crossFade(std::string_view name, float fade);
  void stop();
  void stop(std::string_view name);
  bool isPlaying() const;
  bool isPlaying(std::string_view name) const;
  bool hasClip(std::string_view name) const;
  // Seconds at speed 1; 0 for an unknown name.
  float clipLength(std::string_view name) const;
  void setSpeed(std::string_view name, float speed);
  float speedOf(std::string_view name) const;
  // Playback time of a clip in seconds (0 when it is not playing).
  double time(std::string_view name) const;
  std::vector<std::string> clipNames() const;

  // Looks the bones up again (after the rig changed).
  void rebind() { needsBind_ = true; }

  void onEnable() override;
  void advance(float dt, AnimationFrame& frame) override;

 private:
  struct ClipState {
    std::shared_ptr<const Clip> clip;
    float speed = 1.0f;
    double time = 0.0;
    float weight = 0.0f;
    float target = 0.0f;
    float fadeRate = 0.0f;  // weight per second, 0 when not fading
    bool playing = false;
    bool fresh = false;
  };
  // Clips are loaded on first use and again when the list changes.
  void ensureLoaded() const;
  int find(std::string_view name, const char* use) const;
  void start(ClipState& s);

  mutable std::vector<std::string> loadedList_;
  mutable bool loaded_ = false;
  mutable std::vector<ClipState> states_;
  mutable BoneLayout layout_;
  mutable bool needsBind_ = true;
  PoseBinding binding_;
};

}  // namespace engine
