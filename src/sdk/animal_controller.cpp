/*
 * Steers a tiger each frame and carries its health, attacks and death. Update turns the steering
 * input into a step and a heading; TakeDamage lowers health and calls Die at zero. Attack records
 * its time, from which AttackPose computes the pose, and starts Strike, which raises the event
 * later. The dead flag stops all of these, and Die sets it once.
 */
#include "sdk/animal_controller.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "engine/exact_math.h"

namespace th {

TH_DEFINE_COMPONENT(AnimalController)

void AnimalController::Describe(TypeBuilder<AnimalController>& t) {
    t.Op("Attack", &AnimalController::Attack);
    t.Op("Die", &AnimalController::Die);
}

void AnimalController::Fields(FieldVisitor& v) {
    TH_FIELD(v, health);
    TH_FIELD_IN(v, moveSpeed, 0, kFastestSpeed);
    TH_FIELD(v, strikeDelay);
    TH_STATE(v, jaws);
    TH_STATE(v, dead);
    TH_STATE(v, lastWoundBy);
}

float AnimalController::HealthFraction() const {
    // With a maximum of 100 and a peak of 150, a health of 75 gives 0.5.
    const float full = std::max({health.maxValue, peakHealth, health.value});
    return full > 0 ? std::clamp(health.value / full, 0.0f, 1.0f) : 0.0f;
}

void AnimalController::Update() {
    peakHealth = std::max(peakHealth, health.value);
    speed = 0;
    // Speed is already zero here, but the last step and its frame keep their values from the last
    // move.
    if (dead) return;
    const float length = Length(input);
    if (length <= 1e-4f) return;
    const float dt = static_cast<float>(GetEngine().DeltaTime());
    const float stride = std::min(length, 1.0f) * moveSpeed * dt;
    speed = dt > 0 ? stride / dt : 0;
    walked += stride;
    // Input longer than 1 is cut to full speed and shorter input keeps its share: length 0.5 at
    // speed 8 moves 4 units per second.
    const Vec3 step = input * (std::min(length, 1.0f) / length * moveSpeed * dt);
    GetObject().position = GetObject().position + step;
    lastStep = step;
    lastStepFrame = GetEngine().FrameCount();
    const float was = GetObject().euler.y;
    GetObject().euler.y = exact::Atan2(input.x, input.z) * 57.29578f;
    // Takes the shorter way round: from -170 to 170 degrees is 340, which becomes -20.
    lastTurn = std::remainder(GetObject().euler.y - was, 360.0f);
    if (!std::isfinite(lastTurn)) lastTurn = 0;
}

void AnimalController::TakeDamage(float amount, std::string_view from) {
    // Written as a negation so that NaN is refused along with zero and negative amounts.
    if (dead || !(amount > 0)) return;
    // Health raised since the last Update must count in the peak before the wound lowers it.
    peakHealth = std::max(peakHealth, health.value);
    health.value -= amount;
    lastWoundBy = from;
    std::string sound = "wound";
    if (!from.empty()) sound += " " + std::string(from);
    sound += " " + std::to_string(std::lround(amount));
    GetEngine().PlaySound(sound, GetObject().position);
    if (health.value <= 0) Die();
}

void AnimalController::Attack() {
    if (dead) return;
    attackedAt = GetEngine().Time();
    StartCoroutine(Strike());
}

float AnimalController::AttackPose(double now) const {
    const double t = now - attackedAt;
    if (t < 0) return 0;
    // The floor keeps a zero delay from dividing by zero. With 0.35, the pose is -0.5 after 0.175
    // seconds and 0.5 after 0.475.
    const double gather = std::max(static_cast<double>(strikeDelay), 1e-3);
    if (t < gather) return static_cast<float>(-t / gather);
    return t < gather + 0.25 ? static_cast<float>(1 - (t - gather) / 0.25) : 0.0f;
}

Routine AnimalController::Strike() {
    auto reach = [this](bool on) {
        if (GameObject* head = jaws.Get(); head && head->trigger) head->trigger->enabled = on;
    };
    reach(false);
    // The trigger stays off across a frame so that switching it on again makes a new touch.
    co_await NextFrame();
    reach(true);
    co_await Wait(strikeDelay);
    // A tiger that died during the wait does not bite.
    if (dead) co_return;
    GetEngine().PlaySound("bite", GetObject().position);
    onAttackStrike.Invoke();
}

namespace {
// A tool's ear for every tiger's death, for the engine's life.
struct TigerDeathWatch {
    AnimalController::DeathWatch watch;
};
}  // namespace

void AnimalController::SetDeathWatch(Engine& engine, DeathWatch watch) {
    engine.WorldState<TigerDeathWatch>().watch = std::move(watch);
}

void AnimalController::Die() {
    if (dead) return;
    // Set before the watch and onDeath run, so a call back into Die or TakeDamage from them
    // returns at once.
    dead = true;
    diedAt = GetEngine().Time();
    health.value = 0;
    input = Vec3{};
    if (GetObject().body) GetObject().body->enabled = false;
    GetEngine().PlaySound(lastWoundBy.empty() ? std::string("death") : "death " + lastWoundBy, GetObject().position);
    if (const DeathWatch& watch = GetEngine().WorldState<TigerDeathWatch>().watch) watch(*this);
    onDeath.Invoke();
}

}  // namespace th
