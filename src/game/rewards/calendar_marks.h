// Marks the calendar's days so that a player tells them apart at a glance: a day already claimed in
// this cycle carries a tick and "Claimed", the day that can be claimed now carries "Today", and the
// days to come carry neither. It reads the scheduler and shows or hides its own marks, only when
// the state changes.
#pragma once

#include <vector>

#include "engine/object.h"
#include "engine/ui/widgets.h"
#include "game/rewards/daily_rewards.h"

namespace th {

class CalendarMarks : public Component {
    TH_COMPONENT(CalendarMarks)
public:
    Handle<Zell_DailyRewards> scheduler;
    std::vector<Handle<GameObject>> claimed;  // one mark for each day, in calendar order
    std::vector<Handle<GameObject>> today;
    void Fields(FieldVisitor& v) override;

protected:
    void Update() override;

private:
    int32_t next_ = -1;  // the state last shown: the day to claim next, and whether it is due
    int ready_ = -1;
};

}  // namespace th
