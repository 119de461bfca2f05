// The payouts of the daily reward calendar: each adds the claimed day's amount to the store key
// that the designer chose for its reward type.
#pragma once

#include <string>

#include "engine/object.h"

namespace th {

class Zell_CustomRewardMethods : public Component {
    TH_COMPONENT(Zell_CustomRewardMethods)
public:
    // Pays the claimed day's amount (the day at `nextRewardIndex` of the scheduler's
    // `rewardsButton`) to the integer key `cashRewardID`.
    void GiveCashReward();
    // The same, to the integer key `diamondRewardID`.
    void GiveDiamondReward();
    // The payout of special days: it credits nothing.
    void GiveSpecialReward();

    static void Describe(TypeBuilder<Zell_CustomRewardMethods>& t);
    void Fields(FieldVisitor& v) override;

private:
    void Pay(const std::string& key);

    // Reward IDs: store keys chosen by the designer (set in the scene editor).
    std::string cashRewardID;     // integer key credited by cash days
    std::string diamondRewardID;  // integer key credited by diamond days
    std::string specialRewardID;  // kept for special days; read by no operation
};

}  // namespace th
