/*
 * Converts between WAV bytes and sample arrays. Writing builds the complete file in memory before
 * it touches the disk. Reading pulls the whole file in through the asset reader, walks its chunks
 * to note the format fields and where the sample data lies, and decodes only after that walk, so
 * the two chunks may come in either order. Integers are put together byte by byte, low byte first,
 * so the host's own byte order doesn't matter.
 */
#include "engine/audio/wav.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <string_view>

#include "engine/core/assets.h"
#include "engine/core/log.h"

namespace engine::audio {
namespace {

void put16(std::vector<char>& out, std::uint16_t v) {
  out.push_back(static_cast<char>(v & 0xff));
  out.push_back(static_cast<char>(v >> 8));
}
void put32(std::vector<char>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
// Each byte is widened before its shift: a plain p[3] would promote to int, and a value of 128 or
// more shifted by 24 would not fit.
std::uint32_t get32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t get16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xfffe;

}  // namespace

// Averaging keeps the result within the range of the inputs: 0.5 and -0.25 give 0.125. With zero
// channels frames() is 0, so the division is never reached.
std::vector<float> WavData::mono() const {
  std::vector<float> out(frames());
  for (std::size_t f = 0; f < out.size(); ++f) {
    float sum = 0.0f;
    for (int c = 0; c < channels; ++c) sum += samples[f * channels + c];
    out[f] = sum / static_cast<float>(channels);
  }
  return out;
}

bool writeWav(const std::filesystem::path& path, int sampleRate, std::span<const std::int16_t> samples) {
  const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
  std::vector<char> out;
  out.reserve(44 + dataBytes);
  out.insert(out.end(), {'R', 'I', 'F', 'F'});
  // The RIFF size leaves out its own first 8 bytes. 100 samples make 200 data bytes, a size field
  // of 236 and a file of 244.
  put32(out, 36 + dataBytes);
  out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put32(out, 16);
  put16(out, kFormatPcm);
  put16(out, 1);
  put32(out, static_cast<std::uint32_t>(sampleRate));
  put32(out, static_cast<std::uint32_t>(sampleRate) * 2);
  put16(out, 2);
  put16(out, 16);
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  put32(out, dataBytes);
  for (std::int16_t s : samples) put16(out, static_cast<std::uint16_t>(s));
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(out.data(), static_cast<std::streamsize>(out.size()));
  // A failed open also ends up here, since writing to an unopened stream leaves it in a failed
  // state.
  if (!f) {
    log::error("audio", "cannot write " + path.string());
    return false;
  }
  return true;
}

std::optional<WavData> readWav(const std::filesystem::path& path, std::string* error) {
  auto failWith = [&](const std::string& why) -> std::optional<WavData> {
    if (error) *error = path.string() + ": " + why;
    return std::nullopt;
  };
  // Through the asset reader: recorded clips ship among the assets (an APK's on a phone).
  std::string why;
  const auto read = readAssetAt(path.string(), &why);
  if (!read) return failWith(why);
  // Only a view: the chunk pointers below point into *read, which must stay alive until decoding
  // is done.
  const std::string_view bytes(*read);
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
    return failWith("not a RIFF/WAVE file");

  std::uint16_t format = 0, channels = 0, bits = 0;
  std::uint32_t rate = 0;
  const unsigned char* data = nullptr;
  std::size_t dataSize = 0;
  std::size_t pos = 12;
  // Needing 8 bytes for a chunk header also keeps avail from wrapping below zero.
  while (pos + 8 <= bytes.size()) {
    const auto* chunk = reinterpret_cast<const unsigned char*>(bytes.data()) + pos;
    std::size_t size = get32(chunk + 4);
    const std::size_t avail = bytes.size() - pos - 8;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (size < 16 || size > avail) return failWith("truncated format chunk");
      format = get16(chunk + 8);
      channels = get16(chunk + 10);
      rate = get32(chunk + 12);
      bits = get16(chunk + 22);
      if (format == kFormatExtensible) {
        if (size < 40) return failWith("truncated extensible format chunk");
        format = get16(chunk + 8 + 24);  // first two bytes of the sub-format GUID
      }
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      // A writer that was cut off leaves the size unset; take what is there.
      if (size > avail) size = avail;
      data = chunk + 8;
      dataSize = size;
    }
    // Chunks are padded to an even length, so a 5-byte body advances 14 bytes in all.
    pos += 8 + size + (size & 1);
  }
  // Also stops a format chunk that gives zero channels, which would divide by zero in the count
  // below.
  if (!channels || !rate) return failWith("no format chunk");
  if (!data) return failWith("no data chunk");
  const bool pcm = format == kFormatPcm && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
  const bool flt = format == kFormatFloat && bits == 32;
  if (!pcm && !flt) return failWith("unsupported sample format " + std::to_string(format) + "/" + std::to_string(bits));

  WavData out;
  out.sampleRate = static_cast<int>(rate);
  out.channels = channels;
  const std::size_t width = bits / 8;
  // Drops a partial last frame: 11 bytes of 16-bit stereo hold 5 whole samples, cut to 4.
  const std::size_t count = dataSize / width / channels * channels;
  out.samples.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned char* p = data + i * width;
    float v = 0.0f;
    if (flt) {
      std::uint32_t u = get32(p);
      std::memcpy(&v, &u, 4);
    } else if (bits == 8) {
      // 8-bit samples are unsigned with silence at 128, so 0 becomes -1 and 255 about 0.992.
      v = (static_cast<float>(p[0]) - 128.0f) / 128.0f;
    } else if (bits == 16) {
      v = static_cast<float>(static_cast<std::int16_t>(get16(p))) / 32768.0f;
    } else if (bits == 24) {
      // The three bytes go into the top of the word so that their sign bit lands in bit 31;
      // 0xFFFFFF becomes -256, which scales to -1/8388608.
      const std::int32_t s =
          static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) << 8 | static_cast<std::uint32_t>(p[1]) << 16 |
                                    static_cast<std::uint32_t>(p[2]) << 24);
      v = static_cast<float>(s) / 2147483648.0f;
    } else {
      v = static_cast<float>(static_cast<std::int32_t>(get32(p))) / 2147483648.0f;
    }
    out.samples[i] = v;
  }
  return out;
}

}  // namespace engine::audio
