#pragma once
// The frame's offscreen colour and depth target, multisampled, resolved into the window's
// framebuffer at the end of the frame. The window itself asks for no multisampling: a
// multisampled default framebuffer costs its samples from the moment the window opens, even
// for screens that draw no 3D, and on software drivers it is the dearest part of opening a
// window. It may be smaller than the window (a render scale below 1), when the resolve also
// scales it up. Private to the renderer; needs a current GLES 3 context.
#include <epoxy/gl.h>

namespace engine::render {

class FrameTarget {
 public:
  FrameTarget() = default;
  ~FrameTarget() = default;  // destroy() frees, with the context still current
  FrameTarget(const FrameTarget&) = delete;
  FrameTarget& operator=(const FrameTarget&) = delete;

  // Makes the target width x height with up to `samples` samples per pixel (the driver's
  // most when fewer; 0 = single-sampled), in the colour format of the framebuffer it will be
  // resolved into. Keeps what it has when nothing changed. False with the target freed when
  // the driver cannot make it complete (the caller then draws straight into the window).
  bool ensure(int width, int height, int samples, GLuint resolveInto);
  // Copies the whole target into `into`, intoWidth x intoHeight there, resolving samples and
  // scaling (bilinear) when the sizes differ; `into` is left bound. A multisampled target
  // cannot be resolved and scaled in one blit, so it then goes through a single-sampled
  // copy of its own size.
  void resolve(GLuint into, int intoWidth, int intoHeight);
  void destroy();

  GLuint framebuffer() const { return fbo_; }
  int samples() const { return samples_; }
  int width() const { return width_; }
  int height() const { return height_; }
  bool ready() const { return fbo_ != 0; }

 private:
  GLuint fbo_ = 0, color_ = 0, depth_ = 0;
  GLuint midFbo_ = 0, midColor_ = 0;  // the single-sampled step of a scaled resolve
  GLenum colorFormat_ = GL_RGBA8;
  int width_ = 0, height_ = 0, samples_ = -1, asked_ = -1;
};

}  // namespace engine::render
