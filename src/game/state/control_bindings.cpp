/*
 * Converts between engine::Bindings and the text kept in the preferences store, one keyboard entry
 * and one pad entry per action. Reading starts from the built-in bindings and overwrites only the
 * entries whose text passes the checks, so a bad entry costs one action its custom binding and
 * nothing else. Writing stores the full set, and reset() is a write of the defaults. Neither
 * changes the input in use: apply() must follow for the world to get the stored bindings.
 */
#include "game/state/control_bindings.h"

#include <set>
#include <sstream>
#include <vector>

#include "engine/core/log.h"
#include "engine/scene/world.h"
#include "game/state/game_keys.h"

namespace game {
namespace {

using GK = GameKeys;

// The value is part of the remembered text, so the same bad value is logged once but a new bad
// value under the same key is logged again.
void warnOnce(const std::string& key, const std::string& value, const char* what) {
  static std::set<std::string> warned;
  if (warned.insert(key + '=' + value).second)
    engine::log::warn("settings",
                      "stored \"" + key + "\" = \"" + value + "\" " + what + "; the built-in binding is used");
}

std::vector<std::string> words(const std::string& s) {
  std::istringstream in(s);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// The stored keys of one action, or nullopt (logged) when the value cannot be used.
std::optional<std::array<engine::KeyInput, engine::Bindings::kKeySlots>> readKeys(const std::string& key) {
  const std::string value = GK::GetStringGameKeyValue(key);
  const auto names = words(value);
  // Checked before the loop, so the slot index below cannot run past kKeySlots.
  if (names.empty() || names.size() > engine::Bindings::kKeySlots) {
    warnOnce(key, value, names.empty() ? "is empty" : "holds too many keys");
    return std::nullopt;
  }
  // Slots beyond the stored names stay empty: with "W" alone, only the first slot is filled.
  std::array<engine::KeyInput, engine::Bindings::kKeySlots> slots{};
  for (std::size_t i = 0; i < names.size(); ++i) {
    const auto in = engine::keyInputFromName(names[i]);
    // One bad name rejects the whole entry, even when an earlier name was valid, so an action
    // never ends up with half of a stored binding.
    if (!in) {
      warnOnce(key, value, "names no key");
      return std::nullopt;
    }
    if (engine::isReserved(*in)) {
      warnOnce(key, value, "names a key that cannot be bound");
      return std::nullopt;
    }
    slots[i] = *in;
  }
  return slots;
}

// The whole value is taken as one name, not split into words as keys are. An action that is not
// padBindable still accepts kPadNone, since write() stores a pad entry for such actions too.
std::optional<engine::PadInput> readPad(const std::string& key, const engine::ActionInfo& info) {
  const std::string value = GK::GetStringGameKeyValue(key);
  const auto p = engine::padInputFromName(value);
  if (!p) {
    warnOnce(key, value, "names no gamepad button");
    return std::nullopt;
  }
  if (engine::isReservedPad(*p) || (!info.padBindable && *p != engine::kPadNone)) {
    warnOnce(key, value, "names a gamepad button that cannot be bound here");
    return std::nullopt;
  }
  return p;
}

}  // namespace

std::string ControlBindings::keysKey(engine::Action a) {
  return keysKeyPrefix + std::string(engine::actionInfo(a).name);
}
std::string ControlBindings::padKey(engine::Action a) { return padKeyPrefix + std::string(engine::actionInfo(a).name); }

engine::Bindings ControlBindings::read() {
  engine::Bindings b = engine::Bindings::defaults();
  for (std::size_t i = 0; i < engine::kActionCount; ++i) {
    const auto a = static_cast<engine::Action>(i);
    // Keys and pad are read separately, so a rejected keyboard entry leaves a valid pad entry in
    // force.
    if (const std::string k = keysKey(a); GK::HasKey(k))
      if (auto slots = readKeys(k)) b.keys[i] = *slots;
    if (const std::string k = padKey(a); GK::HasKey(k))
      if (auto p = readPad(k, engine::actionInfo(a))) b.pad[i] = *p;
  }
  return b;
}

void ControlBindings::write(const engine::Bindings& bindings) {
  for (std::size_t i = 0; i < engine::kActionCount; ++i) {
    const auto a = static_cast<engine::Action>(i);
    std::string keys;
    for (const engine::KeyInput& in : bindings.keys[i]) {
      // Empty slots are skipped, so gaps close up: an empty first slot followed by W is stored as
      // "W" and comes back in the first slot.
      if (in.empty()) continue;
      if (!keys.empty()) keys += ' ';
      keys += engine::keyInputName(in);
    }
    // An unbound action is stored as "None" because readKeys() rejects empty text and the built-in
    // keys would come back.
    GK::SetStringGameKeyValue(keysKey(a), keys.empty() ? "None" : keys);
    GK::SetStringGameKeyValue(padKey(a), engine::padInputName(bindings.pad[i]));
  }
}

void ControlBindings::reset() { write(engine::Bindings::defaults()); }

void ControlBindings::apply(engine::World& world) { world.system<engine::InputBindings>().set(read()); }

}  // namespace game
