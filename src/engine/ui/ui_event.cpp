/*
 * Loads scene bindings from JSON and later calls them by method name. Loading resolves each target
 * and checks that the method exists, so a wrong name fails there through ctx.fail, and the code
 * after each check relies on fail not returning. At call time the behaviour is looked up again,
 * because the target may have changed or gone; problems are then logged instead of stopping the
 * event.
 */
#include "engine/ui/ui_event.h"

#include "engine/core/log.h"
#include "engine/scene/behaviour.h"
#include "engine/scene/type_info.h"

namespace engine::ui {
namespace {

// An empty type accepts any behaviour; otherwise the type name must match exactly. A behaviour
// without type info never matches.
bool hasMethod(const Behaviour& b, const std::string& type, const std::string& method) {
  const TypeInfo* t = b.typeInfo();
  if (!t) return false;
  if (!type.empty() && t->name != type) return false;
  return t->method(method) != nullptr;
}

Value readArg(const nlohmann::json& j, LoadContext& ctx) {
  if (j.is_boolean()) return j.get<bool>();
  // Integers are tested before numbers in general, which would match them too: 3 arrives as an
  // int, 3.0 as a float. The range is checked before narrowing, so 2147483648 fails rather than
  // wraps.
  if (j.is_number_integer()) {
    const auto v = j.get<long long>();
    if (v < INT32_MIN || v > INT32_MAX) ctx.fail("integer argument out of range: " + describeJson(j));
    return static_cast<int>(v);
  }
  if (j.is_number()) return j.get<float>();
  if (j.is_string()) return j.get<std::string>();
  if (j.is_array() && j.size() == 3) {
    Vec3 v;
    readFloats(&v.x, 3, j, ctx);
    return v;
  }
  ctx.fail("a binding argument is true/false, a number, a string or [x, y, z], got " + describeJson(j));
}

void readBinding(EventBinding& b, const nlohmann::json& j, LoadContext& ctx) {
  if (!j.is_object()) ctx.fail("expected a binding {\"target\": ..., \"method\": ...}, got " + describeJson(j));
  // Unknown keys are refused so that a slip such as "args" is reported instead of being dropped;
  // "comment" is accepted and ignored.
  for (auto it = j.begin(); it != j.end(); ++it)
    if (it.key() != "target" && it.key() != "method" && it.key() != "arg" && it.key() != "type" &&
        it.key() != "comment") {
      LoadContext::Scope s(ctx, it.key());
      ctx.fail("unknown binding key \"" + it.key() + "\" (expected target, method, arg, type)");
    }
  if (!j.contains("target") || !j["target"].is_string()) ctx.fail("a binding needs a \"target\" object path");
  if (!j.contains("method") || !j["method"].is_string() || j["method"].get<std::string>().empty())
    ctx.fail("a binding needs a \"method\" name");
  b.targetPath = j["target"].get<std::string>();
  b.method = j["method"].get<std::string>();
  if (j.contains("type")) {
    LoadContext::Scope s(ctx, "type");
    if (!j["type"].is_string()) ctx.fail("expected a behaviour type name, got " + describeJson(j["type"]));
    b.type = j["type"].get<std::string>();
    if (!findType(b.type)) ctx.fail("unknown behaviour type \"" + b.type + "\"");
  }
  {
    // The block ends this scope before "arg" is read, so an argument error is not reported under
    // "target".
    LoadContext::Scope s(ctx, "target");
    GameObject* target = ctx.resolveObject(b.targetPath);
    if (!target) ctx.fail("no object at path \"" + b.targetPath + "\"");
    b.target = target;
    bool found = false;
    for (const auto& beh : target->behaviours())
      if (hasMethod(*beh, b.type, b.method)) found = true;
    if (!found)
      ctx.fail("object \"" + b.targetPath + "\" has no " + (b.type.empty() ? std::string("behaviour") : b.type) +
               " with a method \"" + b.method + "\"");
  }
  // A null "arg" counts as none: hasArg stays false and the method gets the event's own value.
  if (j.contains("arg") && !j["arg"].is_null()) {
    LoadContext::Scope s(ctx, "arg");
    b.arg = readArg(j["arg"], ctx);
    b.hasArg = true;
  }
}

}  // namespace

void EventBinding::call(const Value& eventValue) const {
  GameObject* o = target.get();
  if (!o || !o->alive()) {
    log::debug("ui", "binding " + targetPath + "." + method + " skipped: its target is gone");
    return;
  }
  for (const auto& b : o->behaviours())
    if (hasMethod(*b, type, method)) {
      try {
        // A fixed argument wins over the event's value: with "arg" 3, a slider at 0.5 passes 3;
        // without it, 0.5.
        b->callMethod(method, hasArg ? arg : eventValue);
      } catch (const std::exception& e) {
        log::error("ui", "binding " + targetPath + "." + method + " failed: " + e.what());
      }
      // Only the first match is called, even if it threw. Leaving here also keeps the loop from
      // walking on through a behaviour list the method may have changed.
      return;
    }
  log::warn("ui", "binding " + targetPath + "." + method + ": no behaviour there has that method any more");
}

namespace detail {

void listenerFailed(const char* what) { log::error("ui", std::string("event listener failed: ") + what); }

void readBindings(std::vector<EventBinding>& out, const nlohmann::json& j, LoadContext& ctx) {
  // Reading replaces earlier bindings, and null leaves the list empty.
  out.clear();
  if (j.is_null()) return;
  if (j.is_object()) {
    out.emplace_back();
    readBinding(out.back(), j, ctx);
    return;
  }
  if (!j.is_array()) ctx.fail("expected a list of bindings, got " + describeJson(j));
  out.resize(j.size());
  for (std::size_t i = 0; i < j.size(); ++i) {
    // The index goes into the scope, so an error names the list entry it came from.
    LoadContext::Scope s(ctx, std::to_string(i));
    readBinding(out[i], j[i], ctx);
  }
}

}  // namespace detail
}  // namespace engine::ui
