#pragma once
// The in-session weapon inventory on the player: which weapon is carried (the store's
// selection, or the mode's fixed slot), which are in the switching rotation, the reserves
// per slot, the grenade count, the HUD's ammunition and grenade texts and the crosshair.
// The slot table comes from the weapon catalogue: at creation every slot's weapon is made
// from its template under the weapon holder.
#include <string>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/scene/behaviour.h"
#include "engine/scene/field_traits.h"
#include "engine/scene/object.h"
#include "engine/scene/routine.h"
#include "engine/ui/graphic.h"

namespace engine {
class World;
}

namespace game {

class playercontroller;
struct WeaponSlot;

class weaponselector : public engine::Behaviour {
 public:
  engine::Handle<engine::GameObject> weaponHolder;
  // Per slot, from the catalogue: the inventory flag's key, the weapon, its reserve.
  std::vector<std::string> weaponNames;
  std::vector<engine::Handle<engine::GameObject>> Weapons;
  std::vector<bool> HaveWeapons;
  std::vector<int> WeaponsAmmo;
  int grenade = 10;
  float lastGrenade = 0.0f;
  int previousWeapon = 0;
  engine::AssetRef switchsound;
  engine::Handle<engine::AudioSource> myaudioSource;
  engine::Handle<engine::AudioSource> myaudio;
  bool canswitch = true;
  engine::Handle<engine::ui::Text> ammotext;
  engine::Handle<engine::ui::Text> grenadetext;
  int currentammo = 10;
  engine::Handle<engine::GameObject> AIM;
  int oldAmmo = -1;
  int oldTotalAmmo = -1;
  int currentweapon = 0;  // the slot carried into the session
  int weaponIndex = 0;    // the slot the switch last chose
  // The slot whose weapon is out in the hands (shown last by a switch): its reserve is the
  // one the HUD shows and its reloads take from.
  int inHand = -1;
  engine::Handle<playercontroller> playercontrol;

  static constexpr float kSwitchTime = 0.5f;

  void awake() override;
  void start() override;
  void update() override;

  engine::Routine selectWeapon(int index);
  void InitCurrentWeaponAmmo(int amountAmmo);
  void UpdateCurrentWeaponAmmo(int amountAmmo);
  void showAIM(bool show);
  // Sent by the wave manager at each new survival wave: every firearm that has been out in
  // the hands gets its reserve topped up to the catalogue's survivalWaveReserve.
  void SurvivalResupply();
  void playSwithSound();

  // The slot the left-bracket switch goes to from `from`, or -1 when no slot qualifies in
  // one pass.
  int nextInRotation(int from) const;
  // The reserve of the weapon in the hands, or 0 when there is none.
  int reserveInHand() const;

  // Makes a slot's weapon from its template under `holder`, hidden, with the catalogue's key
  // prefix and stat rule; null (logged) when the template does not build.
  static engine::GameObject* buildWeapon(engine::World& world, const WeaponSlot& slot, engine::GameObject& holder);

 private:
  engine::GameObject* slotObject(int index) const;
  void buildSlots();
  // Where the switching search goes on after the last slot: slots below it are only
  // reached from among themselves.
  int wrapSlot_ = 0;
};

// The HUD's ammunition text: the clip, " / ", the reserve; empty when the reserve is -1.
std::string ammoLabel(int clip, int reserve);

}  // namespace game
