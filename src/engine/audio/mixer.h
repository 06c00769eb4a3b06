#pragma once
// Internal to the audio layer: the one device of the process and its pool of voices,
// shared by every world's sources. A voice is lent to a source's clip (main) or to one of its
// one-shots; a one-shot that finds no free voice takes the oldest one-shot's, and when only
// main clips hold voices it is dropped. A main clip without a voice keeps its clock running
// and gets a voice back as soon as one frees.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/audio/audio_backend.h"
#include "engine/audio/audio_system.h"
#include "engine/scene/object.h"

namespace engine::audio::detail {

class Mixer {
 public:
  // The process's mixer; opens the device on first use.
  static Mixer& get();
  // Null once the mixer is gone (static destruction at exit).
  static Mixer* ifAlive();

  Backend& backend();
  bool open() const { return backend_ != nullptr; }
  // A free voice, or -1. oneShot: may take the oldest one-shot's voice; main clips may too.
  int acquire(ObjectId owner, std::uint32_t tag, bool oneShot, bool mayTake);
  void release(int voice);
  int inUse() const;

  void configure(const Settings& s);
  void close();
  void setListenerGain(float gain);
  void syncListenerGain();
  void setPaused(bool paused);
  bool paused() const { return paused_; }

  Mixer();
  ~Mixer();

 private:
  struct Slot {
    bool busy = false;
    bool oneShot = false;
    ObjectId owner;
    std::uint32_t tag = 0;
    std::uint64_t serial = 0;
  };
  void takeFrom(int voice);
  Settings settings_;
  std::unique_ptr<Backend> backend_;
  std::vector<Slot> slots_;
  std::uint64_t serial_ = 0;
  float appliedGain_ = -1.0f;
  bool paused_ = false;
};

// Called by a clip as it goes, so uploaded buffers do not outlive it.
void clipReleased(std::uint64_t clipId);

}  // namespace engine::audio::detail
