// The data file reader: malformed text of every kind comes back as one DataError naming the
// file and the place, never as another exception or a crash, and typed reads name theirs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/core/paths.h"
#include "engine/scene/data_file.h"
#include "support/temp_dir.h"

namespace {

using engine::DataError;
using engine::DataNode;
using json = nlohmann::json;

// Wraps the number 1 in the given brackets: a depth of 2 with square brackets gives [[1]].
std::string nested(int depth, const char* open, const char* close) {
  std::string s;
  for (int i = 0; i < depth; ++i) s += open;
  s += "1";
  for (int i = 0; i < depth; ++i) s += close;
  return s;
}

// Also builds the expected pointers: "/0" three times is "/0/0/0", the first item of three nested
// arrays.
std::string repeat(const std::string& part, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += part;
  return s;
}

// Accepts only bytes from 0x20 to 0x7E, so line breaks fail too. The cast makes bytes from 0x80 up
// compare as large numbers even where char is signed.
bool plainAscii(const std::string& s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) return false;
  return true;
}

TEST(DataFile, MalformedTextIsOneMessageWithFileAndPointer) {
  struct Case {
    const char* what;
    std::string text;
    std::string pointer;
    const char* message;
  };
  // Each row gives the text, the pointer expected in the error and a piece of its message. For
  // text nested too deep the pointer has kMaxDataDepth steps, however much deeper the text goes.
  const Case cases[] = {
      {"number beyond a double", R"({"speed": [1, 3E366]})", "/speed/1", "number out of range"},
      {"negative number beyond a double", R"({"a": {"b": -1e400}})", "/a/b", "number out of range"},
      {"arrays nested too deep", nested(60000, "[", "]"), repeat("/0", engine::kMaxDataDepth),
       "nested deeper than 256"},
      {"objects nested too deep", nested(300, "{\"k\":", "}"), repeat("/k", engine::kMaxDataDepth),
       "nested deeper than 256"},
      // Closing brackets in a comment or a string close nothing.
      {"too deep, with closings in a comment and a string",
       "[/* " + repeat("]", 20) + " */ \"" + repeat("]", 20) + "\", " + nested(engine::kMaxDataDepth, "[", "]") + "]",
       "/1" + repeat("/0", engine::kMaxDataDepth - 1), "nested deeper than 256"},
      {"bad UTF-8 in a string", "{\"objects\": [{\"name\": \"Zomb\xff\xfe\"}]}", "/objects/0/name", "UTF-8"},
      {"bad UTF-8 in a key", "{\"a\": 1, \"n\xc3\x28me\": 2}", "", "UTF-8"},
      {"bad byte between values", "{\"a\": \xe2\x80\x8b 1}", "/a", "malformed JSON"},
      {"truncated", R"({"objects": [ {"name": )", "/objects/0/name", "malformed JSON at line 1"},
      {"truncated in a list", "{\"a\": [1, 2,\n 3", "/a/3", "line 2"},
      {"empty", "", "", "malformed JSON"},
      {"trailing text", R"({"a": 1} {"b": 2})", "", "malformed JSON"},
      {"long bad string", "{\"text\": \"" + std::string(100000, 'x') + "\x01\"}", "/text", "control character"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      engine::parseDataText(c.text, "data/broken.json");
      ADD_FAILURE() << "accepted";
    } catch (const DataError& e) {
      const std::string msg = e.what();
      EXPECT_EQ(e.file(), "data/broken.json");
      EXPECT_EQ(e.pointer(), c.pointer) << msg;
      // The message has to begin with the file and the pointer, and an empty pointer, meaning the
      // whole document, is written as "/".
      EXPECT_EQ(msg.rfind("data/broken.json: " + (c.pointer.empty() ? "/" : c.pointer) + ": ", 0), 0u) << msg;
      EXPECT_NE(msg.find(c.message), std::string::npos) << msg;
      EXPECT_TRUE(plainAscii(msg)) << msg;
      // The text itself is only ever quoted in part.
      EXPECT_LT(msg.size() - e.pointer().size(), 300u) << msg;
    } catch (const std::exception& e) {
      ADD_FAILURE() << "threw something other than DataError: " << e.what();
    }
  }
}

TEST(DataFile, CommentsAndTheDeepestAllowedNestingRead) {
  // Opening brackets in comments and strings (escaped quotes included) open nothing.
  const std::string brackets = repeat("[{", 200);
  // The brackets sit in a line comment, a block comment and a string with an escaped quote. The
  // object counts as one level, so the array inside it has kMaxDataDepth - 1 and the total is
  // exactly the limit.
  const json doc =
      engine::parseDataText("// a scene " + brackets + "\n{\"a\": /* speed " + brackets + " */ 2, \"s\": \"\\\"" +
                                brackets + "\", \"b\": " + nested(engine::kMaxDataDepth - 1, "[", "]") + "}",
                            "scenes/x.json");
  EXPECT_EQ(doc["a"], 2);
  EXPECT_EQ(doc["s"], "\"" + brackets);
  const json* at = &doc["b"];
  // Starts at one for the enclosing object, then adds one for each array stepped into.
  int depth = 1;
  while (at->is_array()) at = &(*at)[0], ++depth;
  EXPECT_EQ(depth, engine::kMaxDataDepth);
}

TEST(DataFile, FilesAreReadByAssetPathAndAMissingOneIsNamed) {
  testing_support::TempDir dir;
  std::filesystem::create_directories(dir / "data");
  std::ofstream(dir / "data/good.json") << R"({"a": 1})";
  std::ofstream(dir / "data/bad.json") << R"({"a": [1e999]})";
  engine::setAssetRoot(dir.path());
  // The cache is cleared after the root changes, so that no document read under another root
  // answers for a path here. The same pair at the end keeps these files from reaching later tests.
  engine::clearDataFileCache();

  EXPECT_EQ((*engine::loadDataFile("data/good.json"))["a"], 1);
  EXPECT_TRUE(engine::dataFileExists("data/good.json"));
  EXPECT_FALSE(engine::dataFileExists("data/none.json"));
  const struct {
    const char* file;
    const char* message;
  } failures[] = {
      {"data/none.json", "data/none.json: /: no such file"},
      {"data", "data: /: no such file"},  // a folder is not a data file
      {"data/bad.json", "data/bad.json: /a/0: number out of range"},
  };
  for (const auto& f : failures) {
    SCOPED_TRACE(f.file);
    try {
      engine::loadDataFile(f.file);
      ADD_FAILURE() << "read";
    } catch (const DataError& e) {
      // Only the start of the message is compared, so further detail may follow it.
      EXPECT_EQ(std::string(e.what()).rfind(f.message, 0), 0u) << e.what();
    }
  }
  engine::setAssetRoot({});
  engine::clearDataFileCache();
}

TEST(DataNode, TypedReadsNameTheValueAtFault) {
  // Each member is wrong for one particular read. For instance 5000000000 is above 2147483647, the
  // top of a 32-bit integer, and 18446744073709551615 fits only an unsigned 64-bit one.
  const json doc = json::parse(R"({
    "speed": "fast", "count": 1.5, "big": 5000000000, "huge": 18446744073709551615, "flag": 1,
    "at": [1, 2], "far": [1, 2, 1e30], "range": 12, "mode": "sideways", "typo": 1,
    "list": [{"name": 3}]
  })");
  const DataNode root(doc, "data/x.json");
  struct Case {
    const char* pointer;
    const char* message;
    // The reads capture the root node by reference, which a plain function pointer could not hold.
    // They run later, inside the loop's try block.
    std::function<void()> read;
  };
  const Case cases[] = {
      {"/speed", "expected a number, got \"fast\"", [&] { root["speed"].number(); }},
      {"/count", "expected an integer, got 1.5", [&] { root["count"].integer(); }},
      {"/big", "integer out of range", [&] { root["big"].integer(); }},
      {"/huge", "integer out of range", [&] { root["huge"].integer(); }},
      {"/flag", "expected true or false, got 1", [&] { root["flag"].boolean(); }},
      {"/at", "expected [x, y, z], got [1,2]", [&] { root["at"].vec3(); }},
      {"/far/2", "number out of range", [&] { root["far"].vec3(); }},
      {"/range", "value 12 is outside [0, 10]", [&] { root.number("range", 1, 0, 10); }},
      {"/range", "value 12 is outside [0, 10]", [&] { root.integer("range", 1, 0, 10); }},
      {"/mode", "unknown value \"sideways\" (expected one of back, forward)",
       [&] {
         const std::pair<const char*, int> names[] = {{"back", 0}, {"forward", 1}};
         root["mode"].choice(names);
       }},
      {"", "missing \"speeed\"", [&] { root["speeed"]; }},
      {"/typo", "unknown member \"typo\"",
       [&] {
         // Lists every member of the document except "typo", so that is the one the error must
         // name.
         root.allowOnly({"speed", "count", "big", "huge", "flag", "at", "far", "range", "mode", "list"});
       }},
      {"/list/0/name", "expected a string, got 3", [&] { root["list"][0]["name"].string(); }},
      {"/list", "expected a list with an item 4", [&] { root["list"][4]; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    try {
      c.read();
      ADD_FAILURE() << "read";
    } catch (const DataError& e) {
      EXPECT_EQ(e.file(), "data/x.json");
      // For a missing member the pointer is that of the object that lacks it, here the empty root
      // pointer, since the member has no place of its own.
      EXPECT_EQ(e.pointer(), c.pointer) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST(DataNode, MessagesQuoteHugeDeepOrNonUtf8ValuesInPart) {
  // Values built in code are not checked by the parser: any of them quotes safely.
  json deep = 1;
  // Each step moves the value into a new array, giving 100000 levels without copying what is
  // already built.
  for (int i = 0; i < 100000; ++i) deep = json::array({std::move(deep)});
  json wide = json::array();
  for (int i = 0; i < 100000; ++i) wide.push_back("item");
  // The second string holds bytes that are not valid UTF-8, which the JSON library refuses to
  // write out by default.
  const json longText = std::string(100000, 'x'), notUtf8 = "caf\xe9 \xff";
  for (const json* v : std::initializer_list<const json*>{&deep, &wide, &longText,
                                                          &notUtf8}) {  // no copies: a copy of deep would recurse
    const std::string quoted = engine::describeJson(*v);
    // The limit covers the whole quote, including the dots that mark a cut.
    EXPECT_LE(quoted.size(), engine::kMaxQuote) << quoted;
    EXPECT_FALSE(quoted.empty());
  }
  // A value that fits is quoted whole and unchanged.
  EXPECT_EQ(engine::describeJson(json::parse(R"({"a":[1,2.5,"x"]})")), R"({"a":[1,2.5,"x"]})");
  EXPECT_EQ(engine::describeJson(wide).substr(0, 14), R"(["item","item")");
  // Finding exactly three dots from kMaxQuote - 3 onwards shows that a shortened quote fills the
  // limit to the last character.
  EXPECT_EQ(engine::describeJson(wide).substr(engine::kMaxQuote - 3), "...");
}

}  // namespace
