// Clips on their own: sampling, events passed between two playback times, root motion,
// reading clip data and the generators.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include <nlohmann/json.hpp>

#include "engine/anim/clip.h"
#include "engine/anim/clip_generators.h"
#include "engine/scene/field_traits.h"

namespace {

using engine::Clip;
using nlohmann::json;

// Parses inline JSON and builds it under the fixed name "c", file "test.json" and pointer
// "/clips/c". The malformed-clip test compares error pointers and the file name against these
// literals, so changing one here means changing the expectations there.
Clip clipFrom(const char* text) { return engine::buildClip(json::parse(text), "c", "test.json", "/clips/c"); }

// For a turn about X alone, x is sin(angle/2) and w is cos(angle/2), so twice their atan2 gives
// the signed angle in degrees. The result means nothing useful for a rotation that also turns
// about Y or Z.
float pitchDeg(const engine::Quat& q) { return 2.0f * std::atan2(q.x, q.w) * engine::kRadToDeg; }

TEST(AnimClip, SamplingLinearSmoothAndLoopWrap) {
  // The keys stop short of both ends on purpose. When looping, the segment from the last key to
  // the first runs from 0.75 to 1.25, so t = 1.0 and t = 0.0 are both its midpoint: 40 falling to
  // 0 gives 20.
  const Clip lin = clipFrom(R"({"length": 1, "loop": true, "tracks": {"Arm": {
      "rotation": [[0.25, [0, 0, 0]], [0.75, [40, 0, 0]]], "position": [[0.25, [0, 0, 0]], [0.75, [0, 2, 0]]]}}})");
  // With smooth interpolation the fraction u becomes 3u² - 2u³. At u = 0.25 that is 0.1875 -
  // 0.03125 = 0.15625, so the expected pitch is 6.25 degrees instead of the linear 10.
  const Clip smooth = clipFrom(R"({"length": 1, "tracks": {"Arm": {"interpolation": "smooth",
      "rotation": [[0, [0, 0, 0]], [1, [40, 0, 0]]]}}})");
  struct Case {
    const Clip* clip;
    // Passed to sample separately from the clip's own loop flag, which lets the same looping clip
    // also be checked with its ends held.
    bool loop;
    float t;
    float pitch;
    const char* what;
  } cases[] = {
      {&lin, true, 0.5f, 20, "halfway between keys"},
      {&lin, true, 0.625f, 30, "three quarters between keys"},
      {&lin, true, 1.0f, 20, "loop: half way from the last key back to the first"},
      {&lin, true, 0.0f, 20, "loop: the wrap segment seen from the start"},
      {&lin, false, 0.1f, 0, "no loop: held before the first key"},
      {&lin, false, 0.9f, 40, "no loop: held after the last key"},
      {&smooth, false, 0.5f, 20, "smooth: symmetric at the middle"},
      {&smooth, false, 0.25f, 40 * 0.15625f, "smooth: eases out of the first key"},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(pitchDeg(c.clip->sample(c.clip->rotations[0], c.t, c.loop)), c.pitch, 0.15f) << c.what;
  }
  EXPECT_NEAR(lin.sample(lin.positions[0], 0.5f, true).y, 1.0f, 1e-5f);
}

// The interval is open at t0 and closed at t1, so consecutive frames that share a boundary neither
// lose nor repeat an event there. The includeStart flag closes the lower end for a playback that
// has just begun.
TEST(AnimClip, EventsFireOncePerPass) {
  const Clip loop = clipFrom(R"({"length": 1, "loop": true,
      "events": [{"time": 0, "method": "Start"}, {"time": 0.5, "method": "Mid"}, {"time": 1, "method": "End"}]})");
  const Clip once = clipFrom(R"({"length": 1,
      "events": [{"time": 0, "method": "Start"}, {"time": 0.5, "method": "Mid"}, {"time": 1, "method": "End"}]})");
  struct Case {
    const Clip* clip;
    // Running playback times, not wrapped into the clip. From 0.45 to 1.55 with length 1, the
    // events fall at 0.5, 1, 1 (time 0 of the next pass) and 1.5.
    double t0, t1;
    bool includeStart;
    std::string expected;
    const char* what;
  } cases[] = {
      {&loop, 0.0, 0.1, true, "Start", "fresh start fires the event at 0"},
      {&loop, 0.0, 0.1, false, "", "not fresh: t0 itself is excluded"},
      {&loop, 0.4, 0.5, false, "Mid", "an event exactly at t1 fires"},
      {&loop, 0.5, 0.6, false, "", "and not again from there"},
      {&loop, 0.9, 1.1, false, "End Start", "the wrap: end of one pass, start of the next"},
      {&loop, 0.45, 1.55, false, "Mid End Start Mid", "a frame crossing an event, the wrap and the event again"},
      {&loop, 0.2, 3.2, false, "Mid End Start Mid End Start Mid End Start", "three passes in one step"},
      {&loop, 0.0, 0.1, true, "Start", "the end event of the pass before is not replayed at the start"},
      {&once, 0.8, 5.0, false, "End", "no loop: the end event fires once, past the end nothing more"},
      {&once, 1.0, 5.0, false, "", "already at the end"},
  };
  for (const auto& c : cases) {
    std::vector<const engine::ClipEvent*> out;
    c.clip->collectEvents(c.t0, c.t1, c.clip->loop, c.includeStart, out);
    std::string got;
    // Joining the names in the order collected checks order as well as count: at a wrap, End has
    // to come before Start.
    for (const auto* e : out) got += (got.empty() ? "" : " ") + e->method;
    EXPECT_EQ(got, c.expected) << c.what;
  }
}

TEST(AnimClip, RootSpeedIsIntegratedAcrossLoopsAndCurves) {
  const Clip steady = clipFrom(R"({"length": 0.8, "loop": true, "root": {"speed": 1.5}})");
  engine::Vec3 p;
  float yaw;
  // The span is 2.6 s although the clip lasts 0.8 s; the distance follows the unwrapped time, 1.5
  // x 2.6 = 3.9 along Z.
  steady.rootDelta(0.3, 2.9, true, p, yaw);  // three wraps on the way
  EXPECT_NEAR(p.z, 1.5f * 2.6f, 1e-4f);
  EXPECT_NEAR(p.x, 0.0f, 1e-6f);

  // Speed ramps 0 -> 2 over the clip: the distance is the area under the ramp.
  const Clip ramp = clipFrom(R"({"length": 2, "root": {"speed": [[0, 0], [2, 2]]}})");
  // Both outputs are overwritten on each call, not added to, so p can be reused without a reset.
  // The area here is 2 x 2 / 2 = 2.
  ramp.rootDelta(0.0, 2.0, false, p, yaw);
  EXPECT_NEAR(p.z, 2.0f, 1e-3f);
  // Halfway through, the speed has reached 1, so the area is 1 x 1 / 2 = 0.5. A partial span of
  // the curve is given a wider tolerance than the full one.
  ramp.rootDelta(0.0, 1.0, false, p, yaw);
  EXPECT_NEAR(p.z, 0.5f, 0.02f);
  ramp.rootDelta(2.0, 9.0, false, p, yaw);
  EXPECT_EQ(p, engine::Vec3(0.0f)) << "a clip that ended moves no more";

  const Clip turn = clipFrom(R"({"length": 1, "loop": true, "root": {"speed": 1, "turn": 90}})");
  turn.rootDelta(0.0, 2.5, true, p, yaw);
  // Yaw is in degrees and keeps its full sum, 90 x 2.5 = 225, without being brought back into a
  // half-turn range.
  EXPECT_NEAR(yaw, 225.0f, 1e-3f);
}

TEST(AnimClip, MalformedClipsNameWhatIsWrong) {
  struct Case {
    const char* text;
    // The pointer leads to the faulty value itself, down to the array index: rotation/1/0 is the
    // time of the second key. When a member is missing, it names the object that should have held
    // it.
    const char* pointer;
    // Matched as a substring, so the wording around it may change freely.
    const char* message;
  } cases[] = {
      {R"({"loop": true})", "/clips/c", "missing \"length\""},
      {R"({"length": 0})", "/clips/c/length", "outside"},
      {R"({"length": 1, "lenght": 2})", "/clips/c/lenght", "unknown member"},
      {R"({"length": 1, "tracks": {"Arm": {"rotation": [[0.5, [0,0,0]], [0.2, [1,0,0]]]}}})",
       "/clips/c/tracks/Arm/rotation/1/0", "must increase"},
      {R"({"length": 1, "tracks": {"Arm": {"rotation": [[1.5, [0,0,0]]]}}})", "/clips/c/tracks/Arm/rotation/0/0",
       "outside the clip"},
      {R"({"length": 1, "tracks": {"Arm": {"rotation": [[0, [0,0]]]}}})", "/clips/c/tracks/Arm/rotation/0/1",
       "[x, y, z]"},
      {R"({"length": 1, "tracks": {"Arm": {"interpolation": "cubic", "rotation": [[0, [0,0,0]]]}}})",
       "/clips/c/tracks/Arm/interpolation", "linear or smooth"},
      {R"({"length": 1, "events": [{"time": 2, "method": "X"}]})", "/clips/c/events/0/time", "outside the clip"},
      {R"({"length": 1, "events": [{"time": 0.5}]})", "/clips/c/events/0", "missing \"method\""},
      {R"({"length": 1, "root": {"speed": 1, "position": [[0, [0,0,0]]]}})", "/clips/c/root", "not both"},
      {R"({"generator": "humanoid_wlak"})", "/clips/c/generator", "unknown clip generator"},
      {R"({"generator": "humanoid_walk", "strid": 0.5})", "/clips/c/strid", "unknown parameter"},
      {R"({"generator": "humanoid_walk", "cadence": -1})", "/clips/c/cadence", "outside"},
      {R"({"generator": "humanoid_death", "direction": "sideways"})", "/clips/c/direction", "back or forward"},
  };
  for (const auto& c : cases) {
    try {
      clipFrom(c.text);
      // Reached when clipFrom did not throw, which means bad data was accepted. The loop still
      // goes on to the remaining cases.
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const engine::DataError& e) {
      EXPECT_EQ(e.pointer(), c.pointer) << c.text << " -> " << e.what();
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
      EXPECT_EQ(e.file(), "test.json");
    }
  }
}

TEST(AnimClip, EveryGeneratorBuildsASeamlessClipOnTheDocumentedRig) {
  const auto names = engine::clipGeneratorNames();
  ASSERT_FALSE(names.empty());
  std::set<std::string> humanoid(std::begin(engine::kHumanoidBones), std::end(engine::kHumanoidBones));
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    // No parameters are given, so each generator has to produce a valid clip from its defaults
    // alone.
    const Clip c = clipFrom(("{\"generator\": \"" + name + "\"}").c_str());
    EXPECT_GT(c.length, 0.0f);
    EXPECT_FALSE(c.rotations.empty() && c.positions.empty());
    // A call to rfind with position 0 can match at the start only, which makes it a prefix test.
    // Clips from other generators are not held to the humanoid bone list.
    const bool isHumanoid = name.rfind("humanoid_", 0) == 0 || name.rfind("brute_", 0) == 0;
    for (const auto& b : c.bones) {
      if (isHumanoid) {
        EXPECT_TRUE(humanoid.count(b)) << "bone outside the documented rig: " << b;
      }
    }
    for (const auto& tr : c.rotations) {
      ASSERT_EQ(tr.times.size(), tr.values.size());
      // Key times have to rise strictly; two equal times would leave a segment of zero length to
      // interpolate over.
      for (std::size_t i = 1; i < tr.times.size(); ++i) EXPECT_GT(tr.times[i], tr.times[i - 1]);
      EXPECT_LE(tr.times.back(), c.length);
      if (c.loop) {  // the pose at the end of a pass is the pose at its start
        // The sample is taken just short of the end, because at exactly c.length a looping clip
        // may already show its start and the comparison would prove nothing.
        const engine::Quat a = c.sample(tr, 0.0f, true), b = c.sample(tr, c.length - 1e-4f, true);
        // The absolute value is needed because q and -q are the same rotation. The dot product is
        // the cosine of half the angle between the poses, so 0.9995 allows about 3.6 degrees of
        // mismatch.
        EXPECT_GT(std::abs(glm::dot(a, b)), 0.9995f) << c.bones[static_cast<std::size_t>(tr.bone)];
      }
    }
  }
  // Parameters reach the clip: the walk's root speed and cycle follow stride and cadence.
  const Clip walk = clipFrom(R"({"generator": "humanoid_walk", "stride": 0.6, "cadence": 2.0})");
  EXPECT_NEAR(walk.length, 1.0f, 1e-5f) << "two steps per cycle";
  engine::Vec3 p;
  float yaw;
  walk.rootDelta(0.0, 1.0, true, p, yaw);
  EXPECT_NEAR(p.z, 1.2f, 1e-4f) << "stride x cadence by default";
  const Clip attack = clipFrom(R"({"generator": "humanoid_attack", "length": 2, "blowAt": 0.4, "blowEvent": "Hit"})");
  ASSERT_EQ(attack.events.size(), 1u);
  // blowAt is a fraction of the clip, not a time in seconds: 0.4 x 2 = 0.8.
  EXPECT_NEAR(attack.events[0].time, 0.8f, 1e-5f);
  EXPECT_EQ(attack.events[0].method, "Hit");
}

}  // namespace
