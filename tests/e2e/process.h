#pragma once
// Runs the game's binary as a child process (no shell) and collects what it printed.
#include <map>
#include <string>
#include <vector>

namespace e2e {
struct Result {
  int exitCode = -1;
  std::string out, err;
};
Result run(const std::vector<std::string>& args, const std::map<std::string, std::string>& env = {});
// Starts the binary with its output thrown away and returns its process id (-1 on failure);
// the caller waits for it.
int start(const std::vector<std::string>& args);
}  // namespace e2e
