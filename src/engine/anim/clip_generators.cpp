/*
 * Builds animation clips from a generator name and a handful of numbers, so poses need not be
 * keyed by hand. generateClip looks the name up in kGenerators, wraps the JSON node in a Params
 * and calls the table entry, which binds one builder function to one style of defaults. A builder
 * function reads its parameters, calls finish() to reject leftovers, then feeds bones, keys,
 * events and root motion to a Builder and returns its clip through take(). Key times travel as
 * fractions of the clip until Builder scales them by the length, so changing the length stretches
 * a motion without reshaping it.
 */
#include "engine/anim/clip_generators.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/scene/data_file.h"

namespace engine {
namespace {

using Keys = std::vector<std::pair<float, Vec3>>;
// One full turn in radians, so sin(kTau * ph) completes one cycle as the phase runs from 0 to 1.
constexpr float kTau = 6.28318530718f;

// A generator's parameters: each read names itself, so whatever is left over is a typo.
class Params {
 public:
  // Keeps a reference to the node, not a copy: the node has to outlive this object. The generator
  // name is used in the error text of finish().
  Params(const DataNode& n, std::string generator) : n_(n), generator_(std::move(generator)) {}
  // Records the key before reading, whether or not the data has it, so finish() can list the
  // parameter as one the generator takes. The bounds go to DataNode along with the fallback.
  float num(const char* key, float fallback, float lo, float hi) {
    used_.push_back(key);
    return n_.number(key, fallback, lo, hi);
  }
  std::string str(const char* key, const std::string& fallback) {
    used_.push_back(key);
    return n_.string(key, fallback);
  }
  // Reports against the parameter's own node rather than the whole description. It does not
  // return, so a caller may treat the code after it as the valid case.
  [[noreturn]] void fail(const char* key, const std::string& what) const { n_[key].fail(what); }
  // Must come after the last num() or str() call of a generator: a key read later would still be
  // missing from used_ and be reported as unknown. It stops at the first unknown key.
  void finish() const {
    for (auto it = n_.json().begin(); it != n_.json().end(); ++it) {
      const std::string& k = it.key();
      // These keys belong to the clip description as a whole, so they are accepted for all
      // generators and stay out of the list of parameters in the message.
      if (k == "generator" || k == "events" || k == "loop" || k == "comment") continue;
      if (std::find(used_.begin(), used_.end(), k) != used_.end()) continue;
      std::string list;
      for (const auto& u : used_) list += (list.empty() ? "" : ", ") + u;
      n_[k].fail("unknown parameter \"" + k + "\" of generator \"" + generator_ + "\" (it takes " + list + ")");
    }
  }

 private:
  const DataNode& n_;
  std::string generator_;
  // In order of reading, which is also the order the error message lists them in.
  std::vector<std::string> used_;
};

// Writes tracks with key times given as fractions of the clip's length.
class Builder {
 public:
  // Length and loop flag are fixed up front because the methods below multiply fractions by the
  // length as they go.
  Builder(float length, bool loop) {
    clip_.length = length;
    clip_.loop = loop;
  }
  // Returns the index of a bone, adding the name on first use. Names are only appended, so indices
  // already stored in tracks stay valid, and a bone with both a rotation and a position track gets
  // one entry.
  int bone(const std::string& name) {
    auto it = std::find(clip_.bones.begin(), clip_.bones.end(), name);
    if (it != clip_.bones.end()) return static_cast<int>(it - clip_.bones.begin());
    clip_.bones.push_back(name);
    return static_cast<int>(clip_.bones.size()) - 1;
  }
  // Angles are Euler degrees relative to the rest pose and are turned into quaternions here. Each
  // call adds a new track, so a generator should call it once per bone; merging two motions of one
  // bone has to happen in the key values.
  void rot(const std::string& b, const Keys& keys, Interpolation i = Interpolation::Smooth) {
    RotationTrack t{bone(b), i, {}, {}};
    for (const auto& [f, e] : ordered(keys)) {
      t.times.push_back(f * clip_.length);
      t.values.push_back(eulerDegrees(e));
    }
    clip_.rotations.push_back(std::move(t));
  }
  void pos(const std::string& b, const Keys& keys, Interpolation i = Interpolation::Smooth) {
    PositionTrack t{bone(b), i, {}, {}};
    for (const auto& [f, p] : ordered(keys)) {
      t.times.push_back(f * clip_.length);
      t.values.push_back(p);
    }
    clip_.positions.push_back(std::move(t));
  }
  // A periodic motion given as a function of phase (0..1), sampled at n points and played
  // linearly: smooth keys would stall at every sample.
  template <class F>
  void rotWave(const std::string& b, int n, F fn) {
    // Smooth is the default of rot(), so Linear has to be passed explicitly here.
    rot(b, sampled(n, fn), Interpolation::Linear);
  }
  template <class F>
  void posWave(const std::string& b, int n, F fn) {
    pos(b, sampled(n, fn), Interpolation::Linear);
  }
  // An empty method name means no event, which lets callers pass an optional parameter straight
  // through. Events are appended in call order, so a generator adding several must add them by
  // time, as Clip::events has to be sorted.
  void event(float fraction, const std::string& method) {
    if (!method.empty()) clip_.events.push_back({fraction * clip_.length, method, {}});
  }
  void rootSpeed(float v) {
    // Leaves the root curve empty, so RootCurve::empty() still tells that the clip does not move
    // its root.
    if (v == 0.0f) return;
    // Constant speed needs just two points, since the curve stores displacement: 1.08 m/s over
    // 1.11 s ends at z = 1.2.
    clip_.root.times = {0.0f, clip_.length};
    clip_.root.positions = {Vec3(0.0f), Vec3(0, 0, v * clip_.length)};
  }
  // Appends to the root curve, so use either this or rootSpeed(), once per clip; a second call
  // would start again at an earlier time and break the rising order.
  void rootPath(const Keys& keys) {
    for (const auto& [f, p] : ordered(keys)) {
      clip_.root.times.push_back(f * clip_.length);
      clip_.root.positions.push_back(p);
    }
  }
  // Moves the clip out, so the builder is spent afterwards.
  Clip take() { return std::move(clip_); }

 private:
  // Keys sorted by time, later duplicates dropped (fractions derived from parameters can meet).
  static Keys ordered(Keys keys) {
    // A stable sort keeps keys with equal times in the order they were listed, so the one written
    // first is the one that survives below.
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    Keys out;
    for (auto& k : keys) {
      // Clamping after the sort cannot disturb the order. Keys beyond 1 all land on 1 and collapse
      // into the first of them.
      k.first = std::clamp(k.first, 0.0f, 1.0f);
      // The gap is a fraction of the clip, not seconds. It keeps the times strictly increasing, as
      // KeyTrack requires; two keys at the same time would leave a zero-length span between them.
      if (out.empty() || k.first > out.back().first + 1e-4f) out.push_back(k);
    }
    return out;
  }
  // Gives n + 1 keys for n intervals: with n = 8 they sit at 0, 0.125 and so on up to 1.
  template <class F>
  static Keys sampled(int n, F fn) {
    Keys k;
    for (int i = 0; i <= n; ++i) {
      const float ph = static_cast<float>(i) / static_cast<float>(n);
      k.emplace_back(ph, fn(i == n ? 0.0f : ph));  // the last key repeats the first: seamless loop
    }
    return k;
  }
  Clip clip_;
};

// A turn about X alone. For a hanging limb a negative angle swings it forward and up; for the
// trunk a positive angle tips it forward.
Vec3 pitch(float x) { return Vec3(x, 0, 0); }

// ---- humanoid ----

struct IdleStyle {
  // The style structs are filled by position and hold mostly floats, so inserting or reordering a
  // field shifts the numbers without a compile error. Update each constant of the type along with
  // the struct.
  float period, breath, sway, armRaise, armSpread, elbow, lean, headDroop, jaw;
};
constexpr IdleStyle kHumanIdle{2.8f, 2.5f, 1.5f, 0, 4, 8, 2, 0, 0};
constexpr IdleStyle kBruteIdle{3.6f, 4.0f, 2.0f, 25, 18, 25, 12, 8, 0};

// Everything follows sine and cosine waves with a whole number of cycles per period, so the loop
// closes without a jump. Breathing uses in(), which peaks at half the period; the sway terms use a
// sine, which peaks at a quarter.
Clip humanoidIdle(Params& p, const IdleStyle& d) {
  const float period = p.num("period", d.period, 0.5f, 20);
  const float breath = p.num("breath", d.breath, 0, 20);
  const float sway = p.num("sway", d.sway, 0, 20);
  const float armRaise = p.num("armRaise", d.armRaise, 0, 180);
  const float armSpread = p.num("armSpread", d.armSpread, 0, 90);
  const float elbow = p.num("elbow", d.elbow, 0, 150);
  const float lean = p.num("lean", d.lean, -45, 60);
  const float headDroop = p.num("headDroop", d.headDroop, -60, 60);
  const float jaw = p.num("jaw", d.jaw, 0, 60);
  p.finish();
  Builder b(period, true);
  const int n = 8;
  auto in = [](float ph) { return 0.5f - 0.5f * std::cos(kTau * ph); };  // 0 -> 1 -> 0 over the period
  b.rotWave("Chest", n, [=](float ph) { return pitch(-breath * in(ph)); });
  b.rotWave("Spine", n, [=](float ph) { return Vec3(lean, sway * 0.3f * std::sin(kTau * ph), 0); });
  b.posWave("Hips", n, [=](float ph) { return Vec3(0, -0.01f * in(ph), 0); });
  b.rotWave("Hips", n, [=](float ph) { return Vec3(0, 0, sway * 0.3f * std::sin(kTau * ph)); });
  // Subtracting lean undoes the forward tilt given to the spine, so headDroop is measured against
  // an upright head. With lean 12 and headDroop 8 the head starts at -4. Half the breath is added
  // back to offset part of the chest's backward pitch.
  b.rotWave("Head", n,
            [=](float ph) { return Vec3(headDroop - lean + breath * 0.5f * in(ph), 0, sway * std::sin(kTau * ph)); });
  b.rotWave("UpperArm.L", n, [=](float ph) { return Vec3(-armRaise + 3.0f * std::sin(kTau * ph), 0, -armSpread); });
  b.rotWave("UpperArm.R", n, [=](float ph) { return Vec3(-armRaise - 3.0f * std::sin(kTau * ph), 0, armSpread); });
  // A single key describes a fixed bend: the pose differs from rest but does not move.
  b.rot("LowerArm.L", {{0, pitch(-elbow)}});
  b.rot("LowerArm.R", {{0, pitch(-elbow)}});
  b.rot("LowerLeg.L", {{0, pitch(4)}});
  b.rot("LowerLeg.R", {{0, pitch(4)}});
  // Without a jaw angle no track is made, so the clip does not mention a Jaw bone at all.
  if (jaw > 0) b.rotWave("Jaw", n, [=](float ph) { return pitch(jaw * in(ph)); });
  return b.take();
}

struct GaitStyle {
  // Angles are in degrees; stride, legLength and bob are lengths, and cadence is in steps per
  // second.
  float stride, cadence, legLength, kneeBend, armSwing, armRaise, armSpread, elbow, lean, bob, sway, twist, headDroop,
      headWobble, jaw;
};
constexpr GaitStyle kHumanWalk{0.6f, 1.8f, 0.9f, 40, 15, 0, 5, 12, 4, 0.03f, 4, 5, 0, 1.5f, 0};
constexpr GaitStyle kHumanRun{1.4f, 2.8f, 0.9f, 90, 35, 0, 6, 85, 14, 0.06f, 3, 8, 0, 1.5f, 0};
constexpr GaitStyle kBruteWalk{0.8f, 1.3f, 1.0f, 30, 10, 25, 18, 25, 12, 0.05f, 7, 6, 10, 3, 0};

// One gait cycle is two steps; phase 0 is the left heel landing with the left leg forward.
Clip humanoidGait(Params& p, const GaitStyle& d) {
  const float stride = p.num("stride", d.stride, 0.05f, 4);     // step length, metres
  const float cadence = p.num("cadence", d.cadence, 0.2f, 6);   // steps per second
  // The default depends on stride and cadence, so both must be read first. A speed given in the
  // data replaces only the root motion; the leg swing still follows stride, and the feet slide if
  // the two disagree.
  const float speed = p.num("speed", stride * cadence, 0, 20);  // root speed; stride x cadence keeps feet planted
  const float legLength = p.num("legLength", d.legLength, 0.2f, 3);
  const float kneeBend = p.num("kneeBend", d.kneeBend, 0, 150);
  const float armSwing = p.num("armSwing", d.armSwing, 0, 90);
  const float armRaise = p.num("armRaise", d.armRaise, 0, 180);
  const float armSpread = p.num("armSpread", d.armSpread, 0, 90);
  const float elbow = p.num("elbow", d.elbow, 0, 150);
  const float lean = p.num("lean", d.lean, -45, 60);
  const float bob = p.num("bob", d.bob, 0, 0.5f);
  const float sway = p.num("sway", d.sway, 0, 30);
  const float twist = p.num("twist", d.twist, 0, 45);
  const float headDroop = p.num("headDroop", d.headDroop, -60, 60);
  const float headWobble = p.num("headWobble", d.headWobble, 0, 30);
  const float jaw = p.num("jaw", d.jaw, 0, 60);
  p.finish();

  // Two steps at cadence steps per second: 1.8 gives a cycle of about 1.11 s.
  Builder b(2.0f / cadence, true);
  const int n = 16;
  // Half a step forward over the leg length gives the hip angle at full reach: stride 0.6 and leg
  // 0.9 give atan(0.3 / 0.9), about 18.4 degrees. The cap stops long strides on short legs from
  // opening into a split.
  const float swing = std::min(70.0f, std::atan(stride * 0.5f / legLength) * kRadToDeg);
  // Knee angle of the left leg. In the first half of the cycle the leg carries weight and bends
  // slightly; in the second it comes forward and folds to clear the ground. With kneeBend 40 it is
  // 5 at phase 0, 11 at 0.25 and 45 at 0.75.
  auto knee = [=](float ph) {
    const float inSwing = std::max(0.0f, std::sin(kTau * (ph - 0.5f)));
    const float inStance = std::max(0.0f, std::sin(kTau * ph));
    return 5.0f + kneeBend * inSwing + 0.15f * kneeBend * inStance;
  };
  b.rotWave("UpperLeg.L", n, [=](float ph) { return pitch(-swing * std::cos(kTau * ph)); });
  b.rotWave("UpperLeg.R", n, [=](float ph) { return pitch(swing * std::cos(kTau * ph)); });
  b.rotWave("LowerLeg.L", n, [=](float ph) { return pitch(knee(ph)); });
  // The right leg runs half a cycle later. The phase may pass 1 here, which is harmless because
  // the sines repeat.
  b.rotWave("LowerLeg.R", n, [=](float ph) { return pitch(knee(ph + 0.5f)); });
  // Two dips per cycle: the hips are lowest, by bob, at phases 0 and 0.5 when the legs are spread,
  // and back at rest height at 0.25 and 0.75 when the legs pass each other.
  b.posWave("Hips", n, [=](float ph) { return Vec3(0, -bob * (0.5f + 0.5f * std::cos(2 * kTau * ph)), 0); });
  b.rotWave("Hips", n, [=](float ph) { return Vec3(0, twist * std::cos(kTau * ph), sway * std::sin(kTau * ph)); });
  // Spine and chest share the work 0.6 to 0.4. The shares add up to 1, so together they give the
  // full lean and turn back the full hip twist, keeping the shoulders facing ahead. Change one
  // share and the other has to follow.
  b.rotWave("Spine", n, [=](float ph) { return Vec3(lean * 0.6f, -twist * 0.6f * std::cos(kTau * ph), 0); });
  b.rotWave("Chest", n, [=](float ph) { return Vec3(lean * 0.4f, -twist * 0.4f * std::cos(kTau * ph), 0); });
  b.rotWave("Head", n, [=](float ph) { return Vec3(headDroop - lean, 0, headWobble * std::sin(kTau * ph)); });
  // Arms swing against the legs on the same side.
  b.rotWave("UpperArm.L", n, [=](float ph) { return Vec3(-armRaise + armSwing * std::cos(kTau * ph), 0, -armSpread); });
  b.rotWave("UpperArm.R", n, [=](float ph) { return Vec3(-armRaise - armSwing * std::cos(kTau * ph), 0, armSpread); });
  b.rot("LowerArm.L", {{0, pitch(-elbow)}});
  b.rot("LowerArm.R", {{0, pitch(-elbow)}});
  if (jaw > 0) b.rotWave("Jaw", n, [=](float ph) { return pitch(jaw * (0.5f + 0.5f * std::sin(kTau * ph))); });
  // At the default speed one cycle moves the root by two strides, 1.2 m for a stride of 0.6.
  b.rootSpeed(speed);
  return b.take();
}

// windupAt and blowAt are fractions of the length. raise and reach are upper arm angles at the
// windup and at the blow, while armRaise is the arm's angle in the pose before and after.
struct StrikeStyle {
  float length, windupAt, blowAt, raise, reach, armRaise, armSpread, elbow, elbowWindup, lean, leanBack, leanBlow,
      headDroop, drop, stance;
};
// A one-arm-each swipe of an ordinary zombie, and the brute's two-handed overhead slam.
constexpr StrikeStyle kSwipe{1.2f, 0.3f, 0.5f, 150, 45, 80, 8, 20, 45, 10, 12, 20, 10, 0.04f, 15};
constexpr StrikeStyle kSlam{1.8f, 0.35f, 0.6f, 175, 15, 25, 18, 25, 60, 12, 15, 35, 8, 0.12f, 20};

// Arms rise to the windup, come down and land at blowAt, where the blow event fires.
Clip humanoidStrike(Params& p, const StrikeStyle& d) {
  const float length = p.num("length", d.length, 0.2f, 10);
  const float wu = p.num("windupAt", d.windupAt, 0.05f, 0.85f);
  // The lower bound depends on wu, so windupAt must be read first. It keeps the blow at least 0.05
  // of the clip after the windup.
  const float bl = p.num("blowAt", d.blowAt, wu + 0.05f, 0.95f);
  const float raise = p.num("raise", d.raise, 0, 200);
  const float reach = p.num("reach", d.reach, -30, 150);
  const float armRaise = p.num("armRaise", d.armRaise, 0, 180);
  const float spread = p.num("armSpread", d.armSpread, 0, 90);
  const float elbow = p.num("elbow", d.elbow, 0, 150);
  const float elbowWindup = p.num("elbowWindup", d.elbowWindup, 0, 150);
  const float lean = p.num("lean", d.lean, -45, 60);
  const float leanBack = p.num("leanBack", d.leanBack, 0, 60);
  const float leanBlow = p.num("leanBlow", d.leanBlow, 0, 80);
  const float headDroop = p.num("headDroop", d.headDroop, -60, 60);
  const float drop = p.num("drop", d.drop, 0, 0.5f);
  const float stance = p.num("stance", d.stance, 0, 60);
  const float jaw = p.num("jaw", 0, 0, 60);
  const float speed = p.num("speed", 0, -5, 5);
  const std::string blowEvent = p.str("blowEvent", "");
  p.finish();

  Builder b(length, true);
  // The body stays in the blow until 35% of the remaining time has gone: a blow at 0.5 holds to
  // 0.675.
  const float ft = std::min(bl + (1.0f - bl) * 0.35f, 0.98f);  // follow-through
  for (int side = 0; side < 2; ++side) {
    const float s = side == 0 ? -1.0f : 1.0f;  // roll out to each side
    const std::string upper = side == 0 ? "UpperArm.L" : "UpperArm.R";
    const std::string lower = side == 0 ? "LowerArm.L" : "LowerArm.R";
    // With the swipe's defaults the arm goes from -80 up to -150 at the windup, down to -45 at the
    // blow, eases to -30 and returns. The outward roll is halved at the windup, which draws the
    // arms together overhead.
    b.rot(upper, {{0, Vec3(-armRaise, 0, s * spread)},
                  {wu, Vec3(-raise, 0, s * spread * 0.5f)},
                  {bl, Vec3(-reach, 0, s * spread)},
                  {ft, Vec3(-reach + 15.0f, 0, s * spread)},
                  {1, Vec3(-armRaise, 0, s * spread)}});
    // The elbow folds at the windup and is nearly straight, at 5 degrees, when the blow lands.
    b.rot(lower, {{0, pitch(-elbow)}, {wu, pitch(-elbowWindup)}, {bl, pitch(-5)}, {1, pitch(-elbow)}});
  }
  // With lean 10, leanBack 12 and leanBlow 20 the spine goes from 10 to -2, then to 30, and holds
  // there through the follow-through.
  b.rot("Spine", {{0, pitch(lean)},
                  {wu, pitch(lean - leanBack)},
                  {bl, pitch(lean + leanBlow)},
                  {ft, pitch(lean + leanBlow)},
                  {1, pitch(lean)}});
  b.rot("Chest", {{0, pitch(0)}, {wu, pitch(-leanBack * 0.5f)}, {bl, pitch(leanBlow * 0.5f)}, {1, pitch(0)}});
  const float h = headDroop - lean;
  b.rot("Head", {{0, pitch(h)}, {wu, pitch(h - 10)}, {bl, pitch(h - leanBlow * 0.5f)}, {1, pitch(h)}});
  b.pos("Hips",
        {{0, Vec3(0)}, {wu, Vec3(0, 0.01f, 0)}, {bl, Vec3(0, -drop, 0)}, {ft, Vec3(0, -drop, 0)}, {1, Vec3(0)}});
  // The legs stand in a fixed split, left forward and right back, so the strike does not step by
  // itself.
  b.rot("UpperLeg.L", {{0, pitch(-stance)}});
  b.rot("UpperLeg.R", {{0, pitch(stance * 0.6f)}});
  // The knees give in proportion to how far the hips sink: a drop of 0.04 adds 6 degrees and 0.12
  // adds 18. The factor is a matter of looks, not solved from leg lengths.
  b.rot("LowerLeg.L", {{0, pitch(12)}, {bl, pitch(12 + drop * 150.0f)}, {1, pitch(12)}});
  b.rot("LowerLeg.R", {{0, pitch(18)}, {bl, pitch(18 + drop * 150.0f)}, {1, pitch(18)}});
  if (jaw > 0)
    b.rot("Jaw", {{0, pitch(jaw * 0.3f)}, {wu, pitch(jaw)}, {bl, pitch(jaw * 0.2f)}, {1, pitch(jaw * 0.3f)}});
  // Uses the same fraction as the blow keys, so the event and the pose stay together when blowAt
  // or length changes: 0.5 of 1.2 s is 0.6 s.
  b.event(bl, blowEvent);
  b.rootSpeed(speed);
  return b.take();
}

// A flinch: the upper body snaps back, the arms fly out, a short step back.
Clip humanoidHit(Params& p) {
  const float length = p.num("length", 0.5f, 0.1f, 5);
  const float flinch = p.num("flinch", 25, 0, 80);
  // The defaults for armRaise, armSpread, lean and headDroop equal those of kSwipe, so a flinch
  // begins and ends in the arm, spine and head pose a default swipe starts from. Change them
  // together.
  const float armRaise = p.num("armRaise", 80, 0, 180);
  const float spread = p.num("armSpread", 8, 0, 90);
  const float lean = p.num("lean", 10, -45, 60);
  const float headDroop = p.num("headDroop", 10, -60, 60);
  const float stepBack = p.num("stepBack", 0.3f, 0, 3);
  const float endAt = p.num("endAt", 1.0f, 0, 1);
  const std::string endEvent = p.str("endEvent", "");
  p.finish();

  Builder b(length, false);
  const float h = headDroop - lean;
  b.rot("Spine", {{0, pitch(lean)}, {0.2f, pitch(lean - flinch)}, {1, pitch(lean)}});
  b.rot("Chest", {{0, pitch(0)}, {0.2f, pitch(-flinch * 0.4f)}, {1, pitch(0)}});
  // The head peaks at 0.15, ahead of the spine at 0.2, then overshoots forward by 8 degrees before
  // it settles.
  b.rot("Head", {{0, pitch(h)}, {0.15f, pitch(h - flinch * 0.8f)}, {0.45f, pitch(h + 8)}, {1, pitch(h)}});
  b.rot("Hips", {{0, pitch(0)}, {0.2f, pitch(-5)}, {1, pitch(0)}});
  b.rot("UpperArm.L", {{0, Vec3(-armRaise, 0, -spread)},
                       {0.2f, Vec3(-armRaise + 35, 0, -spread * 2 - 15)},
                       {1, Vec3(-armRaise, 0, -spread)}});
  b.rot("UpperArm.R", {{0, Vec3(-armRaise, 0, spread)},
                       {0.2f, Vec3(-armRaise + 35, 0, spread * 2 + 15)},
                       {1, Vec3(-armRaise, 0, spread)}});
  b.rot("LowerLeg.L", {{0, pitch(5)}, {0.25f, pitch(20)}, {1, pitch(5)}});
  b.rot("LowerLeg.R", {{0, pitch(5)}, {0.3f, pitch(15)}, {1, pitch(5)}});
  // Backward is negative z. Four fifths of the step is done by 0.35 of the clip, so the push comes
  // with the snap and the rest is a slow drift.
  if (stepBack > 0) b.rootPath({{0, Vec3(0)}, {0.35f, Vec3(0, 0, -stepBack * 0.8f)}, {1, Vec3(0, 0, -stepBack)}});
  b.event(endAt, endEvent);
  return b.take();
}

struct FallStyle {
  // drop is how far the hips sink, fall the final tilt of the body and slide the root travel along
  // the fall.
  float length, drop, fall, slide;
  const char* direction;
};
constexpr FallStyle kHumanFall{1.4f, 0.8f, 85, 0.3f, "back"};
constexpr FallStyle kBruteFall{2.0f, 1.0f, 88, 0.2f, "forward"};

// The legs fold, the body topples back or forward and settles with a small bounce.
Clip humanoidDeath(Params& p, const FallStyle& d) {
  const float length = p.num("length", d.length, 0.2f, 10);
  const float drop = p.num("drop", d.drop, 0, 3);
  const float fall = p.num("fall", d.fall, 0, 120);
  const float slide = p.num("slide", d.slide, 0, 3);
  const float armRaise = p.num("armRaise", 80, 0, 180);
  const std::string direction = p.str("direction", d.direction);
  const std::string endEvent = p.str("endEvent", "");
  p.finish();
  // Zero marks a direction that matched neither word. From there on the sign turns the body,
  // spine, head and slide the same way round, so one set of keys serves both falls.
  float sgn = 0;
  if (direction == "back") sgn = -1;
  if (direction == "forward") sgn = 1;
  if (sgn == 0) p.fail("direction", "unknown direction \"" + direction + "\" (expected back or forward)");

  Builder b(length, false);
  // The hips reach the ground at 0.7, lift by 0.04 at 0.8 and come down again. The tilt below uses
  // the same times, easing by 5 degrees, so the two tracks read as one bounce.
  b.pos("Hips", {{0, Vec3(0)},
                 {0.55f, Vec3(0, -drop * 0.9f, 0)},
                 {0.7f, Vec3(0, -drop, 0)},
                 {0.8f, Vec3(0, -drop + 0.04f, 0)},
                 {1, Vec3(0, -drop, 0)}});
  b.rot("Hips", {{0, pitch(0)}, {0.7f, pitch(sgn * fall)}, {0.8f, pitch(sgn * (fall - 5))}, {1, pitch(sgn * fall)}});
  b.rot("Spine", {{0, pitch(0)}, {0.5f, pitch(sgn * 15)}, {1, pitch(0)}});
  b.rot("Head", {{0, pitch(0)}, {0.7f, pitch(-sgn * 20)}, {1, pitch(sgn * 10)}});
  b.rot("UpperLeg.L", {{0, pitch(0)}, {0.3f, pitch(-40)}, {1, pitch(-10)}});
  b.rot("UpperLeg.R", {{0, pitch(0)}, {0.3f, pitch(-30)}, {1, pitch(-5)}});
  b.rot("LowerLeg.L", {{0, pitch(0)}, {0.3f, pitch(60)}, {0.7f, pitch(30)}, {1, pitch(10)}});
  b.rot("LowerLeg.R", {{0, pitch(0)}, {0.3f, pitch(50)}, {0.7f, pitch(25)}, {1, pitch(8)}});
  // Only the first key uses armRaise; the arms end in fixed, spread angles whatever pose they
  // started from.
  b.rot("UpperArm.L", {{0, Vec3(-armRaise, 0, -8)}, {0.6f, Vec3(-100, 0, -30)}, {1, Vec3(-60, 0, -40)}});
  b.rot("UpperArm.R", {{0, Vec3(-armRaise, 0, 8)}, {0.6f, Vec3(-100, 0, 30)}, {1, Vec3(-60, 0, 40)}});
  if (slide > 0) b.rootPath({{0, Vec3(0)}, {0.7f, Vec3(0, 0, sgn * slide * 0.9f)}, {1, Vec3(0, 0, sgn * slide)}});
  // Fires at the very end. The clip does not loop, so the body stays in its last keys, lying down.
  b.event(1, endEvent);
  return b.take();
}

// ---- weapons ----

Clip weaponFire(Params& p) {
  const float length = p.num("length", 0.12f, 0.02f, 5);
  const float kick = p.num("kick", 0.04f, -1, 1);  // negative pushes forward
  const float rise = p.num("rise", 0.008f, -1, 1);
  // The data's "pitch" is negated below, so a positive value lifts the muzzle here, while in the
  // pump, reload and draw generators a positive pitch turns the other way.
  const float muzzleUp = p.num("pitch", 5, -60, 60);
  const float roll = p.num("roll", 1.5f, -60, 60);
  const float peakAt = p.num("peakAt", 0.2f, 0.01f, 0.9f);
  const std::string bone = p.str("bone", "Gun");
  p.finish();
  Builder b(length, false);
  // Position and rotation peak at the same moment and end at rest. At the defaults that is 0.2 of
  // 0.12 s, a quick jerk of 0.024 s and a slower return.
  b.pos(bone, {{0, Vec3(0)}, {peakAt, Vec3(0, rise, -kick)}, {1, Vec3(0)}});
  b.rot(bone, {{0, Vec3(0)}, {peakAt, Vec3(-muzzleUp, 0, roll)}, {1, Vec3(0)}});
  return b.take();
}

Clip weaponPump(Params& p) {
  const float length = p.num("length", 0.55f, 0.05f, 5);
  const float tilt = p.num("pitch", 4, -60, 60);
  const float travel = p.num("travel", 0.08f, 0, 1);
  const std::string bone = p.str("bone", "Gun");
  const std::string pump = p.str("pump", "Pump");
  p.finish();
  Builder b(length, false);
  b.rot(bone, {{0, Vec3(0)}, {0.3f, Vec3(tilt, 0, -3)}, {1, Vec3(0)}});
  // An empty name turns the pump off. The test is needed because a track named "" would move the
  // animator's own object instead. The last two keys are equal so the pump stays home from 0.7 on.
  if (!pump.empty()) b.pos(pump, {{0, Vec3(0)}, {0.35f, Vec3(0, 0, -travel)}, {0.7f, Vec3(0)}, {1, Vec3(0)}});
  return b.take();
}

// The gun dips and tilts, the magazine drops out and goes back in with a jolt.
Clip weaponReload(Params& p) {
  const float length = p.num("length", 2.0f, 0.1f, 20);
  const float dip = p.num("dip", 0.08f, 0, 1);
  const float tiltDown = p.num("pitch", 12, -90, 90);
  const float tilt = p.num("tilt", 25, -90, 90);
  const float magOutAt = p.num("magOutAt", 0.3f, 0.1f, 0.8f);
  // Bounded by magOutAt, which must be read first, so the magazine cannot go in before it has come
  // out.
  const float magInAt = p.num("magInAt", 0.6f, magOutAt + 0.1f, 0.9f);
  const float magDrop = p.num("magDrop", 0.25f, 0, 2);
  const std::string bone = p.str("bone", "Gun");
  const std::string magazine = p.str("magazine", "Magazine");
  p.finish();
  Builder b(length, false);
  const Vec3 down(0, -dip, 0), tilted(tiltDown, 0, tilt);
  // The jolt key follows 0.05 after the magazine seats. With a late magInAt such as 0.9 it falls
  // after the 0.85 key; Builder sorts the keys, so listing order does not matter here.
  b.pos(bone, {{0, Vec3(0)},
               {0.15f, down},
               {magInAt, down},
               {magInAt + 0.05f, down + Vec3(0, 0.015f, 0.01f)},
               {0.85f, down},
               {1, Vec3(0)}});
  b.rot(bone, {{0, Vec3(0)},
               {0.15f, tilted},
               {magInAt, tilted},
               {magInAt + 0.05f, tilted + Vec3(-4, 0, 3)},
               {0.85f, tilted},
               {1, Vec3(0)}});
  if (!magazine.empty())
    b.pos(magazine,
          {{0, Vec3(0)},
           {magOutAt - 0.05f, Vec3(0)},
           {magOutAt + 0.08f, Vec3(0, -magDrop, 0)},
           {magInAt - 0.1f, Vec3(0, -magDrop, 0)},
           {magInAt, Vec3(0)},
           {1, Vec3(0)}},
          Interpolation::Linear);
  return b.take();
}

// Draw (ready) rises from below into the hands; hide (retract) is the same the other way
// and holds the lowered pose when it ends.
Clip weaponDraw(Params& p, bool hide) {
  // Hiding is quicker than drawing by default.
  const float length = p.num("length", hide ? 0.35f : 0.5f, 0.05f, 5);
  const float drop = p.num("drop", 0.25f, 0, 2);
  const float tilt = p.num("pitch", 45, -90, 90);
  const std::string bone = p.str("bone", "Gun");
  p.finish();
  Builder b(length, false);
  const Vec3 lowPos(0, -drop, -0.05f), lowRot(tilt, 0, -10);
  // Both directions use the same two poses with the ends swapped, so a hide followed by a draw
  // meets in the lowered pose without a jump.
  b.pos(bone, {{0, hide ? Vec3(0) : lowPos}, {1, hide ? lowPos : Vec3(0)}});
  b.rot(bone, {{0, hide ? Vec3(0) : lowRot}, {1, hide ? lowRot : Vec3(0)}});
  return b.take();
}

struct SwayStyle {
  float period, bob, sway, roll, yaw, pitch;
};
constexpr SwayStyle kIdleSway{3.0f, 0.004f, 0.0f, 0.0f, 0.0f, 0.8f};
constexpr SwayStyle kWalkSway{1.0f, 0.012f, 0.008f, 1.2f, 0.0f, 0.5f};
constexpr SwayStyle kRunSway{0.7f, 0.03f, 0.025f, 5.0f, 3.0f, 3.0f};

// Bob twice per period (each step), sway and roll once: the figure of eight of a carried gun.
Clip weaponSway(Params& p, const SwayStyle& d, bool stepped) {
  const float period = p.num("period", d.period, 0.1f, 20);
  const float bob = p.num("bob", d.bob, 0, 1);
  const float sway = p.num("sway", d.sway, 0, 1);
  const float roll = p.num("roll", d.roll, 0, 45);
  const float yaw = p.num("yaw", d.yaw, 0, 45);
  const float tilt = p.num("pitch", d.pitch, 0, 45);
  const std::string bone = p.str("bone", "Gun");
  p.finish();
  Builder b(period, true);
  // With two beats the gun is lowest at phases 0.25 and 0.75, at opposite sides, and crosses the
  // centre at full height at 0 and 0.5. With one beat it sinks once per period, as in the idle.
  const float beats = stepped ? 2.0f : 1.0f;
  b.posWave(bone, 16, [=](float ph) {
    return Vec3(sway * std::sin(kTau * ph), -bob * (0.5f - 0.5f * std::cos(beats * kTau * ph)), 0);
  });
  b.rotWave(bone, 16, [=](float ph) {
    return Vec3(tilt * (0.5f - 0.5f * std::cos(beats * kTau * ph)), yaw * std::sin(kTau * ph),
                roll * std::sin(kTau * ph));
  });
  return b.take();
}

Clip meleeSwing(Params& p) {
  const float length = p.num("length", 0.45f, 0.05f, 5);
  const float arc = p.num("arc", 110, -270, 270);
  const float tilt = p.num("pitch", 25, -90, 90);
  const float strikeAt = p.num("strikeAt", 0.45f, 0.1f, 0.9f);
  const std::string bone = p.str("bone", "Gun");
  p.finish();
  Builder b(length, false);
  // Starts already cocked to one side rather than at rest. With arc 110 the yaw goes from 55 to 66
  // at half of strikeAt, sweeps to -55 at strikeAt and then returns to rest.
  b.rot(bone, {{0, Vec3(-tilt, arc * 0.5f, 30)},
               {strikeAt * 0.5f, Vec3(-tilt * 1.2f, arc * 0.6f, 35)},
               {strikeAt, Vec3(tilt, -arc * 0.5f, -20)},
               {1, Vec3(0)}});
  b.pos(bone, {{0, Vec3(0.05f, 0.05f, 0)}, {strikeAt, Vec3(-0.05f, -0.02f, 0.1f)}, {1, Vec3(0)}});
  return b.take();
}

Clip grenadeThrow(Params& p) {
  const float length = p.num("length", 1.0f, 0.1f, 5);
  // The lower bound of 0.4 keeps the release after the fixed wind-back key at 0.35.
  const float releaseAt = p.num("releaseAt", 0.55f, 0.4f, 0.9f);
  const float height = p.num("height", 0.15f, 0, 1);
  const float reach = p.num("reach", 0.3f, 0, 2);
  const std::string bone = p.str("bone", "Gun");
  p.finish();
  Builder b(length, false);
  // Begins and ends with the hand lowered, not at rest, and since the clip does not loop it stays
  // lowered when done.
  b.pos(bone, {{0, Vec3(0, -0.25f, 0)},
               {0.35f, Vec3(0.05f, height, -0.15f)},
               {releaseAt, Vec3(0, height * 0.5f, reach)},
               {1, Vec3(0, -0.3f, 0.1f)}});
  b.rot(bone, {{0, pitch(30)}, {0.35f, Vec3(-70, 0, 10)}, {releaseAt, pitch(30)}, {1, pitch(50)}});
  return b.take();
}

struct Generator {
  const char* name;
  // A plain function pointer, so the table's lambdas must not capture anything; the style
  // constants they name need no capture.
  Clip (*build)(Params&);
};

// Every generator by its name in data.
const Generator kGenerators[] = {
    {"humanoid_idle", [](Params& p) { return humanoidIdle(p, kHumanIdle); }},
    {"humanoid_walk", [](Params& p) { return humanoidGait(p, kHumanWalk); }},
    {"humanoid_run", [](Params& p) { return humanoidGait(p, kHumanRun); }},
    {"humanoid_attack", [](Params& p) { return humanoidStrike(p, kSwipe); }},
    {"humanoid_hit", [](Params& p) { return humanoidHit(p); }},
    {"humanoid_death", [](Params& p) { return humanoidDeath(p, kHumanFall); }},
    {"brute_idle", [](Params& p) { return humanoidIdle(p, kBruteIdle); }},
    {"brute_walk", [](Params& p) { return humanoidGait(p, kBruteWalk); }},
    {"brute_attack", [](Params& p) { return humanoidStrike(p, kSlam); }},
    {"brute_death", [](Params& p) { return humanoidDeath(p, kBruteFall); }},
    {"weapon_fire", [](Params& p) { return weaponFire(p); }},
    {"weapon_pump", [](Params& p) { return weaponPump(p); }},
    {"weapon_reload", [](Params& p) { return weaponReload(p); }},
    {"weapon_ready", [](Params& p) { return weaponDraw(p, false); }},
    {"weapon_hide", [](Params& p) { return weaponDraw(p, true); }},
    {"weapon_idle", [](Params& p) { return weaponSway(p, kIdleSway, false); }},
    {"weapon_walk", [](Params& p) { return weaponSway(p, kWalkSway, true); }},
    {"weapon_run", [](Params& p) { return weaponSway(p, kRunSway, true); }},
    {"melee_swing", [](Params& p) { return meleeSwing(p); }},
    {"grenade_throw", [](Params& p) { return grenadeThrow(p); }},
};

// Linear search over the table; the first match wins, so names have to be unique. Returns null for
// an unknown name.
const Generator* findGenerator(std::string_view name) {
  for (const auto& g : kGenerators)
    if (name == g.name) return &g;
  return nullptr;
}

}  // namespace

bool hasClipGenerator(std::string_view name) { return findGenerator(name) != nullptr; }

// In table order, not sorted.
std::vector<std::string> clipGeneratorNames() {
  std::vector<std::string> out;
  for (const auto& g : kGenerators) out.emplace_back(g.name);
  return out;
}

// Fills in tracks, root motion and the generator's own event. The clip's name and the
// description's "events" list are not handled here.
Clip generateClip(const DataNode& node) {
  const DataNode gn = node["generator"];
  const std::string name = gn.string();
  const Generator* g = findGenerator(name);
  if (!g) {
    std::string list;
    for (const auto& e : kGenerators) list += std::string(list.empty() ? "" : ", ") + e.name;
    // Does not return, which is why g can be used below without another check.
    gn.fail("unknown clip generator \"" + name + "\" (known: " + list + ")");
  }
  // Params refers to node, which stays alive for the whole call to build.
  Params params(node, name);
  return g->build(params);
}

}  // namespace engine
