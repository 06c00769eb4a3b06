#pragma once
// The one reader of the game's data files (scenes, templates, sounds, animation clips and
// controllers, the touch layout, mesh and icon tables). A file is JSON with comments; it is
// read once and cached by its path under the asset folder. Whatever is wrong with it, from a
// missing file or a stray byte to a number no double holds or nesting deep enough to run a
// recursive reader out of stack, comes out as one DataError:
//
//   <file>: <json pointer>: <what is wrong>
//
// DataNode reads typed values out of a parsed document with the same messages, so every
// loader names the place of a fault the same way.
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/core/math.h"
#include "engine/scene/value.h"

namespace engine {

// A data file error: the file, the JSON pointer of the offending value, and what is wrong.
class DataError : public std::runtime_error {
 public:
  DataError(std::string file, std::string pointer, const std::string& what)
      : std::runtime_error(file + ": " + (pointer.empty() ? "/" : pointer) + ": " + what),
        file_(std::move(file)),
        pointer_(std::move(pointer)) {}
  const std::string& file() const { return file_; }
  const std::string& pointer() const { return pointer_; }

 private:
  std::string file_, pointer_;
};

// Arrays and objects nested deeper than this are refused while the text is parsed, before
// anything walks the document recursively.
inline constexpr int kMaxDataDepth = 256;
// The most of a value or a piece of text a message quotes.
inline constexpr std::size_t kMaxQuote = 60;

// Parses the text of a data file; throws DataError naming the file and the pointer of the
// value the parser was in when it stopped.
nlohmann::json parseDataText(std::string_view text, const std::string& file);
// The parsed file at a path relative to the asset folder, cached (data files do not change
// while the game runs); throws DataError. A file that is not there reads "no such file".
std::shared_ptr<const nlohmann::json> loadDataFile(const std::string& relativePath);
// For optional files: whether there is one to read.
bool dataFileExists(const std::string& relativePath);
void clearDataFileCache();

// A key as one step of a JSON pointer ("~" and "/" escaped), for error messages.
std::string escapeJsonPointer(std::string_view key);
// A value as a message quotes it: compact JSON, at most kMaxQuote characters.
std::string describeJson(const nlohmann::json& j);
// Raw text as a message quotes it: at most kMaxQuote characters, bytes outside printable
// ASCII written as \xNN.
std::string quoteText(std::string_view text);
// 0.5 rather than 0.500000, for messages.
std::string shortNumber(double v);
// Asset paths in data stay inside the asset folder: relative, no "..", no backslashes.
bool isSafeAssetPath(std::string_view path);

// A value of a parsed document together with its file and JSON pointer, so every complaint
// names exactly what is wrong and where.
class DataNode {
 public:
  DataNode(const nlohmann::json& j, std::string file, std::string pointer = {})
      : j_(&j), file_(std::move(file)), pointer_(std::move(pointer)) {}

  const nlohmann::json& json() const { return *j_; }
  const std::string& file() const { return file_; }
  const std::string& pointer() const { return pointer_; }
  // The pointer of a member of this object, present or not.
  std::string pointerOf(std::string_view key) const { return pointer_ + "/" + escapeJsonPointer(key); }

  [[noreturn]] void fail(const std::string& what) const { throw DataError(file_, pointer_, what); }

  bool isObject() const { return j_->is_object(); }
  bool isArray() const { return j_->is_array(); }
  bool isString() const { return j_->is_string(); }
  bool has(std::string_view key) const { return j_->is_object() && j_->contains(key); }
  std::size_t size() const { return j_->size(); }

  // A member that must be there (a missing one is reported at this object).
  DataNode operator[](std::string_view key) const;
  DataNode operator[](std::size_t index) const;

  void expectObject(const char* what) const;
  void expectArray(const char* what) const;
  // Members other than these (and "comment") are typos, reported as such.
  void allowOnly(std::initializer_list<std::string_view> keys) const;

  float number() const;  // finite, at most 1e9 either way
  float number(float lo, float hi) const;
  int integer() const;
  int integer(int lo, int hi) const;
  bool boolean() const;
  std::string string() const;
  Vec2 vec2() const;
  Vec3 vec3() const;
  Value value() const;  // an event argument: bool, integer, number, string or [x, y, z]
  // A name out of a table of (name, value) pairs.
  template <class Names>
  auto choice(const Names& names) const -> decltype(std::begin(names)->second) {
    if (j_->is_string())
      for (const auto& [name, value] : names)
        if (j_->get_ref<const std::string&>() == name) return value;
    std::string list;
    for (const auto& [name, value] : names) list += std::string(list.empty() ? "" : ", ") + name;
    fail("unknown value " + describeJson(*j_) + " (expected one of " + list + ")");
  }

  // Optional members with a default.
  float number(std::string_view key, float fallback, float lo, float hi) const;
  int integer(std::string_view key, int fallback, int lo, int hi) const;
  bool boolean(std::string_view key, bool fallback) const;
  std::string string(std::string_view key, const std::string& fallback) const;

 private:
  const nlohmann::json* j_;
  std::string file_;
  std::string pointer_;
};

}  // namespace engine
