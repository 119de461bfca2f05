// The rewarded-video format. Callers read `adisLoaded` first and, when it is true, call
// ShowRewardedVideo with a reward callback and a not-available callback.
#pragma once

#include "platform/engine/binding.h"
#include "platform/engine/object.h"

namespace th {

class AdmobRewarded : public Component {
    TH_COMPONENT(AdmobRewarded)
public:
    bool adisLoaded = false;  // a video is loaded and can be offered

    // Shows the loaded video if it can be shown; `rewardCallBack` then runs once when the reward is
    // earned. Otherwise `videoNotAvailableCallBack` runs at once, inside this call. Either may be empty.
    void ShowRewardedVideo(const Callback& rewardCallBack, const Callback& videoNotAvailableCallBack);

    void Fields(FieldVisitor& v) override { TH_STATE(v, adisLoaded); }
};

}  // namespace th
