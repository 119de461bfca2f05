#include "front/audio.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/random.h"

namespace th::front {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kRate = Mixer::kRate;

int FramesOf(double seconds) { return static_cast<int>(std::lround(seconds * kRate)); }

// xorshift32: the effects' noise, the same on every run.
using XorShift = XorShift32<double>;

// The filters take their cutoff to the nearest hertz and recompute their coefficients only when
// that changes, so a slowly moving cutoff costs little.
struct OnePole {
    double y = 0;
    double cutoff = -1, a = 0;
    double Low(double x, double hz) {
        hz = std::round(hz);
        if (hz != cutoff) {
            cutoff = hz;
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
    void Run(double x, double hz, double quality) {
        hz = std::round(std::min(hz, 0.45 * kRate));
        if (hz != cutoff || quality != q) {
            cutoff = hz;
            q = quality;
            const double g = std::tan(kPi * hz / kRate);
            k = 1 / q;
            a1 = 1 / (1 + g * (g + k));
            a2 = g * a1;
            a3 = g * a2;
        }
        const double v3 = x - ic2;
        const double v1 = a1 * ic1 + a2 * v3;
        const double v2 = ic2 + a2 * ic1 + a3 * v3;
        ic1 = 2 * v1 - ic1;
        ic2 = 2 * v2 - ic2;
        low = v2;
        band = v1;
        high = x - k * v1 - v2;
    }
};

double Smoothstep(double x) {
    x = std::clamp(x, 0.0, 1.0);
    return x * x * (3 - 2 * x);
}

// Band-limits a naive sawtooth's step at the wrap of `phase` (0..1) advancing `dt` a sample.
double PolyBlep(double phase, double dt) {
    if (phase < dt) {
        const double t = phase / dt;
        return t + t - t * t - 1;
    }
    if (phase > 1 - dt) {
        const double t = (phase - 1) / dt;
        return t * t + t + t + 1;
    }
    return 0;
}

// Ramps the first `in` and the last `out` frames of a mono sound from and to silence.
void Taper(std::vector<double>& m, int in, int out) {
    const int n = static_cast<int>(m.size());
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
    const double scale = loudest > 0 ? peak / loudest : 0;
    std::vector<float> out(left.size() * 2);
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
    Taper(m, 0, FramesOf(0.025));
    return Stereo(m, m, 0.35);
}

// The forest, four seconds that loop: wind in gusts (a different noise on each side, its two ends
// crossfaded so the loop has no seam), a few bird calls, and a cricket chirping in time with the loop.
std::vector<float> MakeAmbient() {
    constexpr double kLoop = 4.0;
    const size_t n = static_cast<size_t>(FramesOf(kLoop));
    const size_t fade = static_cast<size_t>(FramesOf(0.3));
    XorShift rng(0xF02E57u);

    // Gusts repeat with the loop (their periods divide it), so the crossfade joins like with like.
    const auto gust = [](double t) {
        return 0.55 + 0.25 * std::sin(2 * kPi * t / kLoop + 0.7) + 0.12 * std::sin(2 * kPi * 3 * t / kLoop + 2.1) +
               0.08 * std::sin(2 * kPi * 5 * t / kLoop + 4.0);
    };
    std::vector<double> wind[2];
    for (int side = 0; side < 2; ++side) {
        XorShift noise(side == 0 ? 0x3141u : 0x2718u);
        Svf body, whistle;
        OnePole soft;
        wind[side].resize(n + fade);
        for (size_t i = 0; i < n + fade; ++i) {
            const double t = static_cast<double>(i) / kRate;
            const double g = gust(t + side * 0.4);
            const double x = noise.Range(-1, 1);
            body.Run(x, 180 + 420 * g, 0.7);
            whistle.Run(x, 500 + 300 * g, 6);
            wind[side][i] = soft.Low(body.low + 0.04 * g * whistle.band, 1000) * g;
        }
    }
    std::vector<double> loop[2] = {std::vector<double>(n), std::vector<double>(n)};
    double windPower = 0;
    for (int side = 0; side < 2; ++side) {
        for (size_t i = 0; i < n; ++i) {
            double v = wind[side][i];
            if (i < fade) {  // the start fades in while the material past the end fades out
                const double a = 0.5 * kPi * static_cast<double>(i) / static_cast<double>(fade);
                v = wind[side][i] * std::sin(a) + wind[side][n + i] * std::cos(a);
            }
            loop[side][i] = v;
            windPower += v * v;
        }
    }
    const double windRms = std::sqrt(windPower / static_cast<double>(2 * n));

    // Birds: three calls of two to four quick tweets, each somewhere left or right.
    constexpr double kCallSlots[3][2] = {{0.5, 1.2}, {1.7, 2.4}, {2.9, 3.3}};
    for (const auto& slot : kCallSlots) {
        double at = rng.Range(slot[0], slot[1]);
        const int tweets = 2 + static_cast<int>(rng.Next() % 3);
        const double pan = rng.Range(-0.7, 0.7);
        const double gains[2] = {std::cos((pan + 1) * kPi / 4), std::sin((pan + 1) * kPi / 4)};
        const double base = rng.Range(2600, 3800);
        const bool rising = (rng.Next() & 1) != 0;
        for (int k = 0; k < tweets; ++k) {
            const double length = rng.Range(0.06, 0.09);
            const double level = rng.Range(0.8, 1.0) * 2.5 * windRms;
            const size_t from = static_cast<size_t>(FramesOf(at));
            const size_t count = static_cast<size_t>(FramesOf(length));
            double phase = 0;
            for (size_t j = 0; j < count && from + j < n; ++j) {
                const double u = static_cast<double>(j) / static_cast<double>(count);
                const double freq = rising ? base * (1 + 0.35 * std::sin(kPi * u)) : base * (1.5 - 0.5 * u);
                phase += 2 * kPi * freq / kRate;
                const double envelope = std::pow(std::sin(kPi * u), 2);
                const double v = level * envelope * (std::sin(phase) + 0.15 * std::sin(2 * phase));
                loop[0][from + j] += v * gains[0];
                loop[1][from + j] += v * gains[1];
            }
            at += length + rng.Range(0.03, 0.06);
        }
    }

    // A cricket: three pulses of a 4.4 kHz tone every 0.8 s, a whole number of cycles a loop.
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double inChirp = std::fmod(t, 0.8) - 0.1;
        double pulse = 0;
        for (int p = 0; p < 3; ++p) {
            const double s = (inChirp - 0.03 * p) / 0.018;
            if (s >= 0 && s < 1) pulse = 0.5 - 0.5 * std::cos(2 * kPi * s);
        }
        const double v = 0.35 * windRms * pulse * std::sin(2 * kPi * 4400 * t);
        loop[0][i] += 0.5 * v;
        loop[1][i] += v;
    }
    return Stereo(loop[0], loop[1], 0.20);
}

// Holds the device's callback off while the game changes what plays.
class DeviceLock {
public:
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

void SDLCALL FillStream(void* mixer, Uint8* stream, int bytes) {
    static_cast<Mixer*>(mixer)->Mix(reinterpret_cast<float*>(stream), bytes / static_cast<int>(2 * sizeof(float)));
}

constexpr float kGainStep = 1.0f / (0.010f * Mixer::kRate);   // the master volume's glide
constexpr float kAmbientStep = 1.0f / (0.5f * Mixer::kRate);  // the ambience's fade

}  // namespace

Mixer::Mixer() {
    samples_[static_cast<int>(Effect::Button)] = MakeButton();
    samples_[static_cast<int>(Effect::Bite)] = MakeBite();
    samples_[static_cast<int>(Effect::Roar)] = MakeRoar();
    samples_[static_cast<int>(Effect::Coin)] = MakeCoin();
    samples_[static_cast<int>(Effect::Ambient)] = MakeAmbient();
}

Mixer::~Mixer() { Close(); }

bool Mixer::Open(std::string& error) {
    if (device_ != 0) return true;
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
    if (ambientLevel_ > 0) return false;
    return std::none_of(voices_.begin(), voices_.end(), [](const Voice& v) { return v.effect >= 0; });
}

void Mixer::Play(Effect effect) {
    const int index = static_cast<int>(effect);
    if (index < 0 || index >= kEffectCount || effect == Effect::Ambient) return;
    DeviceLock lock(device_);
    Voice* slot = &voices_[0];
    for (Voice& v : voices_) {
        if (v.effect < 0) {
            slot = &v;
            break;
        }
        if (v.serial < slot->serial) slot = &v;
    }
    *slot = Voice{index, 0, ++serial_};
}

void Mixer::SetAmbient(bool on) {
    DeviceLock lock(device_);
    ambientOn_ = on;
}

void Mixer::SetGain(float gain) {
    const float clamped = std::isnan(gain) ? 0.0f : std::clamp(gain, 0.0f, 1.0f);
    DeviceLock lock(device_);
    gain_ = clamped;
    if (Silent()) gainNow_ = gain_;
}

void Mixer::SetPaused(bool paused) {
    DeviceLock lock(device_);
    paused_ = paused;
}

std::span<const float> Mixer::Samples(Effect effect) const {
    const int index = static_cast<int>(effect);
    if (index < 0 || index >= kEffectCount) return {};
    return samples_[static_cast<size_t>(index)];
}

void Mixer::Mix(float* out, int frames) {
    if (out == nullptr || frames <= 0) return;
    const size_t count = static_cast<size_t>(frames);
    std::fill(out, out + 2 * count, 0.0f);
    if (paused_) return;

    for (Voice& v : voices_) {
        if (v.effect < 0) continue;
        const std::vector<float>& s = samples_[static_cast<size_t>(v.effect)];
        const int total = static_cast<int>(s.size() / 2);
        const int n = std::min(frames, total - v.frame);
        const float* from = s.data() + 2 * static_cast<size_t>(v.frame);
        for (size_t i = 0; i < 2 * static_cast<size_t>(n); ++i) out[i] += from[i];
        v.frame += n;
        if (v.frame >= total) v.effect = -1;
    }

    if (ambientOn_ || ambientLevel_ > 0) {
        const std::vector<float>& s = samples_[static_cast<size_t>(Effect::Ambient)];
        const int total = static_cast<int>(s.size() / 2);
        for (size_t i = 0; i < count; ++i) {
            ambientLevel_ = ambientOn_ ? std::min(1.0f, ambientLevel_ + kAmbientStep)
                                       : std::max(0.0f, ambientLevel_ - kAmbientStep);
            const float a = ambientLevel_ * ambientLevel_ * (3 - 2 * ambientLevel_);
            out[2 * i] += a * s[2 * static_cast<size_t>(ambientFrame_)];
            out[2 * i + 1] += a * s[2 * static_cast<size_t>(ambientFrame_) + 1];
            if (++ambientFrame_ == total) ambientFrame_ = 0;
        }
    }

    for (size_t i = 0; i < count; ++i) {
        if (gainNow_ < gain_) gainNow_ = std::min(gain_, gainNow_ + kGainStep);
        if (gainNow_ > gain_) gainNow_ = std::max(gain_, gainNow_ - kGainStep);
        out[2 * i] = std::clamp(out[2 * i] * gainNow_, -1.0f, 1.0f);
        out[2 * i + 1] = std::clamp(out[2 * i + 1] * gainNow_, -1.0f, 1.0f);
    }
}

std::optional<Effect> EffectForSound(std::string_view objectName) {
    struct Entry {
        std::string_view name;
        Effect effect;
    };
    static constexpr Entry kTable[] = {
        {"ClickSound", Effect::Button},
    };
    for (const Entry& e : kTable) {
        if (e.name == objectName) return e.effect;
    }
    return std::nullopt;
}

}  // namespace th::front
