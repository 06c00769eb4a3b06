#include "engine/render/ui_painter.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <mutex>
#include <thread>
#include <unordered_map>

#include <imgui.h>

#include "engine/core/assets.h"
#include "engine/core/log.h"
#include "engine/render/sprite_atlas.h"

namespace engine::render {

struct UiPainter::Impl {
  ImGuiContext* ctx = nullptr;
  // The fonts and the sprites' places, packed without a context (on a worker thread when
  // started early); the context uses it as its own.
  std::unique_ptr<ImFontAtlas> atlas;
  std::vector<std::pair<float, ImFont*>> fonts[2];
  struct Slot {
    int rect = -1;
    int width = 0, height = 0, border = 0;
    Vec2 uv0{0.0f}, uv1{0.0f};
  };
  std::unordered_map<std::string, Slot> sprites;
  std::vector<char> fontData[2];
  unsigned char* pixels = nullptr;
  int width = 0, height = 0;
  // What the packing was made from, so an early one is used only while it still fits.
  UiFontOptions options;
  int spriteVersion = -1;
  bool built = false;
  // Set when the painted pictures were copied in with the packing (then buildAtlas copies
  // only mesh icons), with the mip levels made then.
  bool filled = false;
  std::vector<std::vector<std::uint8_t>> mips;
  int mipHeight = 0;  // the padded height the mips were made for
  std::vector<std::string> warnings;

  ~Impl() {
    if (ctx) ImGui::DestroyContext(ctx);
    // A context drops a frame it was in without unlocking an atlas it does not own.
    if (atlas) atlas->Locked = false;
  }
  const Slot* find(std::string_view name) const {
    auto it = sprites.find(std::string(name));
    if (it != sprites.end()) return &it->second;
    auto missing = sprites.find("missing");
    return missing != sprites.end() ? &missing->second : nullptr;
  }
};

namespace {
// Rows [y0, y1) of the level below `src` (lw x lh, its first `rows` rows given, clear under
// them), weighting colour by alpha so icon edges do not darken when shrunk.
void halveRows(const std::uint8_t* src, int lw, int lh, int rows, int nw, std::uint8_t* out, int y0, int y1) {
  static const std::uint8_t kClear[4] = {0, 0, 0, 0};
  auto at = [&](int x, int y) { return y < rows ? src + (static_cast<std::size_t>(y) * lw + x) * 4 : kClear; };
  for (int y = y0; y < y1; ++y)
    for (int x = 0; x < nw; ++x) {
      const int ya = std::min(y * 2, lh - 1), yb = std::min(y * 2 + 1, lh - 1);
      const int xa = std::min(x * 2, lw - 1), xb = std::min(x * 2 + 1, lw - 1);
      const std::uint8_t* q[4] = {at(xa, ya), at(xb, ya), at(xa, yb), at(xb, yb)};
      std::uint8_t* o = out + (static_cast<std::size_t>(y) * nw + x) * 4;
      const unsigned alpha = q[0][3] + q[1][3] + q[2][3] + q[3][3];
      if (alpha == 0) continue;  // clear stays clear (most of the atlas)
      o[3] = static_cast<std::uint8_t>((alpha + 2) / 4);
      if (q[0][3] == q[1][3] && q[0][3] == q[2][3] && q[0][3] == q[3][3]) {
        for (int c = 0; c < 3; ++c) o[c] = static_cast<std::uint8_t>((q[0][c] + q[1][c] + q[2][c] + q[3][c] + 2) / 4);
        continue;
      }
      for (int c = 0; c < 3; ++c) {
        const unsigned sum = q[0][c] * q[0][3] + q[1][c] * q[1][3] + q[2][c] * q[2][3] + q[3][c] * q[3][3];
        o[c] = static_cast<std::uint8_t>((sum + alpha / 2) / alpha);
      }
    }
}

// A font file through the asset reader; false with the reason when it is missing or too
// short to be a font.
bool readFont(const std::string& path, std::vector<char>& out, std::string& why) {
  out.clear();
  if (path.empty()) {
    why = "no font file given";
    return false;
  }
  const auto bytes = readAsset(path, &why);
  if (!bytes) return false;
  if (bytes->size() <= 1024) {
    why = "too short to be a font (" + std::to_string(bytes->size()) + " bytes)";
    return false;
  }
  out.assign(bytes->begin(), bytes->end());
  return true;
}
ImVec2 iv(Vec2 v) { return {v.x, v.y}; }

// Clear texels around each picture in the atlas: bilinear filtering and the first mip level.
constexpr int kSpriteMargin = 2;

struct SpriteBox {
  std::string name;
  int width = 0, height = 0, border = 0;
};
std::vector<SpriteBox> spriteBoxes() {
  std::vector<SpriteBox> out;
  for (const SpriteInfo& s : SpriteAtlas::instance().sprites()) out.push_back({s.name, s.width, s.height, s.border});
  return out;
}

bool sameFonts(const UiFontOptions& a, const UiFontOptions& b) {
  return a.regularPath == b.regularPath && a.boldPath == b.boldPath && a.sizes == b.sizes;
}

// Rasterises the fonts and packs them with room for each sprite: no ImGui context and no GL,
// so it may run on any thread. The result's pixels are the atlas in RGBA with the sprites'
// rectangles still clear.
std::unique_ptr<UiPainter::Impl> packAtlas(const UiFontOptions& options, const std::vector<SpriteBox>& boxes,
                                           int spriteVersion) {
  auto impl = std::make_unique<UiPainter::Impl>();
  impl->options = options;
  impl->spriteVersion = spriteVersion;
  impl->atlas = std::make_unique<ImFontAtlas>();
  ImFontAtlas& atlas = *impl->atlas;
  atlas.TexGlyphPadding = 2;
  // The height as packed (the renderer pads it to its mip levels): rounded up to a power of
  // two, the weapon icons would double the texture and its start-up cost.
  atlas.Flags |= ImFontAtlasFlags_NoPowerOfTwoHeight;

  const std::string* paths[2] = {&options.regularPath, &options.boldPath};
  std::vector<float> sizes = options.sizes.empty() ? std::vector<float>{22.0f} : options.sizes;
  std::sort(sizes.begin(), sizes.end());
  for (int style = 0; style < 2; ++style) {
    std::string why;
    const bool haveFile = readFont(*paths[style], impl->fontData[style], why);
    if (!haveFile)
      impl->warnings.push_back("font " +
                               (paths[style]->empty() ? std::string("(none)") : assetLocation(*paths[style])) + ": " +
                               why + "; text uses the built-in font");
    for (float size : sizes) {
      ImFontConfig cfg;
      cfg.OversampleH = size <= 24.0f ? 2 : 1;
      cfg.OversampleV = 1;
      cfg.SizePixels = size;
      ImFont* f = nullptr;
      if (haveFile) {
        cfg.FontDataOwnedByAtlas = false;
        f = atlas.AddFontFromMemoryTTF(impl->fontData[style].data(), static_cast<int>(impl->fontData[style].size()),
                                       size, &cfg);
      } else {
        f = atlas.AddFontDefault(&cfg);
      }
      if (f) impl->fonts[style].emplace_back(size, f);
    }
  }
  for (const SpriteBox& s : boxes) {
    UiPainter::Impl::Slot slot;
    // A clear margin all round: the packer pads only right and below, and glyphs only left and
    // above, so a glyph could otherwise touch a picture and filtering draw it along its edge.
    slot.rect = atlas.AddCustomRectRegular(s.width + 2 * kSpriteMargin, s.height + 2 * kSpriteMargin);
    slot.width = s.width;
    slot.height = s.height;
    slot.border = s.border;
    impl->sprites[s.name] = slot;
  }
  if (!atlas.Build()) return impl;
  // The font files are not read again once the glyphs are baked. This ImGui copies the file
  // into every size added (a dozen copies of each face, about 9 MB in all): let them all go.
  for (ImFontConfig& cfg : atlas.ConfigData)
    if (cfg.FontData && cfg.FontDataOwnedByAtlas) {
      IM_FREE(cfg.FontData);
      cfg.FontData = nullptr;
      cfg.FontDataSize = 0;
    }
  for (std::vector<char>& data : impl->fontData) std::vector<char>().swap(data);
  // A sprite wider than the texture ImGui picked for the glyphs is left out of the packing.
  for (const auto& [name, slot] : impl->sprites)
    if (!atlas.GetCustomRectByIndex(slot.rect)->IsPacked()) return impl;
  atlas.GetTexDataAsRGBA32(&impl->pixels, &impl->width, &impl->height);
  // The glyphs' coverage, already expanded into the colour pixels above: not needed again.
  IM_FREE(atlas.TexPixelsAlpha8);
  atlas.TexPixelsAlpha8 = nullptr;
  impl->built = true;
  return impl;
}

// Copies a picture into its packed place; one of another size than its slot stays clear.
void copyPicture(UiPainter::Impl& impl, const UiPainter::Impl::Slot& slot, const Image& img) {
  if (img.width != slot.width || img.height != slot.height || img.rgba.empty()) return;
  const ImFontAtlasCustomRect* r = impl.atlas->GetCustomRectByIndex(slot.rect);
  for (int y = 0; y < img.height; ++y)
    std::copy_n(
        img.rgba.data() + static_cast<std::size_t>(y) * img.width * 4, img.width * 4,
        impl.pixels + (static_cast<std::size_t>(r->Y + kSpriteMargin + y) * impl.width + r->X + kSpriteMargin) * 4);
}

// The rest of an early packing: the started painting's pictures copied in, each let go once
// copied, and the mip levels made. Nothing when the painting was started on another table.
void fillEarly(UiPainter::Impl& impl, const std::vector<SpriteBox>& boxes, int mipLevels) {
  std::vector<Image> images = SpriteAtlas::instance().takePainting(impl.spriteVersion);
  if (images.size() != boxes.size()) return;
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    copyPicture(impl, impl.sprites[boxes[i].name], images[i]);
    Image().rgba.swap(images[i].rgba);
  }
  impl.filled = true;
  if (mipLevels <= 0) return;
  impl.mipHeight = (impl.height + (1 << mipLevels) - 1) & ~((1 << mipLevels) - 1);
  impl.mips = atlasMipLevels(impl.pixels, impl.width, impl.mipHeight, impl.height, mipLevels);
}

// The packing started early by startPacking, taken by the first buildAtlas.
struct EarlyPacking {
  std::mutex mutex;
  std::thread thread;
  std::unique_ptr<UiPainter::Impl> result;
  ~EarlyPacking() {
    if (thread.joinable()) thread.join();
  }
  std::unique_ptr<UiPainter::Impl> take() {
    std::lock_guard lock(mutex);
    if (thread.joinable()) thread.join();
    return std::move(result);
  }
};
EarlyPacking& earlyPacking() {
  static EarlyPacking early;
  return early;
}
}  // namespace

std::vector<std::vector<std::uint8_t>> atlasMipLevels(const std::uint8_t* px, int w, int h, int rows, int count) {
  std::vector<std::vector<std::uint8_t>> out;
  const std::uint8_t* src = px;
  const unsigned workers = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
  for (int lw = w, lh = h; static_cast<int>(out.size()) < count && (lw > 1 || lh > 1);) {
    const int nw = std::max(1, lw / 2), nh = std::max(1, lh / 2);
    std::vector<std::uint8_t> level(static_cast<std::size_t>(nw) * nh * 4, 0);
    const int band = (nh + static_cast<int>(workers) - 1) / static_cast<int>(workers);
    std::vector<std::thread> pool;
    for (int y0 = band; y0 < nh; y0 += band)
      pool.emplace_back(halveRows, src, lw, lh, rows, nw, level.data(), y0, std::min(nh, y0 + band));
    halveRows(src, lw, lh, rows, nw, level.data(), 0, std::min(nh, band));
    for (auto& t : pool) t.join();
    out.push_back(std::move(level));
    src = out.back().data();
    lw = nw;
    lh = nh;
    rows = nh;
  }
  return out;
}

UiPainter::UiPainter() : impl_(std::make_unique<Impl>()) {}
UiPainter::~UiPainter() = default;

void UiPainter::startPacking(const UiFontOptions& options, int mipLevels) {
  EarlyPacking& early = earlyPacking();
  std::lock_guard lock(early.mutex);
  if (early.thread.joinable() || early.result) return;
  early.thread =
      std::thread([&early, options, mipLevels, boxes = spriteBoxes(), version = SpriteAtlas::instance().version()] {
        auto impl = packAtlas(options, boxes, version);
        if (impl->built) fillEarly(*impl, boxes, mipLevels);
        early.result = std::move(impl);
      });
}

std::vector<std::vector<std::uint8_t>> UiPainter::takeMipLevels(int count, int paddedHeight) {
  std::vector<std::vector<std::uint8_t>> out;
  if (static_cast<int>(impl_->mips.size()) == count && impl_->mipHeight == paddedHeight) out = std::move(impl_->mips);
  impl_->mips.clear();
  return out;
}

bool UiPainter::buildAtlas(const UiFontOptions& options, std::string& error,
                           const std::unordered_map<std::string, Image>* rendered) {
  const SpriteAtlas& spriteTable = SpriteAtlas::instance();
  impl_.reset();  // the old one takes its ImGui context with it
  std::unique_ptr<Impl> packed = earlyPacking().take();
  if (!packed || !sameFonts(packed->options, options) || packed->spriteVersion != spriteTable.version())
    packed = packAtlas(options, spriteBoxes(), spriteTable.version());
  impl_ = std::move(packed);
  for (const std::string& w : impl_->warnings) log::warn("render", w);
  if (!impl_->built) {
    error = "the UI atlas could not be built (fonts or sprites too large)";
    return false;
  }
  impl_->ctx = ImGui::CreateContext(impl_->atlas.get());
  ImGui::SetCurrentContext(impl_->ctx);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  ImFontAtlas& atlas = *impl_->atlas;
  // The pictures come painted on worker threads (started early by the program, or now), then
  // are copied into the atlas here, each let go once copied, unless the early packing has
  // copied them in already: then only the mesh icons (drawn by the renderer) are left.
  const auto& table = spriteTable.sprites();
  std::vector<Image> images;
  if (!impl_->filled) images = SpriteAtlas::instance().paintAll();
  for (std::size_t i = 0; i < table.size(); ++i) {
    const SpriteInfo& s = table[i];
    Impl::Slot& slot = impl_->sprites[s.name];
    const ImFontAtlasCustomRect* r = atlas.GetCustomRectByIndex(slot.rect);
    Image img = impl_->filled ? Image{} : std::move(images[i]);
    if (s.meshIcon && rendered)
      if (auto it = rendered->find(s.name); it != rendered->end()) {
        img = it->second;
        impl_->mips.clear();  // made without this picture
      }
    copyPicture(*impl_, slot, img);
    slot.uv0 = Vec2(static_cast<float>(r->X + kSpriteMargin) / static_cast<float>(impl_->width),
                    static_cast<float>(r->Y + kSpriteMargin) / static_cast<float>(impl_->height));
    slot.uv1 = Vec2(static_cast<float>(r->X + kSpriteMargin + slot.width) / static_cast<float>(impl_->width),
                    static_cast<float>(r->Y + kSpriteMargin + slot.height) / static_cast<float>(impl_->height));
  }
  atlas.SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(1)));
  return true;
}

const unsigned char* UiPainter::atlasPixels(int& width, int& height) const {
  width = impl_->width;
  height = impl_->height;
  return impl_->pixels;
}

void UiPainter::releaseAtlasPixels() {
  if (!impl_->ctx) return;
  ImGui::SetCurrentContext(impl_->ctx);
  ImGui::GetIO().Fonts->ClearTexData();
  impl_->pixels = nullptr;
}

void UiPainter::beginFrame(Vec2 screenSize, float deltaTime) {
  if (!impl_->ctx) return;
  ImGui::SetCurrentContext(impl_->ctx);
  ImGuiIO& io = ImGui::GetIO();
  screen_ = glm::max(screenSize, Vec2(1.0f));
  io.DisplaySize = ImVec2(screen_.x, screen_.y);
  io.DeltaTime = deltaTime > 0.0f ? deltaTime : 1.0f / 60.0f;
  ImGui::NewFrame();
  list_ = ImGui::GetBackgroundDrawList();
  alphaStack_.clear();
  clipStack_.clear();
  inFrame_ = true;
}

void UiPainter::endFrame() {
  if (!inFrame_) return;
  ImGui::SetCurrentContext(impl_->ctx);
  ImGui::Render();
  list_ = nullptr;
  inFrame_ = false;
}

void* UiPainter::drawData() const {
  if (!impl_->ctx) return nullptr;
  ImGui::SetCurrentContext(impl_->ctx);
  return ImGui::GetDrawData();
}

unsigned int UiPainter::color(const Color& c) const {
  return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, c.a * alpha()));
}

ImFont* UiPainter::font(float size, FontStyle style, float& scale) const {
  const auto& list = impl_->fonts[style == FontStyle::Bold ? 1 : 0];
  if (list.empty()) return nullptr;
  for (const auto& [baked, f] : list)
    if (baked >= size * 0.98f) {
      scale = size / baked;
      return f;
    }
  scale = size / list.back().first;
  return list.back().second;
}

void UiPainter::fillRect(Vec2 min, Vec2 max, const Color& c, float rounding) {
  if (!list_) return;
  list_->AddRectFilled(iv(min), iv(max), color(c), rounding);
}

void UiPainter::fillRectGradient(Vec2 min, Vec2 max, const Color& top, const Color& bottom) {
  if (!list_) return;
  const unsigned t = color(top), b = color(bottom);
  list_->AddRectFilledMultiColor(iv(min), iv(max), t, t, b, b);
}

void UiPainter::strokeRect(Vec2 min, Vec2 max, const Color& c, float thickness, float rounding) {
  if (!list_) return;
  list_->AddRect(iv(min), iv(max), color(c), rounding, 0, thickness);
}

void UiPainter::fillCircle(Vec2 centre, float radius, const Color& c) {
  if (!list_) return;
  list_->AddCircleFilled(iv(centre), radius, color(c), 0);
}

void UiPainter::strokeCircle(Vec2 centre, float radius, const Color& c, float thickness) {
  if (!list_) return;
  list_->AddCircle(iv(centre), radius, color(c), 0, thickness);
}

void UiPainter::line(Vec2 a, Vec2 b, const Color& c, float thickness) {
  if (!list_) return;
  list_->AddLine(iv(a), iv(b), color(c), thickness);
}

bool UiPainter::hasSprite(std::string_view name) const { return impl_->sprites.count(std::string(name)) > 0; }

bool UiPainter::spriteUv(std::string_view name, Vec2& uv0, Vec2& uv1) const {
  auto it = impl_->sprites.find(std::string(name));
  if (it == impl_->sprites.end()) return false;
  uv0 = it->second.uv0;
  uv1 = it->second.uv1;
  return true;
}

void UiPainter::spriteRegion(std::string_view name, Vec2 min, Vec2 max, Vec2 uv0, Vec2 uv1, const Color& tint) {
  if (!list_) return;
  const Impl::Slot* s = impl_->find(name);
  if (!s) return;
  const Vec2 a = glm::mix(s->uv0, s->uv1, uv0), b = glm::mix(s->uv0, s->uv1, uv1);
  list_->AddImage(ImGui::GetIO().Fonts->TexID, iv(min), iv(max), iv(a), iv(b), color(tint));
}

void UiPainter::sprite(std::string_view name, Vec2 min, Vec2 max, const Color& tint, float borderScale) {
  if (!list_) return;
  const Impl::Slot* s = impl_->find(name);
  if (!s) return;
  const float b = static_cast<float>(s->border) * borderScale;
  spriteSliced(name, min, max, tint, Vec4(b));
}

void UiPainter::spriteSliced(std::string_view name, Vec2 min, Vec2 max, const Color& tint, const Vec4& insets) {
  if (!list_) return;
  const Impl::Slot* s = impl_->find(name);
  if (!s) return;
  const Vec2 size = max - min;
  // Without a border a picture is simply stretched.
  if (s->border <= 0 || glm::dot(insets, insets) <= 0.0f) {
    list_->AddImage(ImGui::GetIO().Fonts->TexID, iv(min), iv(max), iv(s->uv0), iv(s->uv1), color(tint));
    return;
  }
  // Corners keep their size, edges and centre stretch. Along an axis where the picture would
  // have to shrink below its own size it is scaled whole instead: squeezing the middle would
  // sample it from a much smaller mip level than the corners and leave visible seams.
  const float fu = static_cast<float>(s->border) / static_cast<float>(s->width);
  const float fv = static_cast<float>(s->border) / static_cast<float>(s->height);
  const float natW = static_cast<float>(s->width) * (insets.x + insets.z) / (2.0f * static_cast<float>(s->border));
  const float natH = static_cast<float>(s->height) * (insets.y + insets.w) / (2.0f * static_cast<float>(s->border));
  const bool sliceX = size.x >= natW, sliceY = size.y >= natH;
  const float xs[4] = {min.x, sliceX ? min.x + insets.x : min.x + size.x * fu,
                       sliceX ? max.x - insets.z : max.x - size.x * fu, max.x};
  const float ys[4] = {min.y, sliceY ? min.y + insets.w : min.y + size.y * fv,
                       sliceY ? max.y - insets.y : max.y - size.y * fv, max.y};
  const float us[4] = {0.0f, fu, 1.0f - fu, 1.0f};
  const float vs[4] = {0.0f, fv, 1.0f - fv, 1.0f};
  const unsigned col = color(tint);
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      if (xs[i + 1] - xs[i] <= 0.0f || ys[j + 1] - ys[j] <= 0.0f) continue;
      const Vec2 a = glm::mix(s->uv0, s->uv1, Vec2(us[i], vs[j]));
      const Vec2 b = glm::mix(s->uv0, s->uv1, Vec2(us[i + 1], vs[j + 1]));
      list_->AddImage(ImGui::GetIO().Fonts->TexID, ImVec2(xs[i], ys[j]), ImVec2(xs[i + 1], ys[j + 1]), iv(a), iv(b),
                      col);
    }
}

void UiPainter::spritePolygon(std::string_view name, Vec2 min, Vec2 max, const Vec2* pts, int n, const Color& tint) {
  if (!list_ || n < 3) return;
  Vec2 uv0(0.0f), uv1(0.0f);
  if (!name.empty()) {
    const Impl::Slot* s = impl_->find(name);
    if (!s) return;
    uv0 = s->uv0;
    uv1 = s->uv1;
  } else {
    // A plain colour: every vertex on the atlas's white texel.
    const ImVec2 white = ImGui::GetIO().Fonts->TexUvWhitePixel;
    uv0 = uv1 = Vec2(white.x, white.y);
  }
  const unsigned col = color(tint);
  list_->PushTextureID(ImGui::GetIO().Fonts->TexID);
  list_->PrimReserve((n - 2) * 3, n);
  const ImDrawIdx base = static_cast<ImDrawIdx>(list_->_VtxCurrentIdx);
  for (int i = 0; i < n; ++i) {
    const Vec2 p = glm::mix(min, max, pts[i]);
    list_->PrimWriteVtx(iv(p), iv(glm::mix(uv0, uv1, pts[i])), col);
  }
  for (int i = 1; i + 1 < n; ++i) {
    list_->PrimWriteIdx(base);
    list_->PrimWriteIdx(static_cast<ImDrawIdx>(base + i));
    list_->PrimWriteIdx(static_cast<ImDrawIdx>(base + i + 1));
  }
  list_->PopTextureID();
}

void UiPainter::spriteFilled(std::string_view name, Vec2 min, Vec2 max, const Color& tint, FillMethod method,
                             float amount) {
  if (!list_) return;
  amount = clamp01(amount);
  if (amount <= 0.0f) return;
  if (method == FillMethod::Horizontal) {
    spriteRegion(name, min, {lerp(min.x, max.x, amount), max.y}, {0, 0}, {amount, 1}, tint);
    return;
  }
  if (method == FillMethod::Vertical) {
    spriteRegion(name, {min.x, lerp(max.y, min.y, amount)}, max, {0, 1 - amount}, {1, 1}, tint);
    return;
  }
  const Impl::Slot* s = impl_->find(name);
  if (!s) return;
  // A clockwise sweep from twelve o'clock as a fan around the centre, with the rectangle's
  // corners inserted so the edge stays straight.
  const Vec2 c = (min + max) * 0.5f, h = (max - min) * 0.5f;
  const float start = -1.5707963f, sweep = 6.2831853f * amount;
  float angles[64 + 4];
  int n = 0;
  const int steps = std::max(2, static_cast<int>(48.0f * amount));
  for (int i = 0; i <= steps && n < 64; ++i)
    angles[n++] = start + sweep * static_cast<float>(i) / static_cast<float>(steps);
  for (float ca : {std::atan2(-h.y, h.x), std::atan2(h.y, h.x), std::atan2(h.y, -h.x), std::atan2(-h.y, -h.x)}) {
    float a = ca;
    while (a < start) a += 6.2831853f;
    if (a < start + sweep) angles[n++] = a;
  }
  std::sort(angles, angles + n);
  const unsigned col = color(tint);
  auto point = [&](float a) {
    const Vec2 d(std::cos(a), std::sin(a));
    const float tx = std::abs(d.x) > 1e-6f ? h.x / std::abs(d.x) : FLT_MAX;
    const float ty = std::abs(d.y) > 1e-6f ? h.y / std::abs(d.y) : FLT_MAX;
    return c + d * std::min(tx, ty);
  };
  auto uvAt = [&](Vec2 p) { return glm::mix(s->uv0, s->uv1, (p - min) / glm::max(max - min, Vec2(1e-6f))); };
  list_->PushTextureID(ImGui::GetIO().Fonts->TexID);
  list_->PrimReserve((n - 1) * 3, 1 + n);
  const ImDrawIdx base = static_cast<ImDrawIdx>(list_->_VtxCurrentIdx);
  list_->PrimWriteVtx(iv(c), iv(uvAt(c)), col);
  for (int i = 0; i < n; ++i) {
    const Vec2 p = point(angles[i]);
    list_->PrimWriteVtx(iv(p), iv(uvAt(p)), col);
  }
  for (int i = 0; i + 1 < n; ++i) {
    list_->PrimWriteIdx(base);
    list_->PrimWriteIdx(static_cast<ImDrawIdx>(base + 1 + i));
    list_->PrimWriteIdx(static_cast<ImDrawIdx>(base + 2 + i));
  }
  list_->PopTextureID();
}

void UiPainter::text(std::string_view s, Vec2 topLeft, float size, const Color& c, FontStyle style, float wrapWidth) {
  if (!list_ || s.empty()) return;
  float scale = 1.0f;
  ImFont* f = font(size, style, scale);
  if (!f) return;
  list_->AddText(f, size, iv(topLeft), color(c), s.data(), s.data() + s.size(), wrapWidth);
}

Vec2 UiPainter::measureText(std::string_view s, float size, FontStyle style, float wrapWidth) const {
  float scale = 1.0f;
  ImFont* f = font(size, style, scale);
  if (!f || s.empty()) return {0.0f, s.empty() ? 0.0f : size};
  const ImVec2 r = f->CalcTextSizeA(size, FLT_MAX, wrapWidth, s.data(), s.data() + s.size());
  return {r.x, r.y};
}

void UiPainter::textBox(std::string_view s, Vec2 min, Vec2 max, float size, const Color& c, HAlign h, VAlign v,
                        FontStyle style, bool wrap) {
  if (!list_ || s.empty()) return;
  const float width = max.x - min.x;
  const float wrapWidth = wrap ? std::max(width, 1.0f) : 0.0f;
  const Vec2 total = measureText(s, size, style, wrapWidth);
  float y = min.y;
  if (v == VAlign::Middle) y = (min.y + max.y - total.y) * 0.5f;
  if (v == VAlign::Bottom) y = max.y - total.y;
  if (h == HAlign::Left) {
    text(s, {min.x, y}, size, c, style, wrapWidth);
    return;
  }
  // Centre or right-align each line on its own.
  float scale = 1.0f;
  ImFont* f = font(size, style, scale);
  if (!f) return;
  const char* p = s.data();
  const char* end = s.data() + s.size();
  while (p < end) {
    const char* lineEnd = p;
    if (wrap) {
      lineEnd = f->CalcWordWrapPositionA(size / f->FontSize, p, end, wrapWidth);
      if (lineEnd == p && *p != '\n') lineEnd = p + 1;  // a word wider than the box still advances
    } else {
      while (lineEnd < end && *lineEnd != '\n') ++lineEnd;
    }
    const char* drawEnd = lineEnd;
    while (drawEnd > p && drawEnd[-1] == ' ') --drawEnd;
    if (drawEnd > p) {
      const float w = f->CalcTextSizeA(size, FLT_MAX, 0.0f, p, drawEnd).x;
      const float x = h == HAlign::Center ? (min.x + max.x - w) * 0.5f : max.x - w;
      list_->AddText(f, size, ImVec2(x, y), color(c), p, drawEnd);
    }
    y += size;
    p = lineEnd;
    if (wrap)
      while (p < end && *p == ' ') ++p;
    if (p < end && *p == '\n') ++p;
  }
}

void UiPainter::pushClip(Vec2 min, Vec2 max) {
  if (!list_) return;
  list_->PushClipRect(iv(min), iv(max), true);
}

void UiPainter::popClip() {
  if (!list_) return;
  list_->PopClipRect();
}

void UiPainter::pushAlpha(float a) { alphaStack_.push_back(alpha() * clamp01(a)); }
void UiPainter::popAlpha() {
  if (!alphaStack_.empty()) alphaStack_.pop_back();
}

}  // namespace engine::render
