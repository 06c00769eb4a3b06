#include "engine/scene/scene_manager.h"

#include "engine/core/log.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/world.h"

namespace engine {

SceneManager::SceneManager(World& world) : world_(world) {}
SceneManager::~SceneManager() = default;

bool SceneManager::loadBuildList() {
  try {
    auto doc = loadDataFile("scenes/build.json");
    if (!doc->is_object() || !doc->contains("scenes") || !(*doc)["scenes"].is_array())
      throw DataError("scenes/build.json", "", "expected {\"scenes\": [file, ...]}");
    std::vector<std::string> files;
    for (std::size_t i = 0; i < (*doc)["scenes"].size(); ++i) {
      const auto& f = (*doc)["scenes"][i];
      if (!f.is_string()) throw DataError("scenes/build.json", "/scenes/" + std::to_string(i), "expected a file name");
      files.push_back(f.get<std::string>());
    }
    buildList_ = std::move(files);
    return true;
  } catch (const DataError& e) {
    lastError_ = e.what();
    log::error("scene", lastError_);
    return false;
  }
}

bool SceneManager::loadScene(int index) {
  if (index < 0 || index >= sceneCount()) {
    lastError_ = "no scene with build index " + std::to_string(index);
    log::error("scene", lastError_);
    return false;
  }
  if (world_.inFrame()) {
    pendingSync_ = index;
    return true;
  }
  return loadNow(index);
}

std::shared_ptr<AsyncLoad> SceneManager::loadSceneAsync(int index) {
  auto op = std::make_shared<AsyncLoad>();
  op->sceneIndex = index;
  if (index < 0 || index >= sceneCount()) {
    op->failed = true;
    op->isDone = true;
    op->error = "no scene with build index " + std::to_string(index);
    lastError_ = op->error;
    log::error("scene", op->error);
    return op;
  }
  async_.push_back(Async{op, 0, nullptr});
  return op;
}

bool SceneManager::loadNow(int index) {
  try {
    auto doc = loadDataFile(buildList_[static_cast<std::size_t>(index)]);
    return activate(*doc, buildList_[static_cast<std::size_t>(index)], index);
  } catch (const DataError& e) {
    lastError_ = e.what();
    log::error("scene", lastError_);
    return false;
  }
}

bool SceneManager::loadSceneDocument(const nlohmann::json& doc, const std::string& name, int index) {
  try {
    return activate(doc, name, index);
  } catch (const DataError& e) {
    lastError_ = e.what();
    log::error("scene", lastError_);
    return false;
  }
}

// Builds the new scene switched off, then lets the old one go, then switches the new one
// on: a broken file leaves the current scene as it was.
bool SceneManager::activate(const nlohmann::json& doc, const std::string& file, int index) {
  // Every template the scene may instantiate later is built once as it loads: a broken one is
  // named then rather than failing at each spawn mid-session.
  SceneTemplateCheck templates(world_);
  PendingBuild build = SceneLoader::build(world_, doc, file);
  world_.notifySceneChange();
  std::vector<ObjectId> keep;
  for (GameObject* r : build.roots) keep.push_back(r->id());
  // The new roots must survive the unload of the old scene; mark them for that moment.
  std::vector<GameObject*> roots = build.roots;
  for (GameObject* r : roots) world_.dontDestroyOnLoad(r);
  world_.unloadSceneObjects();
  for (GameObject* r : roots) r->persistent_ = false;
  world_.time().levelLoadTime = world_.time().time;
  active_ = index;
  ++loadCount_;
  lastError_.clear();
  SceneLoader::activate(build);
  templates.finish();
  log::info("scene", "loaded " + file);
  return true;
}

void SceneManager::endOfFrame() {
  if (pendingSync_ >= 0) {
    const int index = pendingSync_;
    pendingSync_ = -1;
    loadNow(index);
  }
  for (auto it = async_.begin(); it != async_.end();) {
    Async& a = *it;
    bool erase = false;
    try {
      switch (a.stage) {
        case 0:  // read and parse the file
          a.doc = loadDataFile(buildList_[static_cast<std::size_t>(a.op->sceneIndex)]);
          a.op->progress = 0.5f;
          a.stage = 1;
          break;
        case 1:  // ready: progress stands at 0.9 until activation is allowed
          a.op->progress = 0.9f;
          if (a.op->allowSceneActivation) a.stage = 2;
          break;
        default:
          activate(*a.doc, buildList_[static_cast<std::size_t>(a.op->sceneIndex)], a.op->sceneIndex);
          a.op->progress = 1.0f;
          a.op->isDone = true;
          erase = true;
          break;
      }
    } catch (const DataError& e) {
      a.op->failed = true;
      a.op->isDone = true;
      a.op->error = e.what();
      lastError_ = e.what();
      log::error("scene", lastError_);
      erase = true;
    }
    it = erase ? async_.erase(it) : it + 1;
  }
}

}  // namespace engine
