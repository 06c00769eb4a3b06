#include "engine/anim/pose.h"

#include <algorithm>

namespace engine {
namespace {

GameObject* findBelow(GameObject& root, const std::string& name) {
  if (name.empty()) return &root;
  // Breadth first: the nearest namesake wins, so a weapon's own "Gun" is found before one
  // deeper in an attachment.
  std::vector<GameObject*> queue(root.children().begin(), root.children().end());
  for (std::size_t i = 0; i < queue.size(); ++i) {
    GameObject* o = queue[i];
    if (o->name() == name) return o;
    queue.insert(queue.end(), o->children().begin(), o->children().end());
  }
  return nullptr;
}

}  // namespace

BoneLayout BoneLayout::of(const std::vector<std::shared_ptr<const Clip>>& clips) {
  BoneLayout l;
  auto slotOf = [&](const std::string& name) {
    auto it = std::find(l.bones.begin(), l.bones.end(), name);
    if (it != l.bones.end()) return static_cast<int>(it - l.bones.begin());
    l.bones.push_back(name);
    l.channels.push_back(0);
    return static_cast<int>(l.bones.size()) - 1;
  };
  for (const auto& clip : clips) {
    std::vector<int> map;
    for (const auto& b : clip->bones) map.push_back(slotOf(b));
    for (const auto& t : clip->rotations) l.channels[static_cast<std::size_t>(map[t.bone])] |= kRotationChannel;
    for (const auto& t : clip->positions) l.channels[static_cast<std::size_t>(map[t.bone])] |= kPositionChannel;
    l.slotOfClipBone.push_back(std::move(map));
  }
  return l;
}

void PoseBinding::bind(GameObject& root, const BoneLayout& layout, std::vector<std::string>& missing) {
  std::vector<Slot> previous = std::move(slots_);
  slots_.assign(layout.bones.size(), Slot{});
  for (std::size_t i = 0; i < layout.bones.size(); ++i) {
    Slot& s = slots_[i];
    s.channels = layout.channels[i];
    GameObject* o = findBelow(root, layout.bones[i]);
    if (!o) {
      missing.push_back(layout.bones[i]);
      continue;
    }
    s.object = o;
    s.address = o;
    s.restRotation = o->localRotation();
    s.restPosition = o->localPosition();
    for (const Slot& p : previous)
      if (p.object == o) {
        s.restRotation = p.restRotation;
        s.restPosition = p.restPosition;
      }
  }
  bound_ = true;
  trusted_ = false;
}

void PoseBinding::begin() {
  for (Slot& s : slots_) {
    s.rotationSum = Vec4(0.0f);
    s.positionSum = Vec3(0.0f);
    s.rotationWeight = 0.0f;
    s.positionWeight = 0.0f;
  }
}

void PoseBinding::add(const Clip& clip, const std::vector<int>& slotOfBone, double playbackTime, bool looping,
                      float weight) {
  if (weight <= 0.0f) return;
  const float t = static_cast<float>(clip.localTime(playbackTime, looping));
  for (const RotationTrack& tr : clip.rotations) {
    Slot& s = slots_[static_cast<std::size_t>(slotOfBone[static_cast<std::size_t>(tr.bone)])];
    Quat q = clip.sampleUnnormalized(tr, t, looping);
    if (q.w < 0.0f) q = -q;  // keys are turns away from the rest pose: blend on identity's side
    s.rotationSum += weight * Vec4(q.w, q.x, q.y, q.z);
    s.rotationWeight += weight;
  }
  for (const PositionTrack& tr : clip.positions) {
    Slot& s = slots_[static_cast<std::size_t>(slotOfBone[static_cast<std::size_t>(tr.bone)])];
    s.positionSum += weight * clip.sample(tr, t, looping);
    s.positionWeight += weight;
  }
}

void PoseBinding::apply(bool fillRest) {
  const std::size_t n = slots_.size();
  // No object ended since each bone was last looked up: each is where it was (or was
  // missing then and still is).
  const std::uint64_t ended = endedObjectCount();
  const bool trusted = trusted_ && trustedAt_ == ended;
  for (std::size_t i = 0; i < n; ++i) {
    // The bones lie apart in memory: ask for one a few slots on while this one is written
    // (a hint only, harmless if that bone is gone).
    if (i + kPrefetchAhead < n) __builtin_prefetch(slots_[i + kPrefetchAhead].address, 1);
    Slot& s = slots_[i];
    if (!trusted) s.address = s.object.get();
    GameObject* o = s.address;
    if (!o) continue;
    Vec3 position = o->localPosition();
    Quat rotation = o->localRotation();
    if (s.channels & kRotationChannel) {
      Vec4 sum = s.rotationSum;
      if (fillRest && s.rotationWeight < 1.0f) sum.x += 1.0f - s.rotationWeight;  // identity: rest
      if (fillRest || s.rotationWeight > 0.0f) {
        const float len = glm::length(sum);
        const Quat delta = len > 1e-6f ? Quat(sum.x / len, sum.y / len, sum.z / len, sum.w / len) : Quat(1, 0, 0, 0);
        rotation = glm::normalize(s.restRotation * delta);
      }
    }
    if (s.channels & kPositionChannel) {
      if (fillRest) {
        position = s.restPosition + s.positionSum;
      } else if (s.positionWeight > 0.0f) {
        position = s.restPosition + s.positionSum / s.positionWeight;
      }
    }
    // One change for both channels, and none for a bone left where it was (a bone no
    // playing clip keys is put back at rest every frame).
    o->setLocalPose(position, rotation);
  }
  trusted_ = true;
  trustedAt_ = ended;
}

}  // namespace engine
