#pragma once
// Every scene object and behaviour has a slot in one table. A handle names the slot and the
// generation it was given; once the object is gone the generation moves on and the handle
// reads as empty instead of dangling.
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace engine {

struct ObjectId {
  std::uint32_t slot = 0;
  std::uint32_t generation = 0;  // 0 is never handed out: a default id is empty
  bool operator==(const ObjectId&) const = default;
  explicit operator bool() const { return generation != 0; }
};

class Object {
 public:
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object();
  ObjectId id() const { return id_; }

 protected:
  Object();

 private:
  ObjectId id_;
};

// The live object at an id, or null. Main thread only.
Object* lookupObject(ObjectId id);
// Number of live objects (leak checks in tests and the soak).
std::size_t liveObjectCount();
// Rises whenever an object ends: while it stands still, every object found alive before is
// still alive at the same address, so a holder of many handles may skip looking them up.
std::uint64_t endedObjectCount();

template <class T>
class Handle {
 public:
  Handle() = default;
  Handle(std::nullptr_t) {}
  Handle(T* p) : id_(p ? p->id() : ObjectId{}) {}
  T* get() const { return id_ ? static_cast<T*>(lookupObject(id_)) : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  // True when the handle was set but its object is gone.
  bool stale() const { return id_ && !get(); }
  ObjectId id() const { return id_; }
  bool operator==(const Handle& o) const { return id_ == o.id_; }
  bool operator==(const T* p) const { return get() == p; }
  template <class U>
  requires std::is_base_of_v<U, T>
  operator Handle<U>() const { return Handle<U>(get()); }

 private:
  ObjectId id_;
};

}  // namespace engine
