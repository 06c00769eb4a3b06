#pragma once
// The frame's offscreen colour and depth target, multisampled, resolved into the window's
// framebuffer at the end of the frame. The window itself asks for no multisampling: a
// multisampled default framebuffer costs its samples from the moment the window opens, even
// for screens that draw no 3D, and on software drivers it is the dearest part of opening a
// window. Private to the renderer; needs a current GLES 3 context.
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
  // Copies (resolving samples) the whole target into `into`, which is left bound.
  void resolve(GLuint into) const;
  void destroy();

  GLuint framebuffer() const { return fbo_; }
  int samples() const { return samples_; }
  bool ready() const { return fbo_ != 0; }

 private:
  GLuint fbo_ = 0, color_ = 0, depth_ = 0;
  int width_ = 0, height_ = 0, samples_ = -1, asked_ = -1;
};

}  // namespace engine::render
