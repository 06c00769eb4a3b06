/*
 * Keeps registered behaviour types by name and by C++ type. add() stores a type's description
 * without running it; the first lookup, by either route, runs it through built(), and later
 * lookups reuse the filled TypeInfo. registeredTypeOf() goes from type to name and then through
 * findType(), so both routes share that step.
 */
#include "engine/scene/registry.h"

#include <map>
#include <unordered_map>

#include "engine/core/log.h"
#include "engine/scene/behaviour.h"

namespace engine {
namespace {
struct Entry {
  std::unique_ptr<TypeInfo> info;
  registry_detail::Describe describe;
  bool built = false;
  bool building = false;
};
struct Registry {
  std::map<std::string, Entry, std::less<>> byName;
  std::unordered_map<std::type_index, std::string> nameByType;
};
// Made on the first call, because registrations run during static initialisation, when a plain
// global here might not exist yet.
Registry& registry() {
  static Registry r;
  return r;
}
// Descriptions run on first use so a type may inherit from a base registered in any order.
const TypeInfo* built(Entry& e) {
  // A description may look up other types and land here again; while building is set, a type that
  // reaches itself gets its partly filled info instead of recursing without end.
  if (!e.built && !e.building) {
    e.building = true;
    e.describe(*e.info);
    e.building = false;
    e.built = true;
  }
  return e.info.get();
}
}  // namespace

namespace registry_detail {
bool add(std::string name, std::type_index type, std::function<std::unique_ptr<Behaviour>()> create,
         std::uint32_t hooks, Describe describe) {
  Registry& r = registry();
  // The first registration of a name stays; a second is logged and dropped.
  if (r.byName.count(name)) {
    log::error("registry", "behaviour type \"" + name + "\" registered twice");
    return false;
  }
  auto info = std::make_unique<TypeInfo>();
  info->name = name;
  info->type = type;
  info->create = std::move(create);
  info->hooks = hooks;
  r.nameByType.emplace(type, name);
  r.byName.emplace(name, Entry{std::move(info), std::move(describe)});
  return true;
}
}  // namespace registry_detail

const TypeInfo* findType(std::string_view name) {
  Registry& r = registry();
  auto it = r.byName.find(name);
  return it == r.byName.end() ? nullptr : built(it->second);
}

const TypeInfo* registeredTypeOf(std::type_index type) {
  Registry& r = registry();
  auto it = r.nameByType.find(type);
  return it == r.nameByType.end() ? nullptr : findType(it->second);
}

const FieldInfo* TypeInfo::field(std::string_view n) const {
  for (const auto& f : fields)
    if (f.name == n) return &f;
  return nullptr;
}

const MethodInfo* TypeInfo::method(std::string_view n) const {
  // Later entries win so a derived type's own method shadows an inherited one.
  for (auto it = methods.rbegin(); it != methods.rend(); ++it)
    if (it->name == n) return &*it;
  return nullptr;
}

}  // namespace engine
