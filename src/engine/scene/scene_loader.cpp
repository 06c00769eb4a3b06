/*
 * Builds object trees from JSON scene and template files in two passes. Builder first makes
 * objects and behaviours under a switched-off root and queues the behaviours' fields; once the
 * whole tree exists the queue is read, so a field may refer to an object listed later. Roots are
 * switched on last, by activate() for a scene and by instantiate() for a template. A template used
 * inside another file gets its own Builder and FileContext, so its paths stay within it.
 * SceneTemplateCheck collects the templates that fields name during a load and tries them in
 * finish().
 */
#include "engine/scene/scene_loader.h"

#include "engine/core/log.h"
#include "engine/scene/registry.h"
#include "engine/scene/world.h"

namespace engine {
namespace {

// Set while a scene loads (the main thread's only): where field reads note their templates.
std::vector<TemplateUse>* templateUses = nullptr;

using json = nlohmann::json;

// A key missing from this list fails the build, so a misspelt key is reported instead of ignored.
// A new key has to be added here as well as read below; "comment" is accepted and not read.
const std::vector<std::string> kObjectKeys = {"name",     "tag",       "layer",  "active",   "visible",
                                              "position", "rotation",  "scale",  "template", "behaviours",
                                              "children", "overrides", "comment"};

// Resolves "A/B/C" against the roots of one file (scene) or against one root (template:
// "" or "." is the root itself, other paths are below it).
class FileContext : public LoadContext {
 public:
  std::vector<GameObject*> roots;
  bool templateMode = false;

  GameObject* resolveObject(const std::string& path) override {
    if (templateMode) {
      if (roots.empty()) return nullptr;
      if (path.empty() || path == ".") return roots.front();
      return roots.front()->findChild(path);
    }
    // For "A/B/C" the root name is "A" and findChild() gets "B/C"; without a slash substr() takes
    // the whole path. When roots share a name, one that lacks the child is passed over and the
    // next is tried.
    const auto slash = path.find('/');
    const std::string rootName = path.substr(0, slash);
    for (GameObject* r : roots)
      if (r->name() == rootName) {
        if (slash == std::string::npos) return r;
        if (GameObject* c = r->findChild(path.substr(slash + 1))) return c;
      }
    return nullptr;
  }
};

// One queued read of a behaviour's fields. It points into the JSON document, which must therefore
// outlive readFields(); the pointer text is a copy, because the scopes that built it have closed
// by then.
struct DeferredFields {
  Behaviour* behaviour;
  const FieldInfo* fieldsOwnerDummy;
  const json* fields;
  std::string pointer;
  FileContext* ctx;
};

class Builder {
 public:
  Builder(World& w, FileContext& ctx) : world_(w), ctx_(ctx) {}

  // Makes an object and its subtree and queues their field reads. A root (forceInactive)
  // is made switched off whatever the file says; its own flag comes back in `active` so the
  // caller can switch it on once everything is filled. Below a switched-off root every
  // object takes its own flag at once: nothing wakes until the root goes on.
  GameObject* makeObject(const json& j, GameObject* parent, bool forceInactive, int depth, bool& active) {
    // A root is depth 0. A template instance starts again at 0, and nesting of templates has its
    // own limit in buildTemplateInstance().
    if (depth > 64) ctx_.fail("objects nested deeper than 64 levels");
    if (!j.is_object()) ctx_.fail("expected an object, got " + describeJson(j));
    for (auto it = j.begin(); it != j.end(); ++it)
      if (std::find(kObjectKeys.begin(), kObjectKeys.end(), it.key()) == kObjectKeys.end()) {
        LoadContext::Scope s(ctx_, it.key());
        ctx_.fail("unknown object key \"" + it.key() + "\"");
      }

    active = true;
    GameObject* o = nullptr;
    if (j.contains("template")) {
      LoadContext::Scope s(ctx_, "template");
      TemplateRef ref;
      FieldTraits<TemplateRef>::read(ref, j["template"], ctx_);
      // The instance comes back with its own fields already read and its objects already added to
      // made_, so only the branch below adds one itself.
      o = buildTemplateInstance(ref, parent, active);
    } else {
      o = world_.createInactiveObject("Object", parent);
      made_.push_back(o);
    }
    // Read after the template, so the instance's own "active" replaces the flag the template root
    // came with; without the key the template's flag stands. Name and the other properties below
    // replace the template's in the same way.
    if (j.contains("active")) {
      LoadContext::Scope s(ctx_, "active");
      FieldTraits<bool>::read(active, j["active"], ctx_);
    }
    if (j.contains("name")) {
      std::string name;
      LoadContext::Scope s(ctx_, "name");
      FieldTraits<std::string>::read(name, j["name"], ctx_);
      o->setName(name);
    }
    readObjectProps(*o, j);

    if (j.contains("behaviours")) {
      LoadContext::Scope s(ctx_, "behaviours");
      const json& list = j["behaviours"];
      if (!list.is_array()) ctx_.fail("expected a list of behaviours");
      for (std::size_t i = 0; i < list.size(); ++i) {
        LoadContext::Scope si(ctx_, std::to_string(i));
        addBehaviour(*o, list[i]);
      }
    }
    if (j.contains("children")) {
      LoadContext::Scope s(ctx_, "children");
      const json& list = j["children"];
      if (!list.is_array()) ctx_.fail("expected a list of children");
      for (std::size_t i = 0; i < list.size(); ++i) {
        LoadContext::Scope si(ctx_, std::to_string(i));
        bool childActive = true;
        GameObject* child = makeObject(list[i], o, false, depth + 1, childActive);
        child->setActive(childActive);
      }
    }
    // Comes after the children, so an override can reach one just made. The queue is read in
    // order, so these values land after the ones from "fields", and a parent's overrides after
    // those its children queued.
    if (j.contains("overrides")) {
      LoadContext::Scope s(ctx_, "overrides");
      queueOverrides(*o, j["overrides"]);
    }
    // A forced root stays off here; its caller has the wanted state in active and applies it after
    // the fields are read.
    if (!forceInactive) o->setActive(active);
    return o;
  }

  void readFields() {
    for (auto& d : deferred_) {
      // Puts back the place noted when the entry was queued, so that a bad field is reported where
      // it stands in the file.
      const std::string saved = ctx_.pointer;
      ctx_.pointer = d.pointer;
      readFieldsInto(d.behaviour, d.behaviour->typeInfo()->fields, *d.fields, ctx_, d.behaviour->typeInfo()->name);
      ctx_.pointer = saved;
    }
  }

  // Objects in the order they were made, parents before their children, including those of nested
  // templates. Callers walk it backwards to undo a build.
  std::vector<GameObject*> made_;

 private:
  // An absent key leaves the object as it is, which on a template instance means the template's
  // value; the defaults of the locals below are not applied.
  void readObjectProps(GameObject& o, const json& j) {
    if (j.contains("tag")) {
      LoadContext::Scope s(ctx_, "tag");
      std::string tag;
      FieldTraits<std::string>::read(tag, j["tag"], ctx_);
      o.setTag(tag);
    }
    if (j.contains("layer")) {
      LoadContext::Scope s(ctx_, "layer");
      int layer = 0;
      FieldTraits<int>::read(layer, j["layer"], ctx_);
      // 0 and 31 are accepted, -1 and 32 are refused.
      if (layer < 0 || layer > 31) ctx_.fail("layer must be 0..31, got " + std::to_string(layer));
      o.setLayer(layer);
    }
    if (j.contains("visible")) {
      LoadContext::Scope s(ctx_, "visible");
      bool v = true;
      FieldTraits<bool>::read(v, j["visible"], ctx_);
      o.setVisible(v);
    }
    if (j.contains("position")) {
      LoadContext::Scope s(ctx_, "position");
      Vec3 p;
      FieldTraits<Vec3>::read(p, j["position"], ctx_);
      o.setLocalPosition(p);
    }
    if (j.contains("rotation")) {
      LoadContext::Scope s(ctx_, "rotation");
      Quat q;
      FieldTraits<Quat>::read(q, j["rotation"], ctx_);
      o.setLocalRotation(q);
    }
    if (j.contains("scale")) {
      LoadContext::Scope s(ctx_, "scale");
      Vec3 sc;
      FieldTraits<Vec3>::read(sc, j["scale"], ctx_);
      o.setLocalScale(sc);
    }
  }

  void addBehaviour(GameObject& o, const json& b) {
    if (!b.is_object()) ctx_.fail("expected a behaviour object, got " + describeJson(b));
    // Only these three keys are allowed, so a field written beside "type" instead of under
    // "fields" is reported rather than lost.
    for (auto it = b.begin(); it != b.end(); ++it)
      if (it.key() != "type" && it.key() != "enabled" && it.key() != "fields") {
        LoadContext::Scope s(ctx_, it.key());
        ctx_.fail("unknown behaviour key \"" + it.key() + "\" (fields go under \"fields\")");
      }
    if (!b.contains("type") || !b["type"].is_string()) ctx_.fail("behaviour needs a \"type\" name");
    const std::string typeName = b["type"].get<std::string>();
    const TypeInfo* type = findType(typeName);
    if (!type) {
      LoadContext::Scope s(ctx_, "type");
      ctx_.fail("unknown behaviour type \"" + typeName + "\"");
    }
    Behaviour* beh = o.addComponent(*type);
    if (b.contains("enabled")) {
      LoadContext::Scope s(ctx_, "enabled");
      bool en = true;
      FieldTraits<bool>::read(en, b["enabled"], ctx_);
      beh->setEnabled(en);
    }
    // The behaviour is added at once so that overrides can find it, but its fields wait: they may
    // name objects that do not exist yet.
    if (b.contains("fields")) deferred_.push_back({beh, nullptr, &b["fields"], ctx_.pointer + "/fields", &ctx_});
  }

  // "overrides": {"Type": {...}} for the object's own behaviour, {"Child/Path/Type": {...}}
  // for one below it.
  void queueOverrides(GameObject& o, const json& j) {
    if (!j.is_object()) ctx_.fail("expected an object of overrides");
    for (auto it = j.begin(); it != j.end(); ++it) {
      LoadContext::Scope s(ctx_, it.key());
      const std::string& key = it.key();
      // "Arm/Hand/Grip" splits at the last slash, index 8, into the child path "Arm/Hand" and the
      // type "Grip"; a plain "Grip" means the object itself.
      const auto slash = key.rfind('/');
      GameObject* target = slash == std::string::npos ? &o : o.findChild(key.substr(0, slash));
      if (!target) ctx_.fail("no child \"" + key.substr(0, slash) + "\" to override");
      const std::string typeName = slash == std::string::npos ? key : key.substr(slash + 1);
      Behaviour* found = nullptr;
      // With several behaviours of one type on the target, the first takes the override.
      for (auto& b : target->behaviours())
        if (b->typeInfo() && b->typeInfo()->name == typeName) {
          found = b.get();
          break;
        }
      if (!found) ctx_.fail("no behaviour \"" + typeName + "\" on \"" + target->name() + "\" to override");
      // Queued in this file's context, so object paths inside an override to a template resolve
      // against the file that uses the template, not within the template.
      deferred_.push_back({found, nullptr, &it.value(), ctx_.pointer, &ctx_});
    }
  }

  GameObject* buildTemplateInstance(const TemplateRef& ref, GameObject* parent, bool& active);

  World& world_;
  FileContext& ctx_;
  // Shared by all Builders, since each nested template makes a new one and a plain member would
  // start from 0 again.
  static inline int templateDepth_ = 0;
  std::vector<DeferredFields> deferred_;
};

// Returns a reference into doc, so doc has to stay alive while the tree is built from it.
const json& templateRoot(const json& doc, LoadContext& ctx) {
  if (!doc.is_object() || !doc.contains("object")) ctx.fail("a template file holds one \"object\"");
  return doc["object"];
}

// Builds one template's tree (its own reference space) switched off under parent; the
// template root's own active flag comes back in `active`.
GameObject* buildTemplateTree(World& world, const json& doc, const std::string& file, GameObject* parent,
                              std::vector<GameObject*>* made, bool& active) {
  FileContext ctx;
  ctx.file = file;
  ctx.templateMode = true;
  Builder builder(world, ctx);
  const json& root = templateRoot(doc, ctx);
  LoadContext::Scope s(ctx, "object");
  try {
    GameObject* o = builder.makeObject(root, parent, true, 0, active);
    // Has to come before readFields(): paths in fields are resolved against this root, and with no
    // roots they would all come back null.
    ctx.roots = {o};
    builder.readFields();
    // Handed over only on success. From then on the caller's list covers these objects; on failure
    // they are destroyed here and the caller does not hear of them.
    if (made) made->insert(made->end(), builder.made_.begin(), builder.made_.end());
    return o;
  } catch (...) {
    // Backwards, so children go before their parents.
    for (auto it = builder.made_.rbegin(); it != builder.made_.rend(); ++it)
      if (lookupObject((*it)->id())) world.destroyImmediate(*it);
    throw;
  }
}

GameObject* Builder::buildTemplateInstance(const TemplateRef& ref, GameObject* parent, bool& active) {
  std::shared_ptr<const json> doc;
  try {
    doc = loadDataFile(ref.path);
  } catch (const DataError& e) {
    // Reported again through the using file's context, so the message names the place that asked
    // for the template as well as the template.
    ctx_.fail("template \"" + ref.path + "\": " + e.what());
  }
  // Lowered however the build ends: a template that fails must not count against later ones.
  struct Nesting {
    Nesting() { ++templateDepth_; }
    ~Nesting() { --templateDepth_; }
  } nesting;
  // The count was raised just above, so 16 nested templates pass and the 17th fails. For a
  // template that includes itself this is what ends the recursion.
  if (templateDepth_ > 16) ctx_.fail("templates nested deeper than 16 levels (a template including itself?)");
  return buildTemplateTree(world_, *doc, ref.path, parent, &made_, active);
}

}  // namespace

PendingBuild SceneLoader::build(World& world, const json& doc, const std::string& file) {
  FileContext ctx;
  ctx.file = file;
  Builder builder(world, ctx);
  PendingBuild out;
  try {
    if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array())
      ctx.fail("a scene file holds a list \"objects\"");
    for (auto it = doc.begin(); it != doc.end(); ++it)
      if (it.key() != "objects" && it.key() != "comment" && it.key() != "name") {
        LoadContext::Scope s(ctx, it.key());
        ctx.fail("unknown scene key \"" + it.key() + "\"");
      }
    LoadContext::Scope s(ctx, "objects");
    const json& list = doc["objects"];
    for (std::size_t i = 0; i < list.size(); ++i) {
      LoadContext::Scope si(ctx, std::to_string(i));
      bool active = true;
      GameObject* root = builder.makeObject(list[i], nullptr, true, 0, active);
      out.roots.push_back(root);
      out.activeFlags.push_back(active);
    }
    // Set once the whole list is made, so a field under the first root can name an object under
    // the last.
    ctx.roots = out.roots;
    builder.readFields();
  } catch (...) {
    for (auto it = builder.made_.rbegin(); it != builder.made_.rend(); ++it)
      if (lookupObject((*it)->id())) world.destroyImmediate(*it);
    throw;
  }
  return out;
}

// Relies on roots and activeFlags running in parallel: entry i of one belongs to entry i of the
// other. The roots go on in file order, so when an early one wakes the later ones are still off.
void SceneLoader::activate(PendingBuild& b) {
  for (std::size_t i = 0; i < b.roots.size(); ++i)
    if (lookupObject(b.roots[i]->id())) b.roots[i]->setActive(b.activeFlags[i]);
}

void SceneLoader::discard(World& world, PendingBuild& b) {
  for (GameObject* r : b.roots)
    if (lookupObject(r->id())) world.destroyImmediate(r);
  // With no roots left, a later activate() on the same build does nothing.
  b.roots.clear();
}

GameObject* instantiate(World& world, const json& doc, const std::string& name, const Vec3& position,
                        const Quat& rotation, GameObject* parent) {
  try {
    bool active = true;
    GameObject* o = buildTemplateTree(world, doc, name, parent, nullptr, active);
    // Placed before it is switched on, so whatever wakes with it finds it where it belongs.
    // Position and rotation replace the ones in the file; the file's scale stays.
    o->setPosition(position);
    o->setRotation(rotation);
    o->setActive(active);
    return o;
  } catch (const DataError& e) {
    log::error("scene", e.what());
    return nullptr;
  }
}

GameObject* instantiate(World& world, const TemplateRef& ref, const Vec3& position, const Quat& rotation,
                        GameObject* parent) {
  if (ref.empty()) {
    log::error("scene", "instantiate with an empty template reference");
    return nullptr;
  }
  // Named when its scene loaded; trying again would only say it at every spawn.
  if (const BrokenTemplates* broken = world.findSystem<BrokenTemplates>(); broken && broken->contains(ref.path))
    return nullptr;
  try {
    auto doc = loadDataFile(ref.path);
    // The call handles its own data errors, so the catch below is for a file that fails to load.
    // doc is held here until the tree is complete.
    return instantiate(world, *doc, ref.path, position, rotation, parent);
  } catch (const DataError& e) {
    log::error("scene", e.what());
    return nullptr;
  }
}

// Does nothing unless a SceneTemplateCheck is collecting, so reading the same fields at a later
// spawn adds nothing.
void noteTemplateField(const TemplateRef& ref, const LoadContext& ctx) {
  if (templateUses && !ref.empty()) templateUses->push_back({ref.path, ctx.file + ": " + ctx.pointer});
}

// Takes over the collecting and remembers who had it before, so checks can nest as long as they
// end in reverse order.
SceneTemplateCheck::SceneTemplateCheck(World& world) : world_(world), saved_(templateUses) { templateUses = &uses_; }

// If finish() was not reached, the collected uses are dropped unchecked and the list of broken
// templates stays as it was.
SceneTemplateCheck::~SceneTemplateCheck() { templateUses = saved_; }

void SceneTemplateCheck::finish() {
  if (finished_) return;
  finished_ = true;
  BrokenTemplates& broken = world_.system<BrokenTemplates>();
  // The list is made anew by each check, so a template that failed in an earlier scene gets
  // another chance.
  broken.paths_.clear();
  std::set<std::string> seen;
  // Checking a template notes the templates its own fields name: the list grows as it goes.
  for (std::size_t i = 0; i < uses_.size(); ++i) {
    // Tries a path once, under the first field that named it. It also ends loops: if A names B and
    // B names A, the list grows to A, B, A and the third entry is skipped.
    if (!seen.insert(uses_[i].path).second) continue;
    // A copy, because checkTemplate() can append to uses_ and move its elements, which would leave
    // a reference dangling.
    const TemplateUse use = uses_[i];
    std::string error;
    if (!checkTemplate(world_, TemplateRef{use.path}, error)) {
      broken.paths_.insert(use.path);
      log::error("scene",
                 use.where + ": template \"" + use.path + "\" cannot be instantiated; it is left out: " + error);
    }
  }
  // Not before the loop is over: until then the templates being checked must still note their own
  // uses in uses_.
  templateUses = saved_;
  uses_.clear();
}

// Tests a template by building it for real, without a parent, and destroying it again. The root is
// never switched on, and its active flag is dropped. The error text is set only when the result is
// false.
bool checkTemplate(World& world, const TemplateRef& ref, std::string& error) {
  if (ref.empty()) {
    error = "an empty template reference";
    return false;
  }
  try {
    auto doc = loadDataFile(ref.path);
    std::vector<GameObject*> made;
    bool active = true;
    buildTemplateTree(world, *doc, ref.path, nullptr, &made, active);
    for (auto it = made.rbegin(); it != made.rend(); ++it)
      if (lookupObject((*it)->id())) world.destroyImmediate(*it);
    return true;
  } catch (const DataError& e) {
    error = e.what();
    return false;
  }
}

}  // namespace engine
