#pragma once
// How each kind of data field is read from a scene or template file. A field can be a
// number, flag, string, vector, colour, rotation, a reference to another object of the same
// file (by path), a behaviour on such an object, a template file, a named asset, a list of
// any of these, or a record that describes its own fields.
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/math.h"
#include "engine/scene/data_file.h"
#include "engine/scene/game_object.h"
#include "engine/scene/object.h"
#include "engine/scene/value.h"

namespace engine {

struct FieldInfo;
template <class Owner, class Base>
class Fields;

// A template file, instantiated with World-level helpers (see scene_loader.h).
struct TemplateRef {
  std::string path;  // relative to the asset root, e.g. "templates/zombie_walker.json"
  bool empty() const { return path.empty(); }
  bool operator==(const TemplateRef&) const = default;
};

// A named asset (mesh, clip, sprite, sound) that its own layer resolves by name.
struct AssetRef {
  std::string name;
  bool empty() const { return name.empty(); }
  bool operator==(const AssetRef&) const = default;
};

class LoadContext {
 public:
  virtual ~LoadContext() = default;
  // The object at a path relative to the file's roots ("Player/Camera"), or null.
  virtual GameObject* resolveObject(const std::string& path) = 0;

  std::string file;
  std::string pointer;  // JSON pointer of the value being read

  [[noreturn]] void fail(const std::string& what) const { throw DataError(file, pointer, what); }
  // Descends into a member or element for the duration of a read.
  struct Scope {
    Scope(LoadContext& c, const std::string& part) : ctx(c), saved(c.pointer) {
      c.pointer += '/';
      c.pointer += escapeJsonPointer(part);
    }
    ~Scope() { ctx.pointer = saved; }
    LoadContext& ctx;
    std::string saved;
  };
};

template <class F, class Enable = void>
struct FieldTraits;

template <>
struct FieldTraits<bool> {
  static const char* kind() { return "bool"; }
  static void read(bool& out, const nlohmann::json& j, LoadContext& ctx) {
    if (!j.is_boolean()) ctx.fail("expected true or false, got " + describeJson(j));
    out = j.get<bool>();
  }
};

template <class N>
struct FieldTraits<N, std::enable_if_t<std::is_integral_v<N> && !std::is_same_v<N, bool>>> {
  static const char* kind() { return "integer"; }
  static void read(N& out, const nlohmann::json& j, LoadContext& ctx) {
    if (!j.is_number_integer()) ctx.fail("expected an integer, got " + describeJson(j));
    // Beyond the signed range the value is held unsigned and would wrap when read signed.
    if (j.is_number_unsigned() && j.get<unsigned long long>() > std::numeric_limits<long long>::max())
      ctx.fail("integer out of range: " + describeJson(j));
    const auto v = j.get<long long>();
    if (v < static_cast<long long>(std::numeric_limits<N>::min()) ||
        v > static_cast<long long>(std::numeric_limits<N>::max()))
      ctx.fail("integer out of range: " + std::to_string(v));
    out = static_cast<N>(v);
  }
};

template <class N>
struct FieldTraits<N, std::enable_if_t<std::is_floating_point_v<N>>> {
  static const char* kind() { return "number"; }
  static void read(N& out, const nlohmann::json& j, LoadContext& ctx) {
    if (!j.is_number()) ctx.fail("expected a number, got " + describeJson(j));
    const N v = j.get<N>();
    if (!std::isfinite(v)) ctx.fail("number out of range: " + describeJson(j));
    out = v;
  }
};

template <>
struct FieldTraits<std::string> {
  static const char* kind() { return "string"; }
  static void read(std::string& out, const nlohmann::json& j, LoadContext& ctx) {
    if (!j.is_string()) ctx.fail("expected a string, got " + describeJson(j));
    out = j.get<std::string>();
  }
};

void readFloats(float* out, int n, const nlohmann::json& j, LoadContext& ctx);

template <>
struct FieldTraits<Vec2> {
  static const char* kind() { return "[x, y]"; }
  static void read(Vec2& out, const nlohmann::json& j, LoadContext& ctx) { readFloats(&out.x, 2, j, ctx); }
};
template <>
struct FieldTraits<Vec3> {
  static const char* kind() { return "[x, y, z]"; }
  static void read(Vec3& out, const nlohmann::json& j, LoadContext& ctx) { readFloats(&out.x, 3, j, ctx); }
};
template <>
struct FieldTraits<Vec4> {
  static const char* kind() { return "[x, y, z, w]"; }
  static void read(Vec4& out, const nlohmann::json& j, LoadContext& ctx) { readFloats(&out.x, 4, j, ctx); }
};
// Euler angles in degrees.
template <>
struct FieldTraits<Quat> {
  static const char* kind() { return "[pitch, yaw, roll]"; }
  static void read(Quat& out, const nlohmann::json& j, LoadContext& ctx) {
    Vec3 e;
    readFloats(&e.x, 3, j, ctx);
    out = eulerDegrees(e);
  }
};
// [r, g, b] or [r, g, b, a] in 0..1, or "#rrggbb" / "#rrggbbaa".
template <>
struct FieldTraits<Color> {
  static const char* kind() { return "colour"; }
  static void read(Color& out, const nlohmann::json& j, LoadContext& ctx);
};

template <>
struct FieldTraits<Handle<GameObject>> {
  static const char* kind() { return "object path"; }
  static void read(Handle<GameObject>& out, const nlohmann::json& j, LoadContext& ctx) {
    if (j.is_null()) {
      out = nullptr;
      return;
    }
    if (!j.is_string()) ctx.fail("expected an object path, got " + describeJson(j));
    GameObject* o = ctx.resolveObject(j.get<std::string>());
    if (!o) ctx.fail("no object at path \"" + j.get<std::string>() + "\"");
    out = o;
  }
};

// A behaviour on the object at a path: the first of that type on it.
template <class T>
struct FieldTraits<Handle<T>, std::enable_if_t<std::is_base_of_v<Behaviour, T>>> {
  static const char* kind() { return "behaviour path"; }
  static void read(Handle<T>& out, const nlohmann::json& j, LoadContext& ctx) {
    Handle<GameObject> o;
    FieldTraits<Handle<GameObject>>::read(o, j, ctx);
    if (!o) {
      out = nullptr;
      return;
    }
    T* c = o->template getComponent<T>();
    if (!c) ctx.fail("object \"" + j.get<std::string>() + "\" has no behaviour of the expected type");
    out = c;
  }
};

// Called for every template reference a field reads; while a scene loads, the loader keeps
// them so that each template the scene may instantiate later is checked at once.
void noteTemplateField(const TemplateRef& ref, const LoadContext& ctx);

template <>
struct FieldTraits<TemplateRef> {
  static const char* kind() { return "template file"; }
  static void read(TemplateRef& out, const nlohmann::json& j, LoadContext& ctx);
};

template <>
struct FieldTraits<AssetRef> {
  static const char* kind() { return "asset name"; }
  static void read(AssetRef& out, const nlohmann::json& j, LoadContext& ctx) {
    if (j.is_null()) {
      out = {};
      return;
    }
    if (!j.is_string()) ctx.fail("expected an asset name, got " + describeJson(j));
    out.name = j.get<std::string>();
  }
};

// Enums are written by name when the enum has an `EnumNames` table, else as integers.
template <class E>
struct EnumNames;  // specialise with: static constexpr std::pair<const char*, E> values[] = {...};

template <class E>
concept HasEnumNames = requires {
  EnumNames<E>::values;
};

template <class E>
struct FieldTraits<E, std::enable_if_t<std::is_enum_v<E>>> {
  static const char* kind() { return "enum"; }
  static void read(E& out, const nlohmann::json& j, LoadContext& ctx) {
    if constexpr (HasEnumNames<E>) {
      if (j.is_string()) {
        for (const auto& [name, value] : EnumNames<E>::values)
          if (j.get<std::string>() == name) {
            out = value;
            return;
          }
        std::string names;
        for (const auto& [name, value] : EnumNames<E>::values) names += std::string(names.empty() ? "" : ", ") + name;
        ctx.fail("unknown value " + describeJson(j) + " (expected one of " + names + ")");
      }
    }
    if (!j.is_number_integer()) ctx.fail("expected an enum name or integer, got " + describeJson(j));
    int v = 0;
    FieldTraits<int>::read(v, j, ctx);
    out = static_cast<E>(v);
  }
};

template <class X>
struct FieldTraits<std::vector<X>> {
  static const char* kind() { return "list"; }
  static void read(std::vector<X>& out, const nlohmann::json& j, LoadContext& ctx) {
    if (!j.is_array()) ctx.fail("expected a list, got " + describeJson(j));
    out.clear();
    out.resize(j.size());
    for (std::size_t i = 0; i < j.size(); ++i) {
      LoadContext::Scope s(ctx, std::to_string(i));
      FieldTraits<X>::read(out[i], j[i], ctx);
    }
  }
};

template <class X>
struct FieldTraits<std::optional<X>> {
  static const char* kind() { return FieldTraits<X>::kind(); }
  static void read(std::optional<X>& out, const nlohmann::json& j, LoadContext& ctx) {
    if (j.is_null()) {
      out.reset();
      return;
    }
    X x{};
    FieldTraits<X>::read(x, j, ctx);
    out = std::move(x);
  }
};

// Reads an object's members into fields described by FieldInfo (shared by records and
// behaviours): unknown members are errors, numeric ranges are checked.
void readFieldsInto(void* owner, const std::vector<FieldInfo>& fields, const nlohmann::json& j, LoadContext& ctx,
                    const std::string& ownerName);

template <class R>
concept DescribedRecord = requires(Fields<R, R>& f) {
  R::describe(f);
};

template <class R>
struct FieldTraits<R, std::enable_if_t<DescribedRecord<R>>> {
  static const char* kind() { return "record"; }
  static const std::vector<FieldInfo>& fields() {
    static const std::vector<FieldInfo> list = [] {
      std::vector<FieldInfo> v;
      Fields<R, R> f(v);
      R::describe(f);
      return v;
    }();
    return list;
  }
  static void read(R& out, const nlohmann::json& j, LoadContext& ctx) {
    readFieldsInto(&out, fields(), j, ctx, "record");
  }
};

// Converts a message argument to a method's parameter type; false when it cannot.
bool valueAs(const Value& v, bool& out);
bool valueAs(const Value& v, int& out);
bool valueAs(const Value& v, float& out);
bool valueAs(const Value& v, std::string& out);
bool valueAs(const Value& v, Vec3& out);
bool valueAs(const Value& v, Handle<GameObject>& out);
bool valueAs(const Value& v, GameObject*& out);
bool valueAs(const Value& v, Value& out);
void logBadArgument(const Behaviour& b, const std::string& method);

}  // namespace engine
