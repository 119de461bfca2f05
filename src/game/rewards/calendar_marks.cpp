/*
 * Compares the scheduler's next day and due flag with the pair last shown, and touches the marks
 * only when either differs.
 */
#include "game/rewards/calendar_marks.h"

namespace th {

TH_DEFINE_COMPONENT(CalendarMarks)

void CalendarMarks::Fields(FieldVisitor& v) {
    TH_FIELD(v, scheduler);
    TH_FIELD(v, claimed);
    TH_FIELD(v, today);
}

void CalendarMarks::Update() {
    const Zell_DailyRewards* s = scheduler.Get();
    if (!s) return;
    const int ready = s->isRewardReady ? 1 : 0;
    // ready_ starts at -1 and ready is 0 or 1, so the first pass always shows the marks.
    if (s->nextRewardIndex == next_ && ready == ready_) return;
    next_ = s->nextRewardIndex;
    ready_ = ready;
    for (size_t i = 0; i < claimed.size(); ++i) Show(claimed[i], static_cast<int64_t>(i) < next_);
    for (size_t i = 0; i < today.size(); ++i) Show(today[i], ready && static_cast<int64_t>(i) == next_);
}

}  // namespace th
