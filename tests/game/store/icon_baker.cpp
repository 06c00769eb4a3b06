// rotline_icon_baker OUTDIR: draws every Arsenal weapon from its own template's model, seen
// from the right side (muzzle to the right), on a clear background, and writes
// OUTDIR/weapon_<weaponName>.png; assets/icons holds the results, which the atlas reads at
// start (scripts/icons re-bakes them). assets/icons/views.json may turn a weapon whose model
// is held upright or doubled to a better angle: {"weaponName": [pitch, yaw, roll]} (degrees;
// the side view is [0, -90, 0]). Fails when a picture is blank or two weapons look the same. Exits 77 (a skip) where no
// OpenGL ES 3 context can be made.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <stb_image_write.h>

#include "engine/platform/window.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite_atlas.h"
#include "engine/scene/data_file.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/world.h"
#include "game/state/weapon_catalogue.h"
#include "game/store/weapon_icons.h"

namespace {

constexpr int kSkip = 77;
// About the tile's picture box (212 x 100 at the menu's reference size), with room to spare
// for a phone's denser screen.
constexpr int kWidth = 256, kHeight = 120;

double coveredShare(const engine::render::Image& img) {
  int covered = 0;
  for (std::size_t i = 3; i < img.rgba.size(); i += 4)
    if (img.rgba[i] > 128) ++covered;
  return static_cast<double>(covered) / (img.width * img.height);
}

// Share of pixels whose colour or coverage differs clearly between two pictures.
double changedShare(const engine::render::Image& a, const engine::render::Image& b) {
  if (a.width != b.width || a.height != b.height) return 1.0;
  int changed = 0;
  for (std::size_t i = 0; i < a.rgba.size(); i += 4) {
    int d = 0;
    for (int c = 0; c < 4; ++c) d += std::abs(a.rgba[i + c] - b.rgba[i + c]);
    if (d > 48) ++changed;
  }
  return static_cast<double>(changed) / (a.width * a.height);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: rotline_icon_baker OUTDIR\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  engine::platform::WindowOptions wo;
  wo.width = 320;
  wo.height = 180;
  wo.vsync = false;
  wo.resizable = false;
  wo.pauseOnFocusLoss = false;
  std::string error;
  auto window = engine::platform::Window::create(wo, &error);
  if (!window) {
    std::fprintf(stderr, "icon_baker: no window here (%s); skipped\n", error.c_str());
    return kSkip;
  }
  auto renderer = engine::render::Renderer::create({}, &error);
  if (!renderer) {
    std::fprintf(stderr, "icon_baker: no renderer (%s); skipped\n", error.c_str());
    return kSkip;
  }
  const game::WeaponCatalogue& catalogue = game::WeaponCatalogue::instance();
  if (catalogue.storeCategories().empty()) {
    std::fprintf(stderr, "icon_baker: the weapon catalogue is empty (%s)\n", catalogue.error().c_str());
    return 1;
  }
  std::filesystem::create_directories(dir);

  // Per-weapon view angles, optional.
  nlohmann::json views = nlohmann::json::object();
  const char* viewsFile = "icons/views.json";
  try {
    if (engine::dataFileExists(viewsFile)) views = *engine::loadDataFile(viewsFile);
    if (!views.is_object()) throw engine::DataError(viewsFile, "", "expected an object of [pitch, yaw, roll]");
    for (const auto& [name, v] : views.items())
      if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number())
        throw engine::DataError(viewsFile, "/" + name, "expected [pitch, yaw, roll] in degrees");
  } catch (const engine::DataError& e) {
    std::fprintf(stderr, "icon_baker: %s\n", e.what());
    return 1;
  }

  engine::World world(1);
  bool ok = true;
  struct Baked {
    std::string name;
    engine::render::Image picture;
  };
  std::vector<Baked> baked;
  for (const game::WeaponCategory& category : catalogue.storeCategories())
    for (const game::WeaponAttributes& w : category.weapons) {
      const game::WeaponSlot* slot = catalogue.find(w.weaponName);
      engine::GameObject* model = slot ? engine::instantiate(world, engine::TemplateRef{slot->templatePath}) : nullptr;
      if (!model) {
        std::fprintf(stderr, "icon_baker: %s: its template does not build\n", w.weaponName.c_str());
        ok = false;
        continue;
      }
      engine::render::MeshIcon icon = engine::render::meshIconFromObject(*model);
      if (const auto v = views.find(w.weaponName); v != views.end())
        icon.viewAngles = engine::Vec3((*v)[0].get<float>(), (*v)[1].get<float>(), (*v)[2].get<float>());
      icon.padding = 0.04f;
      icon.rim = 0.55f;
      icon.brightness = 1.5f;
      engine::render::Image picture = renderer->drawMeshIcon(icon, kWidth, kHeight);
      world.destroyImmediate(model);
      const std::filesystem::path file = dir / std::filesystem::path(game::weaponIconFile(w.weaponName)).filename();
      if (picture.rgba.empty() || !stbi_write_png(file.string().c_str(), picture.width, picture.height, 4,
                                                  picture.rgba.data(), picture.width * 4)) {
        std::fprintf(stderr, "icon_baker: %s: not drawn or not written\n", w.weaponName.c_str());
        ok = false;
        continue;
      }
      // A side view of a gun covers a good part of its box; a sliver means a bad framing.
      if (coveredShare(picture) < 0.04) {
        std::fprintf(stderr, "icon_baker: %s is blank\n", w.weaponName.c_str());
        ok = false;
      }
      for (const Baked& earlier : baked)
        if (changedShare(earlier.picture, picture) < 0.02) {
          std::fprintf(stderr, "icon_baker: %s looks like %s\n", w.weaponName.c_str(), earlier.name.c_str());
          ok = false;
        }
      baked.push_back({w.weaponName, std::move(picture)});
      std::printf("wrote %s\n", file.string().c_str());
    }
  return ok ? 0 : 1;
}
