// The one reader of shipped files: whole files by path under the asset root, through SDL's
// streams, and the same reads served from an archive-like source that has no folder at all.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engine/core/assets.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/render/ui_painter.h"
#include "engine/scene/data_file.h"
#include "support/temp_dir.h"

namespace {

// Missing parent folders are created first, because an ofstream does not make them. The stream is
// a temporary that closes at the end of its statement, so the bytes can be read back as soon as
// this returns.
void writeFile(const std::filesystem::path& p, const std::string& bytes) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

// Bytes that a text-mode or stop-at-NUL read would spoil, longer than one read chunk.
std::string binaryBytes(std::size_t n) {
  // Needs n of at least 4, since indexes 1 to 3 are written whatever the length.
  std::string s(n, '\0');
  // 131 is odd, so 256 bytes in a row take 256 different values: i = 0 gives 7, i = 1 gives 138, i
  // = 2 wraps from 269 to 13.
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + 7) % 256);
  s[1] = '\r';
  s[2] = '\n';
  s[3] = '\0';
  return s;
}

// The root, the opener and the data file cache are process-wide, so a test that left them set
// would change the next one. The folder is a member, so it exists before SetUp points the root at
// it and is removed only after TearDown has let go of it.
class AssetRoot : public ::testing::Test {
 protected:
  void SetUp() override { engine::setAssetRoot(dir.path()); }
  void TearDown() override {
    engine::setAssetOpener({});
    engine::setAssetRoot({});
    engine::clearDataFileCache();
  }
  testing_support::TempDir dir;
};

TEST_F(AssetRoot, ReadsWholeFilesAndSaysWhyOthersDoNotRead) {
  // 204817 bytes, an odd length, so reading in even-sized chunks ends with a partial one.
  const std::string big = binaryBytes(200 * 1024 + 17);
  writeFile(dir / "data/big.bin", big);
  writeFile(dir / "data/empty.txt", "");
  writeFile(dir / "data/sub/x.json", "{}");
  // An engaged but empty `bytes` means a successful read of nothing, which keeps the empty file
  // apart from one that cannot be read. `why` is matched as a part of the reason, not the whole of
  // it.
  struct Case {
    std::string path;
    std::optional<std::string> bytes;  // nullopt: not read
    std::string why;
  };
  const std::vector<Case> cases{
      {"data/big.bin", big, ""},
      {"data/empty.txt", std::string(), ""},
      {(dir / "data/sub/x.json").string(), std::string("{}"), ""},  // absolute: as it stands
      {"data/missing.bin", std::nullopt, "no such file"},
      {"data/sub", std::nullopt, "no such file"},  // a folder is not an asset
      {"data/sub/x.json/y", std::nullopt, "no such file"},
      {"", std::nullopt, "no such file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string why;
    const auto got = engine::readAsset(c.path, &why);
    EXPECT_EQ(engine::assetExists(c.path), c.bytes.has_value());
    if (!c.bytes) {
      EXPECT_FALSE(got);
      EXPECT_NE(why.find(c.why), std::string::npos) << why;
      continue;
    }
    ASSERT_TRUE(got) << why;
    EXPECT_EQ(got->size(), c.bytes->size());
    // Compared inside EXPECT_TRUE so that a mismatch does not print 200 KB of binary; the size
    // check before it gives the readable hint.
    EXPECT_TRUE(*got == *c.bytes);
  }
  EXPECT_EQ(engine::assetLocation("data/big.bin"), (dir / "data/big.bin").string());
}

// An archive-like source: files by location only, nothing to list, no folder on disk.
class Archive {
 public:
  // The opener captures `this` and its streams read straight from the strings in files_, because
  // SDL_RWFromConstMem does not copy. The object must therefore stay in place and outlive any
  // stream it handed out.
  explicit Archive(std::map<std::string, std::string> files) : files_(std::move(files)) {
    engine::setAssetOpener([this](const std::string& location) -> SDL_RWops* {
      // Recorded before the lookup, so opened() lists misses as well as hits.
      opened_.push_back(location);
      const auto it = files_.find(location);
      if (it == files_.end()) return nullptr;
      return SDL_RWFromConstMem(it->second.data(), static_cast<int>(it->second.size()));
    });
  }
  ~Archive() { engine::setAssetOpener({}); }
  const std::vector<std::string>& opened() const { return opened_; }

 private:
  std::map<std::string, std::string> files_;
  std::vector<std::string> opened_;
};

TEST_F(AssetRoot, DataFilesAndFontsComeThroughTheReaderFromARootWithNoFolder) {
  // The root names no folder at all: only the reader can reach what is under it.
  const std::string root = "/nonexistent/packed-assets";
  engine::setAssetRoot(root);
  std::string why;
  const std::string shipped = ROTLINE_TEST_ASSETS;
  // The real fonts are read before the Archive exists, because its opener answers only for the
  // locations in its map. A failed read becomes an empty string, which the size checks then stop.
  const std::string regular = engine::readAssetAt(shipped + "/fonts/DejaVuSans.ttf", &why).value_or("");
  const std::string bold = engine::readAssetAt(shipped + "/fonts/DejaVuSans-Bold.ttf", &why).value_or("");
  ASSERT_GT(regular.size(), 100000u) << "the game ships its fonts: " << why;
  ASSERT_GT(bold.size(), 100000u);
  Archive archive({{root + "/data/probe.json", R"({"speed": 3})"},
                   {root + "/fonts/DejaVuSans.ttf", regular},
                   {root + "/fonts/DejaVuSans-Bold.ttf", bold}});

  EXPECT_TRUE(engine::dataFileExists("data/probe.json"));
  EXPECT_FALSE(engine::dataFileExists("data/other.json"));
  EXPECT_EQ(engine::loadDataFile("data/probe.json")->at("speed"), 3);
  try {
    engine::loadDataFile("data/other.json");
    ADD_FAILURE() << "a file the archive does not hold was read";
  } catch (const engine::DataError& e) {
    EXPECT_NE(std::string(e.what()).find("data/other.json: /: no such file (" + root + "/data/other.json)"),
              std::string::npos)
        << e.what();
  }

  engine::LogCapture log;
  engine::render::UiPainter painter;
  std::string error;
  ASSERT_TRUE(painter.buildAtlas({}, error)) << error;
  EXPECT_EQ(log.count(engine::LogLevel::Warning, "built-in font"), 0) << "both fonts read from the archive";
  const auto& opened = archive.opened();
  // Being listed shows only that the bold font was asked for; the absence of a warning above shows
  // that it was also found.
  EXPECT_NE(std::find(opened.begin(), opened.end(), root + "/fonts/DejaVuSans-Bold.ttf"), opened.end());
}

TEST_F(AssetRoot, AMissingFontIsNamedAndTextFallsBackToTheBuiltInFont) {
  engine::LogCapture log;
  engine::render::UiPainter painter;
  std::string error;
  ASSERT_TRUE(painter.buildAtlas({}, error)) << error;  // the empty root holds no fonts
  EXPECT_EQ(log.count(engine::LogLevel::Warning,
                      (dir / "fonts/DejaVuSans.ttf").string() + ": no such file; text uses the built-in font"),
            1);
  // The regular font's name is not a part of "DejaVuSans-Bold.ttf", so the two counts cannot pick
  // up each other's line.
  EXPECT_EQ(log.count(engine::LogLevel::Warning, "DejaVuSans-Bold.ttf: no such file"), 1);
  // Five letters wider than 20 means over 4 units each on average, so the fallback has real glyph
  // widths.
  EXPECT_GT(painter.measureText("HELLO", 24).x, 20.0f);
}

}  // namespace
