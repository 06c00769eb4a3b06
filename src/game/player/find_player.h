#pragma once
// The one way to find the player: weapons, zombies, the wave manager, the HUD and the bot all
// ask here for the player object, its movement and health, and its two look controls.
namespace engine {
class GameObject;
class World;
}  // namespace engine

namespace game {

class playercontroller;
class playerrotate;
class camerarotate;

struct PlayerParts {
  engine::GameObject* object = nullptr;  // the player's scene object
  playercontroller* body = nullptr;      // movement and hit points, on the object
  playerrotate* yawLook = nullptr;       // turns the object
  camerarotate* pitchLook = nullptr;     // tilts the camera under it; takes the view's kicks

  explicit operator bool() const { return object != nullptr; }
};

// The scene's active player: the object with the playercontroller, else (a scene without the
// behaviour, such as a bare arena) the first object tagged "Player". Empty when there is none.
PlayerParts findPlayer(const engine::World& world);

}  // namespace game
