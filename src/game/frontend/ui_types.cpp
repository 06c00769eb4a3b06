/*
 * Turns a screen type into its name by scanning its EnumNames table.
 */
#include "game/frontend/ui_types.h"

namespace game {

std::string_view screenTypeName(UIScreenType type) {
  for (const auto& [name, value] : engine::EnumNames<UIScreenType>::values)
    if (value == type) return name;
  return "Unknown";
}

}  // namespace game
