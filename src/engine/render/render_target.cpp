/*
 * Owns one offscreen framebuffer, and a second one made when a multisampled picture also has to
 * change size. ensure() builds or keeps the storage before drawing, resolve() copies the colour
 * out after it, and destroy() puts the object back to its empty state. The remembered size and
 * requested sample count decide whether a call to ensure() has work to do, and they are kept after
 * a failure as well.
 */
#include "engine/render/render_target.h"

#include <algorithm>
#include <string>

#include "engine/core/log.h"

namespace engine::render {

bool FrameTarget::ensure(int width, int height, int samples, GLuint resolveInto) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  // Also when the last try at this size failed: the window is drawn into instead.
  if (width == width_ && height == height_ && samples == asked_) return fbo_ != 0;
  destroy();
  GLint most = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &most);
  // Asking for 4 samples where the driver has 2 gives 2. The request itself is remembered in
  // asked_, otherwise the next call would see a difference and rebuild each frame.
  const int n = std::clamp(samples, 0, std::max(most, 0));
  // A resolving blit needs the same colour format on both sides.
  glBindFramebuffer(GL_FRAMEBUFFER, resolveInto);
  GLint alphaBits = 0;
  // The window's framebuffer names its colour buffer GL_BACK, while a framebuffer object uses an
  // attachment point.
  glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, resolveInto == 0 ? GL_BACK : GL_COLOR_ATTACHMENT0,
                                        GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE, &alphaBits);
  glGenFramebuffers(1, &fbo_);
  glGenRenderbuffers(1, &color_);
  glGenRenderbuffers(1, &depth_);
  colorFormat_ = alphaBits > 0 ? GL_RGBA8 : GL_RGB8;
  glBindRenderbuffer(GL_RENDERBUFFER, color_);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, n, colorFormat_, width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, depth_);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, n, GL_DEPTH_COMPONENT24, width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
  const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  glBindFramebuffer(GL_FRAMEBUFFER, resolveInto);
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    log::warn("render", "the " + std::to_string(n) + "x multisampled frame target is incomplete; drawing unsmoothed");
    destroy();
    // Set after destroy(), which resets these fields.
    asked_ = samples;  // do not retry every frame at this size
    width_ = width;
    height_ = height;
    return false;
  }
  width_ = width;
  height_ = height;
  samples_ = n;
  asked_ = samples;
  return true;
}

void FrameTarget::resolve(GLuint into, int intoWidth, int intoHeight) {
  if (!fbo_) return;
  glDisable(GL_SCISSOR_TEST);
  GLuint from = fbo_;
  const bool scaled = intoWidth != width_ || intoHeight != height_;
  if (scaled && samples_ > 0) {
    // Made on first need at the target's own size; destroy() drops it when ensure() changes the
    // size or samples.
    if (!midFbo_) {
      glGenFramebuffers(1, &midFbo_);
      glGenRenderbuffers(1, &midColor_);
      glBindRenderbuffer(GL_RENDERBUFFER, midColor_);
      glRenderbufferStorage(GL_RENDERBUFFER, colorFormat_, width_, height_);
      glBindRenderbuffer(GL_RENDERBUFFER, 0);
      glBindFramebuffer(GL_FRAMEBUFFER, midFbo_);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, midColor_);
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, midFbo_);
    // This blit resolves the samples at equal size, leaving a single-sampled picture that the next
    // one can scale.
    glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    from = midFbo_;
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, into);
  glBlitFramebuffer(0, 0, width_, height_, 0, 0, intoWidth, intoHeight, GL_COLOR_BUFFER_BIT,
                    scaled ? GL_LINEAR : GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, into);
}

void FrameTarget::destroy() {
  if (fbo_) glDeleteFramebuffers(1, &fbo_);
  if (color_) glDeleteRenderbuffers(1, &color_);
  if (depth_) glDeleteRenderbuffers(1, &depth_);
  if (midFbo_) glDeleteFramebuffers(1, &midFbo_);
  if (midColor_) glDeleteRenderbuffers(1, &midColor_);
  fbo_ = color_ = depth_ = midFbo_ = midColor_ = 0;
  width_ = height_ = 0;
  // A sample count of -1 matches no real request, and a width of 0 matches no clamped one, so the
  // next ensure() builds afresh.
  samples_ = asked_ = -1;
}

}  // namespace engine::render
