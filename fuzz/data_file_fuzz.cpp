// Any bytes as a data file: the reader either gives a document or throws DataError; nothing
// else may come out of it (no other exception, no crash, no deep recursion). A document it
// gives must be safe to quote in a message, value by value.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/scene/data_file.h"

namespace {
void quoteAll(const nlohmann::json& j) {
  (void)engine::describeJson(j);
  if (j.is_structured())
    for (const auto& v : j) quoteAll(v);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    quoteAll(engine::parseDataText(text, "fuzz.json"));
  } catch (const engine::DataError&) {
  }
  return 0;
}
