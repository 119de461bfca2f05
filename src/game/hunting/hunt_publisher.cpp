/*
 * Copies the hunt's creatures, and after them the player's tiger, into the HuntSnapshot of the
 * run. OnEnable installs a refresh callback that leads to Publish, and OnDisable takes it away.
 * While the roster is unchanged, Publish lets Write overwrite the moving values in place;
 * otherwise it builds the list again, filling in fixed facts such as id, model and radii before
 * calling Write. The tiger's entry is made anew each time, so the list is first cut back to the
 * creatures.
 */
#include "game/hunting/hunt_publisher.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/renderers.h"
#include "game/hunting/attack_controller.h"
#include "game/hunting/free_mode.h"
#include "game/hunting/game_manager.h"
#include "game/hunting/tiger_controls.h"
#include "game/view/hunt_snapshot.h"
#include "sdk/animal_controller.h"
#include "sdk/creature_ai.h"

namespace th {

TH_DEFINE_COMPONENT(HuntPublisher)

namespace {

// A body fades out over the last two seconds before it is removed.
float Fade(const Engine& engine, const GameObject& o) {
    // A body with no removal due is fully visible. With 1.5 seconds left the result is 0.75, and
    // with 3 seconds left it is held at 1.
    const std::optional<double> left = engine.DestroyDueIn(o);
    return left ? static_cast<float>(std::clamp(*left / 2.0, 0.0, 1.0)) : 1.0f;
}

}  // namespace

void HuntPublisher::OnEnable() {
    HuntSnapshot& snap = GetEngine().RunState<HuntSnapshot>();
    snap.creatures.reserve(64);
    snap.live = true;
    // No frame has been published yet.
    snap.frame = -1;
    // The callback is kept in the engine's run state, so it holds a handle instead of `this` and
    // does nothing once the publisher is gone.
    snap.refresh = [self = Handle<HuntPublisher>(this)] {
        if (HuntPublisher* p = self.Get()) p->Publish();
    };
    creatures_ = 0;
    // Serves as "no roster seen", which makes the next Publish build the whole list.
    rosterVersion_ = ~uint64_t{0};
}

void HuntPublisher::OnDisable() {
    HuntSnapshot& snap = GetEngine().RunState<HuntSnapshot>();
    snap.live = false;
    snap.refresh = {};
}

// What a creature shows that changes from frame to frame.
void HuntPublisher::Write(SnapshotCreature& c, const CreatureAI& ai, GameObject& o, double now) {
    c.position = o.position;
    c.heading = o.euler.y;
    c.speed = ai.Speed();
    c.walked = ai.Walked();
    const CreatureAI::LastStep step = ai.Stepped();
    c.stepMotion = step.motion;
    c.stepWalked = step.strides;
    c.stepTurn = step.turn;
    c.stepFrames = step.frames;
    // Counts the frames since the step began, up to its length. A step of 4 frames begun in frame
    // 100 has age 2 in frame 102 and stays at 4 from frame 104 on.
    c.stepAge = static_cast<uint8_t>(std::clamp<int64_t>(GetEngine().FrameCount() - step.frame, 0, step.frames));
    // A creature without a maximum health shows 0, which also avoids dividing by zero.
    c.health = ai.maxHealth > 0 ? std::clamp(ai.Health() / ai.maxHealth, 0.0f, 1.0f) : 0.0f;
    c.healthPoints = std::max(0.0f, ai.Health());
    c.attack = ai.AttackPose();
    c.mode = static_cast<SnapshotCreature::Mode>(ai.CurrentMode());
    // Only the status and dead bits are renewed. The rival and harmless bits are set when the
    // entry is built and have to survive the later overwrites.
    c.flags = static_cast<uint8_t>((c.flags & ~(SnapshotCreature::kStatus | SnapshotCreature::kDead)) |
                                   (ai.StatusShown() ? SnapshotCreature::kStatus : 0));
    if (ai.IsDead()) {
        c.flags |= SnapshotCreature::kDead;
        c.deadFor = static_cast<float>(now - ai.DiedAt());
        c.fade = Fade(GetEngine(), o);
    }
}

void HuntPublisher::Publish() {
    Engine& engine = GetEngine();
    HuntSnapshot& snap = engine.RunState<HuntSnapshot>();
    snap.frame = engine.FrameCount();
    const double now = engine.Time();
    uint64_t version = 0;
    const std::span<const Handle<CreatureAI>> members = CreatureAI::RunCreatures(engine, &version);
    // The same creatures as the last frame: what changes is written over what they showed.
    bool same = version == rosterVersion_ && creatures_ == members.size() && snap.creatures.size() >= creatures_;
    size_t shown = creatures_;
    // (The roster's number changes with every creature that joins or leaves it: the same number,
    // the same creatures in the same places.)
    for (size_t k = 0; same && k < creatures_; ++k) {
        CreatureAI* ai = members[k].Get();
        if (!ai || (ai->look < 0 && ai->isRival)) {  // freed without its hooks; a rival's coat still to be seen
            // Entries already overwritten in this pass do no harm, because the rebuild below
            // clears the list.
            same = false;
            break;
        }
        GameObject& o = ai->GetObject();
        engine.Stand(o);
        Write(snap.creatures[k], *ai, o, now);
    }
    if (!same) {
        snap.creatures.clear();
        for (const Handle<CreatureAI>& h : members) {
            CreatureAI* ai = h.Get();
            if (!ai || !ai->IsActiveAndEnabled()) continue;
            GameObject& o = ai->GetObject();
            // Bodies about to be removed, and those attached to a parent object, are not shown.
            if (o.PendingDestroy() || o.Parent()) continue;
            engine.Stand(o);
            if (ai->look < 0 && ai->isRival)  // a rival's coat is chosen when it starts
                if (const auto* mesh = o.GetComponent<SkinnedMeshRenderer>(); mesh && !mesh->material.empty())
                    ai->look = looks ? looks->CoatModel(mesh->material) : -1;
            SnapshotCreature& c = snap.creatures.emplace_back();
            c.id = o.Id();
            c.order = o.Order();
            c.model = ai->look;
            c.species = ai->isRival ? -1 : ai->look;  // a prey's model is its species
            c.radius = o.body ? o.body->radius : 0.5f;
            c.noticeRadius = ai->noticeRadius;
            c.calmRadius = ai->calmRadius;
            c.runSpeed = ai->moveSpeed;
            c.flags = static_cast<uint8_t>(
                (ai->isRival ? SnapshotCreature::kRival : 0) |
                (!ai->isRival && ai->temperament == CreatureAI::Temperament::Flee ? SnapshotCreature::kHarmless : 0));
            Write(c, *ai, o, now);
        }
        shown = snap.creatures.size();
        // Only when every member is shown can the next frame write over this one's.
        const bool all = shown == members.size();
        // If 11 of 12 members are shown, positions in the list no longer match the roster, so both
        // values are reset and the next Publish rebuilds. That also picks up a hidden member once
        // it may be shown.
        creatures_ = all ? shown : 0;
        rosterVersion_ = all ? version : ~uint64_t{0};
    }
    // After an in-place pass the last tiger is still at the end: 12 creatures and a tiger make 13
    // entries, cut back to 12 here.
    snap.creatures.resize(shown);  // the tiger comes after them
    // The player's tiger, last.
    const GameManager* hunt = GameManager::instance.Get();
    GameObject* tiger = hunt ? hunt->player.Get() : nullptr;
    // Respawning creates a new object with another id, so the handles below would otherwise still
    // point at the parts of the dead tiger.
    if (tiger && tiger->Id() != tigerId_) {  // a new tiger: its parts are found once
        tigerId_ = tiger->Id();
        controller_ = Handle<AnimalController>(tiger->GetComponent<AnimalController>());
        attacks_ = Handle<AttackController>(tiger->GetComponent<AttackController>());
        mesh_ = Handle<SkinnedMeshRenderer>(tiger->GetComponent<SkinnedMeshRenderer>());
    }
    const AnimalController* controller = tiger ? controller_.Get() : nullptr;
    snap.attackMode = false;
    if (controller) {
        engine.Stand(*tiger);
        // The model is looked up only when the material differs from the last one seen, which also
        // catches the skin PlayerManager puts on after the tiger was first found.
        if (const SkinnedMeshRenderer* mesh = mesh_.Get(); mesh && mesh->material != tigerMaterial_) {
            tigerMaterial_ = mesh->material;
            tigerModel_ = looks ? looks->CoatModel(tigerMaterial_) : -1;
        }
        SnapshotCreature& c = snap.creatures.emplace_back();
        c.id = tiger->Id();
        c.order = tiger->Order();
        c.model = tigerModel_;
        c.position = tiger->position;
        c.heading = tiger->euler.y;
        c.speed = controller->Speed();
        c.walked = controller->Walked();
        // Its step in this frame, if it took one.
        if (controller->LastStepFrame() == snap.frame) {
            c.stepMotion = controller->LastStep();
            c.stepTurn = controller->LastTurn();
            // The distance covered in this frame: a speed of 6 over 0.02 seconds gives 0.12.
            c.stepWalked = c.speed * static_cast<float>(engine.DeltaTime());
        }
        c.health = controller->HealthFraction();
        c.healthPoints = std::max(0.0f, controller->health.value);
        c.attack = controller->AttackPose(now);
        c.radius = tiger->body ? tiger->body->radius : 0.5f;
        c.runSpeed = controller->moveSpeed;
        c.flags = SnapshotCreature::kPlayer;
        if (controller->IsDead()) {
            c.flags |= SnapshotCreature::kDead;
            c.deadFor = static_cast<float>(now - controller->DiedAt());
        }
        snap.cameraTarget = tiger->position;
        snap.cameraHeading = tiger->euler.y;
        const GameObject* jaws = controller->jaws.Get();
        // Without jaws, or without a trigger on them, a radius of 1 is used.
        snap.jawsRadius = jaws && jaws->trigger ? jaws->trigger->radius : 1.0f;
        snap.tigerSpeed = controller->moveSpeed;
        if (const AttackController* attacks = attacks_.Get()) snap.attackMode = attacks->isAttack;
    } else if (snap.frame <= 1 && looks) {
        snap.cameraTarget = looks->land.playerStart;
    }
    const FreeMode* tracker = FreeMode::instance.Get();
    snap.wantedSpecies = tracker ? tracker->WantedSpecies() : 0;
}

namespace hunt {

// Passes the movement input on to the controls object of the given engine's hunt. If the hunt, the
// object or its TigerControls is absent, the input is dropped.
void Steer(Engine& engine, float x, float z) {
    // The controls of the hunt on screen.
    const GameManager* hunt = GameManager::instance.In(engine);
    GameObject* controls = hunt ? hunt->controls.Get() : nullptr;
    if (TigerControls* steering = controls ? controls->GetComponent<TigerControls>() : nullptr) steering->Steer(x, z);
}

}  // namespace hunt

}  // namespace th
