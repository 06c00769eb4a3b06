#pragma once
// A scene object: a name, tag and layer, an active flag, a place in the transform tree, and
// the behaviours attached to it. Owned by the world; refer to one with Handle<GameObject>.
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/behaviour.h"
#include "engine/scene/object.h"
#include "engine/scene/type_info.h"
#include "engine/scene/value.h"

namespace engine {

class World;
struct TypeInfo;

enum class Space { Self, World };

class alignas(64) GameObject : public Object {
 public:
  ~GameObject() override;

  World& world() const { return *world_; }
  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void setTag(std::string tag) { tag_ = std::move(tag); }
  bool compareTag(std::string_view tag) const { return tag_ == tag; }
  int layer() const { return layer_; }
  void setLayer(int layer);

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void setActive(bool active);
  // False once destruction was asked for; the object goes at the end of the frame.
  bool alive() const { return !destroying_; }
  // Hidden objects keep running but are not drawn.
  bool visible() const { return visible_; }
  void setVisible(bool v) { visible_ = v; }
  bool persistent() const { return persistent_; }

  // --- transform tree ---
  GameObject* parent() const { return parent_; }
  const std::vector<GameObject*>& children() const { return children_; }
  GameObject* root();
  // Keeps the world pose when worldPositionStays, else keeps the local pose.
  void setParent(GameObject* parent, bool worldPositionStays = true);
  // Descendant by "a/b/c" path of names (children of this object first).
  GameObject* findChild(std::string_view path) const;
  int siblingIndex() const;
  // "Root/Child/Leaf" from the top of the tree.
  std::string path() const;

  const Vec3& localPosition() const { return localPosition_; }
  const Quat& localRotation() const { return localRotation_; }
  const Vec3& localScale() const { return localScale_; }
  void setLocalPosition(const Vec3& p);
  void setLocalRotation(const Quat& q);
  void setLocalScale(const Vec3& s);
  Vec3 localEulerAngles() const;
  void setLocalEulerAngles(const Vec3& degrees);

  Vec3 position() const;
  Quat rotation() const;
  Vec3 eulerAngles() const;
  void setPosition(const Vec3& p);
  void setRotation(const Quat& q);
  void setEulerAngles(const Vec3& degrees);
  void setPositionAndRotation(const Vec3& p, const Quat& q);
  // The local position and rotation at once, one change of pose; the rotation is stored as
  // given (the caller normalises it), and values equal to the stored ones bit for bit change
  // nothing, so a bone written with the pose it has is not seen as moved.
  void setLocalPose(const Vec3& p, const Quat& unitRotation);
  Vec3 lossyScale() const;

  Vec3 forward() const { return rotation() * Vec3(0, 0, 1); }
  Vec3 right() const { return rotation() * Vec3(1, 0, 0); }
  Vec3 up() const { return rotation() * Vec3(0, 1, 0); }

  const Mat4& localToWorld() const;
  Mat4 worldToLocal() const;
  Vec3 transformPoint(const Vec3& p) const;
  Vec3 transformDirection(const Vec3& d) const;
  Vec3 inverseTransformPoint(const Vec3& p) const;
  Vec3 inverseTransformDirection(const Vec3& d) const;
  void translate(const Vec3& delta, Space space = Space::Self);
  void rotate(const Vec3& eulerDegrees, Space space = Space::Self);
  void lookAt(const Vec3& target, const Vec3& worldUp = Vec3(0, 1, 0));
  // Rises whenever this object's world pose may have changed (physics syncs on it): the
  // newest change stamp of the object and its parents, so a move of a root need not touch
  // every object below it to be seen.
  std::uint64_t poseVersion() const;
  // Rises whenever any object anywhere changes parent, so a cached answer to "is this still
  // below that?" can be kept until then.
  static std::uint64_t hierarchyVersion();

  // --- behaviours ---
  template <class T, class... Args>
  T* addComponent(Args&&... args);
  Behaviour* addComponent(const TypeInfo& type);
  const std::vector<std::unique_ptr<Behaviour>>& behaviours() const { return behaviours_; }

  template <class T>
  T* getComponent() const;
  template <class T>
  std::vector<T*> getComponents() const;
  template <class T>
  T* getComponentInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> getComponentsInChildren(bool includeInactive = false) const;
  template <class T>
  T* getComponentInParent() const;

  // --- messages by name; a missing receiver is not an error ---
  // Every behaviour of this object that has the method.
  void sendMessage(std::string_view method, const Value& arg = {});
  // This object, then each parent up to the root.
  void sendMessageUpwards(std::string_view method, const Value& arg = {});
  // This object and every active descendant.
  void broadcastMessage(std::string_view method, const Value& arg = {});

 private:
  friend class World;
  friend class SceneManager;
  explicit GameObject(World& world, std::string name);
  void attachBehaviour(std::unique_ptr<Behaviour> b, const TypeInfo* type, std::uint32_t hooks);
  void markPoseDirty();
  void invalidatePose();
  void noteCleaned() const { parent_->cleanedChildren_ |= 1u << childSlot_; }
  void addChild(GameObject* child);
  void removeChild(GameObject* child);
  void refreshActive(bool parentActive);
  template <class T>
  void collectInChildren(std::vector<T*>& out, bool includeInactive, bool firstOnly) const;

  // World pose caches, each recomputed from the parent's on first use after a change. A
  // dirty object's descendants are all dirty too (a child is only cleaned through its
  // parent, and a root clears its own bits when read), so invalidating stops at a subtree
  // that is already dirty. The newest stamp along the parent chain is cached the same way,
  // so the physics sync reads it without walking up the tree.
  enum : std::uint8_t { kMatrixDirty = 1, kRotationDirty = 2, kScaleDirty = 4, kVersionDirty = 8, kAllDirty = 15 };

  // The pose state comes first, laid out by cache line (the class is aligned to one): with
  // 25 000 objects alive each pass over them misses the cache, so what setting a local
  // rotation, invalidating and reading the version touch shares the first line with the
  // vtable, the rest of the local pose and the children the second, the matrix the third.
  // The layer is there too: the physics sync compares it with the pose version for every
  // collider and body, twice a frame.
  GameObject* parent_ = nullptr;
  std::uint64_t poseStamp_ = 0;
  mutable std::uint64_t chainStamp_ = 0;
  mutable std::uint8_t poseDirty_ = kAllDirty;
  std::uint8_t layer_ = 0;      // 0..31, checked by setLayer
  std::uint8_t childSlot_ = 0;  // place among the parent's children, modulo 32
  Quat localRotation_{1, 0, 0, 0};
  // Bit i: a child at a place i modulo 32 filled one of its caches since this object was last
  // invalidated. The others are wholly dirty and an invalidation does not look at them (parts
  // that nothing reads, as drawn meshes headless, beside the bones that are read).
  mutable std::uint32_t cleanedChildren_ = 0;
  std::vector<GameObject*> children_;
  Vec3 localPosition_{0.0f};
  Vec3 localScale_{1.0f};
  mutable Vec3 worldScale_{1.0f};
  alignas(64) mutable Mat4 localToWorld_{1.0f};
  mutable Quat worldRotation_{1, 0, 0, 0};

  World* world_;
  std::string name_;
  std::string tag_ = "Untagged";
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;  // set once the object enters the world
  bool destroying_ = false;
  bool visible_ = true;
  bool persistent_ = false;
  bool inWorld_ = false;
  std::size_t worldIndex_ = 0;

  std::vector<std::unique_ptr<Behaviour>> behaviours_;
};

// ---- templates ----

template <class T, class... Args>
T* GameObject::addComponent(Args&&... args) {
  static_assert(std::is_base_of_v<Behaviour, T>);
  auto owned = std::make_unique<T>(std::forward<Args>(args)...);
  T* raw = owned.get();
  std::uint32_t hooks = 0;
  if constexpr (!std::is_same_v<decltype(&T::update), void (Behaviour::*)()>) hooks |= kHookUpdate;
  if constexpr (!std::is_same_v<decltype(&T::fixedUpdate), void (Behaviour::*)()>) hooks |= kHookFixedUpdate;
  if constexpr (!std::is_same_v<decltype(&T::lateUpdate), void (Behaviour::*)()>) hooks |= kHookLateUpdate;
  attachBehaviour(std::move(owned), registeredTypeOf(typeid(T)), hooks);
  return raw;
}

template <class T>
T* GameObject::getComponent() const {
  for (auto& b : behaviours_)
    if (auto* c = dynamic_cast<T*>(b.get())) return c;
  return nullptr;
}

template <class T>
std::vector<T*> GameObject::getComponents() const {
  std::vector<T*> out;
  for (auto& b : behaviours_)
    if (auto* c = dynamic_cast<T*>(b.get())) out.push_back(c);
  return out;
}

template <class T>
void GameObject::collectInChildren(std::vector<T*>& out, bool includeInactive, bool firstOnly) const {
  if (!includeInactive && !activeInHierarchy_) return;
  for (auto& b : behaviours_)
    if (auto* c = dynamic_cast<T*>(b.get())) {
      out.push_back(c);
      if (firstOnly) return;
    }
  for (GameObject* child : children_) {
    child->collectInChildren(out, includeInactive, firstOnly);
    if (firstOnly && !out.empty()) return;
  }
}

template <class T>
T* GameObject::getComponentInChildren(bool includeInactive) const {
  std::vector<T*> out;
  collectInChildren(out, includeInactive, true);
  return out.empty() ? nullptr : out.front();
}

template <class T>
std::vector<T*> GameObject::getComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  collectInChildren(out, includeInactive, false);
  return out;
}

template <class T>
T* GameObject::getComponentInParent() const {
  for (const GameObject* o = this; o; o = o->parent_)
    if (T* c = o->getComponent<T>()) return c;
  return nullptr;
}

}  // namespace engine
