/*
 * Turns the argument strings into an Options value, or into nullopt and a message for the user.
 * parseOptions walks the arguments from left to right and hands numbers and preference writes to
 * the small parsers above it, which check the whole operand before it is stored. Rules about
 * combinations run after the loop, because options may come in any order. Nothing is carried out
 * here: main and Session act on the result, and an option that is not given keeps the initial
 * value from the struct.
 */
#include "app/options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace app {
namespace {

// The whole string must be a decimal number within lo and hi, both included, and out is written
// only on success. With lo 1 and hi 100, "12" passes, while "12x" fails because end stops on the
// x.
bool parseInt(const std::string& s, long long lo, long long hi, long long& out) {
  // strtoll converts nothing in an empty string, returns 0 and leaves end on the terminator, so
  // without this test "" would pass as 0.
  if (s.empty()) return false;
  char* end = nullptr;
  // strtoll sets errno on overflow but does not clear it on success, so an old error would
  // otherwise reject a good number.
  errno = 0;
  const long long v = std::strtoll(s.c_str(), &end, 10);
  // On overflow strtoll returns the nearest limit. Where hi is that same limit, as for --frames,
  // only errno tells the overflow from a real value.
  if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
  out = v;
  return true;
}

// Works as parseInt does, without a range: callers test their own bounds. Exponents are accepted,
// so "1e-3" gives 0.001.
bool parseDouble(const std::string& s, double& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(s.c_str(), &end);
  // strtod also reads "inf" and "nan" without setting errno, hence the isfinite test.
  if (errno != 0 || *end != '\0' || !std::isfinite(v)) return false;
  out = v;
  return true;
}

// Splits at the first colon and at the first equals sign after it, so a value may hold both
// characters but a key cannot hold "=". For example "string:a:b=c=d" gives key "a:b" and value
// "c=d". On failure out may be half filled and the caller must drop it.
bool parsePrefWrite(const std::string& arg, PrefWrite& out, std::string& error) {
  const auto colon = arg.find(':');
  // With no colon the search just starts at 0; its result does not matter then, as the next test
  // rejects the argument.
  const auto eq = arg.find('=', colon == std::string::npos ? 0 : colon + 1);
  if (colon == std::string::npos || eq == std::string::npos) {
    error = "--set-pref expects TYPE:KEY=VALUE (TYPE int, float or string), got \"" + arg + "\"";
    return false;
  }
  const std::string type = arg.substr(0, colon);
  // In "int:gold=5" the colon is at 3 and the equals sign at 8, so this takes 8 - 3 - 1 = 4
  // characters from position 4: "gold".
  out.key = arg.substr(colon + 1, eq - colon - 1);
  const std::string value = arg.substr(eq + 1);
  if (out.key.empty()) {
    error = "--set-pref \"" + arg + "\": the key is empty";
    return false;
  }
  if (type == "int") {
    long long v = 0;
    // The limits of int are checked while the number is still a long long, so the cast below
    // cannot change it.
    if (!parseInt(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), v)) {
      error = "--set-pref \"" + arg + "\": \"" + value + "\" is not a 32-bit integer";
      return false;
    }
    out.type = PrefWrite::Type::Int;
    out.i = static_cast<int>(v);
  } else if (type == "float") {
    double v = 0;
    // A double can be finite and still too large for a float, such as 1e39, and converting that is
    // undefined behaviour. The range is therefore tested before the cast; digits beyond a float's
    // precision are simply rounded.
    if (!parseDouble(value, v) || std::abs(v) > std::numeric_limits<float>::max()) {
      error = "--set-pref \"" + arg + "\": \"" + value + "\" is not a finite number";
      return false;
    }
    out.type = PrefWrite::Type::Float;
    out.f = static_cast<float>(v);
  } else if (type == "string") {
    out.type = PrefWrite::Type::String;
    // Taken as it stands, and it may be empty: "string:name=" stores an empty string, whereas int
    // and float refuse an empty value.
    out.s = value;
  } else {
    error = "--set-pref \"" + arg + "\": unknown type \"" + type + "\" (int, float or string)";
    return false;
  }
  return true;
}

}  // namespace

// The defaults quoted in this text are typed by hand, so a change to an initial value in Options
// has to be repeated here. The raw string prints its line breaks and spacing as written, and a
// closing parenthesis directly followed by a double quote would end it early.
const char* usage() {
  return R"(usage: rotline [options]

Runs the game. With no options it opens a window and starts at the first scene.

  --headless            run without window, GPU or sound device (fixed frame time)
  --autoplay            a bot plays through the same controls a player uses: from the
                        first scene or the menu it answers consent, taps PLAY and the
                        stage card, plays, taps Continue and comes home (a headless run
                        then ends); in the gameplay scene (--scene 2) it plays at once
                        and a headless run ends when the mission is complete or failed;
                        or at --frames / --seconds (default limit: 30 minutes of game time)
  --campaign N          with --headless --autoplay: the bot plays N sessions in a row on
                        one store (a fresh one, or --data-dir's), each from the first
                        scene as a player opening the game: consent, the daily bonus and
                        free chests, the Arsenal and the player upgrades by a fixed policy
                        (docs/balance.md), a bonus or survival round when its lock is gone
                        or else the next stage, the session, home. One JSON line a session,
                        then a closing table. The device clock starts at --clock (default
                        2026-06-01T09:00:00.0000000+00:00) and moves on a day and a
                        minute every K sessions (--campaign-days K, default 1)
  --campaign-days K     sessions a campaign plays on one day of the device clock
  --human-hands         with --autoplay: the bot reacts, aims and reloads as a good player
                        does rather than exactly (a campaign always plays so; docs/balance.md)
  --frames N            stop after N frames
  --seconds S           stop after S seconds of frames (headless: S / fixed-dt frames)
  --fixed-dt S          headless frame time in seconds (default 1/60)
  --scene N             start at scene N (0 first, 1 menu, 2 gameplay); the state
                        holders are created first as if scene 0 had run
  --mode M              stage, survival or bonus: the mode of the next session
  --seed S              seed of the random source (default 1)
  --data-dir DIR        where the preferences store lives (default: the per-user
                        data folder, ~/.local/share/rotline/ on Linux)
  --print-prefs         print the whole store as one JSON object and exit; only
                        reads (a missing or corrupt store is reported, exit 1)
  --set-pref T:KEY=V    write to the store before the first scene loads; T is int,
                        float or string; may be repeated (on an empty store the
                        first-run defaults then overwrite the keys they own)
  --clock TIME          set the device clock for the run (the daily bonus and timed
                        rewards read it), as round-trip ISO 8601 local time with its
                        offset, e.g. 2026-06-15T09:30:00.0000000+02:00; it runs on
                        from there
  --export-sounds DIR   write every named sound as a WAV file (the music's sections and
                        the ambiences among them), then each piece of music arranged
                        once through as <name>.wav with its length, and exit
  --soak-log FILE       write one JSON line per minute of game time to FILE: minute,
                        seconds, rss_kb (resident memory), objects (in the world),
                        store_bytes (prefs.db with -wal and -shm), kills and, in a session,
                        wave, alive, killed, removed (stuck zombies taken out); most: the
                        three commonest object names; scripts/soak
  --screenshot FILE     write the last frame as a PNG (windowed runs)
  --window WxH          window size (default 1560x720)
  --fullscreen          fullscreen window
  --touch               show the on-screen touch controls from the start (otherwise they
                        show from the first touch and hide again on mouse, key or gamepad
                        input)
  --help                this text

Headless runs print a one-line JSON summary at the end: mode, scene, level, the wave
figures (environment, wave, waves, spawned, alive, killed), kills and headshots of this run,
outcome (complete, failed or running), seconds, frames and frame-time figures; a bot
that came home adds what the menu's top bar shows (menu_cash, menu_gold, menu_level) and
the daily bonus days and chests it claimed (menu_daily_claims). A windowed run with
--frames or --seconds prints the same line, adding draw_calls and triangles: the most draw
calls in any one frame and the most triangles in any one frame (UI and shadows included).

Controls (keyboard and mouse / gamepad; docs/input.md has them all):
  move, look            W A S D, mouse (click to capture) / left stick, right stick
  fire, aim             left, right mouse button / right, left trigger
  jump, crouch, reload  Space, C, R / A, B, X
  melee, grenade        V, G / left, right bumper
  switch weapon         [ / Y
  run                   Shift / left stick click
  grenade charge        K / d-pad up
  shield                H / d-pad down
  pause, resume, back   Escape / start
  menus and panels      arrows, Return, Escape / d-pad or left stick, A, B (a ring
                        shows the focused button; a touch or click hides it)
Touch screens: the on-screen controls show from the first touch (--touch: from the start).
)";
}

// Expects the arguments without the program name. The first bad one ends the parse. A repeated
// option overrides its earlier value, except --set-pref, which collects. --help does not stop the
// loop, so a bad argument beside it is still reported as an error instead of printing the help.
std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string& error) {
  Options o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument as the operand and moves i past it, so the loop does not read it as
    // an option. It does not look at the text: in "--mode --touch" the word "--touch" becomes the
    // mode and is then refused by that branch.
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--headless") {
      o.headless = true;
    } else if (a == "--autoplay") {
      o.autoplay = true;
    } else if (a == "--human-hands") {
      o.humanHands = true;
    } else if (a == "--print-prefs") {
      o.printPrefs = true;
    } else if (a == "--fullscreen") {
      o.fullscreen = true;
    } else if (a == "--touch") {
      o.touch = true;
    } else if (a == "--frames") {
      long long n = 0;
      if (!value(v)) return std::nullopt;
      // Zero is allowed and differs from no option at all, since frames is an optional: a headless
      // run then steps nothing and only prints its summary.
      if (!parseInt(v, 0, std::numeric_limits<long long>::max(), n)) {
        error = "--frames expects a whole number of frames, got \"" + v + "\"";
        return std::nullopt;
      }
      o.frames = n;
    } else if (a == "--seconds") {
      double s = 0;
      if (!value(v)) return std::nullopt;
      if (!parseDouble(v, s) || s < 0) {
        error = "--seconds expects a number of seconds >= 0, got \"" + v + "\"";
        return std::nullopt;
      }
      o.seconds = s;
    } else if (a == "--fixed-dt") {
      double s = 0;
      if (!value(v)) return std::nullopt;
      // Zero must be refused because the headless loop divides by this step: --seconds 2 at 1/60
      // becomes 120 frames.
      if (!parseDouble(v, s) || s <= 0 || s > 1) {
        error = "--fixed-dt expects a frame time in (0, 1] seconds, got \"" + v + "\"";
        return std::nullopt;
      }
      o.fixedDt = s;
    } else if (a == "--scene") {
      long long n = 0;
      if (!value(v)) return std::nullopt;
      // Only a rough bound. The real number of scenes is known once the build list is loaded, and
      // Session::start checks against it.
      if (!parseInt(v, 0, 1000, n)) {
        error = "--scene expects a scene build index, got \"" + v + "\"";
        return std::nullopt;
      }
      o.scene = static_cast<int>(n);
    } else if (a == "--mode") {
      if (!value(v)) return std::nullopt;
      // Session::start treats a word that is neither bonus nor survival as stage, so a misspelt
      // mode has to be stopped here.
      if (v != "stage" && v != "survival" && v != "bonus") {
        error = "--mode expects stage, survival or bonus, got \"" + v + "\"";
        return std::nullopt;
      }
      o.mode = v;
    } else if (a == "--seed") {
      long long n = 0;
      if (!value(v)) return std::nullopt;
      // The seed is stored unsigned but parsed as signed, so the largest one accepted is
      // 9223372036854775807.
      if (!parseInt(v, 0, std::numeric_limits<long long>::max(), n)) {
        error = "--seed expects a whole number, got \"" + v + "\"";
        return std::nullopt;
      }
      o.seed = static_cast<unsigned long long>(n);
    } else if (a == "--data-dir") {
      if (!value(v)) return std::nullopt;
      // An empty folder would make the store path a bare "prefs.db" in the current directory.
      if (v.empty()) {
        error = "--data-dir expects a folder";
        return std::nullopt;
      }
      o.dataDir = v;
    } else if (a == "--clock") {
      if (!value(v)) return std::nullopt;
      std::string why;
      o.clock = game::parseRoundTrip(v, &why);
      if (!o.clock) {
        error = "--clock expects a time such as 2026-06-15T09:30:00.0000000+02:00, got \"" + v + "\" (" + why + ")";
        return std::nullopt;
      }
    } else if (a == "--campaign" || a == "--campaign-days") {
      long long n = 0;
      if (!value(v)) return std::nullopt;
      // Both options share this branch, and a tells which field is set. The lower bound of 1
      // leaves campaign at 0 to mean that no campaign was asked for, which is what main tests.
      if (!parseInt(v, 1, 100000, n)) {
        error = a + " expects a whole number from 1 to 100000, got \"" + v + "\"";
        return std::nullopt;
      }
      (a == "--campaign" ? o.campaign : o.campaignDays) = static_cast<int>(n);
    } else if (a == "--screenshot") {
      if (!value(v)) return std::nullopt;
      o.screenshot = v;
    } else if (a == "--soak-log") {
      if (!value(v)) return std::nullopt;
      if (v.empty()) {
        error = "--soak-log expects a file";
        return std::nullopt;
      }
      o.soakLog = v;
    } else if (a == "--export-sounds") {
      if (!value(v)) return std::nullopt;
      o.exportSounds = v;
    } else if (a == "--window") {
      if (!value(v)) return std::nullopt;
      const auto x = v.find('x');
      long long w = 0, h = 0;
      // The missing x is tested first, so the substr calls run only with a real position.
      // "1560x720" splits at 4 into 1560 and 720; "1560x720x2" fails because parseInt refuses
      // "720x2".
      if (x == std::string::npos || !parseInt(v.substr(0, x), 64, 16384, w) ||
          !parseInt(v.substr(x + 1), 64, 16384, h)) {
        error = "--window expects WIDTHxHEIGHT, e.g. 1560x720, got \"" + v + "\"";
        return std::nullopt;
      }
      o.windowWidth = static_cast<int>(w);
      o.windowHeight = static_cast<int>(h);
    } else if (a == "--set-pref") {
      if (!value(v)) return std::nullopt;
      PrefWrite w;
      // parsePrefWrite has already set error when it fails.
      if (!parsePrefWrite(v, w, error)) return std::nullopt;
      // Kept in command-line order, which is also the order in which openStore applies them.
      o.setPrefs.push_back(std::move(w));
    } else {
      error = "unknown option \"" + a + "\" (see --help)";
      return std::nullopt;
    }
  }
  // openStore returns before it applies any writes when it only prints, so the pair would
  // otherwise drop them silently.
  if (o.printPrefs && !o.setPrefs.empty()) {
    error = "--print-prefs only reads the store: drop --set-pref";
    return std::nullopt;
  }
  // The mode and the two limits are optionals, so giving them at all is refused. The scene is a
  // plain int, so "--scene 0" cannot be told from the default and passes.
  if (o.campaign > 0 && (!o.headless || !o.autoplay || o.scene != 0 || o.mode || o.frames || o.seconds)) {
    error =
        "--campaign runs headless with --autoplay from the first scene: add --headless --autoplay, "
        "drop --scene, --mode, --frames and --seconds";
    return std::nullopt;
  }
  // The session uses this flag only when it has created a bot, so alone it would do nothing.
  if (o.humanHands && !o.autoplay) {
    error = "--human-hands is how the bot plays: add --autoplay";
    return std::nullopt;
  }
  // The headless loop lets seconds overwrite frames, so accepting both would ignore one limit
  // without a word.
  if (o.frames && o.seconds) {
    error = "--frames and --seconds cannot be used together";
    return std::nullopt;
  }
  return o;
}

}  // namespace app
