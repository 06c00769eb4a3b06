#pragma once
// The audio layer's per-world system and the process-wide controls. Each world's
// AudioSystem (world.system<AudioSystem>()) advances its sources' clocks at the start of a
// frame and hands their levels and the listener's pose to the device at the end. Sound runs
// on the frame's real time: a time scale of 0 (a pause menu) leaves it playing; only an
// explicit pause() or the app pause (pauseAll) holds it.
#include <string>
#include <vector>

#include "engine/scene/object.h"
#include "engine/scene/system.h"

namespace engine {

class AudioSource;
class AudioListener;
class World;

class AudioSystem : public System {
 public:
  explicit AudioSystem(World& world);
  ~AudioSystem() override;
  int order() const override { return 1000; }  // after animation has placed everything
  void beginFrame() override;
  void endFrame() override;

  // Sources enabled in this world, in the order they were enabled.
  std::vector<AudioSource*> sources() const;
  // The listener in use: the most recently enabled one, or null (then the world origin).
  AudioListener* listener() const;

 private:
  friend class AudioSource;
  friend class AudioListener;
  void add(AudioSource& s);
  void remove(AudioSource& s);
  void add(AudioListener& l);
  void remove(AudioListener& l);

  World& world_;
  std::vector<Handle<AudioSource>> sources_;
  std::vector<Handle<AudioListener>> listeners_;
};

namespace audio {

struct Settings {
  // Phones mix about this many voices; one-shots past it steal the oldest one-shot.
  int voices = 32;
  // Never open a device (also when the environment has ROTLINE_AUDIO=silent).
  bool silent = false;
};
// Takes effect when the device is next opened (now, if it was open: it is closed first).
void configure(const Settings& settings);
// Closes the device (a wave recording is finished and flushed); the next use opens it again.
// Sources keep their state: their voices come back when the device does.
void shutdown();

// The global listener volume (AudioListener::volume), 0 mutes every source; applied at once.
void setListenerVolume(float volume);
float listenerVolume();

// App pause and resume: every voice holds where it is and the clocks stop.
void pauseAll();
void resumeAll();
bool allPaused();

// Diagnostics (open the device if needed): "openal:<device>" or "silent", whether it is an
// OpenAL device, the listener gain it reports, voices it has and voices in use.
std::string backendName();
bool backendIsDevice();
float backendListenerGain();
int voiceCapacity();
int voicesInUse();

}  // namespace audio
}  // namespace engine
