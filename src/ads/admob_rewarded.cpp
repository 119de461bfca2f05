#include "ads/admob_rewarded.h"

namespace th {

TH_DEFINE_COMPONENT(AdmobRewarded)

void AdmobRewarded::ShowRewardedVideo(const Callback&, const Callback& videoNotAvailableCallBack) {
    // No video is ever loaded yet: the request is answered as "not available".
    if (videoNotAvailableCallBack) videoNotAvailableCallBack();
}

}  // namespace th
