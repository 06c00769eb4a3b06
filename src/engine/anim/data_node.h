#pragma once
// Reading animation data files: a JSON value together with its file and JSON pointer, so
// every complaint names exactly what is wrong and where (DataError). Internal to anim/.
#include <initializer_list>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/core/math.h"
#include "engine/scene/field_traits.h"
#include "engine/scene/value.h"

namespace engine::anim_detail {

class DataNode {
 public:
  DataNode(const nlohmann::json& j, std::string file, std::string pointer = {})
      : j_(&j), file_(std::move(file)), pointer_(std::move(pointer)) {}

  const nlohmann::json& json() const { return *j_; }
  const std::string& file() const { return file_; }
  const std::string& pointer() const { return pointer_; }

  [[noreturn]] void fail(const std::string& what) const { throw DataError(file_, pointer_, what); }

  bool isObject() const { return j_->is_object(); }
  bool isArray() const { return j_->is_array(); }
  bool isString() const { return j_->is_string(); }
  bool has(std::string_view key) const { return j_->is_object() && j_->contains(key); }
  std::size_t size() const { return j_->size(); }

  // A member that must be there.
  DataNode operator[](std::string_view key) const;
  DataNode operator[](std::size_t index) const;

  void expectObject(const char* what) const;
  void expectArray(const char* what) const;
  // Members other than these are typos, reported as such.
  void allowOnly(std::initializer_list<std::string_view> keys) const;

  float number() const;  // finite
  float number(float lo, float hi) const;
  int integer() const;
  bool boolean() const;
  std::string string() const;
  Vec3 vec3() const;
  Value value() const;  // an event argument: bool, integer, number, string or [x, y, z]

  // Optional members with a default.
  float number(std::string_view key, float fallback, float lo, float hi) const;
  bool boolean(std::string_view key, bool fallback) const;
  std::string string(std::string_view key, const std::string& fallback) const;

 private:
  const nlohmann::json* j_;
  std::string file_;
  std::string pointer_;
};

// "a/b" -> "a~1b": JSON pointer escaping for member names.
std::string escapePointer(std::string_view key);

// 0.5 rather than 0.500000, for messages.
std::string shortNumber(float v);

// Asset paths in data stay inside the asset folder.
bool safeAssetPath(std::string_view path);

}  // namespace engine::anim_detail
