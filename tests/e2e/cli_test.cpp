/*
 * Drives the game's real binary from its command line and judges it by exit code, output and the
 * data folder it leaves. Each run is a process of its own, so state passes from one to the next
 * only through the folder named by --data-dir, and a test that checks persistence reuses one
 * temporary folder in order. What a run stored is read back by a further run with --print-prefs,
 * whose JSON is compared key by key or whole. That reading is itself tested, by comparing the
 * bytes in the folder before and after.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>

#include "e2e/process.h"
#include "support/temp_dir.h"

using nlohmann::json;

namespace {
json printPrefs(const std::string& dir) {
  auto r = e2e::run({"--print-prefs", "--data-dir", dir});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // The whole of stdout must be one JSON document: parse throws on anything else, which ends the
  // calling test as a failure.
  return json::parse(r.out);
}

// Every file under `dir` with its bytes, to show a run left the folder as it found it.
std::map<std::string, std::string> snapshot(const std::filesystem::path& dir) {
  std::map<std::string, std::string> files;
  std::error_code ec;
  // An absent folder gives an empty map instead of an exception from the iterator.
  if (!std::filesystem::exists(dir, ec)) return files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    std::ifstream in(e.path(), std::ios::binary);
    // Folders get an entry too, so a run that only creates an empty directory still changes the
    // snapshot.
    files[std::filesystem::relative(e.path(), dir).string()] =
        e.is_regular_file() ? std::string(std::istreambuf_iterator<char>(in), {}) : "<folder>";
  }
  return files;
}
}  // namespace

TEST(CommandLine, FirstRunLeavesDefaultsAndASecondRunChangesNone) {
  testing_support::TempDir data;
  auto r = e2e::run({"--headless", "--frames", "3", "--data-dir", data.path().string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const json summary = json::parse(r.out);
  EXPECT_EQ(summary["frames"], 3);
  EXPECT_EQ(summary["mode"], "stage");

  const json first = printPrefs(data.path().string());
  const std::pair<const char*, int> expected[] = {{"dollars", 300},      {"goldBar", 5},    {"default", 1},
                                                  {"defaultAch", 1},     {"AchTaken32", 0}, {"rankReachKey", 1},
                                                  {"selectedWeapon", 13}};
  for (const auto& [key, value] : expected) EXPECT_EQ(first[key]["int"], value) << key;
  // Absent is not the same as zero here: AchTaken32 must be stored as 0, while these two keys must
  // not be stored at all.
  EXPECT_FALSE(first.contains("LevelType"));
  EXPECT_FALSE(first.contains("AchTaken33"));
  EXPECT_EQ(first["isManualShoot"]["string"], "YES");

  ASSERT_EQ(e2e::run({"--headless", "--frames", "3", "--data-dir", data.path().string()}).exitCode, 0);
  // Compares the entire store, so a key added or altered by the second run fails even if it is not
  // in the list above.
  EXPECT_EQ(printPrefs(data.path().string()), first);
}

TEST(CommandLine, SetPrefWritesBeforeTheFirstSceneAndDefaultsStillOwnTheirKeysOnAnEmptyStore) {
  testing_support::TempDir data;
  // The folder is empty, so the writes come first and the first-run defaults after them: dollars
  // goes to 5000 and ends at 300, while playerName and Sensitivity have no default to replace
  // them.
  auto r = e2e::run({"--headless", "--frames", "1", "--data-dir", data.path().string(), "--set-pref",
                     "int:dollars=5000", "--set-pref", "string:playerName=Ann", "--set-pref", "float:Sensitivity=2.5"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  json p = printPrefs(data.path().string());
  EXPECT_EQ(p["dollars"]["int"], 300) << "first-run defaults overwrite the keys they own";
  EXPECT_EQ(p["playerName"]["string"], "Ann");
  EXPECT_FLOAT_EQ(p["Sensitivity"]["float"].get<float>(), 2.5f);
  // On a store past its first run the write stands.
  ASSERT_EQ(
      e2e::run({"--headless", "--frames", "1", "--data-dir", data.path().string(), "--set-pref", "int:dollars=5000"})
          .exitCode,
      0);
  EXPECT_EQ(printPrefs(data.path().string())["dollars"]["int"], 5000);
}

TEST(CommandLine, SceneFlagCreatesStateHoldersFirst) {
  testing_support::TempDir data;
  auto r = e2e::run({"--headless", "--scene", "2", "--frames", "2", "--data-dir", data.path().string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(json::parse(r.out)["scene"], 2);
  const json p = printPrefs(data.path().string());
  // Both first-run marks must be there although the run was told to begin at scene 2.
  EXPECT_EQ(p["default"]["int"], 1);
  EXPECT_EQ(p["defaultAch"]["int"], 1);
  // With consent stored, the first scene's timed hand-over to the menu must not pull the
  // run out of the scene it started in.
  r = e2e::run({"--headless", "--scene", "2", "--seconds", "6", "--data-dir", data.path().string(), "--set-pref",
                "int:ConsentStatus=1"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(json::parse(r.out)["scene"], 2);
}

TEST(CommandLine, BadArgumentsNameWhatIsWrong) {
  struct Case {
    std::vector<std::string> args;
    const char* mentions;
  };
  const Case cases[] = {
      {{"--frames", "ten"}, "--frames"},
      {{"--set-pref", "int:dollars=lots"}, "not a 32-bit integer"},
      {{"--set-pref", "bool:x=1"}, "unknown type \"bool\""},
      {{"--set-pref", "dollars"}, "TYPE:KEY=VALUE"},
      {{"--mode", "arcade"}, "stage, survival or bonus"},
      {{"--bogus"}, "unknown option \"--bogus\""},
      {{"--frames", "2", "--seconds", "1"}, "cannot be used together"},
  };
  for (const auto& c : cases) {
    auto r = e2e::run(c.args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
  }
  testing_support::TempDir data;
  auto r = e2e::run({"--headless", "--frames", "1", "--scene", "9", "--data-dir", data.path().string()});
  // A scene that cannot be run exits with 1, unlike the refused arguments above, which exit with
  // 2.
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("--scene 9"), std::string::npos) << r.err;
}

TEST(CommandLine, PrintPrefsOnlyReadsTheDataFolder) {
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas below cannot capture and get the folder only as
    // their argument.
    void (*prepare)(const std::filesystem::path& data);
    const char* folder;  // --data-dir, under the temporary folder
    int exitCode;
    const char* mentions;  // on stderr, or in the printed store when the exit is 0
  };
  const Case cases[] = {
      {"corrupt store",
       [](const std::filesystem::path& data) {
         std::ofstream f(data / "prefs.db", std::ios::binary);
         // A fixed pattern instead of random bytes, so each run meets the same damage: 7, 138,
         // then 269 & 0xff = 13.
         for (int i = 0; i < 4096; ++i) f.put(static_cast<char>((i * 131 + 7) & 0xff));
       },
       ".", 1, "is corrupt"},
      {"truncated store",
       [](const std::filesystem::path& data) {
         // A failed ASSERT returns from this lambda only; the loop below still goes on to run the
         // case.
         ASSERT_EQ(e2e::run({"--headless", "--frames", "2", "--data-dir", data.string()}).exitCode, 0);
         std::filesystem::resize_file(data / "prefs.db", 1000);
       },
       ".", 1, "is corrupt"},
      {"empty folder", [](const std::filesystem::path&) {}, ".", 1, "no preferences file"},
      {"absent folder", [](const std::filesystem::path&) {}, "not/made", 1, "no preferences file"},
      {"sound store",
       [](const std::filesystem::path& data) {
         ASSERT_EQ(e2e::run({"--headless", "--frames", "2", "--data-dir", data.string(), "--set-pref",
                             "string:playerName=Ann"})
                       .exitCode,
                   0);
       },
       ".", 0, "Ann"},
  };
  for (const Case& c : cases) {
    testing_support::TempDir root;
    c.prepare(root.path());
    // Taken after prepare, and of the temporary root instead of c.folder: if the run made
    // "not/made", the new folder "not" would show up here.
    const auto before = snapshot(root.path());
    const auto r = e2e::run({"--print-prefs", "--data-dir", (root.path() / c.folder).string()});
    EXPECT_EQ(r.exitCode, c.exitCode) << c.name << ": " << r.err;
    EXPECT_NE((c.exitCode == 0 ? r.out : r.err).find(c.mentions), std::string::npos) << c.name << ": " << r.err;
    EXPECT_EQ(snapshot(root.path()), before) << c.name;
  }
  EXPECT_NE(e2e::run({"--print-prefs", "--set-pref", "int:dollars=5"}).err.find("only reads"), std::string::npos);
}

TEST(CommandLine, HelpListsTheFlags) {
  auto r = e2e::run({"--help"});
  EXPECT_EQ(r.exitCode, 0);
  for (const char* flag : {"--headless", "--frames", "--seconds", "--data-dir", "--print-prefs", "--set-pref",
                           "--scene", "--seed", "--mode", "--autoplay"})
    EXPECT_NE(r.out.find(flag), std::string::npos) << flag;
}

TEST(CommandLine, CorruptedStoreIsMovedAsideAndTheRunStartsFromDefaults) {
  testing_support::TempDir data;
  {
    // The enclosing block closes the stream, so all 4096 bytes are on disk before the binary opens
    // the file.
    std::ofstream f(data / "prefs.db", std::ios::binary);
    for (int i = 0; i < 4096; ++i) f.put(static_cast<char>((i * 131 + 7) & 0xff));
  }
  auto r = e2e::run({"--headless", "--frames", "2", "--data-dir", data.path().string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  int mentions = 0;
  // Counts occurrences by searching again from one past the last hit; the move must be reported
  // exactly once, neither silently nor repeatedly.
  for (std::size_t at = r.err.find("prefs.db.corrupt"); at != std::string::npos;
       at = r.err.find("prefs.db.corrupt", at + 1))
    ++mentions;
  EXPECT_EQ(mentions, 1) << r.err;
  bool movedAside = false;
  // rfind from position 0 can match only at the start, so this is a prefix test that leaves the
  // rest of the name after the hyphen open.
  for (const auto& e : std::filesystem::directory_iterator(data.path()))
    movedAside |= e.path().filename().string().rfind("prefs.db.corrupt-", 0) == 0;
  EXPECT_TRUE(movedAside);
  EXPECT_EQ(printPrefs(data.path().string())["dollars"]["int"], 300);
}
