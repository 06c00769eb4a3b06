/*
 * Turns member pointers into type-erased readers and callers held in a TypeInfo. The macro
 * registers a type during static initialisation with its factory and hook bits; the describing
 * body runs later, on first lookup, and fills the TypeInfo through a TypeBuilder. Fields does the
 * field half alone, so plain records can use it without being behaviours.
 */
#pragma once
// Registration of behaviour types and data records. Each type registers once, in its .cpp
// next to its definitions:
//
//   ROTLINE_BEHAVIOUR(Enemy) {
//     t.field("speed", &Enemy::speed).range(0, 20);
//     t.method("GotHit", &Enemy::GotHit);
//   }
//
// That single description serves the scene loader, scheduled calls, messages, animation
// events and UI bindings. Records (plain structs inside fields) describe themselves with
// `static void describe(engine::Fields<R>& f)`.
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>

#include "engine/scene/field_traits.h"
#include "engine/scene/type_info.h"

namespace engine {

template <class Owner, class Base = Owner>
class Fields {
 public:
  explicit Fields(std::vector<FieldInfo>& out) : out_(out) {}

  template <class F, class C>
  requires std::is_base_of_v<C, Owner> FieldInfo& field(std::string name, F C::*member) {
    FieldInfo info;
    info.name = name;
    info.kind = FieldTraits<F>::kind();
    info.read = [member](void* owner, const nlohmann::json& j, LoadContext& ctx) {
      Owner* self = castOwner(owner);
      FieldTraits<F>::read(self->*member, j, ctx);
    };
    out_.push_back(std::move(info));
    // Points into the vector, so it holds only until the next field is added: chain range() on it
    // at once rather than keeping it.
    FieldInfo& added = out_.back();
    return added;
  }

 protected:
  // A behaviour's void* must have been made from a Behaviour*: the cast goes back through that
  // type first, since with several bases the derived object may start at another address. A
  // record's pointer is cast straight back.
  static Owner* castOwner(void* owner) {
    if constexpr (std::is_base_of_v<Behaviour, Owner>)
      return static_cast<Owner*>(static_cast<Behaviour*>(owner));
    else
      return static_cast<Owner*>(owner);
  }
  std::vector<FieldInfo>& out_;
};

template <class T>
class TypeBuilder : public Fields<T> {
 public:
  explicit TypeBuilder(TypeInfo& info) : Fields<T>(info.fields), info_(info) {}

  // Calls by name: no argument, or one argument converted from the message's value.
  template <class C, class R>
  void method(std::string name, R (C::*fn)()) {
    info_.methods.push_back({std::move(name), [fn](Behaviour& b, const Value&) { (static_cast<T&>(b).*fn)(); }});
  }
  template <class C, class R, class A>
  void method(std::string name, R (C::*fn)(A)) {
    using Arg = std::remove_cvref_t<A>;
    // The argument is held by value, so a method taking const std::string& gets a local
    // std::string that lives through the call. A value that does not convert is logged and the
    // method is not called.
    info_.methods.push_back({name, [fn, name](Behaviour& b, const Value& v) {
                               Arg arg{};
                               if (!valueAs(v, arg)) {
                                 logBadArgument(b, name);
                                 return;
                               }
                               (static_cast<T&>(b).*fn)(arg);
                             }});
  }
  // Takes every field and method of a registered base type.
  template <class B>
  void inherit() {
    static_assert(std::is_base_of_v<B, T>);
    const TypeInfo* base = registeredTypeOf(typeid(B));
    if (!base) return;
    for (const auto& f : base->fields) info_.fields.push_back(f);
    // Methods are searched from the back, so inherit() has to come before the type's own methods
    // for those to shadow the base's.
    for (const auto& m : base->methods) info_.methods.push_back(m);
  }

 private:
  TypeInfo& info_;
};

namespace registry_detail {
using Describe = std::function<void(TypeInfo&)>;
bool add(std::string name, std::type_index type, std::function<std::unique_ptr<Behaviour>()> create,
         std::uint32_t hooks, Describe describe);

// The type of &T::update names the class that declares it: it stays void (Behaviour::*)() unless T
// or a class in between declares its own, and only then is the bit set.
template <class T>
std::uint32_t hooksOf() {
  std::uint32_t hooks = 0;
  if constexpr (!std::is_same_v<decltype(&T::update), void (Behaviour::*)()>) hooks |= kHookUpdate;
  if constexpr (!std::is_same_v<decltype(&T::fixedUpdate), void (Behaviour::*)()>) hooks |= kHookFixedUpdate;
  if constexpr (!std::is_same_v<decltype(&T::lateUpdate), void (Behaviour::*)()>) hooks |= kHookLateUpdate;
  return hooks;
}

template <class T>
bool registerBehaviour(const char* name, void (*describe)(TypeBuilder<T>&)) {
  return add(
      name, typeid(T), [] { return std::unique_ptr<Behaviour>(std::make_unique<T>()); }, hooksOf<T>(),
      [describe](TypeInfo& info) {
        TypeBuilder<T> builder(info);
        describe(builder);
      });
}
}  // namespace registry_detail

}  // namespace engine

// Type is pasted into identifiers and also becomes the registered name, so it must be a plain name
// without "::".
#define ROTLINE_BEHAVIOUR(Type)                                                           \
  static void rotlineDescribe_##Type(::engine::TypeBuilder<Type>& t);                     \
  [[maybe_unused]] static const bool rotlineRegistered_##Type =                           \
      ::engine::registry_detail::registerBehaviour<Type>(#Type, &rotlineDescribe_##Type); \
  static void rotlineDescribe_##Type([[maybe_unused]] ::engine::TypeBuilder<Type>& t)
