#include "ads/ads_manager.h"

namespace th {

TH_DEFINE_COMPONENT(AdsManager)

void AdsManager::Describe(TypeBuilder<AdsManager>& t) {
    t.Op("_ShowInterstitialAd", &AdsManager::_ShowInterstitialAd);
    t.Op("ShowAppOpenAds", &AdsManager::ShowAppOpenAds);
    t.Op("_LoadBannerAd", &AdsManager::_LoadBannerAd);
    t.Op("_LoadCustomBannerAd", &AdsManager::_LoadCustomBannerAd);
    t.Op("_ShowBannerAd", &AdsManager::_ShowBannerAd);
    t.Op("_DestroyCustomBannerAd", &AdsManager::_DestroyCustomBannerAd);
}

void AdsManager::Awake() {
    instance = Handle<AdsManager>(this);
    admobRewarded = Handle<AdmobRewarded>(GetObject().GetComponent<AdmobRewarded>());
    isAppOpen.value = false;
}

AdsManager* AdsManager::Get(Engine& engine) {
    AdsManager* ads = instance.Get();
    if (!ads) engine.LogError("no advertising façade in this run");
    return ads;
}

AdmobRewarded* AdsManager::LoadedRewarded(Engine& engine) {
    AdsManager* ads = Get(engine);
    AdmobRewarded* rewarded = ads ? ads->admobRewarded.Get() : nullptr;
    return rewarded && rewarded->adisLoaded ? rewarded : nullptr;
}

// No advertising network is connected yet: every request meets "no advertisement ready" and
// leaves the game as it was.
void AdsManager::_ShowInterstitialAd() {}
void AdsManager::ShowAppOpenAds() {}
void AdsManager::_LoadBannerAd() {}
void AdsManager::_LoadCustomBannerAd() {}
void AdsManager::_ShowBannerAd() {}
void AdsManager::_DestroyCustomBannerAd() {}

}  // namespace th
