/*
 * Turns controller JSON into a ControllerAsset and keeps one result per path. loadController
 * fetches the document and passes it to buildController, which runs a one-shot reader over it. The
 * reader works in dependency order: libraries and own clips, then parameters, then states, then
 * transitions, since each step resolves names against what the earlier ones stored. In the
 * finished asset, states, conditions and transitions refer to clips, parameters and states by
 * index. Bad input surfaces as a DataError raised at the offending node, and loadController
 * remembers it so that later loads of that path throw it again.
 */
#include "engine/anim/controller.h"

#include <map>
#include <optional>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "engine/scene/data_file.h"

namespace engine {

namespace anim_detail {
// Declared here so that clearAnimationCache can empty the clip cache together with the
// controllers.
std::unordered_map<std::string, std::shared_ptr<const Clip>>& clipCache();
}

namespace {

// loadController fills exactly one of the two members before it stores an entry, so a null asset
// always comes with an error.
struct CachedController {
  std::shared_ptr<const ControllerAsset> asset;
  std::optional<DataError> error;  // a broken file is reported the same way every time
};

// The map is a function-local static, built on the first call, so it is ready even for a caller
// that runs during static initialization.
std::unordered_map<std::string, CachedController>& controllerCache() {
  static std::unordered_map<std::string, CachedController> cache;
  return cache;
}

// Returns the same words readParameters accepts, so messages use the spelling of the data file.
// Trigger takes the default branch.
const char* typeName(ParameterType t) {
  switch (t) {
    case ParameterType::Int:
      return "int";
    case ParameterType::Float:
      return "float";
    case ParameterType::Bool:
      return "bool";
    default:
      return "trigger";
  }
}

// Good for one document: read() moves the asset out, and the private methods append to out_ as
// they go, so their order matters.
class ControllerReader {
 public:
  ControllerReader(const nlohmann::json& doc, const std::string& file) : root_(doc, file), file_(file) {}

  ControllerAsset read() {
    root_.allowOnly({"parameters", "libraries", "clips", "defaultState", "states", "transitions"});
    out_.path = file_;
    readLibraries();
    readOwnClips();
    if (root_.has("parameters")) readParameters(root_["parameters"]);
    // "states" is required: indexing a missing member fails, while "parameters" and "transitions"
    // are tested first and may be absent.
    readStates(root_["states"]);
    // Sized once all states are known, because readTransitions indexes it by state. A state
    // without outgoing transitions keeps an empty list.
    out_.fromState.resize(out_.states.size());
    if (root_.has("transitions")) readTransitions(root_["transitions"]);
    // Comes after readStates, which is what fills out_.clips through addClip; an earlier layout
    // would cover no clips.
    out_.layout = BoneLayout::of(out_.clips);
    // out_ is a member, so without the explicit move the whole asset would be copied.
    return std::move(out_);
  }

 private:
  void readLibraries() {
    if (!root_.has("libraries")) return;
    const DataNode list = root_["libraries"];
    list.expectArray("clip files");
    for (std::size_t i = 0; i < list.size(); ++i) {
      const DataNode item = list[i];
      const std::string path = item.string();
      if (!isSafeAssetPath(path)) item.fail("clip files are named relative to the assets folder");
      try {
        // The result is dropped on purpose: loading now reports an unreadable library at its own
        // list item instead of at some later clip lookup.
        loadDataFile(path);
      } catch (const DataError& e) {
        item.fail(std::string("cannot read clip file: ") + e.what());
      }
      libraries_.push_back(path);
    }
  }

  // Every clip of this file is built (and so checked) even when no state plays it.
  void readOwnClips() {
    if (!root_.has("clips")) return;
    const DataNode clips = root_["clips"];
    clips.expectObject("clips by name");
    // The raw iterator supplies only the keys; going through clips[key] gives each node the JSON
    // pointer used in error messages.
    for (auto it = clips.json().begin(); it != clips.json().end(); ++it) {
      const DataNode c = clips[it.key()];
      own_[it.key()] = std::make_shared<const Clip>(buildClip(c.json(), it.key(), file_, c.pointer()));
    }
  }

  void readParameters(const DataNode& params) {
    params.expectObject("parameters by name");
    for (auto it = params.json().begin(); it != params.json().end(); ++it) {
      const DataNode p = params[it.key()];
      ParameterDef def;
      def.name = it.key();
      // Accepts both forms: "Hit": "bool" is its own type node, while {"type": "int", "default":
      // 7} keeps the type in a member.
      const DataNode typeNode = p.isObject() ? p["type"] : p;
      const std::string type = typeNode.string();
      if (type == "int")
        def.type = ParameterType::Int;
      else if (type == "float")
        def.type = ParameterType::Float;
      else if (type == "bool")
        def.type = ParameterType::Bool;
      else if (type == "trigger")
        def.type = ParameterType::Trigger;
      else
        typeNode.fail("unknown parameter type \"" + type + "\" (expected int, float, bool or trigger)");
      if (p.isObject()) {
        p.allowOnly({"type", "default"});
        if (p.has("default")) {
          const DataNode d = p["default"];
          switch (def.type) {
            case ParameterType::Int:
              // Defaults of every type share one float field, which holds whole numbers exactly up
              // to 16777216 in magnitude.
              def.defaultValue = static_cast<float>(d.integer());
              break;
            case ParameterType::Float:
              def.defaultValue = d.number();
              break;
            case ParameterType::Bool:
              def.defaultValue = d.boolean() ? 1.0f : 0.0f;
              break;
            case ParameterType::Trigger:
              d.fail("a trigger has no default (it starts unset)");
          }
        }
      }
      out_.parameters.push_back(std::move(def));
    }
  }

  // Resolves a parameter name to its index, so it works only after readParameters has run.
  int parameter(const DataNode& n) const {
    const std::string name = n.string();
    const int i = out_.parameterIndex(name);
    if (i < 0) n.fail("unknown parameter \"" + name + "\"");
    return i;
  }

  // Compares pointers, not contents. Two states naming the same entry of own_ share one index,
  // while two identical inline clips are separate objects and get two.
  int addClip(std::shared_ptr<const Clip> clip) {
    for (std::size_t i = 0; i < out_.clips.size(); ++i)
      if (out_.clips[i] == clip) return static_cast<int>(i);
    out_.clips.push_back(std::move(clip));
    return static_cast<int>(out_.clips.size()) - 1;
  }

  // Resolves a clip reference to an index in out_.clips. An object is built in place under the
  // state's name; a name with '#' goes straight to loadClip; a bare name is looked up in this
  // file's clips and then in the libraries in listed order, so an own clip hides a library clip of
  // the same name.
  int clip(const DataNode& ref, const std::string& stateName) {
    if (ref.isObject())
      return addClip(std::make_shared<const Clip>(buildClip(ref.json(), stateName, file_, ref.pointer())));
    const std::string name = ref.string();
    if (name.find('#') != std::string::npos) {
      try {
        return addClip(loadClip(name));
      } catch (const DataError& e) {
        ref.fail("clip \"" + name + "\": " + e.what());
      }
    }
    if (auto it = own_.find(name); it != own_.end()) return addClip(it->second);
    // The first library that has the name decides. If its clip fails to load, the error is
    // reported here and later libraries are not tried.
    for (const auto& lib : libraries_)
      if (fileHasClip(lib, name)) {
        try {
          return addClip(loadClip(lib, name));
        } catch (const DataError& e) {
          ref.fail(std::string("clip \"") + name + "\": " + e.what());
        }
      }
    std::string where = "this file's \"clips\"";
    for (const auto& lib : libraries_) where += ", " + lib;
    ref.fail("unknown clip \"" + name + "\" (looked in " + where + ")");
  }

  void readStates(const DataNode& states) {
    states.expectObject("states by name");
    if (states.size() == 0) states.fail("a controller needs at least one state");
    // nlohmann::json objects iterate in key order, so state indices are alphabetical, not in file
    // order: "Chase" written before "Attack" still gets index 1.
    for (auto it = states.json().begin(); it != states.json().end(); ++it) {
      const DataNode s = states[it.key()];
      s.allowOnly({"clip", "blend", "speed", "speedParameter", "loop"});
      // readTransitions turns "from": "any" into -1 before looking at state names, so a state
      // called that could never be a source.
      if (it.key() == "any") s.fail("\"any\" names the any-state of transitions; pick another state name");
      StateDef def;
      def.name = it.key();
      // Equal answers mean both members are present or both are missing; either way the state is
      // rejected.
      if (s.has("clip") == s.has("blend")) s.fail("a state plays either a \"clip\" or a \"blend\"");
      if (s.has("clip")) {
        def.motions.push_back({clip(s["clip"], def.name), 0.0f});
      } else {
        const DataNode b = s["blend"];
        b.allowOnly({"parameter", "motions"});
        const DataNode pn = b["parameter"];
        def.blendParameter = parameter(pn);
        const auto type = out_.parameters[static_cast<std::size_t>(def.blendParameter)].type;
        if (type != ParameterType::Float && type != ParameterType::Int)
          pn.fail("a blend follows a float or int parameter, not a " + std::string(typeName(type)));
        const DataNode motions = b["motions"];
        motions.expectArray("blend motions");
        if (motions.size() == 0) motions.fail("a blend needs at least one motion");
        for (std::size_t i = 0; i < motions.size(); ++i) {
          const DataNode m = motions[i];
          m.allowOnly({"threshold", "clip"});
          Motion mo{clip(m["clip"], def.name), m["threshold"].number()};
          // Thresholds must rise strictly: 0, 4, 4 fails at the third motion. Neighbours therefore
          // always differ, and the list needs no sorting.
          if (!def.motions.empty() && mo.threshold <= def.motions.back().threshold)
            m["threshold"].fail("blend thresholds must increase");
          def.motions.push_back(mo);
        }
      }
      def.speed = s.number("speed", 1.0f, 0.0f, 100.0f);
      if (s.has("speedParameter")) {
        const DataNode pn = s["speedParameter"];
        def.speedParameter = parameter(pn);
        if (out_.parameters[static_cast<std::size_t>(def.speedParameter)].type != ParameterType::Float)
          pn.fail("a speed parameter is a float");
      }
      // Without "loop" the state follows its first motion's clip. front() is valid because both
      // branches above leave at least one motion.
      def.loop = s.boolean("loop", out_.clips[static_cast<std::size_t>(def.motions.front().clip)]->loop);
      out_.states.push_back(std::move(def));
    }
    // Runs after the loop because stateIndex searches the finished list. A lone state needs no
    // "defaultState": the field's initial 0 already points at it.
    if (root_.has("defaultState")) {
      const DataNode d = root_["defaultState"];
      out_.defaultState = out_.stateIndex(d.string());
      if (out_.defaultState < 0) d.fail("no state named \"" + d.string() + "\"");
    } else if (out_.states.size() > 1) {
      root_.fail("missing \"defaultState\" (the controller has several states)");
    }
  }

  // Finds the single test a condition carries, then checks it against the parameter's type; a test
  // that doesn't suit the type is an error.
  Condition condition(const DataNode& c) {
    c.allowOnly({"parameter", "equals", "notEquals", "greater", "less", "is"});
    Condition out;
    out.parameter = parameter(c["parameter"]);
    const ParameterDef& p = out_.parameters[static_cast<std::size_t>(out.parameter)];
    const char* ops[] = {"equals", "notEquals", "greater", "less", "is"};
    const char* op = nullptr;
    for (const char* o : ops)
      if (c.has(o)) {
        if (op) c.fail("a condition has one test, not \"" + std::string(op) + "\" and \"" + o + "\"");
        op = o;
      }
    const std::string opName = op ? op : "";
    const std::string type = typeName(p.type);
    switch (p.type) {
      case ParameterType::Trigger:
        if (op) c[op].fail("a trigger condition has no test: it holds while the trigger is set");
        out.mode = ConditionMode::TriggerSet;
        break;
      case ParameterType::Bool:
        if (op && opName != "is") c[op].fail("test a bool with \"is\": true or false");
        // A bool without a test counts as "is": true, so {"parameter": "Hit"} gives IsTrue; only
        // an explicit false gives IsFalse.
        out.mode = !op || c["is"].boolean() ? ConditionMode::IsTrue : ConditionMode::IsFalse;
        break;
      case ParameterType::Int:
        // Past this check op is not null, so c[op] below is valid.
        if (!op || opName == "is") c.fail("test an int with equals, notEquals, greater or less");
        out.value = static_cast<float>(c[op].integer());
        break;
      case ParameterType::Float:
        if (!op || opName == "is" || opName == "equals" || opName == "notEquals")
          c.fail("test a float with greater or less");
        out.value = c[op].number();
        break;
    }
    // Only int and float conditions can match here, since the switch has already rejected these
    // tests for bools and triggers; their modes stay as set.
    if (opName == "equals") out.mode = ConditionMode::Equals;
    if (opName == "notEquals") out.mode = ConditionMode::NotEquals;
    if (opName == "greater") out.mode = ConditionMode::Greater;
    if (opName == "less") out.mode = ConditionMode::Less;
    return out;
  }

  int state(const DataNode& n) const {
    const std::string name = n.string();
    const int i = out_.stateIndex(name);
    if (i < 0) n.fail("no state named \"" + name + "\"");
    return i;
  }

  // Sorts transitions into the any-state list and one list per source state. Appending keeps file
  // order within each list, which is the order they are tried in.
  void readTransitions(const DataNode& list) {
    list.expectArray("transitions");
    for (std::size_t i = 0; i < list.size(); ++i) {
      const DataNode t = list[i];
      t.allowOnly({"from", "to", "conditions", "exitTime", "duration", "offset", "toSelf"});
      TransitionDef def;
      const DataNode from = t["from"];
      def.from = from.string() == "any" ? -1 : state(from);
      def.to = state(t["to"]);
      if (t.has("conditions")) {
        const DataNode cs = t["conditions"];
        cs.expectArray("conditions");
        for (std::size_t k = 0; k < cs.size(); ++k) def.conditions.push_back(condition(cs[k]));
      }
      // Kept apart from the value because an exit time of 0 is legal and must differ from having
      // none.
      def.hasExitTime = t.has("exitTime");
      def.exitTime = t.number("exitTime", 0.0f, 0.0f, 10000.0f);
      def.duration = t.number("duration", 0.2f, 0.0f, 60.0f);
      def.offset = t.number("offset", 0.0f, 0.0f, 1.0f);
      def.toSelf = t.boolean("toSelf", false);
      if (def.conditions.empty() && !def.hasExitTime)
        t.fail("a transition needs conditions or an exit time (it would fire every frame)");
      if (def.from < 0)
        out_.anyState.push_back(std::move(def));
      else
        out_.fromState[static_cast<std::size_t>(def.from)].push_back(std::move(def));
    }
  }

  DataNode root_;
  std::string file_;
  std::vector<std::string> libraries_;
  // Clips of this file by name; a clip reaches out_.clips only when a state refers to it.
  std::map<std::string, std::shared_ptr<const Clip>> own_;
  ControllerAsset out_;
};

}  // namespace

// Returns -1 for an unknown name; callers must test for it before using the result as an index.
int ControllerAsset::parameterIndex(std::string_view name) const {
  for (std::size_t i = 0; i < parameters.size(); ++i)
    if (parameters[i].name == name) return static_cast<int>(i);
  return -1;
}

int ControllerAsset::stateIndex(std::string_view name) const {
  for (std::size_t i = 0; i < states.size(); ++i)
    if (states[i].name == name) return static_cast<int>(i);
  return -1;
}

// Builds afresh on each call and bypasses the controller cache; a DataError goes straight to the
// caller.
ControllerAsset buildController(const nlohmann::json& doc, const std::string& file) {
  return ControllerReader(doc, file).read();
}

std::shared_ptr<const ControllerAsset> loadController(const std::string& path) {
  auto& cache = controllerCache();
  if (auto it = cache.find(path); it != cache.end()) {
    if (it->second.error) throw *it->second.error;
    return it->second.asset;
  }
  CachedController entry;
  try {
    // Checked inside the try so that a refused path is remembered like any other failure.
    if (!isSafeAssetPath(path))
      throw DataError(path, "", "controller files are named relative to the assets folder (\"data/anim/...\")");
    const auto doc = loadDataFile(path);
    entry.asset = std::make_shared<const ControllerAsset>(buildController(*doc, path));
  } catch (const DataError& e) {
    entry.error = e;
  }
  // entry has been moved from, so the code below reads the stored copy. Throwing *stored.error
  // throws a copy and leaves the cached one for the next call.
  auto& stored = cache.emplace(path, std::move(entry)).first->second;
  if (stored.error) throw *stored.error;
  return stored.asset;
}

// Assets already handed out stay alive through their shared_ptr, as do the clips they hold.
// Remembered errors go too, so the next load of a failed path tries again.
void clearAnimationCache() {
  controllerCache().clear();
  anim_detail::clipCache().clear();
}

}  // namespace engine
