/*
 * Registers the hit points as the scene data field "hp".
 */
#include "game/session/damage_manager.h"

#include "engine/scene/registry.h"

namespace game {
ROTLINE_BEHAVIOUR(DamageManager) { t.field("hp", &DamageManager::hp); }
}  // namespace game
