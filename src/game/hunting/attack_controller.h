// On the player's tiger: repeats the player's attack every two seconds while the attack mode is on
// and a live creature is engaged.
#pragma once

#include <vector>

#include "engine/binding.h"
#include "engine/object.h"

namespace th {

class AttackController : public Component {
    TH_COMPONENT(AttackController)
public:
    std::vector<Signal> attack;  // each triggers one of the tiger's attack actions
    bool isAttack = false;       // the attack mode is on

    void AttackConfirm() { isAttack = true; }
    void AttackStop() { isAttack = false; }
    Routine MyUpdate();

    static void Describe(TypeBuilder<AttackController>& t);
    void Fields(FieldVisitor& v) override { TH_STATE(v, isAttack); }

protected:
    void Start() override { StartCoroutine(MyUpdate()); }
};

}  // namespace th
