#pragma once
// Builds scene objects from scene and template files (JSON). A file lists objects with
// name, tag, layer, active flag, transform, behaviours with field values and children; an
// object may also be an instance of a template file, with field overrides. Building is in
// two phases: objects are made inactive and filled (references resolved by path), then
// switched on, so every object of a file exists before the first awake runs.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/math.h"
#include "engine/scene/data_file.h"
#include "engine/scene/field_traits.h"
#include "engine/scene/system.h"

namespace engine {

class World;
class GameObject;

struct PendingBuild {
  std::vector<GameObject*> roots;
  std::vector<bool> activeFlags;  // the roots' own active flags from the file
};

class SceneLoader {
 public:
  // Makes every object of a scene document, inactive; throws DataError naming the file and
  // JSON pointer of the first problem (objects already made are destroyed first).
  static PendingBuild build(World& world, const nlohmann::json& doc, const std::string& file);
  // Switches the roots on with their own flags: awake and onEnable run, starts are queued.
  static void activate(PendingBuild& build);
  // Destroys what build made (after an error).
  static void discard(World& world, PendingBuild& build);
};

// Instantiates a template file at a pose under an optional parent; logs and returns null
// when the file is missing or malformed.
GameObject* instantiate(World& world, const TemplateRef& ref, const Vec3& position = Vec3(0.0f),
                        const Quat& rotation = Quat(1, 0, 0, 0), GameObject* parent = nullptr);
// Builds a template file's objects, switched off, and destroys them at once, so that a file
// which would fail at every instantiate is found before it is needed; no behaviour hook runs.
// False with `error` naming the file and field when it does not build.
bool checkTemplate(World& world, const TemplateRef& ref, std::string& error);
// The templates that the scene loaded last refers to in its fields (and those refer to, and
// so on) and that do not build: each was named once when the scene loaded, and
// instantiating one gives null without trying again.
class BrokenTemplates : public System {
 public:
  explicit BrokenTemplates(World&) {}
  bool contains(const std::string& path) const { return paths_.count(path) != 0; }
  const std::set<std::string>& paths() const { return paths_; }

 private:
  friend class SceneTemplateCheck;
  std::set<std::string> paths_;
};

struct TemplateUse {
  std::string path;
  std::string where;  // file and JSON pointer of the field that named it
};

// From its making until finish(), notes every template reference a field reads (the scene's
// own, and those of what its behaviours build as they wake). finish() builds each noted
// template once, switched off, noting theirs in turn: a broken one is logged with the file and
// JSON pointer that named it and goes into BrokenTemplates.
class SceneTemplateCheck {
 public:
  explicit SceneTemplateCheck(World& world);
  ~SceneTemplateCheck();
  SceneTemplateCheck(const SceneTemplateCheck&) = delete;
  SceneTemplateCheck& operator=(const SceneTemplateCheck&) = delete;
  void finish();

 private:
  World& world_;
  std::vector<TemplateUse> uses_;
  std::vector<TemplateUse>* saved_;
  bool finished_ = false;
};
// Same, from a document already in memory (tests, generated content).
GameObject* instantiate(World& world, const nlohmann::json& templateDoc, const std::string& name,
                        const Vec3& position = Vec3(0.0f), const Quat& rotation = Quat(1, 0, 0, 0),
                        GameObject* parent = nullptr);

}  // namespace engine
