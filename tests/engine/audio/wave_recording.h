#pragma once
// Records what OpenAL Soft mixes into a WAV file, through its wave writer. OpenAL Soft 1.19
// reads its configuration once per process, at the first OpenAL call: the writer is chosen
// with ALSOFT_DRIVERS=wave and its file named in a config file ([wave] file = ...) that
// ALSOFT_CONF points at. This sets both up in a temp dir and runs a program under them, so a
// test process that already opened the null device can still record.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio/wav.h"
#include "support/temp_dir.h"

namespace audio_testing {

class WaveRecording {
 public:
  WaveRecording();
  const std::filesystem::path& wavPath() const { return wav_; }
  const std::filesystem::path& configPath() const { return config_; }
  // Sets the two variables in this process: only useful before its first OpenAL call.
  void applyToThisProcess() const;
  // Runs program with args under the wave writer; returns its exit code (-1 if it did not run
  // or was killed) and its standard output in *out when given.
  int run(const std::filesystem::path& program, const std::vector<std::string>& args, std::string* out = nullptr) const;
  // The recorded file, once the program that wrote it has closed the device.
  std::optional<engine::audio::WavData> read(std::string* error = nullptr) const;

 private:
  testing_support::TempDir dir_;
  std::filesystem::path config_, wav_;
};

// Root mean square of interleaved samples, optionally skipping a lead-in (device start-up).
double rms(const std::vector<float>& samples, std::size_t skip = 0);

}  // namespace audio_testing
