#pragma once
// RIFF/WAVE files: written for people to listen to exported clips, read for recorded clips
// and for tests that inspect what a device wrote.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace engine::audio {

struct WavData {
  int sampleRate = 0;
  int channels = 0;
  // Interleaved, scaled to [-1, 1] whatever the file stored (8/16/24/32-bit PCM, 32-bit float).
  std::vector<float> samples;
  std::size_t frames() const { return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0; }
  // The channels averaged into one.
  std::vector<float> mono() const;
};

// Writes 16-bit mono PCM; false (with a log line) when the file cannot be written.
bool writeWav(const std::filesystem::path& path, int sampleRate, std::span<const std::int16_t> samples);
// Reads a file; empty with *error set (when given) on a missing, truncated or unsupported file.
std::optional<WavData> readWav(const std::filesystem::path& path, std::string* error = nullptr);

}  // namespace engine::audio
