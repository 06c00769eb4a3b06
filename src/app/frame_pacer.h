#pragma once
// The frame cap of the windowed loop: tells the loop how long to wait before it starts the
// next frame so frames start no more often than the cap allows. Pure arithmetic on the time
// it is given, so the pacing is tested without a clock.
namespace app {

class FramePacer {
 public:
  // Frames a second; 0 or less is no cap. Applies from the next call of wait().
  void setCap(int fps);
  int cap() const { return cap_; }
  // Called once per frame before it starts, with the time now in seconds on any steady clock:
  // the seconds to wait first. Frames start one period apart; a frame that ran late is not
  // made up by a burst of short ones once the loop is more than a period behind.
  double wait(double now);

 private:
  int cap_ = 0;
  double next_ = 0.0;  // when the next frame may start
  bool started_ = false;
};

}  // namespace app
