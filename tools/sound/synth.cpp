// lumo_synth: renders one of our note descriptions (assets/src/sounds/*.notes) to a 48 kHz stereo WAV file.
//
//   lumo_synth <in.notes> <out.wav>
//
// A description is lines of directives ('#' starts a comment):
//   tempo <bpm>                     beats per minute (default 100)
//   beats <n>                       length of a loop in beats (with `loop`)
//   loop                            a seamless loop: sound ringing past the end comes back in at the start
//   reverb <mix> <room>             light room: wet share 0..1, room size 0..1 (default none)
//   loudness <dB>                   target gated RMS level in dB full scale (about LUFS for our material)
//   maxlength <seconds>             effects: the sound fades out to end by then
//   voice <name> <instrument> [key=value ...]
//                                   instruments: marimba pluck pad bass bell boop buzz hum noise fnoise; keys:
//                                   gain pan attack decay release glide (semitones over the note) detune
//                                   (cents) lowpass highpass (Hz, 0: none) tremolo (Hz) depth (0..1, of the
//                                   tremolo) vibrato (Hz) wobble (semitones, of the vibrato)
//                                   fnoise only: centre (Hz: band-pass) or cutoff (Hz: resonant low-pass), q
//                                   (0.3..40, how narrow the band or how sharp the corner); without either
//                                   the note's frequency is the band's centre, so noise can play a tune
//                                   (claps, rustles, a breathy whistle); glide sweeps the filter over the note
//   part <voice> [default-beats]: <note>[:beats] ...
//                                   notes like C4, F#5, Bb3 or a frequency 60hz; chords C4+E4+G4; rests r.
//                                   A voice's parts follow each other in time.
// A loop that should join without a seam holds its notes for whole loops with attack = release, on
// frequencies and tremolo/vibrato rates that fit the loop a whole number of times (60hz in a 2 s loop); noise
// repeats itself every held note length, so it joins too.
// Everything is deterministic: the same description always gives the same samples.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <numbers>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 48000;
constexpr double kPi = std::numbers::pi;

struct Error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// One partial of an instrument: frequency ratio, level, and how much faster than the body it decays.
struct Partial {
  double ratio, level, decayScale;
};

// What an instrument sounds like by default; a voice line can change the envelope.
struct Instrument {
  std::vector<Partial> partials;
  double attack, decay, release;  // seconds; decay 0 holds the level until the note ends
  bool karplus = false;           // plucked string instead of partials
  int copies = 1;                 // detuned copies (pads)
  double lowpass = 0.0;           // one-pole low-pass cutoff in Hz (0: none)
  bool noise = false;             // soft white noise instead of partials (wind, water, sea)
  double highpass = 0.0;          // one-pole high-pass cutoff in Hz (0: none)
  // Filtered noise (fnoise): white noise through a two-pole filter whose frequency the note or a key sets.
  bool filtered = false;
  double centre = 0.0;  // band-pass centre in Hz (0: the note's frequency)
  double cutoff = 0.0;  // low-pass corner in Hz (0: band-pass)
  double q = 2.0;
};

const std::map<std::string, Instrument>& Instruments() {
  static const std::map<std::string, Instrument> table = {
      {"marimba", {{{1.0, 1.0, 1.0}, {3.93, 0.12, 4.0}, {9.0, 0.03, 10.0}}, 0.004, 0.45, 0.08}},
      {"pluck", {{}, 0.002, 0.6, 0.05, true}},
      {"pad", {{{1.0, 1.0, 1.0}, {2.0, 0.18, 1.0}, {3.0, 0.06, 1.0}}, 0.45, 0.0, 0.7, false, 3, 2500.0}},
      {"bass", {{{1.0, 1.0, 1.0}, {2.0, 0.22, 1.5}}, 0.012, 0.9, 0.12}},
      {"bell", {{{1.0, 1.0, 1.0}, {2.76, 0.35, 2.0}, {5.4, 0.1, 3.0}}, 0.002, 0.25, 0.05}},
      {"boop", {{{1.0, 1.0, 1.0}, {2.0, 0.08, 1.0}}, 0.012, 0.18, 0.06}},
      // A toy motor or horn: odd harmonics (a soft square), rounded off by a low-pass.
      {"buzz",
       {{{1.0, 1.0, 1.0}, {2.0, 0.15, 1.0}, {3.0, 0.33, 1.0}, {5.0, 0.18, 1.0}, {7.0, 0.1, 1.0}},
        0.01,
        0.0,
        0.08,
        false,
        1,
        1800.0}},
      // A closed-mouth "mmm": a strong fundamental, a few quiet harmonics, warm.
      {"hum",
       {{{1.0, 1.0, 1.0}, {2.0, 0.3, 1.0}, {3.0, 0.12, 1.0}, {4.0, 0.05, 1.0}}, 0.04, 0.0, 0.12, false, 1, 1400.0}},
      {"noise", {{}, 0.05, 0.0, 0.2, false, 1, 2000.0, true}},
      // Short by default: a clap, a tap, a puff; hold it (decay=0) for a rustle or a breath.
      {"fnoise", {{}, 0.002, 0.08, 0.05, false, 1, 0.0, true, 0.0, true}},
  };
  return table;
}

struct Voice {
  Instrument inst;
  double gain = 0.5, pan = 0.0, glide = 0.0, detune = 6.0;
  double tremolo = 0.0, depth = 0.0, vibrato = 0.0, wobble = 0.0;
  double cursor = 0.0;  // beats
};

struct Note {
  std::string voice;
  double start = 0.0, beats = 0.0, freq = 0.0;
};

struct Score {
  double tempo = 100.0, beats = 0.0, reverbMix = 0.0, room = 0.5, loudness = -18.0, maxLength = 0.0;
  bool loop = false;
  std::map<std::string, Voice> voices;
  std::vector<Note> notes;
};

double ParseNumber(const std::string& text, const std::string& what) {
  std::istringstream in(text);
  in.imbue(std::locale::classic());
  double v = 0.0;
  if (!(in >> v) || !in.eof() || !std::isfinite(v)) throw Error("bad number for " + what + ": \"" + text + "\"");
  return v;
}

// "A4" = 440 Hz; sharps '#', flats 'b'; or a frequency as it stands, "60hz".
double NoteFrequency(const std::string& name) {
  if (name.size() > 2 && name.compare(name.size() - 2, 2, "hz") == 0) {
    const double hz = ParseNumber(name.substr(0, name.size() - 2), "frequency " + name);
    if (hz <= 0 || hz > 20000) throw Error("frequency out of range \"" + name + "\"");
    return hz;
  }
  static const int semis[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G from C
  if (name.size() < 2 || name[0] < 'A' || name[0] > 'G') throw Error("bad note \"" + name + "\"");
  int semi = semis[name[0] - 'A'];
  std::size_t i = 1;
  if (name[i] == '#')
    ++semi, ++i;
  else if (name[i] == 'b')
    --semi, ++i;
  if (i >= name.size()) throw Error("note without octave \"" + name + "\"");
  const int octave = static_cast<int>(ParseNumber(name.substr(i), "octave of " + name));
  const int midi = (octave + 1) * 12 + semi;
  return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

Score Parse(std::istream& in) {
  Score s;
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    try {
      if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
      std::istringstream words(line);
      std::string cmd;
      if (!(words >> cmd)) continue;
      std::string a, b;
      if (cmd == "tempo") {
        words >> a;
        s.tempo = ParseNumber(a, "tempo");
        if (s.tempo <= 0) throw Error("tempo must be positive");
      } else if (cmd == "beats") {
        words >> a;
        s.beats = ParseNumber(a, "beats");
      } else if (cmd == "loop") {
        s.loop = true;
      } else if (cmd == "reverb") {
        words >> a >> b;
        s.reverbMix = std::clamp(ParseNumber(a, "reverb mix"), 0.0, 1.0);
        s.room = std::clamp(ParseNumber(b, "room"), 0.0, 1.0);
      } else if (cmd == "loudness") {
        words >> a;
        s.loudness = ParseNumber(a, "loudness");
      } else if (cmd == "maxlength") {
        words >> a;
        s.maxLength = ParseNumber(a, "maxlength");
      } else if (cmd == "voice") {
        std::string name, inst;
        words >> name >> inst;
        auto it = Instruments().find(inst);
        if (name.empty() || it == Instruments().end()) throw Error("voice needs a name and a known instrument");
        Voice v;
        v.inst = it->second;
        std::string kv;
        while (words >> kv) {
          const auto eq = kv.find('=');
          if (eq == std::string::npos) throw Error("expected key=value, got \"" + kv + "\"");
          const std::string key = kv.substr(0, eq);
          const double value = ParseNumber(kv.substr(eq + 1), key);
          if (key == "gain")
            v.gain = value;
          else if (key == "pan")
            v.pan = std::clamp(value, -1.0, 1.0);
          else if (key == "attack")
            v.inst.attack = value;
          else if (key == "decay")
            v.inst.decay = value;
          else if (key == "release")
            v.inst.release = value;
          else if (key == "glide")
            v.glide = value;
          else if (key == "detune")
            v.detune = value;
          else if (key == "lowpass")
            v.inst.lowpass = std::max(0.0, value);
          else if (key == "highpass")
            v.inst.highpass = std::max(0.0, value);
          else if (key == "tremolo")
            v.tremolo = std::max(0.0, value);
          else if (key == "depth")
            v.depth = std::clamp(value, 0.0, 1.0);
          else if (key == "vibrato")
            v.vibrato = std::max(0.0, value);
          else if (key == "wobble")
            v.wobble = value;
          else if ((key == "centre" || key == "cutoff" || key == "q") && !v.inst.filtered)
            throw Error("\"" + key + "\" is a key of the fnoise instrument only");
          else if (key == "centre" || key == "cutoff") {
            if (value < 20 || value > 20000) throw Error(key + " out of range 20..20000 Hz");
            (key == "centre" ? v.inst.centre : v.inst.cutoff) = value;
          } else if (key == "q") {
            if (value < 0.3 || value > 40) throw Error("q out of range 0.3..40");
            v.inst.q = value;
          } else
            throw Error("unknown voice key \"" + key + "\"");
        }
        if (v.inst.centre > 0 && v.inst.cutoff > 0) throw Error("fnoise takes a centre or a cutoff, not both");
        s.voices[name] = v;
      } else if (cmd == "part") {
        const auto colon = line.find(':');
        if (colon == std::string::npos) throw Error("part needs ':' before its notes");
        std::istringstream head(line.substr(0, colon));
        std::string skip, name, def;
        head >> skip >> name >> def;
        auto it = s.voices.find(name);
        if (it == s.voices.end()) throw Error("part for unknown voice \"" + name + "\"");
        const double defaultBeats = def.empty() ? 1.0 : ParseNumber(def, "default beats");
        std::istringstream tokens(line.substr(colon + 1));
        std::string tok;
        while (tokens >> tok) {
          const auto c = tok.find(':');
          const std::string pitch = tok.substr(0, c);
          const double beats = c == std::string::npos ? defaultBeats : ParseNumber(tok.substr(c + 1), tok);
          if (beats <= 0) throw Error("note length must be positive: " + tok);
          if (pitch != "r") {
            std::size_t from = 0;
            while (from <= pitch.size()) {
              const auto plus = pitch.find('+', from);
              const std::string one = pitch.substr(from, plus == std::string::npos ? std::string::npos : plus - from);
              s.notes.push_back(Note{name, it->second.cursor, beats, NoteFrequency(one)});
              if (plus == std::string::npos) break;
              from = plus + 1;
            }
          }
          it->second.cursor += beats;
        }
      } else {
        throw Error("unknown directive \"" + cmd + "\"");
      }
    } catch (const Error& e) {
      throw Error("line " + std::to_string(lineNo) + ": " + e.what());
    }
  }
  if (s.notes.empty()) throw Error("no notes");
  if (s.loop && s.beats <= 0) throw Error("a loop needs `beats`");
  return s;
}

// sin(2 pi x) for x in [0, 1) from a table with linear interpolation (error below 1e-6): the partials call it
// tens of millions of times for a long loop, and the library sine would make the build wait.
double Sine(double x) {
  constexpr int kSize = 4096;
  static const std::vector<double> table = [] {
    std::vector<double> t(kSize + 1);
    for (int i = 0; i <= kSize; ++i) t[i] = std::sin(2 * kPi * i / kSize);
    return t;
  }();
  const double at = x * kSize;
  const int i = std::clamp(static_cast<int>(at), 0, kSize - 1);
  const double frac = at - i;
  return table[i] + (table[i + 1] - table[i]) * frac;
}

// Smooth 0..1 step (raised cosine) for attacks and releases: no corner a listener could hear as a click.
double Smooth(double x) {
  if (x <= 0) return 0;
  if (x >= 1) return 1;
  return 0.5 - 0.5 * std::cos(kPi * x);
}

// Filtered noise: the white noise in `out` through a two-pole state-variable filter (band-pass at the centre,
// or low-pass at the cutoff, sharper with q), then the body decays. The band-pass is scaled to unit gain at
// its centre, so a narrow band is no louder than a wide one. The filter first runs once over the end of the
// noise's period, so a note held for a whole loop starts in the state its end leaves: the join is seamless.
void FilterNoise(const Voice& v, double freq, double seconds, std::size_t period, std::vector<float>& out) {
  const Instrument& in = v.inst;
  const bool lowpass = in.cutoff > 0;
  const double base = lowpass ? in.cutoff : (in.centre > 0 ? in.centre : freq);
  const double k = 1.0 / in.q;
  double s1 = 0, s2 = 0;
  auto step = [&](double x, double hz) {
    const double g = std::tan(kPi * std::clamp(hz, 20.0, 20000.0) / kRate);
    const double a1 = 1.0 / (1.0 + g * (g + k)), a2 = g * a1, a3 = g * a2;
    const double v3 = x - s2;
    const double band = a1 * s1 + a2 * v3;
    const double low = s2 + a2 * s1 + a3 * v3;
    s1 = 2 * band - s1;
    s2 = 2 * low - s2;
    return lowpass ? low : band * k;
  };
  auto hzAt = [&](std::size_t i) {
    if (v.glide == 0.0) return base;
    const double t = static_cast<double>(i) / kRate;
    return base * std::pow(2.0, v.glide / 12.0 * std::min(1.0, t / std::max(seconds, 0.01)));
  };
  const std::size_t made = std::min(period, out.size());  // the noise's own samples; the rest repeat them
  const std::size_t warm = std::min(made, static_cast<std::size_t>(kRate / 2));
  for (std::size_t i = made - warm; i < made; ++i) step(out[i], base);
  const double fall = in.decay > 0 ? std::exp(-1.0 / in.decay / kRate) : 1.0;
  double body = 1.0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    out[i] = static_cast<float>(step(out[i], hzAt(i)) * body);
    body *= fall;
  }
}

// Renders one note (mono) including its release; `seconds` is how long the note is held.
std::vector<float> RenderNote(const Voice& v, double freq, double seconds, std::uint32_t seed) {
  const Instrument& in = v.inst;
  const double ring = in.decay > 0 ? std::min(seconds + in.release, 7.0 * in.decay + in.attack) : seconds + in.release;
  const std::size_t n = static_cast<std::size_t>(std::max(ring, in.attack + 0.01) * kRate) + 1;
  std::vector<float> out(n, 0.0f);

  if (in.noise) {
    // White noise that repeats every held length, so a note held for a whole loop joins its own start.
    const std::size_t period = std::max<std::size_t>(1, static_cast<std::size_t>(std::llround(seconds * kRate)));
    std::uint32_t r = seed * 2654435761u + 777u;
    for (std::size_t i = 0; i < std::min(n, period); ++i) {
      r = r * 1664525u + 1013904223u;
      out[i] = static_cast<float>((static_cast<double>(r >> 8) / 16777216.0) * 2.0 - 1.0);
    }
    for (std::size_t i = period; i < n; ++i) out[i] = out[i - period];
    if (in.filtered) FilterNoise(v, freq, seconds, period, out);
  } else if (in.karplus) {
    // Plucked string: a burst of soft noise circulating in a delay line with a gentle low-pass.
    const std::size_t period = std::max<std::size_t>(2, static_cast<std::size_t>(std::lround(kRate / freq)));
    std::vector<double> line(period);
    std::uint32_t r = seed * 2654435761u + 12345u;
    double prev = 0.0;
    for (auto& x : line) {
      r = r * 1664525u + 1013904223u;
      const double white = (static_cast<double>(r >> 8) / 16777216.0) * 2.0 - 1.0;
      prev = prev * 0.6 + white * 0.4;  // pre-filtered: a felt pick, not a metal one
      x = prev;
    }
    const double loss = std::pow(0.001, 1.0 / (in.decay * freq));  // -60 dB after ~7 decay constants
    std::size_t idx = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t next = (idx + 1) % period;
      const double y = line[idx];
      line[idx] = 0.5 * (line[idx] + line[next]) * loss;
      idx = next;
      out[i] = static_cast<float>(y);
    }
  } else {
    // The pitch movement (glide, the pad's drift, vibrato) is the same for every copy and partial: once.
    std::vector<double> bend(n, 1.0);
    for (std::size_t i = 0; i < n; ++i) {
      const double t = static_cast<double>(i) / kRate;
      double m = v.glide != 0.0 ? std::pow(2.0, v.glide / 12.0 * std::min(1.0, t / std::max(seconds, 0.01))) : 1.0;
      if (in.copies > 1) m *= 1.0 + 0.002 * std::sin(2 * kPi * 4.5 * t);
      if (v.vibrato > 0) m *= std::pow(2.0, v.wobble / 12.0 * std::sin(2 * kPi * v.vibrato * t));
      bend[i] = m / kRate;
    }
    for (int copy = 0; copy < in.copies; ++copy) {
      const double cents = in.copies > 1 ? v.detune * (copy - (in.copies - 1) / 2.0) : 0.0;
      const double f0 = freq * std::pow(2.0, cents / 1200.0);
      for (const Partial& p : in.partials) {
        if (f0 * p.ratio > 16000.0) continue;  // nothing harsh up high
        double phase = 0.25 * copy;            // copies start apart so they do not add up in phase
        const double fp = f0 * p.ratio;
        const double step = in.decay > 0 ? std::exp(-p.decayScale / in.decay / kRate) : 1.0;
        double decay = 1.0;
        for (std::size_t i = 0; i < n; ++i) {
          phase += fp * bend[i];
          phase -= std::floor(phase);
          out[i] += static_cast<float>(p.level * decay * Sine(phase) / in.copies);
          decay *= step;
        }
      }
    }
  }
  // Envelope: smooth attack, held or decaying body (above), smooth release after the note is let go.
  for (std::size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / kRate;
    double env = Smooth(t / std::max(in.attack, 1e-4));
    if (t > seconds) env *= 1.0 - Smooth((t - seconds) / std::max(in.release, 1e-3));
    if (v.depth > 0) env *= 1.0 - v.depth * (0.5 - 0.5 * std::cos(2 * kPi * v.tremolo * t));
    out[i] *= static_cast<float>(env);
  }
  if (in.lowpass > 0) {
    const double a = std::exp(-2 * kPi * in.lowpass / kRate);
    double y = 0;
    for (auto& x : out) x = static_cast<float>(y = (1 - a) * x + a * y);
  }
  if (in.highpass > 0) {
    const double a = std::exp(-2 * kPi * in.highpass / kRate);
    double y = 0, prev = 0;
    for (auto& x : out) {
      y = a * (y + x - prev);
      prev = x;
      x = static_cast<float>(y);
    }
  }
  // The last samples go to zero whatever the instrument did.
  const std::size_t fade = std::min<std::size_t>(n, kRate / 200);
  for (std::size_t i = 0; i < fade; ++i) out[n - 1 - i] *= static_cast<float>(Smooth(static_cast<double>(i) / fade));
  return out;
}

// A small Schroeder-style room (parallel combs into series all-passes), per channel with spread delays.
class Reverb {
 public:
  explicit Reverb(double room) {
    const int combs[4] = {1557, 1617, 1491, 1422};
    const int passes[2] = {556, 441};
    for (int ch = 0; ch < 2; ++ch) {
      for (int d : combs) comb_[ch].push_back(Line(static_cast<std::size_t>((d + 23 * ch) * kRate / 44100)));
      for (int d : passes) pass_[ch].push_back(Line(static_cast<std::size_t>((d + 23 * ch) * kRate / 44100)));
    }
    feedback_ = 0.7 + 0.28 * room;
  }
  void Process(float inL, float inR, float& outL, float& outR) {
    const float in[2] = {inL, inR};
    float out[2];
    for (int ch = 0; ch < 2; ++ch) {
      double sum = 0;
      for (auto& c : comb_[ch]) {
        const double y = c.buf[c.pos];
        c.store = y * 0.75 + c.store * 0.25;  // damping: highs die sooner, as in a soft room
        c.buf[c.pos] = in[ch] * 0.015 + c.store * feedback_;
        c.pos = (c.pos + 1) % c.buf.size();
        sum += y;
      }
      for (auto& a : pass_[ch]) {
        const double b = a.buf[a.pos];
        const double y = -sum + b;
        a.buf[a.pos] = sum + b * 0.5;
        a.pos = (a.pos + 1) % a.buf.size();
        sum = y;
      }
      out[ch] = static_cast<float>(sum);
    }
    outL = out[0];
    outR = out[1];
  }

 private:
  struct Line {
    explicit Line(std::size_t n) : buf(n, 0.0) {}
    std::vector<double> buf;
    std::size_t pos = 0;
    double store = 0;
  };
  std::vector<Line> comb_[2], pass_[2];
  double feedback_ = 0.8;
};

// Gated RMS in dB: the energy of 50 ms blocks louder than -50 dB, so silence around a short effect does not
// count (close to how loudness meters gate).
double GatedRms(const std::vector<float>& st) {
  const std::size_t block = kRate / 20 * 2;
  double energy = 0;
  std::size_t count = 0;
  for (std::size_t at = 0; at < st.size(); at += block) {
    const std::size_t end = std::min(st.size(), at + block);
    double e = 0;
    for (std::size_t i = at; i < end; ++i) e += static_cast<double>(st[i]) * st[i];
    e /= static_cast<double>(end - at);
    if (e > std::pow(10.0, -50.0 / 10.0)) energy += e, ++count;
  }
  return count ? 10.0 * std::log10(energy / static_cast<double>(count)) : -120.0;
}

std::vector<float> Render(const Score& s) {
  const double spb = 60.0 / s.tempo;
  double end = 0;
  std::vector<std::pair<std::size_t, std::vector<float>>> rendered;
  std::uint32_t seed = 1;
  for (const Note& n : s.notes) {
    const Voice& v = s.voices.at(n.voice);
    auto mono = RenderNote(v, n.freq, n.beats * spb, seed++);
    const std::size_t at = static_cast<std::size_t>(std::llround(n.start * spb * kRate));
    end = std::max(end, static_cast<double>(at + mono.size()));
    rendered.emplace_back(at, std::move(mono));
  }
  const std::size_t loopFrames = static_cast<std::size_t>(std::llround(s.beats * spb * kRate));
  const std::size_t frames = s.loop ? loopFrames : static_cast<std::size_t>(end) + kRate / 2;
  std::vector<float> dry(frames * 2, 0.0f);
  std::size_t k = 0;
  for (auto& [at, mono] : rendered) {
    const Voice& v = s.voices.at(s.notes[k++].voice);
    const double angle = (v.pan + 1) * kPi / 4;  // constant-power pan
    const float gl = static_cast<float>(v.gain * std::cos(angle) * std::sqrt(2.0));
    const float gr = static_cast<float>(v.gain * std::sin(angle) * std::sqrt(2.0));
    for (std::size_t i = 0; i < mono.size(); ++i) {
      std::size_t f = at + i;
      if (s.loop)
        f %= frames;  // a loop's ringing end comes back in at its start
      else if (f >= frames)
        break;
      dry[2 * f] += mono[i] * gl;
      dry[2 * f + 1] += mono[i] * gr;
    }
  }
  std::vector<float> out = dry;
  if (s.reverbMix > 0) {
    Reverb room(s.room);
    // A loop goes through the room twice and keeps the second pass, so the room is already full of the
    // end of the loop when its start plays: the join is seamless.
    const int passes = s.loop ? 2 : 1;
    for (int pass = 0; pass < passes; ++pass) {
      for (std::size_t f = 0; f < frames; ++f) {
        float l, r;
        room.Process(dry[2 * f], dry[2 * f + 1], l, r);
        out[2 * f] = static_cast<float>(dry[2 * f] * (1 - s.reverbMix) + l * s.reverbMix);
        out[2 * f + 1] = static_cast<float>(dry[2 * f + 1] * (1 - s.reverbMix) + r * s.reverbMix);
      }
    }
  }
  if (!s.loop) {
    // Effects: end where the sound has died away (or at maxlength, fading), ending in silence.
    std::size_t last = 0;
    for (std::size_t f = 0; f < frames; ++f)
      if (std::fabs(out[2 * f]) > 1e-3f || std::fabs(out[2 * f + 1]) > 1e-3f) last = f;
    std::size_t keep = last + kRate / 100;
    if (s.maxLength > 0) keep = std::min(keep, static_cast<std::size_t>(s.maxLength * kRate));
    keep = std::min(keep, frames);
    out.resize(keep * 2);
    const std::size_t fade = std::min<std::size_t>(keep, s.maxLength > 0 ? kRate / 10 : kRate / 100);
    for (std::size_t i = 0; i < fade; ++i) {
      const float g = static_cast<float>(Smooth(static_cast<double>(i) / fade));
      out[2 * (keep - 1 - i)] *= g;
      out[2 * (keep - 1 - i) + 1] *= g;
    }
  }
  // Level: to the target loudness, but never peaking above -1 dB.
  double gain = std::pow(10.0, (s.loudness - GatedRms(out)) / 20.0);
  float peak = 0;
  for (float x : out) peak = std::max(peak, std::fabs(x));
  if (peak > 0) gain = std::min(gain, 0.891 / peak);
  for (float& x : out) x = static_cast<float>(x * gain);
  return out;
}

void WriteWav(const std::string& path, const std::vector<float>& st) {
  std::ofstream f(path, std::ios::binary);
  if (!f) throw Error("cannot write " + path);
  auto u32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) f.put(static_cast<char>(v >> (8 * i)));
  };
  auto u16 = [&](std::uint16_t v) {
    f.put(static_cast<char>(v));
    f.put(static_cast<char>(v >> 8));
  };
  const std::uint32_t data = static_cast<std::uint32_t>(st.size() * 2);
  f.write("RIFF", 4);
  u32(36 + data);
  f.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(2);
  u32(kRate);
  u32(kRate * 4);
  u16(4);
  u16(16);
  f.write("data", 4);
  u32(data);
  for (float x : st) {
    // Light triangular dither keeps quiet tails smooth in 16 bits; a fixed pattern keeps builds identical.
    static std::uint32_t r = 22222;
    r = r * 1664525u + 1013904223u;
    const double d = ((r >> 16) & 0xFF) / 256.0 - ((r >> 8) & 0xFF) / 256.0;
    const long v = std::lround(std::clamp(static_cast<double>(x), -1.0, 1.0) * 32767.0 + d);
    u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::clamp<long>(v, -32768, 32767))));
  }
  if (!f) throw Error("write failed for " + path);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: lumo_synth <in.notes> <out.wav>\n";
    return 2;
  }
  try {
    std::ifstream in(argv[1]);
    if (!in) throw Error("cannot read the description");
    const Score score = Parse(in);
    const std::vector<float> st = Render(score);
    WriteWav(argv[2], st);
    std::cout << argv[2] << ": " << static_cast<double>(st.size() / 2) / kRate << " s, gated RMS " << GatedRms(st)
              << " dB\n";
  } catch (const std::exception& e) {
    std::cerr << argv[1] << ": " << e.what() << "\n";
    return 1;
  }
  return 0;
}
