/*
 * Gives checked, typed access to JSON in which each node knows its file and JSON pointer. Indexing
 * yields a child node with a longer pointer, so a failure deep in a document names the exact spot.
 * The readers test kind and range before converting, and rely on fail to throw rather than return.
 * The overloads with a fallback use it only when the key is absent; a present but wrong value
 * still fails.
 */
#include "engine/anim/data_node.h"

#include <cmath>
#include <sstream>

#include "engine/scene/field_traits.h"

namespace engine::anim_detail {

// Stream formatting keeps six significant digits and drops trailing zeros: 0.2f prints as 0.2,
// where std::to_string would give 0.200000.
std::string shortNumber(float v) {
  std::ostringstream s;
  s << v;
  return s.str();
}

// Refuses ".." anywhere, not just as a whole path segment, so a name like "a..b.json" is turned
// down too.
bool safeAssetPath(std::string_view p) {
  return !p.empty() && p[0] != '/' && p.find("..") == std::string_view::npos && p.find('\\') == std::string_view::npos;
}

// A missing key is an error, so callers ask has() first for optional members.
DataNode DataNode::operator[](std::string_view key) const {
  if (!j_->is_object()) fail("expected an object, got " + describeJson(*j_));
  auto it = j_->find(key);
  if (it == j_->end()) fail("missing \"" + std::string(key) + "\"");
  return DataNode(*it, file_, pointer_ + "/" + escapeJsonPointer(key));
}

DataNode DataNode::operator[](std::size_t index) const {
  if (!j_->is_array() || index >= j_->size()) fail("expected a list with an item " + std::to_string(index));
  return DataNode((*j_)[index], file_, pointer_ + "/" + std::to_string(index));
}

void DataNode::expectObject(const char* what) const {
  if (!j_->is_object()) fail(std::string("expected ") + what + " (an object), got " + describeJson(*j_));
}

void DataNode::expectArray(const char* what) const {
  if (!j_->is_array()) fail(std::string("expected ") + what + " (a list), got " + describeJson(*j_));
}

// "comment" is accepted in any object. The failure is raised on the unknown member's own node, so
// the pointer leads to the typo and not to its parent.
void DataNode::allowOnly(std::initializer_list<std::string_view> keys) const {
  expectObject("an object");
  for (auto it = j_->begin(); it != j_->end(); ++it) {
    if (it.key() == "comment") continue;
    bool known = false;
    for (auto k : keys) known = known || k == it.key();
    if (known) continue;
    std::string list;
    for (auto k : keys) list += std::string(list.empty() ? "" : ", ") + std::string(k);
    DataNode(it.value(), file_, pointer_ + "/" + escapeJsonPointer(it.key()))
        .fail("unknown member \"" + it.key() + "\" (expected " + (list.empty() ? "none" : list) + ")");
  }
}

float DataNode::number() const {
  if (!j_->is_number()) fail("expected a number, got " + describeJson(*j_));
  const double v = j_->get<double>();
  // Tested as a double, before narrowing to float can round the value.
  if (!std::isfinite(v) || std::abs(v) > 1e9) fail("number out of range: " + describeJson(*j_));
  return static_cast<float>(v);
}

// Both bounds are inclusive.
float DataNode::number(float lo, float hi) const {
  const float v = number();
  if (v < lo || v > hi) fail("number " + describeJson(*j_) + " outside " + shortNumber(lo) + ".." + shortNumber(hi));
  return v;
}

int DataNode::integer() const {
  // nlohmann::json tells 2 from 2.0 by how it is written, so 2.0 is refused here.
  if (!j_->is_number_integer()) fail("expected an integer, got " + describeJson(*j_));
  const long long v = j_->get<long long>();
  // The range is symmetric: -2147483648 is refused, so a result can always be negated without
  // overflow.
  if (v < -2147483647LL || v > 2147483647LL) fail("integer out of range: " + describeJson(*j_));
  return static_cast<int>(v);
}

bool DataNode::boolean() const {
  if (!j_->is_boolean()) fail("expected true or false, got " + describeJson(*j_));
  return j_->get<bool>();
}

std::string DataNode::string() const {
  if (!j_->is_string()) fail("expected a string, got " + describeJson(*j_));
  return j_->get<std::string>();
}

Vec3 DataNode::vec3() const {
  if (!j_->is_array() || j_->size() != 3) fail("expected [x, y, z], got " + describeJson(*j_));
  // Each component goes through its own child node, so a bad y is reported at ".../1".
  return Vec3((*this)[0].number(), (*this)[1].number(), (*this)[2].number());
}

Value DataNode::value() const {
  if (j_->is_boolean()) return j_->get<bool>();
  // Must precede is_number, which is also true for integers: 3 becomes an int, 3.0 a float.
  if (j_->is_number_integer()) return integer();
  if (j_->is_number()) return number();
  if (j_->is_string()) return j_->get<std::string>();
  if (j_->is_array()) return vec3();
  fail("expected an argument (true/false, a number, a string or [x, y, z]), got " + describeJson(*j_));
}

// lo and hi apply to a value from the file; the fallback is returned unchecked.
float DataNode::number(std::string_view key, float fallback, float lo, float hi) const {
  return has(key) ? (*this)[key].number(lo, hi) : fallback;
}

bool DataNode::boolean(std::string_view key, bool fallback) const {
  return has(key) ? (*this)[key].boolean() : fallback;
}

std::string DataNode::string(std::string_view key, const std::string& fallback) const {
  return has(key) ? (*this)[key].string() : fallback;
}

}  // namespace engine::anim_detail
