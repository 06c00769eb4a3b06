#pragma once
// What the engine knows of a behaviour type: its name in data files, how to create it, its
// data fields and the methods that can be called by name (scheduled calls, messages,
// animation events, button bindings). Filled once by the type's registration.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/scene/value.h"

namespace engine {

class Behaviour;
class LoadContext;

// Which per-frame hooks a type overrides; only those are ticked.
enum HookBits : std::uint32_t {
  kHookUpdate = 1u << 0,
  kHookFixedUpdate = 1u << 1,
  kHookLateUpdate = 1u << 2,
};

struct FieldInfo {
  std::string name;
  std::string kind;  // for messages: "float", "int", "object ref", ...
  // owner is a Behaviour* for behaviour fields, the record itself for record fields.
  std::function<void(void* owner, const nlohmann::json& value, LoadContext& ctx)> read;
  std::optional<double> min, max;

  FieldInfo& range(double lo, double hi) {
    min = lo;
    max = hi;
    return *this;
  }
  FieldInfo& atLeast(double lo) {
    min = lo;
    return *this;
  }
};

struct MethodInfo {
  std::string name;
  std::function<void(Behaviour&, const Value&)> call;
};

struct TypeInfo {
  std::string name;
  std::type_index type = typeid(void);
  std::function<std::unique_ptr<Behaviour>()> create;
  std::vector<FieldInfo> fields;
  std::vector<MethodInfo> methods;
  std::uint32_t hooks = 0;

  const FieldInfo* field(std::string_view n) const;
  const MethodInfo* method(std::string_view n) const;
};

// The registered type for a C++ type, or null when it was never registered.
const TypeInfo* registeredTypeOf(std::type_index type);
// The registered type by its name in data files, or null.
const TypeInfo* findType(std::string_view name);

}  // namespace engine
