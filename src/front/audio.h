// The game's sound: a small mixer over SDL2 audio. Every effect is synthesised once from a seeded
// generator (at build time, and loaded; made when first wanted when the build's are missing); one-shot effects play on
// a fixed pool of voices, each placed left or right and as loud as its distance allows; the forest ambience is made
// live underneath, never repeating; and the whole mix is scaled by the game's master volume. The mixer's randomness is
// its own and seeded, so the same calls always give the same samples.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace th::front {

// The one-shot effects.
enum class Effect {
    Button,    // a soft click, ~40 ms
    Bite,      // the jaws snapping, a crunch, ~150 ms
    Hit,       // a bite landing on flesh: a thud with a crunch, ~200 ms
    Wound,     // the tiger hurt: a short pained yelp, ~350 ms
    Kill,      // a heavier thud whose pitch drops low, ~500 ms
    Death,     // the tiger's death: a falling groan, ~1.2 s
    Mission,   // a bright rising three-note fanfare, ~800 ms
    Coin,      // a bright two-note chime, ~300 ms
    Purchase,  // the register: a clack and a double chime, ~400 ms
    Roar,      // a low growl, ~1.2 s
};
inline constexpr int kEffectCount = 10;

class Mixer {
public:
    static constexpr int kRate = 48000;  // frames per second; stereo float32, interleaved L R
    static constexpr int kVoices = 16;   // one-shots that can sound at once

    Mixer();
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    // Makes the sounds now, as the first sound or Open would (another thread may, before anything
    // else uses the mixer).
    void Prepare() const { Make(); }
    // Opens the default audio device and starts it; false, with the reason, when there is none.
    // Without a device the mixer still works through Mix().
    bool Open(std::string& error);
    void Close();
    bool IsOpen() const { return device_ != 0; }

    // Starts a one-shot of `effect`; several overlap. When every voice is busy the oldest is reused.
    // `pan` places it from -1 (left) through 0 (the middle, as the effect was made) to 1 (right),
    // keeping its power: the two sides' squared gains always sum to 2. `gain`, 0..1, is how far
    // away it is (see DistanceGain); a gain of 0 plays nothing. Both are clamped; a NaN pan is the
    // middle and a NaN gain is 1. The master volume applies on top.
    void Play(Effect effect, float pan = 0.0f, float gain = 1.0f);
    // The forest ambience plays while on, fading in and out over half a second.
    void SetAmbient(bool on);
    // The master volume, clamped to 0..1: the mix is multiplied by it (a change glides over 10 ms
    // while something sounds, then holds exactly).
    void SetGain(float gain);
    // While paused (the game stands still) the mix is silence and every sound, the ambience
    // included, waits where it was.
    void SetPaused(bool paused);

    // Mixes `frames` stereo frames into `out` (interleaved L R), replacing what was there, each
    // sample within [-1, 1]. The device calls this from its own thread; it allocates nothing.
    void Mix(float* out, int frames);

    // The synthesised samples of `effect`: interleaved stereo at kRate.
    std::span<const float> Samples(Effect effect) const;

    // Where the build saved the sounds (Save): they are loaded from there rather than made, when
    // they are whole. Asked before the first sound is wanted.
    void UseBaked(std::string folder) { bakedDir_ = std::move(folder); }
    // Writes every sound (the effects and the forest's calls) into `folder` (made if need be), as
    // sounds.f32 (little-endian 32-bit floats, one after another) and sounds.json (their lengths).
    bool Save(const std::string& folder, std::string& error) const;
    // Takes the sounds saved in `folder` when they are whole and none are made yet; false otherwise
    // (nothing is taken).
    bool Load(const std::string& folder);

    // The gain for a sound `distance` world units away: 1 within 4 units, then 4 / distance (half
    // as loud at twice the distance), never below 0.08 out to 80 units, and 0 (not heard) beyond
    // 80 or for a distance that is not a number.
    static float DistanceGain(float distance);

private:
    struct Voice {
        int effect = -1;  // -1: free
        int frame = 0;    // the next frame to play
        uint64_t serial = 0;
        float left = 1, right = 1;  // the pan and the distance, on each side
    };
    class Forest;         // the ambience's live layers
    bool Silent() const;  // nothing audible: a gain change may apply at once

    // The sounds are made when first wanted (a muted game makes none), before a device plays them:
    // read from the build's folder when they are whole there.
    void Make() const;
    bool Read(const std::string& folder) const;
    mutable std::array<std::vector<float>, kEffectCount> samples_;
    std::array<Voice, kVoices> voices_{};
    mutable std::unique_ptr<Forest> forest_;
    mutable std::array<std::vector<float>, 7> calls_;  // the forest's birds, mono
    std::string bakedDir_;
    uint64_t serial_ = 0;
    bool ambientOn_ = false;
    bool paused_ = false;
    float ambientLevel_ = 0;  // 0..1 along the fade
    float gain_ = 1;          // the target
    float gainNow_ = 1;       // where the glide is
    uint32_t device_ = 0;
};

// The mixer's effect for a sound the game plays. The sound's text starts with a word naming it
// ("button ClickSound", "wound bear 12", "coin 40", "mission 2"). Nothing when the mixer has no
// effect for the word.
std::optional<Effect> EffectForSound(std::string_view text);

}  // namespace th::front
