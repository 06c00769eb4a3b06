/*
 * Spaces frame starts one period apart along a running deadline, which restarts from now after a
 * cap change or a lag beyond one period.
 */
#include "app/frame_pacer.h"

#include <algorithm>

namespace app {

void FramePacer::setCap(int fps) {
  const int cap = std::max(0, fps);
  if (cap != cap_) started_ = false;
  cap_ = cap;
}

double FramePacer::wait(double now) {
  if (cap_ <= 0) return 0.0;
  const double period = 1.0 / cap_;
  if (!started_ || now - next_ > period) {
    started_ = true;
    next_ = now;
  }
  const double wait = std::max(0.0, next_ - now);
  next_ += period;
  return wait;
}

}  // namespace app
