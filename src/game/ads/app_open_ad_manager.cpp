#include "game/ads/app_open_ad_manager.h"

#include "engine/engine.h"

namespace th {

TH_DEFINE_COMPONENT(AppOpenAdManager)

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
    AttachHandlers(*loaded);
    isShowingAd = true;
}

void AppOpenAdManager::AttachHandlers(AppOpenAd& loaded) {
    const Handle<AppOpenAdManager> self(this);
    loaded.onAdPaid += [self](const AdValue& value) {
        if (AppOpenAdManager* s = self.Get()) s->HandleAdPaid(value);
    };
    loaded.onAdImpressionRecorded += [self] {
        if (AppOpenAdManager* s = self.Get()) s->HandleAdImpressionRecorded();
    };
    loaded.onAdClicked += [self] {
        if (AppOpenAdManager* s = self.Get()) s->HandleAdClicked();
    };
    loaded.onAdFullScreenContentOpened += [self] {
        if (AppOpenAdManager* s = self.Get()) s->HandleAdFullScreenContentOpened();
    };
    loaded.onAdFullScreenContentClosed += [self] {
        if (AppOpenAdManager* s = self.Get()) s->HandleAdFullScreenContentClosed();
    };
    loaded.onAdFullScreenContentFailed += [self](const AdError& error) {
        if (AppOpenAdManager* s = self.Get()) s->HandleAdFullScreenContentFailed(error);
    };
}

void AppOpenAdManager::HandleAdPaid(const AdValue& value) {
    GetEngine().Log("App open ad paid " + std::to_string(value.value) + " " + value.currencyCode + ".");
}

void AppOpenAdManager::HandleAdImpressionRecorded() { GetEngine().Log("App open ad recorded an impression."); }

void AppOpenAdManager::HandleAdClicked() { GetEngine().Log("App open ad was clicked."); }

// The next load starts while this advertisement is still on screen: LoadAd releases its object.
void AppOpenAdManager::HandleAdFullScreenContentOpened() {
    GetEngine().Log("App open ad full screen content opened.");
    LoadAd();
    isShowingAd = true;
}

void AppOpenAdManager::HandleAdFullScreenContentClosed() {
    GetEngine().Log("App open ad full screen content closed.");
    LoadAd();
    isShowingAd = false;
}

void AppOpenAdManager::HandleAdFullScreenContentFailed(const AdError& error) {
    GetEngine().LogError("App open ad failed to open full screen content with error : " + error.message);
    LoadAd();
    isShowingAd = false;
}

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

bool AppOpenAdManager::IsAdAvailable() const {
    if (!ad) return false;
    const double hours = (GetEngine().GetDevice().LocalNowSeconds() - loadTime) / 3600.0;
    return hours < kMaxAgeHours;
}

}  // namespace th
