/*
 * Turns JSON values into typed fields and message values into method parameters. readFieldsInto
 * matches each member of a JSON object to a FieldInfo, checks its range and passes the value to
 * that field's read, while the readers here handle float lists, colours and template paths. They
 * report bad input through ctx.fail, which throws with the current JSON pointer, so nothing after
 * a failure runs, but whatever was stored before it stays. The valueAs overloads do not report:
 * they return false on a type mismatch and leave the reaction to the caller.
 */
#include "engine/scene/field_traits.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/scene/behaviour.h"
#include "engine/scene/type_info.h"

namespace engine {

// Needs room for n consecutive floats at out. Elements are stored as they pass, so a failure at
// index 2 leaves 0 and 1 already overwritten.
void readFloats(float* out, int n, const nlohmann::json& j, LoadContext& ctx) {
  if (!j.is_array() || static_cast<int>(j.size()) != n)
    ctx.fail("expected a list of " + std::to_string(n) + " numbers, got " + describeJson(j));
  for (int i = 0; i < n; ++i) {
    if (!j[i].is_number()) ctx.fail("expected a number at index " + std::to_string(i) + ", got " + describeJson(j));
    // Tested after narrowing: 1e39 is finite as a JSON double but too large for a float.
    const float v = j[i].get<float>();
    if (!std::isfinite(v)) ctx.fail("number at index " + std::to_string(i) + " is not finite");
    out[i] = v;
  }
}

void FieldTraits<Color>::read(Color& out, const nlohmann::json& j, LoadContext& ctx) {
  if (j.is_string()) {
    const std::string s = j.get<std::string>();
    // Seven or nine characters are the '#' plus six or eight hex digits. The digits are checked
    // here because std::stoi would accept a sign or stop early at a bad character.
    const bool ok = (s.size() == 7 || s.size() == 9) && s[0] == '#' &&
                    s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos;
    if (!ok) ctx.fail("expected a colour \"#rrggbb\" or \"#rrggbbaa\", got " + describeJson(j));
    // Reads two hex digits from the given offset: "#ff8000" gives 255/255 = 1, 128/255 = about 0.5
    // and 0, with alpha 1 as there is no fourth pair.
    auto byte = [&](int at) { return static_cast<float>(std::stoi(s.substr(at, 2), nullptr, 16)) / 255.0f; };
    out = Color{byte(1), byte(3), byte(5), s.size() == 9 ? byte(7) : 1.0f};
    return;
  }
  if (!j.is_array() || (j.size() != 3 && j.size() != 4))
    ctx.fail("expected a colour [r, g, b] or [r, g, b, a], got " + describeJson(j));
  // The last element stays 1, so a three-number colour is opaque.
  float c[4] = {1, 1, 1, 1};
  readFloats(c, static_cast<int>(j.size()), j, ctx);
  out = Color{c[0], c[1], c[2], c[3]};
}

void FieldTraits<TemplateRef>::read(TemplateRef& out, const nlohmann::json& j, LoadContext& ctx) {
  if (j.is_null()) {
    // A null clears the reference and returns before noteTemplateField, so only real paths are
    // noted.
    out = {};
    return;
  }
  if (!j.is_string()) ctx.fail("expected a template file path, got " + describeJson(j));
  std::string p = j.get<std::string>();
  // Template paths stay inside the asset folder: data cannot point the loader elsewhere.
  if (!isSafeAssetPath(p)) ctx.fail("template path must be relative to the assets folder: \"" + p + "\"");
  out.path = std::move(p);
  noteTemplateField(out, ctx);
}

void readFieldsInto(void* owner, const std::vector<FieldInfo>& fields, const nlohmann::json& j, LoadContext& ctx,
                    const std::string& ownerName) {
  if (!j.is_object()) ctx.fail("expected an object of fields, got " + describeJson(j));
  for (auto it = j.begin(); it != j.end(); ++it) {
    // Entered before the lookup, so an unknown member is also reported under its own pointer.
    LoadContext::Scope scope(ctx, it.key());
    const FieldInfo* field = nullptr;
    // The scan does not stop at a match: if two entries share a name, the later one is used.
    for (const auto& f : fields)
      if (f.name == it.key()) field = &f;
    if (!field) ctx.fail(ownerName + " has no field \"" + it.key() + "\"");
    // Bounds are inclusive and either may be absent. Values that are not numbers skip this and are
    // judged by the field's own read. With a minimum of 0 and no maximum, -1 fails as outside [0,
    // inf].
    if ((field->min || field->max) && it.value().is_number()) {
      const double v = it.value().get<double>();
      if ((field->min && v < *field->min) || (field->max && v > *field->max)) {
        auto bound = [](const std::optional<double>& b, const char* none) {
          if (!b) return std::string(none);
          nlohmann::json n = *b;  // prints 10 as 10, 0.5 as 0.5
          return n.dump();
        };
        std::string msg = "value ";
        msg += describeJson(it.value());
        msg += " is outside [";
        msg += bound(field->min, "-inf");
        msg += ", ";
        msg += bound(field->max, "inf");
        msg += "]";
        ctx.fail(msg);
      }
    }
    // Only members present in the JSON are written; the owner's other fields keep the values they
    // had.
    field->read(owner, it.value(), ctx);
  }
}

// An int counts as true unless zero, and an empty value becomes false. A float is refused.
bool valueAs(const Value& v, bool& out) {
  if (auto* b = std::get_if<bool>(&v)) return out = *b, true;
  if (auto* i = std::get_if<int>(&v)) return out = *i != 0, true;
  if (std::holds_alternative<std::monostate>(v)) return out = false, true;
  return false;
}
bool valueAs(const Value& v, int& out) {
  if (auto* i = std::get_if<int>(&v)) return out = *i, true;
  // The cast drops the fraction toward zero: 2.9 becomes 2 and -2.9 becomes -2.
  if (auto* f = std::get_if<float>(&v)) return out = static_cast<int>(*f), true;
  if (auto* b = std::get_if<bool>(&v)) return out = *b ? 1 : 0, true;
  if (std::holds_alternative<std::monostate>(v)) return out = 0, true;
  return false;
}
bool valueAs(const Value& v, float& out) {
  if (auto* f = std::get_if<float>(&v)) return out = *f, true;
  if (auto* i = std::get_if<int>(&v)) return out = static_cast<float>(*i), true;
  if (std::holds_alternative<std::monostate>(v)) return out = 0.0f, true;
  return false;
}
bool valueAs(const Value& v, std::string& out) {
  if (auto* s = std::get_if<std::string>(&v)) return out = *s, true;
  if (std::holds_alternative<std::monostate>(v)) return out.clear(), true;
  return false;
}
bool valueAs(const Value& v, Vec3& out) {
  if (auto* p = std::get_if<Vec3>(&v)) return out = *p, true;
  if (std::holds_alternative<std::monostate>(v)) return out = Vec3(0.0f), true;
  return false;
}
bool valueAs(const Value& v, Handle<GameObject>& out) {
  if (auto* h = std::get_if<Handle<GameObject>>(&v)) return out = *h, true;
  if (std::holds_alternative<std::monostate>(v)) return out = nullptr, true;
  return false;
}
// True does not mean there is an object: an empty value or an empty handle succeeds with a null
// pointer.
bool valueAs(const Value& v, GameObject*& out) {
  Handle<GameObject> h;
  if (!valueAs(v, h)) return false;
  out = h.get();
  return true;
}
// A parameter of type Value takes the argument as it is, so this overload cannot fail.
bool valueAs(const Value& v, Value& out) {
  out = v;
  return true;
}

void logBadArgument(const Behaviour& b, const std::string& method) {
  log::warn("scene", "call of " + (b.typeInfo() ? b.typeInfo()->name : std::string("behaviour")) + "." + method +
                         " with an argument of the wrong type was dropped");
}

}  // namespace engine
