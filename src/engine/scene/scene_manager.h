#pragma once
// Scenes by build index (0 first scene, 1 menu, 2 gameplay), loaded at once or over a few
// frames with a progress value. An asynchronous load stops at 0.9 until activation is
// allowed. Objects marked to survive (World::dontDestroyOnLoad) stay; everything else goes
// with the old scene. A scene whose file is broken is never half-loaded: the error names
// the file and the JSON pointer, and the current scene stays.
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {

class World;

struct AsyncLoad {
  int sceneIndex = -1;
  float progress = 0.0f;
  bool allowSceneActivation = true;
  bool isDone = false;
  bool failed = false;
  std::string error;
};

class SceneManager {
 public:
  explicit SceneManager(World& world);
  ~SceneManager();

  // Index -> scene file relative to the assets folder.
  void setBuildList(std::vector<std::string> files) { buildList_ = std::move(files); }
  // Reads scenes/build.json ({"scenes": ["scenes/first.json", ...]}); false with a log line on error.
  bool loadBuildList();
  const std::vector<std::string>& buildList() const { return buildList_; }
  int sceneCount() const { return static_cast<int>(buildList_.size()); }

  int activeSceneIndex() const { return active_; }
  int loadCount() const { return loadCount_; }

  // Outside a frame the scene loads now; inside one, at the end of the frame. False when the
  // index is not in the build list. The outcome of a deferred load is in lastError().
  bool loadScene(int index);
  std::shared_ptr<AsyncLoad> loadSceneAsync(int index);
  // Loads a document directly (tests).
  bool loadSceneDocument(const nlohmann::json& doc, const std::string& name, int index = -1);
  const std::string& lastError() const { return lastError_; }

  // Called by the world at the end of each frame.
  void endOfFrame();

 private:
  bool loadNow(int index);
  bool activate(const nlohmann::json& doc, const std::string& file, int index);

  World& world_;
  std::vector<std::string> buildList_;
  int active_ = -1;
  int loadCount_ = 0;
  int pendingSync_ = -1;
  std::string lastError_;
  struct Async {
    std::shared_ptr<AsyncLoad> op;
    int stage = 0;
    std::shared_ptr<const nlohmann::json> doc;
  };
  std::vector<Async> async_;
};

}  // namespace engine
