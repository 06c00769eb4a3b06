// What actually comes out of the mixer, recorded by OpenAL's wave writer in a child process
// (see wave_recording.h): the global listener volume reaches the output.
#include <gtest/gtest.h>

#include "wave_recording.h"

namespace {
using audio_testing::WaveRecording;

// Records the recorder's steady tone at a listener volume; the RMS of what was written.
double recordedRms(const char* volume) {
  WaveRecording rec;
  std::string out;
  const int code = rec.run(ROTLINE_AUDIO_RECORDER, {volume, "0.6"}, &out);
  EXPECT_EQ(code, 0) << "recorder output: " << out;
  std::string error;
  const auto wav = rec.read(&error);
  if (!wav) {
    ADD_FAILURE() << error;
    return -1.0;
  }
  EXPECT_EQ(wav->channels, 2);
  EXPECT_GT(wav->frames(), static_cast<std::size_t>(wav->sampleRate) / 4) << "recording too short";
  // Skip the first tenth of a second: the device starts before the tone does.
  return audio_testing::rms(wav->samples, static_cast<std::size_t>(wav->sampleRate / 10 * wav->channels));
}

TEST(WaveRecording, ListenerVolumeZeroSilencesTheOutput) {
  const double loud = recordedRms("1");
  const double half = recordedRms("0.5");
  const double muted = recordedRms("0");
  EXPECT_GT(loud, 0.05);  // a 0.5-amplitude tone, panned to the centre of two channels
  EXPECT_NEAR(half / loud, 0.5, 0.1);
  EXPECT_LT(muted, 1e-4);
}

}  // namespace
