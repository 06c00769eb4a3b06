/*
 * Passes typed reads and writes to the preferences store and turns an absent key into a fixed
 * value. Each accessor asks gameStore() anew, so replacing the current store takes effect at the
 * next call.
 */
#include "game/state/game_keys.h"

#include <limits>

#include "engine/core/log.h"
#include "engine/prefs/prefs.h"
#include "game/state/button_click.h"

namespace game {

engine::Prefs& gameStore() {
  if (engine::Prefs* p = engine::Prefs::current()) return *p;
  // Built on the first call that finds no current store, so the warning appears once and later
  // calls share the same memory store. Its values are not carried over to a store opened
  // afterwards.
  static std::unique_ptr<engine::Prefs> fallback = [] {
    engine::log::warn("state", "no preferences store was opened; progress is kept in memory only");
    return engine::Prefs::inMemory();
  }();
  return *fallback;
}

// An absent key and a stored 0 look the same here; callers that must tell them apart use HasKey().
int GameKeys::GetIntegerGameKeyValue(std::string_view key) { return gameStore().getInt(key).value_or(0); }

void GameKeys::SetIntegerGameKeyValue(std::string_view key, int value) { gameStore().setInt(key, value); }

void GameKeys::SetVariableIntegerGameKeyValue(std::string_view key, int delta) {
  // Widened so a large balance plus a large reward saturates instead of wrapping negative.
  const long long sum = static_cast<long long>(GetIntegerGameKeyValue(key)) + delta;
  // A balance of 300 with a delta of -500 gives -200 and stores 0; 2147483600 plus 100 is held at
  // 2147483647.
  const long long clamped = sum <= 0 ? 0 : std::min<long long>(sum, std::numeric_limits<int>::max());
  gameStore().setInt(key, static_cast<int>(clamped));
}

float GameKeys::GetFloatGameKeyValue(std::string_view key) { return gameStore().getFloat(key).value_or(0.0f); }

void GameKeys::SetFloatGameKeyValue(std::string_view key, float value) { gameStore().setFloat(key, value); }

std::string GameKeys::GetStringGameKeyValue(std::string_view key) {
  return gameStore().getString(key).value_or("null");
}

void GameKeys::SetStringGameKeyValue(std::string_view key, std::string_view value) {
  gameStore().setString(key, value);
}

bool GameKeys::HasKey(std::string_view key) { return gameStore().hasKey(key); }

void GameKeys::PlayButtonSound() {
  if (GetIntegerGameKeyValue("sound") != 0) return;
  playButtonClick();
}

}  // namespace game
