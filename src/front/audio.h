// The game's sound: a small mixer over SDL2 audio. Every effect is synthesised once, when the mixer
// is made, from a seeded generator (so the same calls always give the same samples); one-shot
// effects play on a fixed pool of voices, the forest ambience loops underneath, and the whole mix
// is scaled by the game's master volume.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace th::front {

enum class Effect {
    Button,   // a soft click, ~40 ms
    Bite,     // a snappy crunch, ~150 ms
    Roar,     // a low growl, ~1.2 s
    Coin,     // a bright two-note chime, ~300 ms
    Ambient,  // the forest: wind, birds and insects, a seamless ~4 s loop
};
inline constexpr int kEffectCount = 5;

class Mixer {
public:
    static constexpr int kRate = 48000;  // frames per second; stereo float32, interleaved L R
    static constexpr int kVoices = 16;   // one-shots that can sound at once

    Mixer();
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    // Opens the default audio device and starts it; false, with the reason, when there is none.
    // Without a device the mixer still works through Mix().
    bool Open(std::string& error);
    void Close();
    bool IsOpen() const { return device_ != 0; }

    // Starts a one-shot of `effect`; several overlap. When every voice is busy the oldest is reused.
    // The ambience is no one-shot (its ends join each other, not silence): it plays through SetAmbient.
    void Play(Effect effect);
    // The ambient loop plays while on, fading in and out over half a second.
    void SetAmbient(bool on);
    // The master volume, clamped to 0..1: the mix is multiplied by it (a change glides over 10 ms
    // while something sounds, then holds exactly).
    void SetGain(float gain);
    // While paused (the game stands still) the mix is silence and every sound waits where it was.
    void SetPaused(bool paused);

    // Mixes `frames` stereo frames into `out` (interleaved L R), replacing what was there, each
    // sample within [-1, 1]. The device calls this from its own thread; it allocates nothing.
    void Mix(float* out, int frames);

    // The synthesised samples of `effect`: interleaved stereo at kRate.
    std::span<const float> Samples(Effect effect) const;

private:
    struct Voice {
        int effect = -1;  // -1: free
        int frame = 0;    // the next frame to play
        uint64_t serial = 0;
    };
    bool Silent() const;  // nothing audible: a gain change may apply at once

    std::array<std::vector<float>, kEffectCount> samples_;
    std::array<Voice, kVoices> voices_{};
    uint64_t serial_ = 0;
    bool ambientOn_ = false;
    bool paused_ = false;
    float ambientLevel_ = 0;  // 0..1 along the fade
    int ambientFrame_ = 0;
    float gain_ = 1;     // the target
    float gainNow_ = 1;  // where the glide is
    uint32_t device_ = 0;
};

// The mixer's effect for a sound the game's objects play (the engine names the object, e.g.
// "ClickSound"); nothing when the mixer has none for it.
std::optional<Effect> EffectForSound(std::string_view objectName);

}  // namespace th::front
