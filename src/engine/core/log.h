#pragma once
// The engine's debug log: one line per message, with a level and a subsystem tag.
// Tests capture it through a sink instead of reading stderr.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Debug, Info, Warning, Error };

struct LogRecord {
  LogLevel level;
  std::string tag;
  std::string message;
};

using LogSink = std::function<void(const LogRecord&)>;

namespace log {
// Replaces where records go; returns the previous sink. An empty sink restores stderr.
LogSink setSink(LogSink sink);
// Records below this level are dropped (default Info; ROTLINE_LOG=debug lowers it).
void setMinLevel(LogLevel level);
LogLevel minLevel();
void write(LogLevel level, std::string_view tag, std::string_view message);

inline void debug(std::string_view tag, std::string_view m) { write(LogLevel::Debug, tag, m); }
inline void info(std::string_view tag, std::string_view m) { write(LogLevel::Info, tag, m); }
inline void warn(std::string_view tag, std::string_view m) { write(LogLevel::Warning, tag, m); }
inline void error(std::string_view tag, std::string_view m) { write(LogLevel::Error, tag, m); }
}  // namespace log

// Collects log records for the lifetime of the object (tests).
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  const std::vector<LogRecord>& records() const { return records_; }
  // Records at or above the level whose message contains the text.
  int count(LogLevel atLeast, std::string_view containing = {}) const;

 private:
  std::vector<LogRecord> records_;
  LogSink previous_;
};

}  // namespace engine
