#pragma once
// The one optional argument of a message, scheduled call or animation event.
#include <string>
#include <variant>

#include "engine/core/math.h"
#include "engine/scene/object.h"

namespace engine {

class GameObject;

using Value = std::variant<std::monostate, bool, int, float, std::string, Vec3, Handle<GameObject>>;

}  // namespace engine
