/*
 * Keeps the visible belt rounds in step with the clip count. start shows the belt for the loaded
 * rounds, fire hides one per shot near the end, and the reload coroutine empties and refills the
 * belt while the counts change only in its last step. The two holdForReload calls bracket that
 * coroutine and must stay paired.
 */
#include "game/weapons/machinegun.h"

#include <algorithm>

#include "engine/scene/registry.h"
#include "engine/scene/world.h"
#include "game/player/player_controller.h"
#include "game/weapons/weapon_selector.h"

namespace game {

ROTLINE_BEHAVIOUR(machinegun) {
  t.inherit<genericShooter>();
  t.field("bullet1", &machinegun::bullet1);
  t.field("bullet2", &machinegun::bullet2);
  t.field("bullet3", &machinegun::bullet3);
  t.field("bullet4", &machinegun::bullet4);
  t.field("bullet5", &machinegun::bullet5);
  t.field("bullet6", &machinegun::bullet6);
  t.field("bullet7", &machinegun::bullet7);
  t.field("bullet8", &machinegun::bullet8);
  t.field("reloadAnim2", &machinegun::reloadAnim2);
  t.field("reloadSound2", &machinegun::reloadSound2);
}

engine::GameObject* machinegun::beltRound(int index) const {
  const std::array<const engine::Handle<engine::GameObject>*, kBeltRounds> rounds{
      &bullet1, &bullet2, &bullet3, &bullet4, &bullet5, &bullet6, &bullet7, &bullet8};
  if (index < 1 || index > kBeltRounds) return nullptr;
  return rounds[static_cast<std::size_t>(index - 1)]->get();
}

// With 20 rounds all eight show and round 8 is next; with 3, rounds 1 to 3 show and round 3 is
// next; with 0 the belt is hidden and nextbullet is empty.
void machinegun::showBelt(int rounds) {
  const int shown = std::clamp(rounds, 0, kBeltRounds);
  for (int i = 1; i <= kBeltRounds; ++i)
    if (engine::GameObject* round = beltRound(i)) round->setActive(i <= shown);
  nextbullet = shown > 0 ? beltRound(shown) : nullptr;
}

void machinegun::start() {
  genericShooter::start();
  if (!isreloading) showBelt(currentammo);
}

void machinegun::fire() {
  const int before = currentammo;
  genericShooter::fire();
  // An unchanged count means no shot went off. Going from 9 to 8 leaves the belt full; going from
  // 8 to 7 hides round 8 and makes round 7 next.
  if (currentammo >= before || currentammo >= kBeltRounds) return;
  // Down to the visible rounds: the belt is pulled in by one.
  if (engine::GameObject* round = nextbullet.get()) round->setActive(false);
  nextbullet = currentammo > 0 ? beltRound(currentammo) : nullptr;
}

void machinegun::reload() {
  if (!mayReload()) return;
  const engine::Animation* anim = myanimation.get();
  const float box = anim ? anim->clipLength(reloadAnim) : 0.0f;
  const float cover = anim ? anim->clipLength(reloadAnim2) : 0.0f;
  startRoutine(beltRoutine(box, cover));
}

engine::Routine machinegun::beltRoutine(float boxLength, float coverLength) {
  holdForReload(true);
  ammoToReload = std::min(clipSize, ammo);
  // The old belt goes out with its box.
  showBelt(0);
  if (engine::GameObject* box = clipShell.get()) box->setActive(false);
  playOn(myAudioSource.get(), reloadSound);
  if (engine::Animation* anim = myanimation.get(); anim && !reloadAnim.empty()) anim->play(reloadAnim);
  co_await engine::wait(boxLength * 0.5f);
  if (engine::GameObject* box = clipShell.get()) box->setActive(true);
  showBelt(ammoToReload);
  co_await engine::wait(boxLength * 0.5f);

  playOn(myAudioSource.get(), reloadSound2);
  if (engine::Animation* anim = myanimation.get(); anim && !reloadAnim2.empty()) anim->play(reloadAnim2);
  co_await engine::wait(coverLength);
  // Capped again because the reserve may have changed during the waits. Rounds left in the old
  // belt are lost: 5 in the belt, 150 in reserve and a clip size of 100 end as 100 and 50.
  const int taken = std::min(ammoToReload, ammo);
  currentammo = taken;
  ammo -= taken;
  if (weaponselector* inv = inventory.get()) inv->UpdateCurrentWeaponAmmo(ammo);
  showBelt(currentammo);
  holdForReload(false);
}

}  // namespace game
