// The sound mixer: what it mixes (silence, each effect whole and bounded, overlapping voices, the
// voice pool, placing and distance, the master volume, the live ambience that never repeats, a
// pause), the same samples on every run, the game's sound names, and the real device path through
// SDL's disk driver.
#include "front/audio.h"

#include <SDL.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

namespace th::front {
namespace {

// Runs the mixer without a sound device for most tests, pulling samples through MixFor and
// comparing them with the effect's own samples, with a second mixer given a slightly different
// history, or with level limits. Buffers are interleaved stereo, so an index into samples is twice
// the frame number. Many comparisons are exact, which works because equal calls at equal frame
// positions give equal samples. The last test opens a real SDL device that writes to disk and
// compares two recordings.
constexpr int kRate = Mixer::kRate;

// Mixes `frames` frames in uneven blocks (so effects cross block boundaries).
std::vector<float> MixFor(Mixer& mixer, int frames) {
    // Two floats per frame, left then right.
    std::vector<float> out(2 * static_cast<size_t>(frames));
    for (int at = 0; at < frames;) {
        // The last block takes what is left: 1000 frames go as 317, 317, 317 and 49.
        const int n = std::min(317, frames - at);
        mixer.Mix(out.data() + 2 * static_cast<size_t>(at), n);
        at += n;
    }
    return out;
}

double Rms(std::span<const float> s) {
    double sum = 0;
    for (float v : s) sum += static_cast<double>(v) * v;
    // An empty span gives 0 instead of dividing by zero.
    return s.empty() ? 0 : std::sqrt(sum / static_cast<double>(s.size()));
}

// The largest absolute value, so it does not tell which side of zero the peak was on; an empty
// span gives 0.
float Peak(std::span<const float> s) {
    float peak = 0;
    for (float v : s) peak = std::max(peak, std::abs(v));
    return peak;
}

int Frames(const Mixer& mixer, Effect effect) { return static_cast<int>(mixer.Samples(effect).size() / 2); }

TEST(Mixer, IsSilentWhenNothingPlays) {
    Mixer mixer;
    std::vector<float> out(2 * 4096, 0.7f);  // whatever was in the buffer is replaced
    mixer.Mix(out.data(), 4096);
    EXPECT_EQ(Peak(out), 0.0f);
    // With the ambience off, the effect played at gain 0 is the only thing that could be heard.
    mixer.SetAmbient(false);
    mixer.Play(Effect::Wound, 0.0f, 0.0f);  // too far to be heard
    EXPECT_EQ(Peak(MixFor(mixer, 10000)), 0.0f);
}

TEST(Mixer, EachOneShotPlaysWholeWithinRangeAndEnds) {
    struct Case {
        Effect effect;
        int minMs, maxMs;
    };
    const Case cases[] = {
        {Effect::Button, 30, 50},     {Effect::Bite, 120, 180}, {Effect::Hit, 150, 250},
        {Effect::Wound, 250, 450},    {Effect::Kill, 400, 600}, {Effect::Death, 1000, 1400},
        {Effect::Mission, 600, 1000}, {Effect::Coin, 250, 350}, {Effect::Purchase, 300, 500},
        {Effect::Roar, 1000, 1400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.effect));
        Mixer mixer;
        const std::span<const float> samples = mixer.Samples(c.effect);
        const int length = Frames(mixer, c.effect);
        // The limits are turned from milliseconds into frames, so they hold at whatever rate the
        // mixer uses.
        EXPECT_GE(length, c.minMs * kRate / 1000);
        EXPECT_LE(length, c.maxMs * kRate / 1000);
        // It starts and ends at rest: no click at either end.
        EXPECT_LT(std::abs(samples[0]) + std::abs(samples[1]), 0.01f);
        // The last frame's two channels.
        EXPECT_LT(std::abs(samples[samples.size() - 2]) + std::abs(samples[samples.size() - 1]), 0.01f);

        mixer.Play(c.effect);
        // The 3000 extra frames show whether the voice stops when its samples run out.
        const std::vector<float> out = MixFor(mixer, length + 3000);
        const std::span<const float> played(out.data(), samples.size());
        EXPECT_GT(Rms(played), 0.005);
        EXPECT_LT(Peak(played), 1.0f);
        // Exact equality means the default placing and the default master gain leave the samples
        // as they are, and that a new mixer adds no ambience of its own.
        EXPECT_TRUE(std::equal(played.begin(), played.end(), samples.begin()));
        EXPECT_EQ(Peak(std::span<const float>(out).subspan(samples.size())), 0.0f) << "the voice did not end";
    }
}

TEST(Mixer, ClampsALoudMix) {
    Mixer mixer;
    for (int k = 0; k < Mixer::kVoices; ++k) mixer.Play(Effect::Roar);
    const std::vector<float> out = MixFor(mixer, Frames(mixer, Effect::Roar));
    // The sum of all the roars is cut at full scale. The peak is an absolute value and could come
    // from one side alone, so the next line looks for samples cut at -1 as well.
    EXPECT_EQ(Peak(out), 1.0f);
    EXPECT_GT(std::count(out.begin(), out.end(), -1.0f), 0);
}

TEST(Mixer, VoicesOverlap) {
    Mixer one, two, staggered;
    one.Play(Effect::Coin);
    two.Play(Effect::Coin);
    two.Play(Effect::Coin);
    const std::vector<float> a = MixFor(one, 20000);
    const std::vector<float> b = MixFor(two, 20000);
    EXPECT_GT(Peak(b), 1.9f * Peak(a));
    // Exactly double at every sample also shows that two chimes together stay below the clamp.
    for (size_t i = 0; i < a.size(); ++i) ASSERT_FLOAT_EQ(b[i], 2 * a[i]) << i;

    // A bite starting while the chime sounds adds to it, each from its own start.
    staggered.Play(Effect::Coin);
    std::vector<float> out = MixFor(staggered, 1000);
    // The bite starts after 1000 frames, which is sample 2000. From there the expected value is
    // the chime plus the bite from its own first sample: out[2000] is coin[2000] + bite[0].
    staggered.Play(Effect::Bite);
    const std::vector<float> rest = MixFor(staggered, 19000);
    out.insert(out.end(), rest.begin(), rest.end());
    const std::span<const float> coin = staggered.Samples(Effect::Coin);
    const std::span<const float> bite = staggered.Samples(Effect::Bite);
    for (size_t i = 0; i < out.size(); ++i) {
        float expected = i < coin.size() ? coin[i] : 0.0f;
        if (i >= 2000 && i - 2000 < bite.size()) expected += bite[i - 2000];
        ASSERT_NEAR(out[i], expected, 1e-6f) << i;
    }
}

TEST(Mixer, ReusesTheOldestVoiceWhenAllAreBusy) {
    // Both mixers get the same gain and mix the same 1000 frames before the chimes, so the bite is
    // the only difference between their histories.
    Mixer full, fresh;
    full.SetGain(0.05f);
    fresh.SetGain(0.05f);
    full.Play(Effect::Bite);  // still sounding when the chimes fill the pool
    // Had the bite already ended, its voice would be free and the test would not reach the case of
    // a full pool.
    ASSERT_GT(Frames(full, Effect::Bite), 1000);
    MixFor(full, 1000);
    MixFor(fresh, 1000);
    // Together with the bite this asks for one voice more than the pool has, so the last chime
    // must take the oldest.
    for (int k = 0; k < Mixer::kVoices; ++k) {
        full.Play(Effect::Coin);
        fresh.Play(Effect::Coin);
    }
    const std::vector<float> a = MixFor(full, 8000);
    const std::vector<float> b = MixFor(fresh, 8000);
    // Two silent mixes would also be equal, so some sound is required first.
    EXPECT_GT(Peak(b), 0.1f);
    EXPECT_EQ(a, b) << "the bite should have given up its voice to the last chime";
}

TEST(Mixer, GainScalesTheMix) {
    struct Case {
        float set, effective;
    };
    // Gains outside 0 to 1 are brought to the nearest end: 2 acts as 1 and -1 as 0.
    const Case cases[] = {{1, 1}, {0.5f, 0.5f}, {0.25f, 0.25f}, {0, 0}, {2, 1}, {-1, 0}};
    Mixer reference;
    reference.Play(Effect::Roar);
    reference.SetAmbient(true);
    const std::vector<float> full = MixFor(reference, 30000);
    ASSERT_GT(Peak(full), 0.1f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        Mixer mixer;
        // Set before anything has been mixed, the gain applies from the very first sample. A
        // change made while sound is running glides instead, as the next test shows.
        mixer.SetGain(c.set);
        mixer.Play(Effect::Roar);
        mixer.SetAmbient(true);
        const std::vector<float> out = MixFor(mixer, 30000);
        if (c.effective == 0) {
            // A muted mix has to be exactly zero; the tolerance below would let a faint remainder
            // through.
            EXPECT_EQ(Peak(out), 0.0f);
        }
        for (size_t i = 0; i < out.size(); ++i) ASSERT_NEAR(out[i], full[i] * c.effective, 1e-6f) << i;
    }
}

TEST(Mixer, GainChangeGlidesThenHoldsExactly) {
    Mixer steady, turned;
    steady.Play(Effect::Roar);
    turned.Play(Effect::Roar);
    // Both mixers are brought to the same point inside the roar before only one of them is turned
    // down.
    MixFor(steady, 9600);
    MixFor(turned, 9600);
    turned.SetGain(0.5f);
    const std::vector<float> a = MixFor(steady, 9600);
    // The 20 samples checked first are 10 frames, each within 5 percent of the old level. The
    // exact check starts at sample 1920, frame 960, which is 20 ms at 48 kHz. Halving a float only
    // lowers its exponent, so plain equality can be asked for.
    const std::vector<float> b = MixFor(turned, 9600);
    // No step: the first frames after the change are still near full level.
    for (size_t i = 0; i < 20; ++i) EXPECT_NEAR(b[i], a[i], 0.05f * std::abs(a[i]) + 1e-6f) << i;
    // After 20 ms it is exactly half.
    for (size_t i = 2 * 960; i < a.size(); ++i) ASSERT_EQ(b[i], 0.5f * a[i]) << i;
    // The exact part must contain sound, or the comparison would prove nothing.
    EXPECT_GT(Peak(std::span<const float>(a).subspan(2 * 960)), 0.1f);
}

TEST(Mixer, PanKeepsPowerAndDistanceLowersTheGain) {
    Mixer middle;
    middle.Play(Effect::Wound);
    const std::vector<float> m = MixFor(middle, Frames(middle, Effect::Wound));
    // Takes one channel out of the interleaved samples: 0 is left, 1 is right.
    const auto side = [](const std::vector<float>& s, size_t ch) {
        std::vector<float> out;
        for (size_t i = ch; i < s.size(); i += 2) out.push_back(s[i]);
        return out;
    };
    struct Case {
        float pan, gain;
        double left, right;  // each side's gain against the middle
    };
    // The squares of the two sides always add up to 2 at full gain: 1 + 1 in the middle, 2 + 0 at
    // either end. A pan of -5 acts as -1, and a NaN pan is treated as the middle.
    const Case cases[] = {
        {-1, 1, std::sqrt(2.0), 0},
        {1, 1, 0, std::sqrt(2.0)},
        {0, 0.5f, 0.5, 0.5},
        {-5, 1, std::sqrt(2.0), 0},
        {NAN, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pan);
        Mixer mixer;
        mixer.Play(Effect::Wound, c.pan, c.gain);
        const std::vector<float> out = MixFor(mixer, Frames(mixer, Effect::Wound));
        EXPECT_NEAR(Rms(side(out, 0)), c.left * Rms(side(m, 0)), 1e-4);
        EXPECT_NEAR(Rms(side(out, 1)), c.right * Rms(side(m, 1)), 1e-4);
    }

    struct Far {
        float distance, gain;
    };
    // Full gain up to a distance of 4, then 4 divided by the distance: 4 / 8 = 0.5 and 4 / 40 =
    // 0.1. It stops falling at 0.08, reached at 50, and is 0 beyond 80. A negative distance counts
    // as near; NaN and infinity are silent.
    const Far far[] = {{0, 1},      {4, 1},     {8, 0.5f}, {40, 0.1f}, {50, 0.08f},
                       {80, 0.08f}, {80.5f, 0}, {NAN, 0},  {-1, 1},    {INFINITY, 0}};
    for (const Far& f : far) EXPECT_NEAR(Mixer::DistanceGain(f.distance), f.gain, 1e-6) << f.distance;
}

// The ambience's loudness, one value per 50 ms.
std::vector<double> Envelope(const std::vector<float>& s) {
    // A twentieth of a second in stereo samples. A last window that is not full is left out.
    constexpr size_t kWindow = 2 * kRate / 20;
    std::vector<double> e;
    for (size_t at = 0; at + kWindow <= s.size(); at += kWindow)
        e.push_back(Rms(std::span<const float>(s.data() + at, kWindow)));
    return e;
}

TEST(Mixer, TheForestFadesInNeverRepeatsAndFadesOut) {
    Mixer mixer;
    mixer.SetAmbient(true);
    // Ninety seconds give 1800 loudness values, so even the longest lag below, after the first
    // second is dropped, still compares 1180 pairs.
    const std::vector<float> on = MixFor(mixer, 90 * kRate);
    const std::span<const float> s(on);
    // The first 10 ms must stay under a twentieth of the peak reached after the first second,
    // which shows a fade and not a sudden start.
    EXPECT_LT(Peak(s.subspan(0, 2 * kRate / 100)), 0.05f * Peak(s.subspan(2 * kRate)));
    EXPECT_LT(Peak(s), 0.5f);
    EXPECT_GT(Rms(s.subspan(2 * kRate)), 0.004);  // a quiet bed, but there

    // Its loudness is not a loop: the envelope's correlation with itself shifted by any lag from
    // 1 s to 30 s stays low (a 4-second loop would give 1 at 4, 8, 12... s).
    std::vector<double> e = Envelope(on);
    e.erase(e.begin(), e.begin() + 20);  // past the fade-in
    double mean = 0;
    for (double v : e) mean += v;
    mean /= static_cast<double>(e.size());
    // Loudness is never negative, so without taking the mean away any two stretches would
    // correlate strongly and the limit would mean nothing.
    for (double& v : e) v -= mean;
    double worst = 0;
    int worstLag = 0;
    // Lags count 50 ms windows: 20 is 1 s, 600 is 30 s, and a 4-second loop would show at 80.
    for (int lag = 20; lag <= 600; ++lag) {
        double xy = 0, xx = 0, yy = 0;
        for (size_t i = 0; i + static_cast<size_t>(lag) < e.size(); ++i) {
            xy += e[i] * e[i + static_cast<size_t>(lag)];
            xx += e[i] * e[i];
            yy += e[i + static_cast<size_t>(lag)] * e[i + static_cast<size_t>(lag)];
        }
        // Dividing by both stretches' own energy keeps the result between -1 and 1 however loud
        // the forest is.
        const double r = xy / std::sqrt(xx * yy);
        if (r > worst) {
            worst = r;
            worstLag = lag;
        }
    }
    EXPECT_LE(worst, 0.5) << "the loudness repeats after " << worstLag * 0.05 << " s";
    // And the two sides are not the same sound.
    std::vector<float> left, right;
    for (size_t i = 2 * kRate; i < on.size(); i += 2) {
        left.push_back(on[i]);
        right.push_back(on[i + 1]);
    }
    EXPECT_NE(left, right);

    mixer.SetAmbient(false);
    const std::vector<float> off = MixFor(mixer, kRate);
    // The start of the fade is judged over 20 ms against the forest's last 20 ms, and must keep
    // more than 0.3 of that level. From 0.55 s on, every sample has to be exactly zero.
    const std::span<const float> o(off);
    // It fades from where it was: the first frames are as loud as the forest was, the end silent.
    EXPECT_GT(Rms(o.subspan(0, 2 * kRate / 50)), 0.3 * Rms(s.subspan(s.size() - 2 * kRate / 50)));
    EXPECT_EQ(Peak(o.subspan(2 * static_cast<size_t>(kRate * 55 / 100))), 0.0f);
}

TEST(Mixer, APauseHoldsEverySoundWhereItWas) {
    Mixer straight, paused;
    for (Mixer* m : {&straight, &paused}) {
        m->SetAmbient(true);
        m->Play(Effect::Death);
    }
    const std::vector<float> a = MixFor(straight, 2 * kRate);
    std::vector<float> b = MixFor(paused, kRate / 2);
    // The pause cuts to silence from the next sample, without a fade, and neither the effect nor
    // the ambience moves on while it lasts.
    paused.SetPaused(true);
    EXPECT_EQ(Peak(MixFor(paused, kRate)), 0.0f);
    paused.SetPaused(false);
    // Half a second was played before the pause, so the remaining 1.5 s make up the same 2 s that
    // the other mixer ran without stopping. Joined together they must match sample for sample.
    const std::vector<float> rest = MixFor(paused, 2 * kRate - kRate / 2);
    b.insert(b.end(), rest.begin(), rest.end());
    EXPECT_EQ(a, b);
}

TEST(Mixer, SameCallsGiveTheSameSamples) {
    // Covers the ambience, overlapping effects and a gain change in mid-sound. Any dependence on
    // the clock, or on state shared between mixers, would make the second run differ.
    const auto script = [](Mixer& m) {
        m.SetAmbient(true);
        m.Play(Effect::Roar);
        std::vector<float> out = MixFor(m, 1000);
        m.Play(Effect::Bite);
        m.Play(Effect::Coin);
        m.SetGain(0.7f);
        const std::vector<float> more = MixFor(m, 5000);
        m.Play(Effect::Button);
        const std::vector<float> last = MixFor(m, 3000);
        out.insert(out.end(), more.begin(), more.end());
        out.insert(out.end(), last.begin(), last.end());
        return out;
    };
    Mixer first, second;
    const std::vector<float> a = script(first);
    EXPECT_GT(Peak(a), 0.1f);
    EXPECT_EQ(a, script(second));
}

// The sounds the build made are the mixer's own: a mixer that loads them plays what one that makes
// them plays, the forest's calls included. Sounds that are not whole are not taken.
TEST(Mixer, TheBuildsSoundsAreTheMixersOwnAndDamagedOnesAreRefused) {
    const auto play = [](Mixer& m) {
        m.SetAmbient(true);
        // Relies on the Effect values running from 0 to kEffectCount - 1 without gaps.
        for (int e = 0; e < kEffectCount; ++e) m.Play(static_cast<Effect>(e));
        return MixFor(m, kRate * 8);  // the calls come about every three seconds
    };
    Mixer made;
    const std::vector<float> expected = play(made);
    Mixer baked;
    ASSERT_TRUE(baked.Load(TH_BAKED_DIR)) << "the build's sounds cannot be read";
    EXPECT_EQ(play(baked), expected);

    namespace fs = std::filesystem;
    const fs::path dir = fs::path(::testing::TempDir()) / "sounds_saved";
    // Clears what an interrupted run may have left, so the first Save starts without the
    // directory.
    fs::remove_all(dir);
    struct Case {
        const char* what;
        void (*spoil)(const fs::path&);
    };
    // The four kinds of damage: one float (4 bytes) missing from the end, no sample file at all,
    // an index that lists a single effect and no calls, and a 7.0 written at byte 400, which is
    // sample 100.
    const Case cases[] = {
        {"cut short",
         [](const fs::path& d) { fs::resize_file(d / "sounds.f32", fs::file_size(d / "sounds.f32") - 4); }},
        {"no samples", [](const fs::path& d) { fs::remove(d / "sounds.f32"); }},
        {"an effect fewer",
         [](const fs::path& d) {
             std::ofstream(d / "sounds.json") << R"({"format": 1, "effects": [2], "calls": []})";
         }},
        {"a sample out of range",
         [](const fs::path& d) {
             // Opened for reading as well as writing because writing alone would empty the file,
             // and the damage should be this one sample only.
             std::fstream f(d / "sounds.f32", std::ios::in | std::ios::out | std::ios::binary);
             const float loud = 7.0f;
             f.seekp(400);
             f.write(reinterpret_cast<const char*>(&loud), sizeof loud);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        // Saving anew in each round undoes the damage of the round before, including the removed
        // file.
        ASSERT_TRUE(made.Save(dir.string(), error)) << error;
        // The undamaged copy must load first, so that the refusal below can only come from the
        // damage.
        ASSERT_TRUE(Mixer().Load(dir.string()));
        c.spoil(dir);
        Mixer refused;
        EXPECT_FALSE(refused.Load(dir.string()));
        // One told to use them makes its own instead, and plays the same.
        Mixer fallback;
        // UseBaked does not report the refusal to its caller; the proof is that the mixer still
        // plays the expected samples.
        fallback.UseBaked(dir.string());
        EXPECT_EQ(play(fallback), expected);
    }
    fs::remove_all(dir);
}

TEST(EffectForSound, MapsTheGameSoundsTheMixerHas) {
    struct Case {
        const char* name;
        std::optional<Effect> effect;
    };
    // The first word, up to a space, chooses the effect and the rest is ignored. Case matters, and
    // a leading space makes the first word empty, so neither "Wound bear" nor " wound" matches.
    const Case cases[] = {
        {"button ClickSound", Effect::Button},
        {"wound bear 12", Effect::Wound},
        {"wound", Effect::Wound},
        {"hit 7", Effect::Hit},
        {"kill Deer", Effect::Kill},
        {"death rival", Effect::Death},
        {"mission 2", Effect::Mission},
        {"coin 40", Effect::Coin},
        {"purchase skin 1", Effect::Purchase},
        {"roar", Effect::Roar},
        {"bite", Effect::Bite},
        {"ClickSound", std::nullopt},
        {"Wound bear", std::nullopt},
        {" wound", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(EffectForSound(c.name), c.effect) << c.name;
}

// Plays a roar at `gain` through SDL's disk driver for a while; what the device was fed, its
// leading silence (the device starting up) left out.
std::vector<float> RecordRoar(float gain, const std::string& path) {
    // SDL reads these variables when its audio starts and the device opens, so they are set before
    // Open. The final 1 replaces an earlier value, which the second recording needs for its own
    // path.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
    {
        Mixer mixer;
        // The gain and the roar are in place before the device asks for samples, so the recording
        // holds no glide from another level.
        mixer.SetGain(gain);
        mixer.Play(Effect::Roar);
        std::string error;
        if (!mixer.Open(error)) {
            ADD_FAILURE() << "the disk audio driver did not open: " << error;
            return {};
        }
        EXPECT_STREQ(SDL_GetCurrentAudioDriver(), "disk");
        // The device pulls samples on its own thread; this wait decides roughly how much is
        // recorded.
        SDL_Delay(400);
        // Closed before the file is read, so nothing is still being written to it.
        mixer.Close();
        EXPECT_FALSE(mixer.IsOpen());
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(path);
    // Whole floats only: leftover bytes at the end are dropped by the division.
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::copy_n(bytes.data(), samples.size() * sizeof(float), reinterpret_cast<char*>(samples.data()));
    const auto first = std::find_if(samples.begin(), samples.end(), [](float v) { return v != 0; });
    // The first sound may be in the right channel, at an odd index. Stepping back one sample then,
    // from 7 to 6 for example, keeps left and right in their places.
    return std::vector<float>(first - (first - samples.begin()) % 2, samples.end());
}

TEST(MixerDevice, TheDeviceStreamScalesWithTheGain) {
    // The process id keeps test processes running at the same time from writing to the same file.
    const std::string base = ::testing::TempDir() + "tigerhunt_audio_" + std::to_string(getpid());
    const std::vector<float> full = RecordRoar(1.0f, base + "_full.raw");
    const std::vector<float> half = RecordRoar(0.5f, base + "_half.raw");
    // How much reaches the disk depends on timing, so only the length both recordings share is
    // compared.
    const size_t n = std::min(full.size(), half.size());
    ASSERT_GE(n, 2 * static_cast<size_t>(kRate / 10)) << "less than 100 ms reached the device";
    const double rmsFull = Rms(std::span<const float>(full.data(), n));
    const double rmsHalf = Rms(std::span<const float>(half.data(), n));
    EXPECT_GT(rmsFull, 0.05);
    // The ratio may be off by 5 percent of a half, so 0.475 to 0.525 passes; the loop after it is
    // far stricter and also needs both recordings to start at the same frame.
    EXPECT_NEAR(rmsHalf / rmsFull, 0.5, 0.5 * 0.05);
    // The same frames, each exactly half.
    for (size_t i = 0; i < n; ++i) ASSERT_FLOAT_EQ(half[i], 0.5f * full[i]) << i;
}

}  // namespace
}  // namespace th::front
