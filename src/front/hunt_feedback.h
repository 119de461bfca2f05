// What the hunt's sounds show and make felt: a burst and a damage number where the tiger's bite
// lands, a red flash at the screen's edges and the wound's number over the tiger when it is hurt,
// "+1 Deer" over a body that a mission counted, and the buzz of the phone or the pad on a wound, a
// kill and the tiger's death. Marks live in a fixed ring (a hunt's flurry overwrites the oldest),
// so a frame allocates nothing. Times are the engine's real-time seconds the window passes in: the
// same frame drawn twice is the same picture.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/math.h"
#include "engine/ui/rect_transform.h"
#include "front/painter.h"

namespace th::front {

class HuntFeedback {
public:
    // How long each lasts, seconds.
    static constexpr double kHitSeconds = 0.9, kCountSeconds = 1.6, kFlashSeconds = 0.45;

    // A sound the game played (its text, "hit 12", "wound bear 9", "kill deer", "death bear"), heard
    // at `at` when it has a place; `counted`: a mission counted the kill that this sound is of.
    void OnSound(std::string_view text, std::optional<Vec3> at, double now, bool counted = false);
    // A new hunt or launch: nothing left over shows.
    void Clear();

    // How the device should buzz for what happened since the last call, if at all.
    struct Buzz {
        float strength = 0;  // 0..1
        int milliseconds = 0;
    };
    std::optional<Buzz> TakeBuzz();

    // Draws the marks over the world as `toScreen` places world points (false: off the view), then
    // the wound's flash over the whole `width` × `height` screen. Text sizes follow `canvas`'s
    // scale, never below `minTextPixels`.
    template <typename ToScreen>
    void Draw(Painter& painter, const ToScreen& toScreen, const CanvasScale& canvas, float minTextPixels, int width,
              int height, double now) const {
        for (const Mark& m : marks_) {
            if (m.kind == Kind::None || now < m.start || now - m.start > Lasts(m.kind)) continue;
            Vec2 at;
            if (!toScreen(m.at, at)) continue;
            DrawMark(painter, m, at, canvas, minTextPixels, now);
        }
        DrawFlash(painter, width, height, now);
    }

    // The strength of the wound's flash at `now`, 0 when none shows (tests read it).
    float FlashAt(double now) const;
    // The marks showing at `now` (tests read them).
    int MarksAt(double now) const;

private:
    enum class Kind : uint8_t { None, Hit, Wound, Count };
    struct Mark {
        Kind kind = Kind::None;
        Vec3 at;
        double start = 0;
        int amount = 0;
        std::array<char, 24> label{};  // "+1 Deer", NUL-terminated
    };
    static double Lasts(Kind kind) { return kind == Kind::Count ? kCountSeconds : kHitSeconds; }
    void Add(const Mark& mark);
    void DrawMark(Painter& painter, const Mark& m, Vec2 at, const CanvasScale& canvas, float minText, double now) const;
    void DrawFlash(Painter& painter, int width, int height, double now) const;

    std::array<Mark, 24> marks_{};
    size_t next_ = 0;
    double flashStart_ = -1;
    float flashStrength_ = 0;
    Buzz buzz_{};
};

}  // namespace th::front
