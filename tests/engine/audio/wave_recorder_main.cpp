// Plays a steady tone through the audio layer for a while, then closes the device so that
// OpenAL's wave writer finishes its file (see wave_recording.h).
// Usage: rotline_audio_recorder LISTENER_VOLUME SECONDS
// Prints the output it used; exits 3 when that was not the wave writer.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/scene/world.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s LISTENER_VOLUME SECONDS\n", argv[0]);
    return 2;
  }
  const float volume = std::strtof(argv[1], nullptr);
  const double seconds = std::strtod(argv[2], nullptr);

  engine::AudioClips::instance().skipDefaultFile();
  std::vector<float> tone(44100);
  for (std::size_t i = 0; i < tone.size(); ++i)
    tone[i] = 0.5f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 440.0 * static_cast<double>(i) / 44100.0));
  engine::AudioClips::instance().add(engine::AudioClip::fromFloat("tone", 44100, tone));

  std::string output;
  {
    engine::World world;
    world.createObject("Camera")->addComponent<engine::AudioListener>();
    auto* source = world.createObject("Speaker")->addComponent<engine::AudioSource>();
    source->clip = {"tone"};
    source->loop = true;
    engine::audio::setListenerVolume(volume);
    source->play();
    // The writer mixes in real time, so the frames run at their real pace.
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < seconds) {
      world.step(1.0f / 60.0f);
      std::this_thread::sleep_for(std::chrono::microseconds(16667));
    }
    output = engine::audio::backendName();
    if (!source->isPlaying()) output += " (tone stopped)";
  }
  engine::audio::shutdown();
  std::printf("%s\n", output.c_str());
  return output.find("Wave File Writer") != std::string::npos ? 0 : 3;
}
