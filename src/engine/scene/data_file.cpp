#include "engine/scene/data_file.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>
#include <unordered_map>
#include <vector>

#include "engine/core/assets.h"

namespace engine {
namespace {

using json = nlohmann::json;

std::unordered_map<std::string, std::shared_ptr<const json>>& fileCache() {
  static std::unordered_map<std::string, std::shared_ptr<const json>> cache;
  return cache;
}

// Where the parser is, as a JSON pointer, kept up to date from its callback: a fault is
// named by its place in the document, not only by a line and column.
class ParsePosition {
 public:
  void enter(bool array) { frames_.push_back({array, 0, {}, false}); }
  void leave() {
    frames_.pop_back();
    advance();
  }
  void key(const std::string& k) {
    frames_.back().key = escapeJsonPointer(k);
    frames_.back().haveKey = true;
  }
  // A value of the innermost container is complete.
  void advance() {
    if (frames_.empty()) return;
    Frame& f = frames_.back();
    if (f.array)
      ++f.index;
    else
      f.haveKey = false;
  }
  int depth() const { return static_cast<int>(frames_.size()); }
  // The value being read: the next element of an array, the member after its key.
  std::string pointer() const {
    std::string p;
    for (const Frame& f : frames_) {
      if (f.array) {
        p += '/';
        p += std::to_string(f.index);
      } else if (f.haveKey) {
        p += '/';
        p += f.key;
      }
    }
    return p;
  }

 private:
  struct Frame {
    bool array;
    std::size_t index;
    std::string key;
    bool haveKey;
  };
  std::vector<Frame> frames_;
};

struct TooDeep {};

// nlohmann's messages start with "[json.exception.parse_error.101] "; the rest is kept, with
// the token it quotes cut to a short, printable excerpt.
std::string parserMessage(const std::string& what) {
  std::string text = what;
  if (!text.empty() && text[0] == '[')
    if (const auto close = text.find("] "); close != std::string::npos) text = text.substr(close + 2);
  auto open = text.find("last read: '");
  open = open == std::string::npos ? text.find('\'') : open + 11;
  auto end = text.find("'; expected ", open == std::string::npos ? 0 : open + 1);
  if (end == std::string::npos) end = text.rfind('\'');
  if (open != std::string::npos && end != std::string::npos && end > open)
    text = text.substr(0, open + 1) + quoteText(std::string_view(text).substr(open + 1, end - open - 1)) +
           text.substr(end);
  // The rest is nlohmann's own words; keep the message plain ASCII whatever happens.
  for (char& c : text)
    if (static_cast<unsigned char>(c) >= 0x80) c = '?';
  return text;
}

// Compact JSON of a value, stopping once more than `limit` characters are written: a huge or
// deeply nested value costs no more to quote than a short one (each level writes at least
// one character, so the recursion ends within limit levels).
void writeShort(const json& j, std::string& out, std::size_t limit) {
  if (out.size() > limit) return;
  switch (j.type()) {
    case json::value_t::array: {
      out += '[';
      bool first = true;
      for (const json& e : j) {
        if (out.size() > limit) return;
        if (!first) out += ',';
        first = false;
        writeShort(e, out, limit);
      }
      out += ']';
      return;
    }
    case json::value_t::object: {
      out += '{';
      bool first = true;
      for (auto it = j.begin(); it != j.end(); ++it) {
        if (out.size() > limit) return;
        if (!first) out += ',';
        first = false;
        out += json(it.key().substr(0, limit + 1)).dump(-1, ' ', false, json::error_handler_t::replace);
        out += ':';
        writeShort(it.value(), out, limit);
      }
      out += '}';
      return;
    }
    case json::value_t::string:
      // A document built in code may hold bytes that are not UTF-8: quote them, never throw.
      out += json(j.get_ref<const std::string&>().substr(0, limit + 1))
                 .dump(-1, ' ', false, json::error_handler_t::replace);
      return;
    default:
      out += j.dump();
      return;
  }
}

// Cuts text to at most `limit` bytes without splitting a UTF-8 sequence, marking the cut.
std::string cut(std::string s, std::size_t limit) {
  if (s.size() <= limit) return s;
  std::size_t at = limit - 3;
  while (at > 0 && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80) --at;
  return s.substr(0, at) + "...";
}

}  // namespace

std::string escapeJsonPointer(std::string_view key) {
  std::string out;
  out.reserve(key.size());
  for (char c : key) {
    if (c == '~')
      out += "~0";
    else if (c == '/')
      out += "~1";
    else
      out += c;
  }
  return out;
}

std::string describeJson(const json& j) {
  std::string s;
  writeShort(j, s, kMaxQuote);
  return cut(std::move(s), kMaxQuote);
}

std::string quoteText(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  std::size_t cutAt = 0;  // the last piece boundary that leaves room for "..."
  for (std::size_t i = 0; i < text.size() && out.size() <= kMaxQuote; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
    if (out.size() <= kMaxQuote - 3) cutAt = out.size();
    if (i + 1 == text.size() && out.size() <= kMaxQuote) return out;
  }
  return text.empty() ? out : out.substr(0, cutAt) + "...";
}

std::string shortNumber(double v) {
  std::ostringstream s;
  s << v;
  return s.str();
}

bool isSafeAssetPath(std::string_view p) {
  return !p.empty() && p[0] != '/' && p.find("..") == std::string_view::npos && p.find('\\') == std::string_view::npos;
}

namespace {
// The deepest nesting of lists and objects in a JSON text, strings and comments skipped as the
// parser skips them; counting stops once past limit.
int nestingDepth(std::string_view text, int limit) {
  int depth = 0, deepest = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      for (++i; i < text.size() && text[i] != '"'; ++i)
        if (text[i] == '\\') ++i;
    } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
      while (i < text.size() && text[i] != '\n') ++i;
    } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
      const std::size_t end = text.find("*/", i + 2);
      if (end == std::string_view::npos) break;
      i = end + 1;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
      if (deepest > limit) break;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}
}  // namespace

json parseDataText(std::string_view text, const std::string& file) {
  // A well-formed file parses without keeping its place, which costs a string per key and most of
  // the parse: only text that is too deep or does not parse is read again with it, for the
  // message. Both read the same document.
  if (nestingDepth(text, kMaxDataDepth) <= kMaxDataDepth) {
    json doc = json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false, /*ignore_comments=*/true);
    if (!doc.is_discarded()) return doc;
  }
  ParsePosition at;
  // Keeps the position and refuses deep nesting before the parser descends into it.
  const json::parser_callback_t track = [&at](int, json::parse_event_t event, json& parsed) {
    switch (event) {
      case json::parse_event_t::object_start:
      case json::parse_event_t::array_start:
        if (at.depth() >= kMaxDataDepth) throw TooDeep{};
        at.enter(event == json::parse_event_t::array_start);
        break;
      case json::parse_event_t::object_end:
      case json::parse_event_t::array_end:
        at.leave();
        break;
      case json::parse_event_t::key:
        at.key(parsed.get_ref<const std::string&>());
        break;
      case json::parse_event_t::value:
        at.advance();
        break;
    }
    return true;
  };
  try {
    return json::parse(text.begin(), text.end(), track, /*allow_exceptions=*/true, /*ignore_comments=*/true);
  } catch (const TooDeep&) {
    throw DataError(file, at.pointer(),
                    "lists and objects nested deeper than " + std::to_string(kMaxDataDepth) + " levels");
  } catch (const json::parse_error& e) {
    // "parse error at line 3, column 7: ..." reads "malformed JSON at line 3, column 7: ...".
    std::string what = parserMessage(e.what());
    if (what.rfind("parse error", 0) == 0) what.erase(0, 11);
    throw DataError(file, at.pointer(), "malformed JSON" + (what.rfind(" at ", 0) == 0 ? what : ": " + what));
  } catch (const json::out_of_range& e) {
    // A number beyond the range of a double: "number overflow parsing '3E366'".
    const std::string what = parserMessage(e.what());
    const auto open = what.find('\''), close = what.rfind('\'');
    if (open == std::string::npos || close <= open) throw DataError(file, at.pointer(), "malformed JSON: " + what);
    throw DataError(file, at.pointer(),
                    "number out of range: " + what.substr(open + 1, close - open - 1) + " is beyond a double");
  } catch (const json::exception& e) {
    throw DataError(file, at.pointer(), "malformed JSON: " + parserMessage(e.what()));
  }
}

std::shared_ptr<const json> loadDataFile(const std::string& relativePath) {
  auto& cache = fileCache();
  if (auto it = cache.find(relativePath); it != cache.end()) return it->second;
  std::string why;
  const auto text = readAsset(relativePath, &why);
  if (!text) throw DataError(relativePath, "", why + " (" + assetLocation(relativePath) + ")");
  auto shared = std::make_shared<const json>(parseDataText(*text, relativePath));
  cache.emplace(relativePath, shared);
  return shared;
}

bool dataFileExists(const std::string& relativePath) { return assetExists(relativePath); }

void clearDataFileCache() { fileCache().clear(); }

// ---- DataNode ----

DataNode DataNode::operator[](std::string_view key) const {
  if (!j_->is_object()) fail("expected an object, got " + describeJson(*j_));
  auto it = j_->find(key);
  if (it == j_->end()) fail("missing \"" + std::string(key) + "\"");
  return DataNode(*it, file_, pointerOf(key));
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

void DataNode::allowOnly(std::initializer_list<std::string_view> keys) const {
  if (!j_->is_object()) fail("expected an object, got " + describeJson(*j_));
  for (auto it = j_->begin(); it != j_->end(); ++it) {
    if (it.key() == "comment") continue;
    bool known = false;
    for (auto k : keys) known = known || k == it.key();
    if (known) continue;
    std::string list;
    for (auto k : keys) list += std::string(list.empty() ? "" : ", ") + std::string(k);
    DataNode(it.value(), file_, pointerOf(it.key()))
        .fail("unknown member \"" + it.key() + "\" (expected " + (list.empty() ? "none" : list) + ")");
  }
}

float DataNode::number() const {
  if (!j_->is_number()) fail("expected a number, got " + describeJson(*j_));
  const double v = j_->get<double>();
  if (!std::isfinite(v) || std::abs(v) > 1e9) fail("number out of range: " + describeJson(*j_));
  return static_cast<float>(v);
}

float DataNode::number(float lo, float hi) const {
  const float v = number();
  if (v < lo || v > hi)
    fail("value " + describeJson(*j_) + " is outside [" + shortNumber(lo) + ", " + shortNumber(hi) + "]");
  return v;
}

int DataNode::integer() const {
  if (!j_->is_number_integer()) fail("expected an integer, got " + describeJson(*j_));
  // Unsigned values above the signed range would wrap when read as signed.
  if (j_->is_number_unsigned() && j_->get<std::uint64_t>() > static_cast<std::uint64_t>(2147483647))
    fail("integer out of range: " + describeJson(*j_));
  const long long v = j_->get<long long>();
  if (v < -2147483647LL || v > 2147483647LL) fail("integer out of range: " + describeJson(*j_));
  return static_cast<int>(v);
}

int DataNode::integer(int lo, int hi) const {
  const int v = integer();
  if (v < lo || v > hi)
    fail("value " + std::to_string(v) + " is outside [" + std::to_string(lo) + ", " + std::to_string(hi) + "]");
  return v;
}

bool DataNode::boolean() const {
  if (!j_->is_boolean()) fail("expected true or false, got " + describeJson(*j_));
  return j_->get<bool>();
}

std::string DataNode::string() const {
  if (!j_->is_string()) fail("expected a string, got " + describeJson(*j_));
  return j_->get<std::string>();
}

Vec2 DataNode::vec2() const {
  if (!j_->is_array() || j_->size() != 2) fail("expected [x, y], got " + describeJson(*j_));
  return Vec2((*this)[0].number(), (*this)[1].number());
}

Vec3 DataNode::vec3() const {
  if (!j_->is_array() || j_->size() != 3) fail("expected [x, y, z], got " + describeJson(*j_));
  return Vec3((*this)[0].number(), (*this)[1].number(), (*this)[2].number());
}

Value DataNode::value() const {
  if (j_->is_boolean()) return j_->get<bool>();
  if (j_->is_number_integer()) return integer();
  if (j_->is_number()) return number();
  if (j_->is_string()) return j_->get<std::string>();
  if (j_->is_array()) return vec3();
  fail("expected an argument (true/false, a number, a string or [x, y, z]), got " + describeJson(*j_));
}

float DataNode::number(std::string_view key, float fallback, float lo, float hi) const {
  return has(key) ? (*this)[key].number(lo, hi) : fallback;
}

int DataNode::integer(std::string_view key, int fallback, int lo, int hi) const {
  return has(key) ? (*this)[key].integer(lo, hi) : fallback;
}

bool DataNode::boolean(std::string_view key, bool fallback) const {
  return has(key) ? (*this)[key].boolean() : fallback;
}

std::string DataNode::string(std::string_view key, const std::string& fallback) const {
  return has(key) ? (*this)[key].string() : fallback;
}

}  // namespace engine
