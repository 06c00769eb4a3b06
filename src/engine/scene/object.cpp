/*
 * Gives each object a numbered slot for as long as it lives and turns ids back into pointers; the
 * constructor and destructor keep the slots, the free list and both counts in step.
 */
#include "engine/scene/object.h"

namespace engine {
namespace {
struct Slot {
  Object* object = nullptr;
  std::uint32_t generation = 1;
};
struct Table {
  std::vector<Slot> slots{Slot{}};  // slot 0 stays unused so {0,0} never matches
  std::vector<std::uint32_t> freeSlots;
  std::size_t live = 0;
  std::uint64_t ended = 0;
};
Table& table() {
  static Table t;
  return t;
}
}  // namespace

Object::Object() {
  Table& t = table();
  std::uint32_t slot;
  if (!t.freeSlots.empty()) {
    slot = t.freeSlots.back();
    t.freeSlots.pop_back();
  } else {
    slot = static_cast<std::uint32_t>(t.slots.size());
    t.slots.push_back(Slot{});
  }
  t.slots[slot].object = this;
  // The first object gets {1,1}; once it is gone slot 1 stands at generation 2, so a successor
  // there gets {1,2} and the old id finds nothing.
  id_ = ObjectId{slot, t.slots[slot].generation};
  ++t.live;
}

Object::~Object() {
  Table& t = table();
  Slot& s = t.slots[id_.slot];
  s.object = nullptr;
  // Generation 0 marks an empty id, so a counter that wraps goes on to 1.
  if (++s.generation == 0) s.generation = 1;
  t.freeSlots.push_back(id_.slot);
  --t.live;
  ++t.ended;
}

Object* lookupObject(ObjectId id) {
  const Table& t = table();
  if (id.slot >= t.slots.size()) return nullptr;
  const Slot& s = t.slots[id.slot];
  return s.generation == id.generation ? s.object : nullptr;
}

std::size_t liveObjectCount() { return table().live; }

std::uint64_t endedObjectCount() { return table().ended; }

}  // namespace engine
