#pragma once
// Widget events (a button's click, a slider's value change). Two kinds of listener hear an
// event: bindings written in scene data, which call a registered method by name on a target
// object, and listeners that code adds at run time. removeAllListeners() drops only the
// run-time ones, so a popup can be rewired for each use without losing what the scene bound.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/math.h"
#include "engine/scene/field_traits.h"
#include "engine/scene/game_object.h"
#include "engine/scene/value.h"

namespace engine::ui {

using ListenerId = std::uint64_t;  // 0 is never handed out

// {"target": "Path/To/Obj", "method": "OnPlay", "arg": 3, "type": "UIManager"}: calls the
// method on the first behaviour of the target that has it (of that type, when given). With no
// "arg" the method gets the event's own value (a slider's value, an input's text), if any.
struct EventBinding {
  Handle<GameObject> target;
  std::string targetPath;  // as written, for messages
  std::string method;
  std::string type;
  bool hasArg = false;
  Value arg;

  void call(const Value& eventValue) const;
};

namespace detail {
inline Value toValue() { return {}; }
inline Value toValue(float v) { return v; }
inline Value toValue(int v) { return v; }
inline Value toValue(bool v) { return v; }
inline Value toValue(const std::string& v) { return v; }
inline Value toValue(Vec2 v) { return Vec3(v, 0.0f); }
void listenerFailed(const char* what);
void readBindings(std::vector<EventBinding>& out, const nlohmann::json& j, LoadContext& ctx);
}  // namespace detail

template <class... Args>
class UiEvent {
 public:
  using Listener = std::function<void(Args...)>;

  ListenerId addListener(Listener fn) {
    if (!fn) return 0;
    const ListenerId id = nextId_++;
    listeners_.push_back({id, std::make_shared<Listener>(std::move(fn))});
    return id;
  }
  bool removeListener(ListenerId id) {
    return std::erase_if(listeners_, [id](const Entry& e) { return e.id == id; }) > 0;
  }
  // The run-time listeners only; bindings from scene data stay.
  void removeAllListeners() { listeners_.clear(); }
  std::size_t listenerCount() const { return listeners_.size(); }

  // Scene bindings first, then run-time listeners in the order they were added. A listener
  // removed while the event runs does not run afterwards; one added meanwhile waits for the
  // next time. A listener that throws is logged and the others still run.
  void invoke(Args... args) {
    if (!bindings.empty()) {
      const Value v = detail::toValue(args...);
      const auto snapshot = bindings;
      for (const auto& b : snapshot) b.call(v);
    }
    if (listeners_.empty()) return;
    const auto snapshot = listeners_;
    for (const auto& e : snapshot) {
      if (!contains(e.id)) continue;
      try {
        (*e.fn)(args...);
      } catch (const std::exception& ex) {
        detail::listenerFailed(ex.what());
      }
    }
  }

  std::vector<EventBinding> bindings;

 private:
  struct Entry {
    ListenerId id;
    std::shared_ptr<Listener> fn;  // shared: a listener may remove itself while it runs
  };
  bool contains(ListenerId id) const {
    for (const auto& e : listeners_)
      if (e.id == id) return true;
    return false;
  }
  std::vector<Entry> listeners_;
  ListenerId nextId_ = 1;
};

}  // namespace engine::ui

namespace engine {
// An event field in data is a list of bindings (a single binding object is accepted too).
template <class... Args>
struct FieldTraits<ui::UiEvent<Args...>, void> {
  static const char* kind() { return "list of method bindings"; }
  static void read(ui::UiEvent<Args...>& out, const nlohmann::json& j, LoadContext& ctx) {
    ui::detail::readBindings(out.bindings, j, ctx);
  }
};
}  // namespace engine
