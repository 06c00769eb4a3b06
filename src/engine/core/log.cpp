/*
 * Drops messages below a minimum level and passes the rest, one at a time under a mutex, to the
 * installed sink, or to stderr when there is none. The level and the sink are function-local
 * statics, created at first use. LogCapture takes over the sink for its lifetime, so records
 * dropped by level never reach it.
 */
#include "engine/core/log.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace engine {
namespace {
LogSink& sink() {
  static LogSink s;
  return s;
}
// Runs once, at the first use of level(). An unset or unrecognised value gives Info, and matching
// is case-sensitive.
LogLevel initialLevel() {
  const char* env = std::getenv("ROTLINE_LOG");
  if (env && std::strcmp(env, "debug") == 0) return LogLevel::Debug;
  if (env && std::strcmp(env, "warning") == 0) return LogLevel::Warning;
  if (env && std::strcmp(env, "error") == 0) return LogLevel::Error;
  return LogLevel::Info;
}
LogLevel& level() {
  static LogLevel l = initialLevel();
  return l;
}
const char* levelName(LogLevel l) {
  switch (l) {
    case LogLevel::Debug:
      return "debug";
    case LogLevel::Info:
      return "info";
    case LogLevel::Warning:
      return "warning";
    case LogLevel::Error:
      return "error";
  }
  return "?";
}
}  // namespace

namespace log {
LogSink setSink(LogSink s) {
  LogSink old = std::move(sink());
  sink() = std::move(s);
  return old;
}
void setMinLevel(LogLevel l) { level() = l; }
LogLevel minLevel() { return level(); }

void write(LogLevel l, std::string_view tag, std::string_view message) {
  if (l < level()) return;
  // A windowed start logs from two threads at once (the scenes and the window).
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  // The sink runs with the mutex held, and std::mutex is not recursive, so a sink must not write a
  // message that passes the level check.
  if (sink()) {
    sink()(LogRecord{l, std::string(tag), std::string(message)});
    return;
  }
  std::fprintf(stderr, "[%s] %.*s: %.*s\n", levelName(l), static_cast<int>(tag.size()), tag.data(),
               static_cast<int>(message.size()), message.data());
}
}  // namespace log

LogCapture::LogCapture() {
  previous_ = log::setSink([this](const LogRecord& r) { records_.push_back(r); });
}
// Nested captures must end in reverse order, since each puts back the sink it found.
LogCapture::~LogCapture() { log::setSink(std::move(previous_)); }

int LogCapture::count(LogLevel atLeast, std::string_view containing) const {
  int n = 0;
  for (const auto& r : records_)
    if (r.level >= atLeast && (containing.empty() || r.message.find(containing) != std::string::npos)) ++n;
  return n;
}

}  // namespace engine
