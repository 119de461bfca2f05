/*
 * Keeps one app-open advertisement in a slot and renews it through a loop of events. Start makes
 * the first request, and the network's answer reaches OnLoaded, which fills the slot and attaches
 * the event table or queues LoadAd by name. The table's actions lead back to LoadAd, so using an
 * advertisement is what brings the next one.
 */
#include "game/ads/app_open_ad_manager.h"

#include "engine/engine.h"

namespace th {

TH_DEFINE_COMPONENT(AppOpenAdManager)

namespace {
// The next load starts, and the ready flag is set to `kReady`.
template <bool kReady>
void LoadNext(AppOpenAdManager& manager) {
    manager.LoadAd();
    manager.isShowingAd = kReady;
}
}  // namespace

const FullScreenAdEvents<AppOpenAdManager> AppOpenAdManager::kAdEvents{
    .name = "App open ad",
    .opened = LoadNext<true>,
    .closed = LoadNext<false>,
    .failed = LoadNext<false>,
};

void AppOpenAdManager::Describe(TypeBuilder<AppOpenAdManager>& t) {
    t.Op("LoadAd", &AppOpenAdManager::LoadAd);
    t.Op("ShowAppOpenAd", &AppOpenAdManager::ShowAppOpenAd);
}

void AppOpenAdManager::Fields(FieldVisitor& v) {
    TH_STATE(v, APP_OpenUnitID);
    TH_STATE(v, ad);
    TH_STATE(v, isShowingAd);
    TH_STATE(v, loadTime);
    TH_STATE(v, TestAds);
}

void AppOpenAdManager::Start() {
    instance = Handle<AppOpenAdManager>(this);
    LoadAd();
}

// The old advertisement is destroyed before the network is looked up, so the slot is empty from
// here until OnLoaded fills it, and stays empty in a run without a network.
void AppOpenAdManager::LoadAd() {
    const std::string id = TestAds ? std::string(AdsSdk::kTestAppOpenId) : APP_OpenUnitID;
    if (AppOpenAd* old = ad.Get()) old->Destroy();
    ad.Reset();
    AdsSdk* sdk = GetEngine().GetService<AdsSdk>();
    if (!sdk) {
        GetEngine().LogError("AppOpenAdManager: no advertising network in this run");
        return;
    }
    sdk->LoadAppOpenAd(id, AdRequest{},
                       [self = Handle<AppOpenAdManager>(this)](AppOpenAd* loaded, std::optional<AdError> error) {
                           if (AppOpenAdManager* s = self.Get()) s->OnLoaded(loaded, error);
                       });
}

void AppOpenAdManager::OnLoaded(AppOpenAd* loaded, const std::optional<AdError>& error) {
    if (!loaded || error) {
        Invoke("LoadAd", kRetrySeconds);
        GetEngine().LogError("Failed to load the ad. (reason: " + (error ? error->message : std::string()) + ")");
        return;
    }
    loadTime = GetEngine().GetDevice().LocalNowSeconds();
    ad = Handle<AppOpenAd>(loaded);
    kAdEvents.Attach(*loaded, *this);
    isShowingAd = true;
}

// The ready flag can be up while the slot is empty, as after an opening, so the slot is tested
// here and a load takes the place of the show.
void AppOpenAdManager::ShowAppOpenAd() {
    if (AppOpenAd* loaded = ad.Get(); loaded && loaded->CanShowAd()) {
        loaded->Show();
        return;
    }
    LoadAd();
}

void AppOpenAdManager::ShowIfReady() {
    if (!isShowingAd) return;
    ShowAppOpenAd();
}

// Age is taken from the local clock: 14,340 seconds give 3.98 hours and pass, while 14,400 give
// exactly 4.0 and do not.
bool AppOpenAdManager::IsAdAvailable() const {
    if (!ad) return false;
    const double hours = (GetEngine().GetDevice().LocalNowSeconds() - loadTime) / 3600.0;
    return hours < kMaxAgeHours;
}

}  // namespace th
