/*
 * Shares one process-wide pool of device voices among the sources, and drives each world's sources
 * once per frame. The Mixer opens its backend on first use and lends voices through slots that
 * record the owner's id and tag, so a voice can be taken back and its owner told. AudioSystem
 * advances the clocks in beginFrame() and sends positions and gains to the device in endFrame().
 * Closing the backend leaves the sources' clocks alone, and the next call to backend() opens
 * another.
 */
#include "engine/audio/audio_system.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "engine/audio/audio_source.h"
#include "engine/audio/mixer.h"
#include "engine/core/log.h"
#include "engine/scene/game_object.h"
#include "engine/scene/world.h"

namespace engine {
namespace audio::detail {
namespace {
// Set only while the Mixer exists, so clipReleased() can neither create it nor reach it after its
// destruction at exit.
Mixer* g_mixer = nullptr;
}

Mixer::Mixer() { g_mixer = this; }

Mixer::~Mixer() {
  close();
  g_mixer = nullptr;
}

Mixer& Mixer::get() {
  static Mixer mixer;
  return mixer;
}

Mixer* Mixer::ifAlive() { return g_mixer; }

Backend& Mixer::backend() {
  if (backend_) return *backend_;
  const int voices = std::clamp(settings_.voices, 1, 256);
  const char* env = std::getenv("ROTLINE_AUDIO");
  const bool silent = settings_.silent || (env && std::string_view(env) == "silent");
  if (!silent) {
    backend_ = openOpenAl(voices);
    if (!backend_) log::info("audio", "no audio device could be opened; sounds are tracked but not heard");
  }
  if (!backend_) backend_ = makeSilentBackend(voices);
  log::info("audio", "output " + backend_->name() + ", " + std::to_string(backend_->voiceCount()) + " voices");
  // Sized by what the backend reports, which need not be the number asked for.
  slots_.assign(static_cast<std::size_t>(backend_->voiceCount()), Slot{});
  // No gain in 0..1 equals -1, so the sync below is sure to reach the new backend.
  appliedGain_ = -1.0f;
  syncListenerGain();
  // A pause set earlier, perhaps with no backend open, carries over to this one.
  if (paused_) backend_->suspend(true);
  return *backend_;
}

// Gives a free voice or, if mayTake allows, that of the longest-running one-shot; a main clip is
// not taken here. Returns -1 when neither exists.
int Mixer::acquire(ObjectId owner, std::uint32_t tag, bool oneShot, bool mayTake) {
  backend();
  int chosen = -1;
  for (std::size_t i = 0; i < slots_.size(); ++i)
    if (!slots_[i].busy) {
      chosen = static_cast<int>(i);
      break;
    }
  if (chosen < 0 && mayTake) {
    // Oldest one-shot first: it is the nearest to its end and the least missed.
    std::uint64_t oldest = UINT64_MAX;
    for (std::size_t i = 0; i < slots_.size(); ++i)
      if (slots_[i].oneShot && slots_[i].serial < oldest) {
        oldest = slots_[i].serial;
        chosen = static_cast<int>(i);
      }
    if (chosen >= 0) takeFrom(chosen);
  }
  if (chosen < 0) return -1;
  // The rising serial records age: of one-shots numbered 7 and 12, 7 is taken first.
  slots_[static_cast<std::size_t>(chosen)] = {true, oneShot, owner, tag, ++serial_};
  return chosen;
}

void Mixer::takeFrom(int voice) {
  Slot& slot = slots_[static_cast<std::size_t>(voice)];
  backend_->stop(voice);
  // Owner and tag are copied and the slot emptied before the callback, so the owner sees the pool
  // with this voice already gone. An owner that no longer exists is skipped.
  const ObjectId owner = slot.owner;
  const std::uint32_t tag = slot.tag;
  slot = {};
  if (auto* src = dynamic_cast<AudioSource*>(lookupObject(owner))) src->voiceTaken(voice, tag);
}

// Unlike takeFrom(), this does not tell the owner, who is the one giving the voice up and clears
// its own record.
void Mixer::release(int voice) {
  if (voice < 0 || static_cast<std::size_t>(voice) >= slots_.size()) return;
  if (backend_) backend_->stop(voice);
  slots_[static_cast<std::size_t>(voice)] = {};
}

int Mixer::inUse() const {
  return static_cast<int>(std::count_if(slots_.begin(), slots_.end(), [](const Slot& s) { return s.busy; }));
}

// The new settings apply when backend() is next called; sources still playing then regain voices
// in sync().
void Mixer::configure(const Settings& s) {
  close();
  settings_ = s;
}

void Mixer::close() {
  if (!backend_) return;
  // Owners learn their voices are gone; their clocks and clips stay as they are.
  for (std::size_t i = 0; i < slots_.size(); ++i)
    if (slots_[i].busy) takeFrom(static_cast<int>(i));
  backend_.reset();
  slots_.clear();
}

void Mixer::setListenerGain(float gain) {
  // Written to the static as well, or the sync at the end of the frame would put the old volume
  // back.
  AudioListener::volume = std::clamp(gain, 0.0f, 1.0f);
  syncListenerGain();
}

void Mixer::syncListenerGain() {
  if (!backend_) return;
  const float want = std::clamp(AudioListener::volume, 0.0f, 1.0f);
  if (want == appliedGain_) return;
  backend_->setListenerGain(want);
  appliedGain_ = want;
}

// Remembered even with no backend open; backend() applies it on opening.
void Mixer::setPaused(bool paused) {
  if (paused == paused_) return;
  paused_ = paused;
  if (backend_) backend_->suspend(paused);
}

void clipReleased(std::uint64_t clipId) {
  // The open() test comes first because backend() would otherwise open a device just to release a
  // clip.
  if (Mixer* m = Mixer::ifAlive(); m && m->open()) m->backend().releaseClip(clipId);
}

}  // namespace audio::detail

using audio::detail::Mixer;

// ---- AudioSystem ----

AudioSystem::AudioSystem(World& world) : world_(world) { Mixer::get().backend(); }

// Sources and listeners can outlive the system, so their pointers to it are cleared; a later
// onDisable() then skips remove().
AudioSystem::~AudioSystem() {
  for (auto& h : sources_)
    if (AudioSource* s = h.get()) {
      s->stop();
      s->system_ = nullptr;
    }
  for (auto& h : listeners_)
    if (AudioListener* l = h.get()) l->system_ = nullptr;
}

void AudioSystem::beginFrame() {
  std::erase_if(sources_, [](const Handle<AudioSource>& h) { return !h; });
  // While everything is paused the clocks stand still along with the device, so positions stay in
  // step.
  if (Mixer::get().paused()) return;
  // Real frame time: sound is not slowed or stopped by the game's time scale.
  const double dt = world_.time().unscaledDeltaTime;
  if (dt <= 0.0) return;
  for (std::size_t i = 0; i < sources_.size(); ++i)
    if (AudioSource* s = sources_[i].get()) s->advance(dt);
}

// With no listener, sound is heard from the origin, unrotated, the same fallback as in
// refreshSpatial().
void AudioSystem::endFrame() {
  Vec3 pos(0.0f);
  Quat rot(1, 0, 0, 0);
  if (AudioListener* l = listener()) {
    pos = l->gameObject().position();
    rot = l->gameObject().rotation();
  }
  for (std::size_t i = 0; i < sources_.size(); ++i)
    if (AudioSource* s = sources_[i].get()) s->sync(pos, rot);
  // Picks up code that wrote AudioListener::volume directly.
  Mixer::get().syncListenerGain();
}

std::vector<AudioSource*> AudioSystem::sources() const {
  std::vector<AudioSource*> out;
  for (const auto& h : sources_)
    if (AudioSource* s = h.get()) out.push_back(s);
  return out;
}

// The listener enabled last wins; when it goes, the one enabled before it takes over.
AudioListener* AudioSystem::listener() const {
  for (auto it = listeners_.rbegin(); it != listeners_.rend(); ++it)
    if (AudioListener* l = it->get()) return l;
  return nullptr;
}

void AudioSystem::add(AudioSource& s) {
  // A source listed twice would have its clock advanced twice a frame.
  if (std::find(sources_.begin(), sources_.end(), &s) == sources_.end()) sources_.emplace_back(&s);
}
void AudioSystem::remove(AudioSource& s) {
  std::erase_if(sources_, [&](const Handle<AudioSource>& h) { return h.get() == &s || !h; });
}
void AudioSystem::add(AudioListener& l) {
  // Removed first so that adding it again moves it to the back, where listener() looks first.
  remove(l);
  listeners_.emplace_back(&l);
}
void AudioSystem::remove(AudioListener& l) {
  std::erase_if(listeners_, [&](const Handle<AudioListener>& h) { return h.get() == &l || !h; });
}

// ---- process-wide controls ----

namespace audio {

void configure(const Settings& settings) { Mixer::get().configure(settings); }
void shutdown() { Mixer::get().close(); }
void setListenerVolume(float volume) { Mixer::get().setListenerGain(volume); }
float listenerVolume() { return std::clamp(AudioListener::volume, 0.0f, 1.0f); }
void pauseAll() { Mixer::get().setPaused(true); }
void resumeAll() { Mixer::get().setPaused(false); }
bool allPaused() { return Mixer::get().paused(); }
// This and the next three queries open the backend if none is open; voicesInUse() only counts
// slots.
std::string backendName() { return Mixer::get().backend().name(); }
bool backendIsDevice() { return Mixer::get().backend().isDevice(); }
float backendListenerGain() { return Mixer::get().backend().listenerGain(); }
int voiceCapacity() { return Mixer::get().backend().voiceCount(); }
int voicesInUse() { return Mixer::get().inUse(); }

}  // namespace audio
}  // namespace engine
