#pragma once
// Bones and poses. A layout lists every bone named by a set of clips and, per clip, which
// slot each of its bones fills; it is worked out once per controller or clip set. A binding
// ties a layout to the bone objects below one animator (found by name once, kept as
// handles) and their rest pose, and blends clip samples into them every frame without
// allocating or looking anything up by name.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/clip.h"
#include "engine/core/math.h"
#include "engine/scene/game_object.h"

namespace engine {

enum : std::uint8_t { kRotationChannel = 1, kPositionChannel = 2 };

struct BoneLayout {
  std::vector<std::string> bones;
  std::vector<std::uint8_t> channels;            // per slot, the channels any clip keys
  std::vector<std::vector<int>> slotOfClipBone;  // [clip][bone of that clip] -> slot

  static BoneLayout of(const std::vector<std::shared_ptr<const Clip>>& clips);
};

class PoseBinding {
 public:
  // Finds each bone by name below root (a bone named "" is root itself) and takes its
  // current local pose as the rest pose; bones bound before keep the rest pose they had.
  // Names not found are appended to missing.
  void bind(GameObject& root, const BoneLayout& layout, std::vector<std::string>& missing);
  bool bound() const { return bound_; }
  void reset() {
    slots_.clear();
    bound_ = false;
    trusted_ = false;
  }

  // Blending: begin(), add() each playing clip with its weight, then apply().
  void begin();
  void add(const Clip& clip, const std::vector<int>& slotOfBone, double playbackTime, bool looping, float weight);
  // fillRest: weight that no clip gave a bone goes to its rest pose (controllers: every
  // bone of the layout is written each frame). Otherwise bones are written only from the
  // clips that key them, their weights normalised (the legacy clip player).
  void apply(bool fillRest);

 private:
  static constexpr std::size_t kPrefetchAhead = 4;
  struct Slot {
    Handle<GameObject> object;
    GameObject* address = nullptr;  // the object's, trusted only while trustedAt_ holds
    Quat restRotation{1, 0, 0, 0};
    Vec3 restPosition{0.0f};
    Vec4 rotationSum{0.0f};  // weighted quaternion sum (w, x, y, z)
    Vec3 positionSum{0.0f};
    float rotationWeight = 0.0f;
    float positionWeight = 0.0f;
    std::uint8_t channels = 0;
  };
  std::vector<Slot> slots_;
  bool bound_ = false;
  // endedObjectCount() when every bone was last looked up (trusted_ once that was done): until
  // some object ends, the addresses are used without asking the object table (a miss per bone).
  std::uint64_t trustedAt_ = 0;
  bool trusted_ = false;
};

}  // namespace engine
