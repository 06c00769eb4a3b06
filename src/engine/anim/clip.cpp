/*
 * Reads clips from data files, keeps the loaded ones in a cache and answers questions about them
 * at a given time: track values, root motion and events between two times. The loaders pass each
 * JSON description through buildFromNode(), which generates the clip or reads its keys and then
 * adds and sorts the events. Sampling and event collection count on what reading establishes:
 * sorted keys, at least one per track, and events in order of time. Times given to rootDelta() and
 * collectEvents() may run past the length, so looping clips are split into passes there.
 */
#include "engine/anim/clip.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "engine/anim/clip_generators.h"
#include "engine/scene/data_file.h"

namespace engine {

namespace anim_detail {
// One cache for the process, keyed "file.json#name". Its shared pointers keep a clip alive after
// the last user has let go of it.
std::unordered_map<std::string, std::shared_ptr<const Clip>>& clipCache() {
  static std::unordered_map<std::string, std::shared_ptr<const Clip>> cache;
  return cache;
}
}  // namespace anim_detail

namespace {

constexpr float kMinLength = 0.01f;  // keeps the passes of a looping clip per frame bounded
constexpr float kMaxLength = 600.0f;

// Quaternions are mixed linearly and left unnormalised here: the pose blend normalises once
// per bone after summing every clip, and sample() normalises for other callers.
Quat mixValue(const Quat& a, Quat b, float f) {
  if (glm::dot(a, b) < 0.0f) b = -b;  // the short way round
  return Quat(a.w + (b.w - a.w) * f, a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f);
}
Vec3 mixValue(const Vec3& a, const Vec3& b, float f) { return a + (b - a) * f; }
float mixValue(float a, float b, float f) { return a + (b - a) * f; }

// Smooth starts and ends each segment at rest: a fraction of 0.25 becomes 0.0625 * 2.5 = 0.15625,
// while 0.5 stays 0.5.
float ease(float f, Interpolation i) { return i == Interpolation::Smooth ? f * f * (3.0f - 2.0f * f) : f; }

// Needs at least one key and sorted times, with t already inside the clip. Before the first key
// and after the last a track holds the end value, or runs across the loop seam when it wraps.
template <class T>
T sampleKeys(const std::vector<float>& ts, const std::vector<T>& vs, Interpolation interp, float t, float length,
             bool looping) {
  const std::size_t n = ts.size();
  if (n == 1) return vs[0];
  // A looping track whose keys stop short of the ends runs from its last key back to its first.
  const float wrapGap = length - ts.back() + ts.front();
  // The gap is the time from the last key over the seam to the first. With length 2 and keys from
  // 0.5 to 1.5 it is 1.0, so t = 1.75 lies 0.25 into it and t = 0.25 lies 0.75 into it. Keys that
  // reach both ends leave no gap, and the limit keeps it from being divided by.
  const bool wraps = looping && wrapGap > 1e-5f;
  if (t <= ts.front()) {
    if (!wraps) return vs.front();
    return mixValue(vs.back(), vs.front(), ease((t + length - ts.back()) / wrapGap, interp));
  }
  if (t >= ts.back()) {
    if (!wraps) return vs.back();
    return mixValue(vs.back(), vs.front(), ease((t - ts.back()) / wrapGap, interp));
  }
  // upper_bound gives the first key after t, so the one before it starts the segment. The two
  // returns above make sure that both neighbours exist.
  const std::size_t i = static_cast<std::size_t>(std::upper_bound(ts.begin(), ts.end(), t) - ts.begin()) - 1;
  const float f = (t - ts[i]) / (ts[i + 1] - ts[i]);
  return mixValue(vs[i], vs[i + 1], ease(f, interp));
}

Vec3 rootPositionAt(const RootCurve& r, double t, float length) {
  if (r.times.empty()) return Vec3(0.0f);
  // Sampled without looping even for looping clips: at t = length the curve must give the distance
  // of the whole pass, not run back toward its start. rootDelta() adds the passes itself.
  return sampleKeys(r.times, r.positions, Interpolation::Linear, static_cast<float>(t), length, false);
}
float rootYawAt(const RootCurve& r, double t, float length) {
  if (r.yawTimes.empty()) return 0.0f;
  return sampleKeys(r.yawTimes, r.yaws, Interpolation::Linear, static_cast<float>(t), length, false);
}

Interpolation readInterpolation(const DataNode& n) {
  if (!n.has("interpolation")) return Interpolation::Linear;
  const DataNode i = n["interpolation"];
  const std::string s = i.string();
  if (s == "linear") return Interpolation::Linear;
  if (s == "smooth") return Interpolation::Smooth;
  i.fail("unknown interpolation \"" + s + "\" (expected linear or smooth)");
}

// [[time, value], ...] with times strictly increasing inside [0, length].
template <class T, class ReadValue>
void readKeys(const DataNode& list, float length, std::vector<float>& times, std::vector<T>& values, ReadValue read) {
  list.expectArray("keys [[time, value], ...]");
  if (list.size() == 0) list.fail("a track needs at least one key");
  for (std::size_t i = 0; i < list.size(); ++i) {
    const DataNode key = list[i];
    if (!key.isArray() || key.size() != 2) key.fail("expected a key [time, value], got " + describeJson(key.json()));
    const DataNode tn = key[0];
    const float t = tn.number();
    // Allows a little rounding at the end: a time up to 1e-4 past the length is accepted and
    // stored as the length.
    if (t < 0.0f || t > length + 1e-4f)
      tn.fail("key time " + describeJson(tn.json()) + " outside the clip (0.." + shortNumber(length) + ")");
    // Equal or falling times are refused, since sampleKeys() finds its segment by binary search.
    if (!times.empty() && t <= times.back()) tn.fail("key times must increase");
    times.push_back(std::min(t, length));
    values.push_back(read(key[1]));
  }
}

void readRoot(Clip& c, const DataNode& n) {
  n.allowOnly({"speed", "turn", "position", "yaw"});
  const float L = c.length;
  if (n.has("speed") && n.has("position")) n.fail("give root \"speed\" or \"position\", not both");
  if (n.has("turn") && n.has("yaw")) n.fail("give root \"turn\" or \"yaw\", not both");
  auto& r = c.root;
  if (n.has("speed")) {
    const DataNode s = n["speed"];
    if (!s.isArray()) {
      const float v = s.number();
      // A constant speed needs just two keys: 1.5 over 2 s goes from z = 0 to z = 3.
      r.times = {0.0f, L};
      r.positions = {Vec3(0.0f), Vec3(0, 0, v * L)};
    } else {
      std::vector<float> ts;
      std::vector<float> vs;
      readKeys(s, L, ts, vs, [](const DataNode& v) { return v.number(); });
      // Speed is held before the first and after the last key; the distance is integrated
      // exactly at the keys, with a few points between so linear playback follows the curve.
      if (ts.front() > 0.0f) {
        ts.insert(ts.begin(), 0.0f);
        vs.insert(vs.begin(), vs.front());
      }
      if (ts.back() < L) {
        ts.push_back(L);
        vs.push_back(vs.back());
      }
      float d = 0.0f;
      r.times.push_back(0.0f);
      r.positions.push_back(Vec3(0.0f));
      // Speed is linear between keys, so distance is quadratic. From 0 to 2 over 1 s the four
      // points lie at 0.0625, 0.25, 0.5625 and 1.
      for (std::size_t i = 0; i + 1 < ts.size(); ++i) {
        const float dt = ts[i + 1] - ts[i];
        constexpr int kSteps = 4;
        for (int k = 1; k <= kSteps; ++k) {
          const float s0 = static_cast<float>(k) / kSteps;
          const float dist = d + vs[i] * s0 * dt + (vs[i + 1] - vs[i]) * s0 * s0 * dt * 0.5f;
          r.times.push_back(ts[i] + s0 * dt);
          r.positions.push_back(Vec3(0, 0, dist));
        }
        // The mean speed times the duration is the exact distance of the segment, 1 in the example
        // above, and the next segment starts from it.
        d += (vs[i] + vs[i + 1]) * 0.5f * dt;
      }
      // Summed steps can miss the end by rounding; the last key is set to the exact length.
      r.times.back() = L;
    }
  }
  if (n.has("position")) readKeys(n["position"], L, r.times, r.positions, [](const DataNode& v) { return v.vec3(); });
  if (n.has("turn")) {
    const float v = n["turn"].number();
    // Turn is in degrees per second: 90 over 2 s ends at a yaw of 180.
    r.yawTimes = {0.0f, L};
    r.yaws = {0.0f, v * L};
  }
  if (n.has("yaw")) readKeys(n["yaw"], L, r.yawTimes, r.yaws, [](const DataNode& v) { return v.number(); });
}

Clip readKeyed(const DataNode& n) {
  n.allowOnly({"length", "loop", "tracks", "root", "events"});
  Clip c;
  // The length comes first, because the times of tracks and root keys are checked against it.
  c.length = n["length"].number(kMinLength, kMaxLength);
  c.loop = n.boolean("loop", false);
  if (n.has("tracks")) {
    const DataNode tracks = n["tracks"];
    tracks.expectObject("tracks by bone name");
    for (auto it = tracks.json().begin(); it != tracks.json().end(); ++it) {
      const DataNode t = tracks[it.key()];
      t.allowOnly({"rotation", "position", "interpolation"});
      const Interpolation interp = readInterpolation(t);
      // Tracks refer to a bone by its index in c.bones; a bone with both rotation and position is
      // listed once and shared by the two tracks.
      const int bone = static_cast<int>(c.bones.size());
      c.bones.push_back(it.key());
      if (t.has("rotation")) {
        RotationTrack r{bone, interp, {}, {}};
        // Rotation keys are written as Euler angles in degrees and stored as quaternions, so
        // playback mixes quaternions and not angles.
        readKeys(t["rotation"], c.length, r.times, r.values, [](const DataNode& v) { return eulerDegrees(v.vec3()); });
        c.rotations.push_back(std::move(r));
      }
      if (t.has("position")) {
        PositionTrack p{bone, interp, {}, {}};
        readKeys(t["position"], c.length, p.times, p.values, [](const DataNode& v) { return v.vec3(); });
        c.positions.push_back(std::move(p));
      }
    }
  }
  if (n.has("root")) readRoot(c, n["root"]);
  return c;
}

void readEvents(Clip& c, const DataNode& list) {
  list.expectArray("events [{\"time\": t, \"method\": name}, ...]");
  for (std::size_t i = 0; i < list.size(); ++i) {
    const DataNode e = list[i];
    e.allowOnly({"time", "method", "arg"});
    ClipEvent ev;
    const DataNode tn = e["time"];
    ev.time = tn.number();
    if (ev.time < 0.0f || ev.time > c.length + 1e-4f)
      tn.fail("event time " + describeJson(tn.json()) + " outside the clip (0.." + shortNumber(c.length) + ")");
    // The tolerated overshoot is cut off, so an event at the end stays reachable for a clip that
    // does not loop, whose range may stop right at its length.
    ev.time = std::min(ev.time, c.length);
    ev.method = e["method"].string();
    if (ev.method.empty()) e["method"].fail("an event needs a method name");
    if (e.has("arg")) ev.arg = e["arg"].value();
    c.events.push_back(std::move(ev));
  }
}

Clip buildFromNode(const DataNode& n, const std::string& name) {
  n.expectObject("a clip");
  Clip c;
  if (n.has("generator")) {
    c = generateClip(n);
    // The generator decides whether its clip loops unless the data says otherwise.
    if (n.has("loop")) c.loop = n["loop"].boolean();
  } else {
    c = readKeyed(n);
  }
  c.name = name;
  // Added to whatever events the clip already holds, so a generated clip keeps its own.
  if (n.has("events")) readEvents(c, n["events"]);
  // collectEvents() stops at the first event past its range and so needs them in order of time.
  // The stable sort keeps events of equal time in the order they were listed.
  std::stable_sort(c.events.begin(), c.events.end(),
                   [](const ClipEvent& a, const ClipEvent& b) { return a.time < b.time; });
  return c;
}

}  // namespace

double Clip::localTime(double t, bool looping) const {
  // Maps running time into the clip. With length 2, a time of 5 gives 1 when looping and 2 when
  // not; an exact multiple of the length gives 0 when looping.
  if (t <= 0.0) return 0.0;
  if (!looping) return std::min(t, static_cast<double>(length));
  return std::fmod(t, static_cast<double>(length));
}

Quat Clip::sample(const RotationTrack& tr, float t, bool looping) const {
  return glm::normalize(sampleUnnormalized(tr, t, looping));
}

Quat Clip::sampleUnnormalized(const RotationTrack& tr, float t, bool looping) const {
  return sampleKeys(tr.times, tr.values, tr.interpolation, t, length, looping);
}

Vec3 Clip::sample(const PositionTrack& tr, float t, bool looping) const {
  return sampleKeys(tr.times, tr.values, tr.interpolation, t, length, looping);
}

void Clip::rootDelta(double t0, double t1, bool looping, Vec3& position, float& yawDegrees) const {
  position = Vec3(0.0f);
  yawDegrees = 0.0f;
  if (root.empty() || !(t1 > t0)) return;
  const double L = length;
  double l0, l1, cycles = 0.0;
  if (looping) {
    // Splits the range into whole passes and a place within the pass at each end. With length 2,
    // t0 = 1.5 and t1 = 4.5, cycles is 2, l0 is 1.5 and l1 is 0.5; at 1 m/s that gives 2 * 2 + 0.5
    // - 1.5 = 3 m.
    const double k0 = std::floor(t0 / L), k1 = std::floor(t1 / L);
    l0 = t0 - k0 * L;
    l1 = t1 - k1 * L;
    cycles = k1 - k0;
  } else {
    // Past its end a clip that does not loop adds no more motion, as both ends clamp to the same
    // time.
    l0 = std::clamp(t0, 0.0, L);
    l1 = std::clamp(t1, 0.0, L);
  }
  const Vec3 cycleMove = rootPositionAt(root, L, length) - rootPositionAt(root, 0.0, length);
  const float cycleYaw = rootYawAt(root, L, length) - rootYawAt(root, 0.0, length);
  const Vec3 move =
      cycleMove * static_cast<float>(cycles) + rootPositionAt(root, l1, length) - rootPositionAt(root, l0, length);
  yawDegrees = cycleYaw * static_cast<float>(cycles) + rootYawAt(root, l1, length) - rootYawAt(root, l0, length);
  // The curve is in the frame of the clip's start; the root already faces the yaw it had at t0.
  const float facing = rootYawAt(root, l0, length) - rootYawAt(root, 0.0, length);
  // Takes the turn made before t0 out of the movement, so the result is relative to where the root
  // faces now. After a turn of 90 degrees, a curve step along +X comes out along +Z, which is
  // forward.
  position = facing == 0.0f ? move : glm::angleAxis(-facing * kDegToRad, Vec3(0, 1, 0)) * move;
}

void Clip::collectEvents(double t0, double t1, bool looping, bool includeStart,
                         std::vector<const ClipEvent*>& out) const {
  if (events.empty() || !(t1 > t0)) return;
  // The range excludes t0 and includes t1, so consecutive frames meet without firing an event
  // twice or losing it. includeStart closes it at t0 for the first frame of a state, so that an
  // event at time 0 is heard.
  if (!looping) {
    for (const ClipEvent& e : events)
      if ((e.time > t0 || (includeStart && e.time >= t0)) && e.time <= t1) out.push_back(&e);
    return;
  }
  const double L = length;
  const long long kStart = static_cast<long long>(std::floor(t0 / L));
  const long long k1 = static_cast<long long>(std::floor(t1 / L));
  // From the pass before: an event at the very end of it lies exactly on t0's pass boundary.
  for (long long k = kStart - 1; k <= k1; ++k) {
    const double base = static_cast<double>(k) * L;
    for (const ClipEvent& e : events) {
      const double at = base + e.time;
      // Later events of this pass lie beyond t1 too, because the list is sorted.
      if (at > t1) break;
      // The check on k matters for a fresh start at 0: an event at the clip's very end would fall
      // on 0 when counted from the pass before, which was never played.
      if (at > t0 || (includeStart && at == t0 && k >= kStart)) out.push_back(&e);
    }
  }
}

std::shared_ptr<const Clip> loadClip(const std::string& file, const std::string& name) {
  auto& cache = anim_detail::clipCache();
  const std::string key = file + "#" + name;
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  if (!isSafeAssetPath(file))
    throw DataError(file, "", "clip files are named relative to the assets folder (\"data/anim/...\")");
  const auto doc = loadDataFile(file);
  const DataNode root(*doc, file);
  root.expectObject("a clip file");
  const DataNode clips = root["clips"];
  clips.expectObject("clips by name");
  if (!clips.has(name)) clips.fail("no clip named \"" + name + "\"");
  auto clip = std::make_shared<const Clip>(buildFromNode(clips[name], name));
  // Reached only when the clip was built without an exception, so a failed load is not cached and
  // the next call reads the file again.
  cache.emplace(key, clip);
  return clip;
}

std::shared_ptr<const Clip> loadClip(const std::string& reference) {
  const auto hash = reference.find('#');
  // Both halves must be there: a reference without '#', with nothing before it or with nothing
  // after it is refused. The first '#' splits the two.
  if (hash == std::string::npos || hash == 0 || hash + 1 == reference.size())
    throw DataError(reference, "", "a clip reference reads \"file.json#clipName\"");
  return loadClip(reference.substr(0, hash), reference.substr(hash + 1));
}

bool fileHasClip(const std::string& file, const std::string& name) {
  // A question, not a load: a bad path, a DataError from loading the file or a missing entry all
  // answer false, and the clip itself is not built or checked.
  if (!isSafeAssetPath(file)) return false;
  try {
    const auto doc = loadDataFile(file);
    return doc->is_object() && doc->contains("clips") && (*doc)["clips"].is_object() && (*doc)["clips"].contains(name);
  } catch (const DataError&) {
    return false;
  }
}

std::vector<std::shared_ptr<const Clip>> loadClipLibrary(const std::string& file) {
  if (!isSafeAssetPath(file))
    throw DataError(file, "", "clip files are named relative to the assets folder (\"data/anim/...\")");
  const auto doc = loadDataFile(file);
  const DataNode root(*doc, file);
  root.expectObject("a clip file");
  const DataNode clips = root["clips"];
  clips.expectObject("clips by name");
  std::vector<std::shared_ptr<const Clip>> out;
  // Each clip goes through loadClip(), so the library shares its objects with single references.
  // One clip that fails to load throws and ends the whole call.
  for (auto it = clips.json().begin(); it != clips.json().end(); ++it) out.push_back(loadClip(file, it.key()));
  return out;
}

Clip buildClip(const nlohmann::json& description, const std::string& name, const std::string& file,
               const std::string& pointer) {
  // Builds straight from JSON in memory and bypasses the cache, so each call gives the caller a
  // clip of its own.
  return buildFromNode(DataNode(description, file, pointer), name);
}

}  // namespace engine
