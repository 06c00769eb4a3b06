/*
 * Keeps the transform tree, its lazily computed world poses, the active state and the message
 * calls of scene objects. Setters write local values and call markPoseDirty, which takes a new
 * stamp from a process-wide clock and invalidates the caches below; the const getters refill each
 * cache from the parent on demand. Two rules hold this together: a child is cleaned only after its
 * parent, and the parent notes it in cleanedChildren_, so invalidation can skip subtrees nobody
 * read. Active changes run down the tree and are reported to the world, whose callbacks may alter
 * the tree meanwhile.
 */
#include "engine/scene/game_object.h"

#include <algorithm>
#include <cstring>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/log.h"
#include "engine/scene/world.h"

namespace engine {

GameObject::GameObject(World& world, std::string name) : world_(&world), name_(std::move(name)) {}
GameObject::~GameObject() = default;

void GameObject::setLayer(int layer) {
  // Checked before the narrowing cast, which would otherwise turn 256 into layer 0.
  if (layer < 0 || layer > 31) {
    log::warn("scene", "layer " + std::to_string(layer) + " of \"" + name_ + "\" is outside 0..31; kept " +
                           std::to_string(static_cast<int>(layer_)));
    return;
  }
  layer_ = static_cast<std::uint8_t>(layer);
}

void GameObject::setActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  // Outside the world only the wish is recorded; activeInHierarchy_ stays untouched and nobody is
  // notified.
  if (!inWorld_) return;
  refreshActive(parent_ ? parent_->activeInHierarchy_ : true);
}

// Recomputes the hierarchy flag below this object and tells the world of each change, in
// tree order, so behaviours wake, enable and disable as the tree switches.
void GameObject::refreshActive(bool parentActive) {
  const bool now = parentActive && activeSelf_;
  if (now != activeInHierarchy_) {
    // Stored before the world is told, so code run by the notification already sees the new state.
    activeInHierarchy_ = now;
    if (now)
      world_->objectActivated(*this);
    else
      world_->objectDeactivated(*this);
  }
  // Copy: a behaviour's onEnable/onDisable may reparent or create children.
  const auto kids = children_;
  // Children that a callback moved elsewhere are skipped, since setParent refreshes them itself.
  // The flag is read again for each child because a callback may have switched this object too.
  for (GameObject* c : kids)
    if (c->parent_ == this) c->refreshActive(activeInHierarchy_);
}

GameObject* GameObject::root() {
  GameObject* o = this;
  while (o->parent_) o = o->parent_;
  return o;
}

namespace {
std::uint64_t gHierarchyClock = 0;  // counts every change of parent in the process
}  // namespace

std::uint64_t GameObject::hierarchyVersion() { return gHierarchyClock; }

void GameObject::setParent(GameObject* parent, bool worldPositionStays) {
  if (parent == parent_) return;
  // Starts at the new parent itself, so parenting an object to itself is refused as well. A cycle
  // would make every walk up the tree endless.
  for (GameObject* p = parent; p; p = p->parent_)
    if (p == this) {
      log::warn("scene", "cannot parent \"" + name_ + "\" under its own descendant");
      return;
    }
  // Read while the old parent is still linked; after the switch these calls would give the pose
  // under the new one.
  const Vec3 wp = position();
  const Quat wr = rotation();
  const Vec3 ws = lossyScale();
  if (parent_) parent_->removeChild(this);
  parent_ = parent;
  if (parent_) parent_->addChild(this);
  ++gHierarchyClock;
  if (worldPositionStays) {
    if (parent_) {
      const Quat pr = parent_->rotation();
      const Vec3 ps = parent_->lossyScale();
      // From here parent_ is the new parent, and the world pose is expressed in its space.
      localPosition_ = parent_->inverseTransformPoint(wp);
      localRotation_ = glm::inverse(pr) * wr;
      // Divides per axis: world scale 2 under a parent of scale 4 gives local 0.5. An axis where
      // the parent's scale is zero keeps the world value, avoiding a division by zero.
      localScale_ =
          Vec3(ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y, ps.z != 0 ? ws.z / ps.z : ws.z);
    } else {
      localPosition_ = wp;
      localRotation_ = wr;
      localScale_ = ws;
    }
  }
  // Needed even when the local pose is kept: the caches were filled through the old parent, and
  // the new one may have no cleaned bit for this child.
  markPoseDirty();
  if (inWorld_) refreshActive(parent_ ? parent_->activeInHierarchy_ : true);
}

// An empty path returns this object. At each level the first child with the name is taken and
// there is no backtracking: if two children are called "a" and only the second has "b", "a/b"
// gives null.
GameObject* GameObject::findChild(std::string_view path) const {
  const GameObject* at = this;
  while (!path.empty()) {
    const auto slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    const GameObject* next = nullptr;
    for (GameObject* c : at->children_)
      if (c->name_ == part) {
        next = c;
        break;
      }
    if (!next) return nullptr;
    at = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<GameObject*>(at);
}

int GameObject::siblingIndex() const {
  // Roots have no sibling list here, so each reports 0.
  if (!parent_) return 0;
  const auto& sib = parent_->children_;
  return static_cast<int>(std::find(sib.begin(), sib.end(), this) - sib.begin());
}

std::string GameObject::path() const { return parent_ ? parent_->path() + "/" + name_ : name_; }

namespace {
// One clock for every pose change in the process: a later change always has a larger stamp.
std::uint64_t gPoseClock = 0;
}  // namespace

void GameObject::markPoseDirty() {
  // The stamp rises even if the caches are already dirty; poseVersion picks it up on its next read
  // because its dirty bit is still set.
  poseStamp_ = ++gPoseClock;
  // Wholly dirty: so is everything below, and nothing there needs a visit.
  if (poseDirty_ != kAllDirty) invalidatePose();
}

void GameObject::invalidatePose() {
  poseDirty_ = kAllDirty;
  const std::uint32_t cleaned = cleanedChildren_;
  if (!cleaned) return;
  cleanedChildren_ = 0;
  // The bit is known from the place, so a child nothing read is not even looked at.
  const std::size_t n = children_.size();
  for (std::size_t i = 0; i < n; ++i) {
    // Places 32 apart share a bit: with 40 children, bit 3 stands for places 3 and 35. Both are
    // then looked at, and the dirty test below drops the one that was not read.
    if (!((cleaned >> (i & 31)) & 1u)) continue;
    GameObject* c = children_[i];
    if (c->poseDirty_ != kAllDirty) c->invalidatePose();
  }
}

void GameObject::addChild(GameObject* child) {
  // Must be the place the child is about to get, so it is computed before the push: the 33rd
  // child, at place 32, gets slot 0.
  child->childSlot_ = static_cast<std::uint8_t>(children_.size() & 31);
  children_.push_back(child);
}

void GameObject::removeChild(GameObject* child) {
  children_.erase(std::remove(children_.begin(), children_.end(), child), children_.end());
  // The later children moved up a place: renumber them, and look at every child next time.
  for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->childSlot_ = static_cast<std::uint8_t>(i & 31);
  // Existing bits were recorded under the old places. Setting all of them costs some extra visits,
  // whereas a missed bit would leave a child with a stale pose.
  cleanedChildren_ = ~0u;
}

std::uint64_t GameObject::poseVersion() const {
  if (poseDirty_ & kVersionDirty) {
    if (parent_) {
      // The larger of the own stamp and the parent's chain stamp: own 5 under a chain of 9 gives
      // 9. Moving any ancestor takes a newer stamp from the clock, so the result rises.
      chainStamp_ = std::max(poseStamp_, parent_->poseVersion());
      // Without this note the parent's next invalidation would pass this child by and its cached
      // value would stay in use.
      noteCleaned();
    } else {
      chainStamp_ = poseStamp_;
    }
    poseDirty_ &= static_cast<std::uint8_t>(~kVersionDirty);
  }
  return chainStamp_;
}

void GameObject::setLocalPosition(const Vec3& p) {
  localPosition_ = p;
  markPoseDirty();
}
void GameObject::setLocalRotation(const Quat& q) {
  localRotation_ = glm::normalize(q);
  markPoseDirty();
}
void GameObject::setLocalPose(const Vec3& p, const Quat& unitRotation) {
  // Compares bits, not numbers, so 0.0 against -0.0 counts as a change.
  if (std::memcmp(&p, &localPosition_, sizeof p) == 0 &&
      std::memcmp(&unitRotation, &localRotation_, sizeof unitRotation) == 0)
    return;
  localPosition_ = p;
  localRotation_ = unitRotation;
  markPoseDirty();
}
void GameObject::setLocalScale(const Vec3& s) {
  localScale_ = s;
  markPoseDirty();
}
Vec3 GameObject::localEulerAngles() const { return toEulerDegrees(localRotation_); }
void GameObject::setLocalEulerAngles(const Vec3& d) { setLocalRotation(eulerDegrees(d)); }

const Mat4& GameObject::localToWorld() const {
  if (poseDirty_ & kMatrixDirty) {
    // Applied right to left: scale first, then rotation, then translation.
    Mat4 local = glm::translate(Mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) *
                 glm::scale(Mat4(1.0f), localScale_);
    if (parent_) {
      localToWorld_ = parent_->localToWorld() * local;
      noteCleaned();
    } else {
      localToWorld_ = local;
    }
    // Clears only its own bit; rotation, scale and version are refilled separately when asked for.
    poseDirty_ &= static_cast<std::uint8_t>(~kMatrixDirty);
  }
  return localToWorld_;
}
// Inverted anew on each call, so keep the result when converting many points.
Mat4 GameObject::worldToLocal() const { return glm::inverse(localToWorld()); }

Vec3 GameObject::position() const { return Vec3(localToWorld()[3]); }
// A root clears its bits too, for the rule that a clean child has a clean parent (see
// markPoseDirty).
Quat GameObject::rotation() const {
  if (poseDirty_ & kRotationDirty) {
    if (parent_) {
      // Local turn first, then the parent's. Normalising stops rounding errors from growing down a
      // deep chain.
      worldRotation_ = glm::normalize(parent_->rotation() * localRotation_);
      noteCleaned();
    }
    poseDirty_ &= static_cast<std::uint8_t>(~kRotationDirty);
  }
  return parent_ ? worldRotation_ : localRotation_;
}
Vec3 GameObject::eulerAngles() const { return toEulerDegrees(rotation()); }
Vec3 GameObject::lossyScale() const {
  if (poseDirty_ & kScaleDirty) {
    if (parent_) {
      // A plain product per axis that ignores rotation: a parent scaled 2 along X doubles the
      // child's X even if the child is turned so that its X lies along the parent's Z.
      worldScale_ = parent_->lossyScale() * localScale_;
      noteCleaned();
    }
    poseDirty_ &= static_cast<std::uint8_t>(~kScaleDirty);
  }
  return parent_ ? worldScale_ : localScale_;
}

void GameObject::setPosition(const Vec3& p) {
  // Under an unrotated, unscaled parent at (10, 0, 0), the world point (12, 0, 0) is stored as (2,
  // 0, 0).
  localPosition_ = parent_ ? parent_->inverseTransformPoint(p) : p;
  markPoseDirty();
}
void GameObject::setRotation(const Quat& q) {
  // World rotation is parent times local, so the local part is the parent's inverse times q.
  localRotation_ = glm::normalize(parent_ ? glm::inverse(parent_->rotation()) * q : q);
  markPoseDirty();
}
void GameObject::setEulerAngles(const Vec3& d) { setRotation(eulerDegrees(d)); }
// One change stamp for both: a body written back by physics or an agent's step moves
// its subtree once.
void GameObject::setPositionAndRotation(const Vec3& p, const Quat& q) {
  localPosition_ = parent_ ? parent_->inverseTransformPoint(p) : p;
  localRotation_ = glm::normalize(parent_ ? glm::inverse(parent_->rotation()) * q : q);
  markPoseDirty();
}

Vec3 GameObject::transformPoint(const Vec3& p) const { return Vec3(localToWorld() * Vec4(p, 1.0f)); }
// Uses rotation only, so unlike transformPoint it ignores position and scale and keeps the
// vector's length.
Vec3 GameObject::transformDirection(const Vec3& d) const { return rotation() * d; }
Vec3 GameObject::inverseTransformPoint(const Vec3& p) const { return Vec3(worldToLocal() * Vec4(p, 1.0f)); }
Vec3 GameObject::inverseTransformDirection(const Vec3& d) const { return glm::inverse(rotation()) * d; }

void GameObject::translate(const Vec3& delta, Space space) {
  // With Space::Self the delta is turned to the object's axes but not scaled by it.
  setPosition(position() + (space == Space::Self ? rotation() * delta : delta));
}

void GameObject::rotate(const Vec3& e, Space space) {
  const Quat r = eulerDegrees(e);
  // Multiplying on the right turns about the object's own axes, on the left about the world's.
  if (space == Space::Self)
    setLocalRotation(localRotation_ * r);
  else
    setRotation(r * rotation());
}

void GameObject::lookAt(const Vec3& target, const Vec3& worldUp) {
  const Vec3 dir = target - position();
  // A target at the object's own position gives no direction, so the rotation is kept.
  if (glm::length(dir) < 1e-6f) return;
  // Forward is +Z: build the rotation whose +Z points at the target.
  const Vec3 f = glm::normalize(dir);
  Vec3 r = glm::cross(worldUp, f);
  // Looking along worldUp leaves no usable cross product. With the default up and a target
  // straight overhead, right becomes +X and up becomes -Z.
  if (glm::length(r) < 1e-6f) r = Vec3(1, 0, 0);
  r = glm::normalize(r);
  const Vec3 u = glm::cross(f, r);
  // The columns are where X, Y and Z end up; a target along +Z with the default up gives the
  // identity.
  glm::mat3 m(r, u, f);
  setRotation(glm::quat_cast(m));
}

Behaviour* GameObject::addComponent(const TypeInfo& type) {
  auto b = type.create();
  Behaviour* raw = b.get();
  attachBehaviour(std::move(b), &type, type.hooks);
  return raw;
}

void GameObject::attachBehaviour(std::unique_ptr<Behaviour> b, const TypeInfo* type, std::uint32_t hooks) {
  // The back pointer, type and hooks are set and ownership is taken before the world hears of the
  // behaviour, so it is handed over complete.
  b->gameObject_ = this;
  b->type_ = type;
  b->hooks_ = hooks;
  Behaviour* raw = b.get();
  behaviours_.push_back(std::move(b));
  world_->behaviourAttached(*raw);
}

void GameObject::sendMessage(std::string_view method, const Value& arg) {
  if (!activeInHierarchy_) return;
  // Index loop: a receiver may add behaviours while we walk.
  for (std::size_t i = 0; i < behaviours_.size(); ++i) behaviours_[i]->callMethod(method, arg);
}

void GameObject::sendMessageUpwards(std::string_view method, const Value& arg) {
  // Each object applies its own active check, so an active parent still receives the message when
  // this object is inactive.
  for (GameObject* o = this; o; o = o->parent_) o->sendMessage(method, arg);
}

void GameObject::broadcastMessage(std::string_view method, const Value& arg) {
  if (!activeInHierarchy_) return;
  sendMessage(method, arg);
  // Copied after this object's own receivers ran, so children they added are included, while
  // changes made during the loop do not disturb it. Inactive children return at once with their
  // subtrees.
  const auto kids = children_;
  for (GameObject* c : kids) c->broadcastMessage(method, arg);
}

}  // namespace engine
