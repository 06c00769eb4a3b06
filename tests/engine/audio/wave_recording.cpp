/*
 * Runs a program in a child process with OpenAL Soft set to write its output to a WAV file,
 * captures what the child prints, and reads the file back. The constructor writes the config, run
 * starts the child and waits for it, and read is of use only afterwards.
 */
#include "wave_recording.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>

namespace audio_testing {

// Both paths are built from dir_, so the class must declare dir_ before them.
WaveRecording::WaveRecording() : config_(dir_ / "alsoft.conf"), wav_(dir_ / "out.wav") {
  // 16-bit output keeps the file simple; the writer only knows the file from the config.
  std::ofstream(config_) << "[general]\ndrivers = wave\nsample-type = int16\nfrequency = 44100\n\n[wave]\nfile = "
                         << wav_.string() << "\n";
}

void WaveRecording::applyToThisProcess() const {
  setenv("ALSOFT_DRIVERS", "wave", 1);
  setenv("ALSOFT_CONF", config_.c_str(), 1);
}

// Returns the child's exit code, 127 if the program could not be started, or -1 if no normal exit
// was seen.
int WaveRecording::run(const std::filesystem::path& program, const std::vector<std::string>& args,
                       std::string* out) const {
  int pipeFd[2];
  if (pipe(pipeFd) != 0) return -1;
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    dup2(pipeFd[1], STDOUT_FILENO);
    close(pipeFd[0]);
    close(pipeFd[1]);
    applyToThisProcess();
    unsetenv("ROTLINE_AUDIO");
    std::vector<std::string> all{program.string()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  // Without this the parent's own write end would keep the read loop from ever seeing end of file.
  close(pipeFd[1]);
  std::string text;
  char buf[512];
  for (ssize_t n; (n = ::read(pipeFd[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
  close(pipeFd[0]);
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  if (out) *out = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::optional<engine::audio::WavData> WaveRecording::read(std::string* error) const {
  return engine::audio::readWav(wav_, error);
}

// skip counts interleaved samples, not frames.
double rms(const std::vector<float>& samples, std::size_t skip) {
  if (samples.size() <= skip) return 0.0;
  double sum = 0.0;
  for (std::size_t i = skip; i < samples.size(); ++i) sum += static_cast<double>(samples[i]) * samples[i];
  return std::sqrt(sum / static_cast<double>(samples.size() - skip));
}

}  // namespace audio_testing
