#include "front/audio.h"

#include <SDL.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>

#include <nlohmann/json.hpp>

#include "engine/random.h"
#include "front/baked_files.h"

namespace th::front {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kRate = Mixer::kRate;

// A frame is one moment of sound, a left and a right sample together; buffers of one channel have
// one entry a frame.
int FramesOf(double seconds) { return static_cast<int>(std::lround(seconds * kRate)); }

// xorshift32: the effects' noise, the same on every run.
using XorShift = XorShift32<double>;

// The filters take their cutoff to the nearest hertz and recompute their coefficients only when
// that changes, so a slowly moving cutoff costs little.
struct OnePole {
    double y = 0;
    // No real cutoff is -1, so the first call computes the coefficient.
    double cutoff = -1, a = 0;
    double Low(double x, double hz) {
        hz = std::round(hz);
        if (hz != cutoff) {
            cutoff = hz;
            // The share of the distance to the input covered in one sample: near 0 for a low
            // cutoff, towards 1 for a high one.
            a = 1 - std::exp(-2 * kPi * hz / kRate);
        }
        y += a * (x - y);
        return y;
    }
};

// A state-variable filter (the trapezoidal form): low, band and high pass at once.
struct Svf {
    double ic1 = 0, ic2 = 0;
    double low = 0, band = 0, high = 0;
    double cutoff = -1, q = 0, k = 0, a1 = 0, a2 = 0, a3 = 0;
    // Sets the cut-off (rounded to whole hertz, below the Nyquist limit) and the quality.
    void Tune(double hz, double quality) {
        hz = std::round(std::min(hz, 0.45 * kRate));
        if (hz == cutoff && quality == q) return;
        cutoff = hz;
        q = quality;
        const double g = std::tan(kPi * hz / kRate);
        k = 1 / q;
        a1 = 1 / (1 + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
    }
    // Filters one sample: the low, band and high outputs.
    void Step(double x) {
        const double v3 = x - ic2;
        const double v1 = a1 * ic1 + a2 * v3;
        const double v2 = ic2 + a2 * ic1 + a3 * v3;
        ic1 = 2 * v1 - ic1;
        ic2 = 2 * v2 - ic2;
        low = v2;
        band = v1;
        high = x - k * v1 - v2;
    }
    void Run(double x, double hz, double quality) {
        Tune(hz, quality);
        Step(x);
    }
};

double Smoothstep(double x) {
    x = std::clamp(x, 0.0, 1.0);
    // Flat at both ends, so a fade built on it starts and stops without a corner; 0.25 gives 0.156
    // and 0.5 gives 0.5.
    return x * x * (3 - 2 * x);
}

// Band-limits a naive sawtooth's step at the wrap of `phase` (0..1) advancing `dt` a sample.
double PolyBlep(double phase, double dt) {
    // Just after the wrap the correction runs from -1 to 0. At phase 0 the raw saw is -1, and
    // taking away -1 leaves 0, the middle of the jump.
    if (phase < dt) {
        const double t = phase / dt;
        return t + t - t * t - 1;
    }
    // Just before the wrap it runs from 0 to 1, which brings the raw saw's top down to the same
    // middle value.
    if (phase > 1 - dt) {
        const double t = (phase - 1) / dt;
        return t * t + t + t + 1;
    }
    return 0;
}

// Ramps the first `in` and the last `out` frames of a mono sound from and to silence.
void Taper(std::vector<double>& m, int in, int out) {
    const int n = static_cast<int>(m.size());
    // A length of 0 skips the loop and with it the division. In a sound shorter than both ramps
    // together, the overlapping samples are scaled by both.
    for (int i = 0; i < in && i < n; ++i) m[static_cast<size_t>(i)] *= static_cast<double>(i) / in;
    for (int i = 0; i < out && i < n; ++i) {
        m[static_cast<size_t>(n - 1 - i)] *= 0.5 - 0.5 * std::cos(kPi * static_cast<double>(i) / out);
    }
}

// Interleaved stereo from left and right, scaled so the loudest sample is `peak`.
std::vector<float> Stereo(const std::vector<double>& left, const std::vector<double>& right, double peak) {
    double loudest = 0;
    for (double v : left) loudest = std::max(loudest, std::abs(v));
    for (double v : right) loudest = std::max(loudest, std::abs(v));
    // One scale for both sides keeps their balance; a loudest sample of 2 with a peak of 0.3 gives
    // 0.15. Total silence gets 0 instead of a division by zero.
    const double scale = loudest > 0 ? peak / loudest : 0;
    std::vector<float> out(left.size() * 2);
    // The length comes from the left side, so the right must be at least as long.
    for (size_t i = 0; i < left.size(); ++i) {
        out[2 * i] = static_cast<float>(left[i] * scale);
        out[2 * i + 1] = static_cast<float>(right[i] * scale);
    }
    return out;
}

// A soft wooden tick: a short tone with a breath of filtered noise on its front.
std::vector<float> MakeButton() {
    std::vector<double> m(static_cast<size_t>(FramesOf(0.040)));
    XorShift rng(0xB0770Eu);
    Svf hiss;
    for (size_t i = 0; i < m.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double tone = std::sin(2 * kPi * 1450 * t) * std::exp(-t / 0.005);
        const double body = std::sin(2 * kPi * 640 * t) * std::exp(-t / 0.011);
        hiss.Run(rng.Range(-1, 1), 3200, 1.2);
        m[i] = 0.6 * tone + 0.45 * body + 0.7 * hiss.band * std::exp(-t / 0.002);
    }
    Taper(m, FramesOf(0.0005), FramesOf(0.010));
    return Stereo(m, m, 0.30);
}

// A crunch: a falling thump under a quick run of bandpassed noise grains (the teeth and bone).
std::vector<float> MakeBite() {
    std::vector<double> m(static_cast<size_t>(FramesOf(0.150)));
    XorShift rng(0xB17Eu);
    constexpr double kGrainAt[] = {0.000, 0.016, 0.034, 0.055, 0.080, 0.104};
    constexpr double kGrainLevel[] = {1.0, 0.8, 0.9, 0.6, 0.45, 0.3};
    double grainAt[6];
    for (int g = 0; g < 6; ++g) grainAt[g] = kGrainAt[g] + (g == 0 ? 0 : rng.Range(-0.003, 0.003));
    Svf crunch;
    double phase = 0;
    for (size_t i = 0; i < m.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double freq = 70 + 150 * std::exp(-t / 0.025);
        phase += 2 * kPi * freq / kRate;
        const double thump = std::sin(phase) * std::exp(-t / 0.035);
        double grains = 0;
        for (int g = 0; g < 6; ++g) {
            if (t >= grainAt[g]) grains += kGrainLevel[g] * std::exp(-(t - grainAt[g]) / 0.006);
        }
        crunch.Run(rng.Range(-1, 1), 1700, 0.9);
        const double noise = crunch.band + 0.4 * crunch.high;
        m[i] = (0.8 * thump + noise * grains) * std::exp(-t / 0.07);
    }
    Taper(m, FramesOf(0.0003), FramesOf(0.015));
    return Stereo(m, m, 0.45);
}

// A growl: a band-limited saw near 90 Hz with vibrato, a rattle of amplitude and breath noise,
// through a low-pass that opens as the roar swells.
std::vector<float> MakeRoar() {
    constexpr double kLength = 1.2;
    std::vector<double> m(static_cast<size_t>(FramesOf(kLength)));
    XorShift rng(0x6A0Au);
    OnePole jitter, breath1, breath2;
    Svf body, formant;
    double saw = 0, sub = 0, rattle = 0;
    for (size_t i = 0; i < m.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double u = t / kLength;
        const double wander = jitter.Low(rng.Range(-1, 1), 8) * 1.5;
        const double freq = (85 + 25 * std::exp(-std::pow((t - 0.3) / 0.25, 2)) - 15 * u) *
                            (1 + 0.03 * std::sin(2 * kPi * 5.5 * t) + wander);
        const double dt = freq / kRate;
        saw += dt;
        if (saw >= 1) saw -= 1;
        sub += dt / 2;
        if (sub >= 1) sub -= 1;
        rattle += 26 * (1 + 5 * wander) / kRate;
        const double tone = (2 * saw - 1 - PolyBlep(saw, dt)) * (1 + 0.35 * std::sin(2 * kPi * rattle));
        const double air = breath2.Low(breath1.Low(rng.Range(-1, 1), 1200), 1200) * 2.5;
        const double swell = std::exp(-std::pow((t - 0.35) / 0.35, 2));
        body.Run(tone + air + 0.3 * std::sin(2 * kPi * sub), 250 + 900 * swell, 1.5);
        formant.Run(tone + air, 450, 2);
        const double envelope =
            Smoothstep(t / 0.18) * (t < 0.7 ? 1 : 0.5 + 0.5 * std::cos(kPi * (t - 0.7) / (kLength - 0.7)));
        m[i] = (body.low + 0.6 * formant.band) * envelope;
    }
    return Stereo(m, m, 0.45);
}

// A chime: B5 then E6, each a sine with a quickly fading overtone.
std::vector<float> MakeCoin() {
    std::vector<double> m(static_cast<size_t>(FramesOf(0.300)));
    struct Note {
        double at, freq, decay, stop;
    };
    // The first note is released as the second starts and overlaps it for 15 ms. The second note's
    // stop lies past the buffer's end, so its decay and the final Taper end it.
    constexpr Note kNotes[] = {{0.0, 987.77, 0.05, 0.075}, {0.075, 1318.51, 0.09, 1.0}};
    for (size_t i = 0; i < m.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        double v = 0;
        for (const Note& note : kNotes) {
            const double s = t - note.at;
            if (s < 0) continue;
            const double attack = std::min(1.0, s / 0.0015);
            const double release = t < note.stop ? 1 : std::max(0.0, 1 - (t - note.stop) / 0.015);
            const double partials = std::sin(2 * kPi * note.freq * s) +
                                    0.35 * std::sin(2 * kPi * 2 * note.freq * s) * std::exp(-s / 0.03) +
                                    0.12 * std::sin(2 * kPi * 3.01 * note.freq * s) * std::exp(-s / 0.02);
            v += partials * attack * release * std::exp(-s / note.decay);
        }
        m[i] = v;
    }
    // No fade-in is asked for, since each note brings its own 1.5 ms attack.
    Taper(m, 0, FramesOf(0.025));
    return Stereo(m, m, 0.35);
}

// A bite on flesh: a short falling thud, a wet slap on its front and three grains of crunch.
std::vector<float> MakeHit() {
    std::vector<double> m(static_cast<size_t>(FramesOf(0.200)));
    XorShift rng(0x4177u);
    constexpr double kGrainAt[] = {0.003, 0.018, 0.034};
    constexpr double kGrainLevel[] = {1.0, 0.7, 0.45};
    double grainAt[3];
    for (int g = 0; g < 3; ++g) grainAt[g] = kGrainAt[g] + rng.Range(0, 0.003);
    Svf slap, crunch;
    double phase = 0;
    for (size_t i = 0; i < m.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        phase += 2 * kPi * (55 + 95 * std::exp(-t / 0.03)) / kRate;
        const double thud = std::sin(phase) * std::exp(-t / 0.05);
        const double x = rng.Range(-1, 1);
        slap.Run(x, 900, 0.7);
        crunch.Run(x, 2300, 1.4);
        double grains = 0;
        for (int g = 0; g < 3; ++g) {
            if (t >= grainAt[g]) grains += kGrainLevel[g] * std::exp(-(t - grainAt[g]) / 0.005);
        }
        m[i] = thud + 1.5 * slap.low * std::exp(-t / 0.012) + 0.8 * crunch.band * grains;
    }
    Taper(m, FramesOf(0.0003), FramesOf(0.040));
    return Stereo(m, m, 0.45);
}

// A yelp of pain: a band-limited saw that jumps up and falls, rasping, through two formants, with
// breath on it.
std::vector<float> MakeWound() {
    constexpr double kLength = 0.35;
    std::vector<double> m(static_cast<size_t>(FramesOf(kLength)));
    XorShift rng(0x3A1Du);
    OnePole jitter, breath;
    Svf low, high, air;
    double saw = 0;
    for (size_t i = 0; i < m.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double pitch = t < 0.05 ? 300 + 190 * Smoothstep(t / 0.05) : 490 - 230 * Smoothstep((t - 0.05) / 0.30);
        const double freq = pitch * (1 + jitter.Low(rng.Range(-1, 1), 30) * 1.2);
        const double dt = freq / kRate;
        saw += dt;
        if (saw >= 1) saw -= 1;
        const double rasp = 1 + 0.4 * std::sin(2 * kPi * 38 * t);
        const double tone = (2 * saw - 1 - PolyBlep(saw, dt)) * rasp;
        const double noise = rng.Range(-1, 1);
        low.Run(tone, 850 - 250 * t / kLength, 3);
        high.Run(tone, 1900, 4);
        air.Run(breath.Low(noise, 6000), 2600, 1);
        const double envelope =
            Smoothstep(t / 0.02) * (t < 0.12 ? 1 : 0.5 + 0.5 * std::cos(kPi * (t - 0.12) / (kLength - 0.12)));
        m[i] = (low.band + 0.6 * high.band + 0.25 * tone + 0.5 * air.band) * envelope;
    }
    return Stereo(m, m, 0.42);
}

// A body going down: a heavy thump whose pitch drops to the floor of hearing, a burst of low
// noise and a short crunch, softly saturated so the low drop is heard on small speakers too.
std::vector<float> MakeKill() {
    std::vector<double> m(static_cast<size_t>(FramesOf(0.500)));
    XorShift rng(0x4B1Eu);
    Svf burst, crunch;
    OnePole rumble1, rumble2;
    double phase = 0;
    for (size_t i = 0; i < m.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        phase += 2 * kPi * (32 + 95 * std::exp(-t / 0.12)) / kRate;
        const double thump = std::sin(phase) * std::exp(-t / 0.16);
        const double x = rng.Range(-1, 1);
        burst.Run(x, 600, 0.8);
        crunch.Run(x, 1800, 1.2);
        const double ground = rumble2.Low(rumble1.Low(x, 160), 160) * 6 * std::exp(-t / 0.2);
        const double grains = std::exp(-t / 0.006) + (t >= 0.013 ? 0.6 * std::exp(-(t - 0.013) / 0.006) : 0);
        const double v = thump + 1.2 * burst.low * std::exp(-t / 0.025) + 0.6 * crunch.band * grains + ground;
        m[i] = std::tanh(1.6 * v);
    }
    Taper(m, FramesOf(0.0003), FramesOf(0.120));
    return Stereo(m, m, 0.50);
}

// A dying groan: a saw that falls from 150 Hz to 55, its vibrato slowing and its vowel closing
// from "aah" to "ooh", breath taking over as it fades.
std::vector<float> MakeDeath() {
    constexpr double kLength = 1.2;
    std::vector<double> m(static_cast<size_t>(FramesOf(kLength)));
    XorShift rng(0xDEA7u);
    OnePole jitter, breath1, breath2;
    Svf body, first, second;
    double saw = 0, vibrato = 0;
    for (size_t i = 0; i < m.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double u = t / kLength;
        vibrato += 2 * kPi * (6 - 3 * u) / kRate;
        const double freq = 150 * std::exp(-u) * (1 + 0.025 * std::sin(vibrato) + jitter.Low(rng.Range(-1, 1), 12));
        const double dt = freq / kRate;
        saw += dt;
        if (saw >= 1) saw -= 1;
        const double tone = 2 * saw - 1 - PolyBlep(saw, dt);
        const double air = breath2.Low(breath1.Low(rng.Range(-1, 1), 1500), 1500) * 3 * (0.2 + 0.8 * u);
        body.Run(tone + air, 200 + 700 * (1 - u), 1.2);
        first.Run(tone + air, 750 - 400 * u, 4);
        second.Run(tone, 1200 - 500 * u, 5);
        const double weakening = 1 - 0.3 * u * (0.5 + 0.5 * std::sin(2 * kPi * 7 * t));
        const double envelope =
            Smoothstep(t / 0.12) * (u < 0.55 ? 1 : 0.5 + 0.5 * std::cos(kPi * (u - 0.55) / 0.45)) * weakening;
        m[i] = (body.low + 0.7 * first.band + 0.35 * second.band) * envelope;
    }
    return Stereo(m, m, 0.42);
}

// A fanfare: C5, E5 and a held G5, brass-like (the first six harmonics), the last note with an
// octave above it for sparkle and a vibrato that comes in as it holds.
std::vector<float> MakeMission() {
    constexpr double kLength = 0.8;
    std::vector<double> m(static_cast<size_t>(FramesOf(kLength)));
    struct Note {
        double at, freq, stop;
    };
    constexpr Note kNotes[] = {{0.0, 523.25, 0.10}, {0.11, 659.26, 0.21}, {0.22, 783.99, 0.66}};
    double phases[3] = {0, 0, 0};
    for (size_t i = 0; i < m.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        double v = 0;
        for (int k = 0; k < 3; ++k) {
            const Note& note = kNotes[k];
            const double s = t - note.at;
            if (s < 0) continue;
            const bool last = k == 2;
            const double vibrato = last ? 0.006 * Smoothstep((s - 0.15) / 0.2) * std::sin(2 * kPi * 5.5 * s) : 0;
            phases[k] += 2 * kPi * note.freq * (1 + vibrato) / kRate;
            double partials = 0;
            for (int h = 1; h <= 6; ++h) partials += std::sin(h * phases[k]) * std::exp(-0.45 * (h - 1));
            if (last) partials += 0.25 * std::sin(2 * phases[k] + 0.5) * Smoothstep(s / 0.05);
            const double attack = Smoothstep(s / 0.008);
            const double release =
                t < note.stop ? 1 : std::max(0.0, 1 - (t - note.stop) / (last ? kLength - note.stop : 0.02));
            v += partials * attack * release * (last ? std::exp(-s / 1.2) : 1);
        }
        m[i] = v;
    }
    Taper(m, 0, FramesOf(0.030));
    return Stereo(m, m, 0.36);
}

// A bell struck: inharmonic partials (ratios 1, 2.32, 4.25, 6.63), the upper ones dying first.
double Bell(double s, double freq) {
    if (s < 0) return 0;
    constexpr double kRatio[] = {1, 2.32, 4.25, 6.63};
    constexpr double kLevel[] = {1, 0.5, 0.3, 0.15};
    constexpr double kDecay[] = {0.12, 0.06, 0.03, 0.02};
    double v = 0;
    for (int p = 0; p < 4; ++p) v += kLevel[p] * std::sin(2 * kPi * kRatio[p] * freq * s) * std::exp(-s / kDecay[p]);
    return v * std::min(1.0, s / 0.001);
}

// The register: the clack of its drawer, then its bell twice, G6 and then a louder C7.
std::vector<float> MakePurchase() {
    std::vector<double> m(static_cast<size_t>(FramesOf(0.400)));
    XorShift rng(0xCA5Du);
    Svf clack;
    for (size_t i = 0; i < m.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        clack.Run(rng.Range(-1, 1), 3000, 1.5);
        const double knock = std::sin(2 * kPi * 180 * t) * std::exp(-t / 0.008);
        m[i] = 0.9 * clack.band * std::exp(-t / 0.006) + 0.5 * knock + 0.7 * Bell(t - 0.015, 1567.98) +
               Bell(t - 0.12, 2093.0);
    }
    Taper(m, FramesOf(0.0003), FramesOf(0.050));
    return Stereo(m, m, 0.35);
}

// The ambience's small sounds, made once: calls of a few birds and other creatures of the forest,
// each a mono sound at a peak of 1 that the ambience plays at its own pitch, place and loudness.
std::vector<float> Normalised(std::vector<double>& m) {
    Taper(m, FramesOf(0.002), FramesOf(0.005));
    double loudest = 0;
    for (double v : m) loudest = std::max(loudest, std::abs(v));
    std::vector<float> out(m.size());
    for (size_t i = 0; i < m.size(); ++i) out[i] = static_cast<float>(m[i] / loudest);
    return out;
}

// Whistled notes: `count` notes of `length` seconds, `gap` apart, each gliding as `glide` says
// (0..1 along the note to a factor of the base frequency), the whole call's frequency `base`.
template <class Glide>
std::vector<float> Whistles(int count, double length, double gap, double base, Glide glide) {
    const size_t note = static_cast<size_t>(FramesOf(length));
    const size_t step = static_cast<size_t>(FramesOf(length + gap));
    std::vector<double> m(step * static_cast<size_t>(count - 1) + note);
    for (int k = 0; k < count; ++k) {
        double phase = 0;
        for (size_t j = 0; j < note; ++j) {
            const double u = static_cast<double>(j) / static_cast<double>(note);
            phase += 2 * kPi * base * glide(k, u) / kRate;
            const double envelope = std::pow(std::sin(kPi * u), 2);
            m[static_cast<size_t>(k) * step + j] += envelope * (std::sin(phase) + 0.15 * std::sin(2 * phase));
        }
    }
    return Normalised(m);
}

std::array<std::vector<float>, 7> MakeCalls() {
    std::array<std::vector<float>, 7> calls;
    // Three quick rising tweets.
    calls[0] = Whistles(3, 0.065, 0.045, 3000, [](int, double u) { return 1 + 0.4 * u; });
    // A trill: fourteen short notes sinking a little.
    calls[1] = Whistles(14, 0.026, 0.006, 3600, [](int k, double u) { return 1 - 0.012 * k + 0.05 * u; });
    // The koel's rising "ku-oo", twice, the second higher.
    calls[2] = Whistles(2, 0.25, 0.12, 900, [](int k, double u) { return (1 + 0.12 * k) * (1 + 0.65 * u * u); });
    // A falling two-note "tee-tew".
    calls[3] = Whistles(2, 0.10, 0.03, 3200, [](int k, double u) { return k == 0 ? 1.0 : 0.8 - 0.06 * u; });
    {  // A warble: a tone wobbling fast, swelling and fading.
        std::vector<double> m(static_cast<size_t>(FramesOf(0.5)));
        double phase = 0;
        for (size_t i = 0; i < m.size(); ++i) {
            const double t = static_cast<double>(i) / kRate;
            phase += 2 * kPi * (2400 + 350 * std::sin(2 * kPi * 28 * t)) / kRate;
            m[i] = std::sin(kPi * t / 0.5) * std::sin(phase);
        }
        calls[4] = Normalised(m);
    }
    {  // A cricket: four chirps of three pulses of a 4.4 kHz tone.
        std::vector<double> m(static_cast<size_t>(FramesOf(1.0)));
        for (size_t i = 0; i < m.size(); ++i) {
            const double t = static_cast<double>(i) / kRate;
            const double inChirp = std::fmod(t, 0.25);
            double pulse = 0;
            for (int p = 0; p < 3; ++p) {
                const double s = (inChirp - 0.03 * p) / 0.018;
                if (s >= 0 && s < 1) pulse = 0.5 - 0.5 * std::cos(2 * kPi * s);
            }
            m[i] = pulse * std::sin(2 * kPi * 4400 * t);
        }
        calls[5] = Normalised(m);
    }
    {  // A woodpecker far off: nine knocks, a sixteenth of a second apart, dying away.
        std::vector<double> m(static_cast<size_t>(FramesOf(0.6)));
        XorShift rng(0x3D0Cu);
        Svf wood;
        for (size_t i = 0; i < m.size(); ++i) {
            const double t = static_cast<double>(i) / kRate;
            const double s = std::fmod(t, 0.0625);
            const double knock = t < 9 * 0.0625 ? std::exp(-s / 0.004) * (1 - t / 0.7) : 0;
            wood.Run(rng.Range(-1, 1), 1100, 3);
            m[i] = knock * (wood.band + 0.5 * std::sin(2 * kPi * 900 * s));
        }
        calls[6] = Normalised(m);
    }
    return calls;
}

// Holds the device's callback off while the game changes what plays.
class DeviceLock {
public:
    // Device 0 means that none is open; no callback can run then, and there is nothing to lock.
    explicit DeviceLock(uint32_t device) : device_(device) {
        if (device_ != 0) SDL_LockAudioDevice(device_);
    }
    ~DeviceLock() {
        if (device_ != 0) SDL_UnlockAudioDevice(device_);
    }
    DeviceLock(const DeviceLock&) = delete;
    DeviceLock& operator=(const DeviceLock&) = delete;

private:
    uint32_t device_;
};

// SDL counts bytes, Mix counts frames of two floats: 4096 bytes are 512 frames.
void SDLCALL FillStream(void* mixer, Uint8* stream, int bytes) {
    static_cast<Mixer*>(mixer)->Mix(reinterpret_cast<float*>(stream), bytes / static_cast<int>(2 * sizeof(float)));
}

constexpr float kGainStep = 1.0f / (0.010f * Mixer::kRate);   // the master volume's glide
constexpr float kAmbientStep = 1.0f / (0.5f * Mixer::kRate);  // the ambience's fade

// The ambience moves its wind (loudness, colour, gusts) every kControlFrames frames.
constexpr int kControlFrames = 32;
constexpr double kControlRate = kRate / kControlFrames;

int ControlTicks(double seconds) { return static_cast<int>(std::lround(seconds * kControlRate)); }

// A value that wanders between `lo` and `hi`: it glides (smoothly) to one random level after
// another, each glide taking a random time between `shortest` and `longest` seconds, so it never
// settles into a rhythm. Next() is one control tick.
class Wander {
public:
    Wander(double lo, double hi, double shortest, double longest)
        : lo_(lo), hi_(hi), shortest_(shortest), longest_(longest), from_((lo + hi) / 2), to_(from_) {}

    double Next(XorShift& rng) {
        at_ += step_;
        if (at_ >= 1) {
            from_ = to_;
            to_ = rng.Range(lo_, hi_);
            at_ = 0;
            step_ = 1 / (rng.Range(shortest_, longest_) * kControlRate);
        }
        return from_ + (to_ - from_) * Smoothstep(at_);
    }

private:
    double lo_, hi_, shortest_, longest_;
    double from_, to_;
    double at_ = 1, step_ = 0;
};

// Gusts of wind at random times: after a wait of 3 to 12 s a gust of random strength (0.4..1)
// swells over the first third of its 1.5 to 4.5 s and dies over the rest. Next() is one control
// tick: the gust's strength now, 0 between gusts.
class Gusts {
public:
    double Next(XorShift& rng) {
        if (wait_ > 0) {
            --wait_;
            return 0;
        }
        if (at_ == 0) {
            strength_ = rng.Range(0.4, 1.0);
            step_ = 1 / (rng.Range(1.5, 4.5) * kControlRate);
        }
        at_ += step_;
        if (at_ >= 1) {
            at_ = 0;
            wait_ = ControlTicks(rng.Range(3, 12));
            return 0;
        }
        return strength_ * (at_ < 1.0 / 3 ? Smoothstep(3 * at_) : Smoothstep(1.5 * (1 - at_)));
    }

private:
    int wait_ = ControlTicks(2);
    double at_ = 0, step_ = 0, strength_ = 0;
};

}  // namespace

// The forest, made live and never the same twice. A wind bed: noise, a different noise on each
// side, through a low-pass whose loudness and cutoff (its colour) wander slowly, swelling and
// brightening in gusts, with the rustle of leaves fluttering over it as it blows. Over it, now and
// then (about every three seconds, irregularly, and sometimes one bird answering another), one of
// the calls made at the start plays at a random pitch, place and distance, a far one darker. Every
// choice comes from the forest's own seeded generators.
class Mixer::Forest {
public:
    explicit Forest(const std::array<std::vector<float>, 7>& calls) : calls_(calls) {}

    // The next stereo frame.
    void Next(float& left, float& right) {
        if (tick_ == 0) Control();
        if (++tick_ == kControlFrames) tick_ = 0;

        const double noise[2] = {noiseLeft_.Range(-1, 1), noiseRight_.Range(-1, 1)};
        double out[2];
        for (int side = 0; side < 2; ++side) {
            body_[side].Step(noise[side]);
            leaves_[side].Step(noise[side]);
            out[side] = windGain_ * body_[side].low + leavesGain_ * leaves_[side].band;
        }

        for (Singing& s : singing_) {
            if (s.call < 0) continue;
            const std::vector<float>& call = calls_[static_cast<size_t>(s.call)];
            const size_t at = static_cast<size_t>(s.position);
            const double fraction = s.position - static_cast<double>(at);
            const double v = call[at] + fraction * (call[at + 1] - call[at]);
            s.tone += s.darkness * (v - s.tone);
            out[0] += s.left * s.tone;
            out[1] += s.right * s.tone;
            s.position += s.rate;
            if (s.position >= static_cast<double>(call.size() - 1)) s.call = -1;
        }
        if (--untilCall_ <= 0) Call();

        left = static_cast<float>(out[0]);
        right = static_cast<float>(out[1]);
    }

private:
    static constexpr double kWind = 0.09;     // the wind bed's gain at its usual loudness
    static constexpr double kLeaves = 0.012;  // the leaves' rustle in a full gust
    static constexpr double kCalls = 0.07;    // the peak of the nearest call

    struct Singing {
        int call = -1;  // -1: silent
        double position = 0, rate = 1;
        double left = 0, right = 0;
        double darkness = 1, tone = 0;  // a one-pole low-pass: a far call is darker
    };

    void Control() {
        const double gust = gusts_.Next(chance_);
        const double colour = colour_.Next(chance_);
        const double cutoff = 260 * colour * (1 + 0.8 * gust);
        for (Svf& f : body_) f.Tune(cutoff, 0.65);
        for (Svf& f : leaves_) f.Tune(2800 * colour, 0.8);
        // The colour alone changes no loudness (a low-pass lets through power as its cutoff).
        windGain_ = kWind * level_.Next(chance_) * (1 + 0.6 * gust) / std::sqrt(colour);
        leavesGain_ = kLeaves * (0.15 + gust) * flutter_.Next(chance_);
    }

    // Starts a call in a free voice, and times the next.
    void Call() {
        const bool answer = answered_ < 0 && chance_.Unit() < 0.25;
        const int call = answered_ >= 0 ? answered_ : static_cast<int>(chance_.Next() % calls_.size());
        for (Singing& s : singing_) {
            if (s.call >= 0) continue;
            const double pan = chance_.Range(-0.85, 0.85);
            const double near = chance_.Range(0.3, 1.0);
            const double angle = (pan + 1) * kPi / 4;
            s = Singing{call,
                        0,
                        chance_.Range(0.88, 1.15),
                        kCalls * near * std::cos(angle),
                        kCalls * near * std::sin(angle),
                        1 - std::exp(-2 * kPi * (2000 + 10000 * near * near) / kRate),
                        0};
            break;
        }
        answered_ = answer ? call : -1;
        const double wait = answer ? chance_.Range(0.4, 1.2) : 1.0 - 2.2 * std::log(1 - chance_.Unit());
        untilCall_ = FramesOf(std::min(wait, 12.0));
    }

    const std::array<std::vector<float>, 7>& calls_;  // the mixer's
    XorShift noiseLeft_{0x3141u}, noiseRight_{0x2718u}, chance_{0xF02E57u};
    Wander level_{0.65, 1.25, 2, 6}, colour_{0.7, 1.5, 3, 8}, flutter_{0.2, 1.0, 0.04, 0.25};
    Gusts gusts_;
    Svf body_[2], leaves_[2];
    double windGain_ = 0, leavesGain_ = 0;
    int tick_ = 0;
    std::array<Singing, 3> singing_{};
    int untilCall_ = FramesOf(1.5);
    int answered_ = -1;  // the call the next one answers, or -1
};

Mixer::Mixer() = default;

void Mixer::Make() const {
    if (forest_) return;
    if (bakedDir_.empty() || !Read(bakedDir_)) {
        samples_[static_cast<int>(Effect::Button)] = MakeButton();
        samples_[static_cast<int>(Effect::Bite)] = MakeBite();
        samples_[static_cast<int>(Effect::Hit)] = MakeHit();
        samples_[static_cast<int>(Effect::Wound)] = MakeWound();
        samples_[static_cast<int>(Effect::Kill)] = MakeKill();
        samples_[static_cast<int>(Effect::Death)] = MakeDeath();
        samples_[static_cast<int>(Effect::Mission)] = MakeMission();
        samples_[static_cast<int>(Effect::Coin)] = MakeCoin();
        samples_[static_cast<int>(Effect::Purchase)] = MakePurchase();
        samples_[static_cast<int>(Effect::Roar)] = MakeRoar();
        calls_ = MakeCalls();
    }
    forest_ = std::make_unique<Forest>(calls_);
}

namespace {
constexpr const char* kSoundIndex = "sounds.json";
constexpr const char* kSoundSamples = "sounds.f32";
constexpr int kSoundFormat = 1;
}  // namespace

bool Mixer::Save(const std::string& folder, std::string& error) const {
    namespace fs = std::filesystem;
    static_assert(std::endian::native == std::endian::little, "the sounds are saved little-endian");
    Make();
    if (!MakeBakedFolder(folder, error)) return false;
    nlohmann::ordered_json index;
    index["format"] = kSoundFormat;
    index["effects"] = nlohmann::ordered_json::array();
    index["calls"] = nlohmann::ordered_json::array();
    std::ofstream samples(fs::path(folder) / kSoundSamples, std::ios::binary | std::ios::trunc);
    const auto put = [&](const std::vector<float>& v, nlohmann::ordered_json& lengths) {
        lengths.push_back(v.size());
        samples.write(reinterpret_cast<const char*>(v.data()), static_cast<std::streamsize>(v.size() * sizeof(float)));
    };
    for (const std::vector<float>& v : samples_) put(v, index["effects"]);
    for (const std::vector<float>& v : calls_) put(v, index["calls"]);
    if (!samples.flush()) {
        error = "cannot write the sounds into " + folder;
        return false;
    }
    return WriteBakedIndex((fs::path(folder) / kSoundIndex).string(), index, error);
}

bool Mixer::Load(const std::string& folder) {
    return !forest_ && Read(folder);  // once made, a device may be playing them
}

bool Mixer::Read(const std::string& folder) const {
    namespace fs = std::filesystem;
    const nlohmann::json index = ReadBakedIndex((fs::path(folder) / kSoundIndex).string());
    if (!index.is_object() || index.value("format", 0) != kSoundFormat) return false;
    // The lengths: whole numbers, as many as there are sounds, the effects' in stereo pairs.
    std::vector<size_t> lengths;
    const auto read = [&](const char* key, size_t count, bool stereo) {
        if (!index.contains(key) || !index[key].is_array() || index[key].size() != count) return false;
        for (const nlohmann::json& n : index[key]) {
            if (!n.is_number_unsigned() || n.get<uint64_t>() > 60u * kRate * 2) return false;  // a minute at most
            if (stereo && n.get<uint64_t>() % 2 != 0) return false;
            lengths.push_back(n.get<size_t>());
        }
        return true;
    };
    if (!read("effects", kEffectCount, true) || !read("calls", 7, false)) return false;
    size_t total = 0;
    for (size_t n : lengths) total += n;
    std::error_code ec;
    const fs::path file = fs::path(folder) / kSoundSamples;
    if (fs::file_size(file, ec) != total * sizeof(float) || ec) return false;
    std::vector<float> all(total);
    std::ifstream samples(file, std::ios::binary);
    if (!samples.read(reinterpret_cast<char*>(all.data()), static_cast<std::streamsize>(total * sizeof(float))))
        return false;
    // Made sounds lie within [-1, 1]: anything else (a number that is none among them) is not ours.
    if (!std::all_of(all.begin(), all.end(), [](float v) { return v >= -1.0f && v <= 1.0f; })) return false;
    size_t at = 0, k = 0;
    const auto take = [&](std::vector<float>& v) {
        v.assign(all.begin() + static_cast<std::ptrdiff_t>(at),
                 all.begin() + static_cast<std::ptrdiff_t>(at + lengths[k]));
        at += lengths[k++];
    };
    for (std::vector<float>& v : samples_) take(v);
    for (std::vector<float>& v : calls_) take(v);
    return true;
}

Mixer::~Mixer() { Close(); }

bool Mixer::Open(std::string& error) {
    if (device_ != 0) return true;
    Make();  // before the device's thread reads them
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = std::string("cannot start SDL audio: ") + SDL_GetError();
        return false;
    }
    SDL_AudioSpec want{};
    want.freq = kRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 512;
    want.callback = &FillStream;
    want.userdata = this;
    SDL_AudioSpec have{};
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
        error = std::string("cannot open the audio device: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    device_ = device;
    SDL_PauseAudioDevice(device, 0);
    return true;
}

void Mixer::Close() {
    if (device_ == 0) return;
    SDL_CloseAudioDevice(device_);  // waits for the callback to finish
    device_ = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool Mixer::Silent() const {
    // Looks at the level, not the switch: ambience that was turned off still sounds while it
    // fades. The caller must hold the device lock if a device is open.
    if (ambientLevel_ > 0) return false;
    return std::none_of(voices_.begin(), voices_.end(), [](const Voice& v) { return v.effect >= 0; });
}

void Mixer::Play(Effect effect, float pan, float gain) {
    const int index = static_cast<int>(effect);
    if (index < 0 || index >= kEffectCount) return;
    const double p = std::isnan(pan) ? 0.0 : std::clamp(static_cast<double>(pan), -1.0, 1.0);
    const double g = std::isnan(gain) ? 1.0 : std::clamp(static_cast<double>(gain), 0.0, 1.0);
    if (g == 0) return;
    Make();
    const double angle = (p + 1) * kPi / 4;  // the middle: both sides at 1
    const float left = static_cast<float>(g * std::numbers::sqrt2 * std::cos(angle));
    const float right = static_cast<float>(g * std::numbers::sqrt2 * std::sin(angle));
    DeviceLock lock(device_);
    Voice* slot = &voices_[0];
    for (Voice& v : voices_) {
        if (v.effect < 0) {
            slot = &v;
            break;
        }
        if (v.serial < slot->serial) slot = &v;
    }
    *slot = Voice{index, 0, ++serial_, left, right};
}

void Mixer::SetAmbient(bool on) {
    DeviceLock lock(device_);
    // Sets only the goal; Mix moves the level there over half a second.
    ambientOn_ = on;
}

void Mixer::SetGain(float gain) {
    // Clamping would let a NaN through and spoil every sample, so it is taken as silence.
    const float clamped = std::isnan(gain) ? 0.0f : std::clamp(gain, 0.0f, 1.0f);
    DeviceLock lock(device_);
    gain_ = clamped;
    // With nothing sounding there is no click to avoid, so the next sound starts at the new volume
    // instead of gliding to it.
    if (Silent()) gainNow_ = gain_;
}

void Mixer::SetPaused(bool paused) {
    DeviceLock lock(device_);
    paused_ = paused;
}

std::span<const float> Mixer::Samples(Effect effect) const {
    const int index = static_cast<int>(effect);
    if (index < 0 || index >= kEffectCount) return {};
    Make();
    return samples_[static_cast<size_t>(index)];
}

float Mixer::DistanceGain(float distance) {
    if (!(distance <= 80)) return 0;  // too far, or not a number
    if (distance <= 4) return 1;
    return std::max(0.08f, 4 / distance);
}

void Mixer::Mix(float* out, int frames) {
    if (out == nullptr || frames <= 0) return;
    const size_t count = static_cast<size_t>(frames);
    std::fill(out, out + 2 * count, 0.0f);
    if (paused_) return;
    Make();

    for (Voice& v : voices_) {
        if (v.effect < 0) continue;
        const std::vector<float>& s = samples_[static_cast<size_t>(v.effect)];
        const int total = static_cast<int>(s.size() / 2);
        const size_t n = static_cast<size_t>(std::min(frames, total - v.frame));
        const float* from = s.data() + 2 * static_cast<size_t>(v.frame);
        for (size_t i = 0; i < n; ++i) {
            out[2 * i] += v.left * from[2 * i];
            out[2 * i + 1] += v.right * from[2 * i + 1];
        }
        v.frame += static_cast<int>(n);
        if (v.frame >= total) v.effect = -1;
    }

    if (ambientOn_ || ambientLevel_ > 0) {
        for (size_t i = 0; i < count; ++i) {
            ambientLevel_ = ambientOn_ ? std::min(1.0f, ambientLevel_ + kAmbientStep)
                                       : std::max(0.0f, ambientLevel_ - kAmbientStep);
            if (ambientLevel_ == 0) break;  // faded out: the forest waits where it was
            const float a = ambientLevel_ * ambientLevel_ * (3 - 2 * ambientLevel_);
            float left, right;
            forest_->Next(left, right);
            out[2 * i] += a * left;
            out[2 * i + 1] += a * right;
        }
    }

    for (size_t i = 0; i < count; ++i) {
        if (gainNow_ < gain_) gainNow_ = std::min(gain_, gainNow_ + kGainStep);
        if (gainNow_ > gain_) gainNow_ = std::max(gain_, gainNow_ - kGainStep);
        out[2 * i] = std::clamp(out[2 * i] * gainNow_, -1.0f, 1.0f);
        out[2 * i + 1] = std::clamp(out[2 * i + 1] * gainNow_, -1.0f, 1.0f);
    }
}

std::optional<Effect> EffectForSound(std::string_view text) {
    struct Entry {
        std::string_view word;
        Effect effect;
    };
    static constexpr Entry kTable[] = {
        {"button", Effect::Button},   {"bite", Effect::Bite}, {"hit", Effect::Hit},
        {"wound", Effect::Wound},     {"kill", Effect::Kill}, {"death", Effect::Death},
        {"mission", Effect::Mission}, {"coin", Effect::Coin}, {"purchase", Effect::Purchase},
        {"roar", Effect::Roar},
    };
    const std::string_view word = text.substr(0, text.find(' '));
    for (const Entry& e : kTable) {
        if (e.word == word) return e.effect;
    }
    return std::nullopt;
}

}  // namespace th::front
