/*
 * Turns the text of game sounds into timed marks, an edge flash and a pending buzz. `OnSound`
 * stores start times and strengths only, and the drawing and query methods work out position, size
 * and fade from the `now` they are given, so both must use the same clock. Marks expire by their
 * age and are not removed. The buzz works differently: it gathers the strongest request until
 * `TakeBuzz` collects it and resets it.
 */
#include "front/hunt_feedback.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace th::front {

namespace {

// The words of a sound's text: the first, and the number that ends it (0 when none does).
std::string_view FirstWord(std::string_view text) { return text.substr(0, text.find(' ')); }
// Accepts the last word only when all of it is a number: "wound bear 9" gives 9, while "hit",
// "kill deer", "hit 12x" and a number too large for an int give 0.
int LastNumber(std::string_view text) {
    const size_t space = text.rfind(' ');
    if (space == std::string_view::npos) return 0;
    int value = 0;
    const auto [end, error] = std::from_chars(text.data() + space + 1, text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

// Eases in and out with no slope at either end: 0.25 gives about 0.16 and 0.5 gives 0.5.
float Smooth(float x) {
    x = std::clamp(x, 0.0f, 1.0f);
    return x * x * (3 - 2 * x);
}

// "-12" (or "+1 ...") into `out`; the text written.
std::string_view Signed(char sign, int amount, std::array<char, 16>& out) {
    // The sign comes from the caller, so only the magnitude is written after it. The returned view
    // points into `out`, which must outlive its use.
    out[0] = sign;
    const auto end = std::to_chars(out.data() + 1, out.data() + out.size(), std::abs(amount)).ptr;
    return {out.data(), static_cast<size_t>(end - out.data())};
}

}  // namespace

void HuntFeedback::OnSound(std::string_view text, std::optional<Vec3> at, double now, bool counted) {
    const std::string_view word = FirstWord(text);
    if (word == "hit" && at) {
        Add({Kind::Hit, {at->x, at->y + 1.3f, at->z}, now, LastNumber(text), {}});
    } else if (word == "wound") {
        // Only the number needs a place; a wound heard without one still flashes and buzzes.
        if (at) Add({Kind::Wound, {at->x, at->y + 1.6f, at->z}, now, LastNumber(text), {}});
        // This must run before `flashStart_` moves, since `FlashAt` measures from the old start. A
        // full flash 0.045 s old still stands at 0.81 and wins; at 0.09 s it is down to 0.64 and
        // 0.7 takes over.
        flashStrength_ = std::max(0.7f, FlashAt(now));  // a wound on a wound flashes no weaker
        flashStart_ = now;
        // Strength and length are raised separately, so several sounds between two `TakeBuzz`
        // calls merge into one buzz that is never weaker or shorter than any of them asked for.
        buzz_.strength = std::max(buzz_.strength, 0.55f);
        buzz_.milliseconds = std::max(buzz_.milliseconds, 140);
    } else if (word == "death") {
        flashStart_ = now;
        flashStrength_ = 1;
        buzz_.strength = 1;
        buzz_.milliseconds = std::max(buzz_.milliseconds, 450);
    } else if (word == "kill") {
        buzz_.strength = std::max(buzz_.strength, 0.35f);
        buzz_.milliseconds = std::max(buzz_.milliseconds, 70);
        // "+1 Deer" over the body when a mission counted it.
        const std::string_view name = text.size() > word.size() ? text.substr(word.size() + 1) : std::string_view();
        if (!counted || !at || name.empty()) return;
        Mark m{Kind::Count, {at->x, at->y + 2.2f, at->z}, now, 1, {}};
        // The label holds 24 bytes: 3 for "+1 ", at most 20 of the name, and at least one zero
        // left at the end as terminator. Longer names are cut.
        const size_t n = std::min(name.size(), m.label.size() - 4);
        m.label[0] = '+', m.label[1] = '1', m.label[2] = ' ';
        std::copy_n(name.data(), n, m.label.data() + 3);
        if (m.label[3] >= 'a' && m.label[3] <= 'z') m.label[3] = static_cast<char>(m.label[3] - 'a' + 'A');
        Add(m);
    }
}

void HuntFeedback::Add(const Mark& mark) {
    // When the ring has gone round, `next_` points at the oldest mark, which is replaced whether
    // or not it still shows.
    marks_[next_] = mark;
    next_ = (next_ + 1) % marks_.size();
}

void HuntFeedback::Clear() {
    marks_.fill(Mark{});
    next_ = 0;
    flashStart_ = -1;
    flashStrength_ = 0;
    buzz_ = {};
}

std::optional<HuntFeedback::Buzz> HuntFeedback::TakeBuzz() {
    // Zero milliseconds stands for nothing pending.
    if (buzz_.milliseconds <= 0) return std::nullopt;
    const Buzz b = buzz_;
    buzz_ = {};
    return b;
}

float HuntFeedback::FlashAt(double now) const {
    // A negative start means no flash has happened.
    if (flashStart_ < 0 || now < flashStart_) return 0;
    const float t = static_cast<float>((now - flashStart_) / kFlashSeconds);
    if (t >= 1) return 0;
    // The fade is quadratic: halfway, at 0.225 s, a quarter of the strength is left.
    return flashStrength_ * (1 - t) * (1 - t);
}

int HuntFeedback::MarksAt(double now) const {
    // The same time test as in `Draw`, but without the view test, so marks off the screen count
    // too.
    return static_cast<int>(std::count_if(marks_.begin(), marks_.end(), [now](const Mark& m) {
        return m.kind != Kind::None && now >= m.start && now - m.start <= Lasts(m.kind);
    }));
}

void HuntFeedback::DrawMark(Painter& painter, const Mark& m, Vec2 at, const CanvasScale& canvas, float minText,
                            double now) const {
    const float s = canvas.scale;
    const float t = static_cast<float>((now - m.start) / Lasts(m.kind));  // 0..1 along its life
    // Fully opaque for the first 60% of its life, then eased out: at t = 0.8 alpha is 0.5.
    const float alpha = 1 - Smooth((t - 0.6f) / 0.4f);
    std::array<char, 16> digits{};
    if (m.kind == Kind::Hit) {
        // A burst where the bite landed: a flash and a ring spreading out in the first quarter.
        const float burst = std::clamp(t / 0.3f, 0.0f, 1.0f);
        if (burst < 1) {
            painter.Soft(at, (18 + 26 * burst) * s, Color{1, 0.95f, 0.7f, 0.8f * (1 - burst)});
            // Two rings one pixel apart read as a single thicker one.
            for (int k = 0; k < 2; ++k)
                painter.Ring(at, (12 + 30 * burst) * s + static_cast<float>(k), Color{1, 1, 1, 0.9f * (1 - burst)});
        }
    }
    // The number (or the count) rises as it fades.
    const float size = std::max(minText, (m.kind == Kind::Count ? 36.0f : 32.0f) * s);
    // The rise is complete at t of about 0.71, after which the text hangs still while it fades.
    const float rise = (m.kind == Kind::Count ? 40.0f : 56.0f) * s * Smooth(t * 1.4f);
    // The tiger's own wound stands beside it, clear of its head.
    const float aside = m.kind == Kind::Wound ? 70 * s : 0;
    // Eight text sizes wide and centred on the mark, so centred text stays over the point it
    // belongs to.
    const Rect box{at.x + aside - size * 4, at.y - rise - size * 0.6f, size * 8, size * 1.2f};
    switch (m.kind) {
        case Kind::Hit:
            painter.ShadowedText(Signed('-', m.amount, digits), box, size, th::Text::Align::Center,
                                 Color{1, 0.96f, 0.75f, alpha});
            break;
        case Kind::Wound:
            painter.ShadowedText(Signed('-', m.amount, digits), box, size, th::Text::Align::Center,
                                 Color{1, 0.32f, 0.25f, alpha});
            break;
        case Kind::Count:
            painter.ShadowedText(std::string_view(m.label.data()), box, size, th::Text::Align::Center,
                                 Color{0.55f, 1, 0.45f, alpha});
            break;
        case Kind::None: break;
    }
}

void HuntFeedback::DrawFlash(Painter& painter, int width, int height, double now) const {
    const float strength = FlashAt(now);
    if (strength <= 0) return;
    // Red frames, each a little wider: their sum darkens towards the edges.
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    const float edge = 0.14f * std::min(w, h);
    constexpr int kLayers = 24;
    // Each layer is faint because they stack: at the very edge all 24 overlap and cover about 67%
    // at full strength, while further in fewer layers reach.
    const Color red{0.85f, 0.02f, 0.0f, 0.045f * strength};
    for (int k = 1; k <= kLayers; ++k) {
        const float e = edge * static_cast<float>(k) / kLayers;
        painter.Fill(Rect{0, 0, w, e}, red);
        painter.Fill(Rect{0, h - e, w, e}, red);
        // The side bars start and stop at `e`, so a layer does not paint its corners twice.
        painter.Fill(Rect{0, e, e, h - 2 * e}, red);
        painter.Fill(Rect{w - e, e, e, h - 2 * e}, red);
    }
}

}  // namespace th::front
