// Pictures read from files into the sprite atlas: a good file keeps its size and pixels, and
// every way a file can be unusable is refused with its reason, defining nothing.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include <stb_image_write.h>

#include "engine/render/sprite_images.h"
#include "support/temp_dir.h"

namespace {

using engine::render::SpriteAtlas;

// Generates PNG bytes in memory, writes them to a temporary directory and loads them through
// defineImageSprite. Both tests share the one SpriteAtlas::instance(), so sprite names must not
// collide between them. Binary mode keeps newline translation from damaging the picture, and the
// temporary stream closes at the end of the statement, so the file is complete before it is read.
void writeBytes(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

std::string pngBytes(int w, int h) {
  std::vector<unsigned char> px(static_cast<std::size_t>(w) * h * 4);
  // Bytes wrap modulo 256: index 300 gives 2100, stored as 52.
  for (std::size_t i = 0; i < px.size(); ++i) px[i] = static_cast<unsigned char>(i * 7);
  std::string out;
  // The encoder may call back with pieces, so each one is appended to the string behind ctx.
  stbi_write_png_to_func(
      [](void* ctx, void* data, int size) { static_cast<std::string*>(ctx)->append(static_cast<char*>(data), size); },
      &out, w, h, 4, px.data(), w * 4);
  return out;
}

TEST(ImageSprites, AGoodFileKeepsItsSizeAndPixelsInTheAtlas) {
  testing_support::TempDir dir;
  writeBytes(dir / "gun.png", pngBytes(48, 20));
  SpriteAtlas& atlas = SpriteAtlas::instance();
  std::string error;
  ASSERT_TRUE(engine::render::defineImageSprite(atlas, "test_file_gun", dir / "gun.png", &error)) << error;
  const engine::render::SpriteInfo* info = atlas.find("test_file_gun");
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->width, 48);
  EXPECT_EQ(info->height, 20);
  const engine::render::Image painted = atlas.paint("test_file_gun");
  ASSERT_EQ(painted.rgba.size(), 48u * 20u * 4u);
  // This is the blue byte of pixel 21: index 86 gives 602, stored as 90. Swapped channels or
  // flipped rows would give another value.
  EXPECT_EQ(painted.rgba[4 * 21 + 2], static_cast<unsigned char>((4 * 21 + 2) * 7));
}

TEST(ImageSprites, AnUnusableFileIsRefusedWithItsReasonAndDefinesNothing) {
  testing_support::TempDir dir;
  const std::string good = pngBytes(64, 32);
  struct Case {
    const char* file;
    // The marker is needed because an empty string is itself a case: a file of zero bytes.
    std::string bytes;  // nothing written when "-"
    const char* reason;
  } cases[] = {
      {"missing.png", "-", "no such file"},
      {"empty.png", "", "the file is empty"},
      {"text.png", "this is not a picture at all", "not a picture"},
      {"cut.png", good.substr(0, good.size() / 2), "broken picture"},
      {"huge.png", pngBytes(1100, 2), "1100x2 pixels; at most 1024 a side"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    if (c.bytes != "-") writeBytes(dir / c.file, c.bytes);
    // Each case gets its own name, so one wrongly defined sprite cannot affect the next check.
    const std::string name = std::string("test_bad_") + c.file;
    std::string error;
    EXPECT_FALSE(engine::render::defineImageSprite(SpriteAtlas::instance(), name, dir / c.file, &error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_EQ(SpriteAtlas::instance().find(name), nullptr);
  }
}

}  // namespace
