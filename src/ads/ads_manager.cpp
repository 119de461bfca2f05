/*
 * Fronts the ad formats with one component: Awake finds the format components on its own object
 * and hands them their trimmed ad-unit ids and test flag, Start initialises the ad network, and
 * OnInitialized sets adsLoaded when the network answers. Until then the interstitial, banner and
 * rewarded calls return without effect; the app-open and inspector calls do not look at that flag.
 * Each call forwards to its format through a handle checked for null, so an object lacking one
 * format still serves the others. Other code reaches the component through the shared instance.
 */
#include "ads/ads_manager.h"

#include <array>

#include "ads/admob_banner.h"
#include "ads/admob_banner_custom.h"
#include "ads/app_open_ad_manager.h"

namespace th {

TH_DEFINE_COMPONENT(AdsManager)
TH_DEFINE_COMPONENT(adLoadingCanvas)

namespace {
constexpr std::array<std::string_view, 2> kAdsTypes = {"TestAds", "LiveAds"};
constexpr std::array<std::string_view, 6> kBannerPositions = {"TopCenter",    "TopLeft",    "TopRight",
                                                              "BottomCenter", "BottomLeft", "BottomRight"};

}  // namespace

// Cuts whitespace from both ends and keeps it inside. For " ab\n" the first kept index is 1 and
// the last is 2, so substr(1, 2) gives "ab". Empty or all-blank text gives an empty string, which
// also keeps npos out of the arithmetic below.
std::string AdsManager::Trimmed(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n\v\f");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r\n\v\f");
    return s.substr(b, e - b + 1);
}

// The argument only selects the overload by its enum type; its value is ignored.
std::span<const std::string_view> EnumNames(AdsManager::AdsType) { return kAdsTypes; }
std::span<const std::string_view> EnumNames(AdsManager::BannerPosition) { return kBannerPositions; }

void AdsManager::Describe(TypeBuilder<AdsManager>& t) {
    t.Op("_ShowInterstitialAd", &AdsManager::_ShowInterstitialAd);
    t.Op("_LoadBannerAd", &AdsManager::_LoadBannerAd);
    t.Op("_LoadCustomBannerAd", &AdsManager::_LoadCustomBannerAd);
    t.Op("_ShowCustomBanner", &AdsManager::_ShowCustomBanner);
    t.Op("_DestroyCustomBannerAd", &AdsManager::_DestroyCustomBannerAd);
    t.Op("_ShowBannerAd", &AdsManager::_ShowBannerAd);
    t.Op("_HideBannerAd", &AdsManager::_HideBannerAd);
    t.Op("_DestroyBannerAd", &AdsManager::_DestroyBannerAd);
    t.Op("DestroyAppOpenAd", &AdsManager::DestroyAppOpenAd);
    t.Op("_ShowRewardedAd", &AdsManager::_ShowRewardedAd);
    t.Op("_AdInspector", &AdsManager::_AdInspector);
    t.Op("ShowAppOpenAds", &AdsManager::ShowAppOpenAds);
}

// adsLoaded and the component handles, which Awake, Start and OnInitialized write at run time, are
// listed with TH_STATE. The code here only reads or lists the TH_FIELD members and does not assign
// them.
void AdsManager::Fields(FieldVisitor& v) {
    TH_STATE(v, adsLoaded);
    TH_FIELD(v, adsType);
    TH_FIELD(v, bannerPosition);
    TH_STATE(v, admobInterstitial);
    TH_STATE(v, admobBanner);
    TH_STATE(v, admobBannerCustom);
    TH_STATE(v, admobRewarded);
    TH_STATE(v, AdmobAPOpen);
    TH_FIELD(v, APPOpenID);
    TH_FIELD(v, BannerID_LF);
    TH_FIELD(v, BannerID_MF);
    TH_FIELD(v, BannerID_HF);
    TH_FIELD(v, CustomBannerID_LF);
    TH_FIELD(v, CustomBannerID_MF);
    TH_FIELD(v, CustomBannerID_HF);
    TH_FIELD(v, InterstitialID_HF_50);
    TH_FIELD(v, InterstitialID_HF_40);
    TH_FIELD(v, InterstitialID_HF_30);
    TH_FIELD(v, InterstitialID_HF_20);
    TH_FIELD(v, InterstitialID_HF_10);
    TH_FIELD(v, InterstitialID_HF);
    TH_FIELD(v, InterstitialID_MF);
    TH_FIELD(v, InterstitialID_LF);
    TH_FIELD(v, RewardedID);
    TH_FIELD(v, adLoadingBG);
}

// Null when no façade is alive, with an error logged on each such call, so callers must check the
// result.
AdsManager* AdsManager::Get(Engine& engine) {
    AdsManager* ads = instance.Get();
    if (!ads) engine.LogError("no advertising façade in this run");
    return ads;
}

// Returns the rewarded format only when a video is in hand. Null covers three cases alike: no
// façade (logged by Get), no rewarded component, or no loaded video.
AdmobRewarded* AdsManager::LoadedRewarded(Engine& engine) {
    AdsManager* ads = Get(engine);
    AdmobRewarded* rewarded = ads ? ads->admobRewarded.Get() : nullptr;
    return rewarded && rewarded->adisLoaded ? rewarded : nullptr;
}

void AdsManager::Awake() {
    // A later façade that wakes replaces the earlier one here.
    instance = Handle<AdsManager>(this);
    GameObject& o = GetObject();
    admobInterstitial = Handle<AdmobInterstitial>(o.GetComponent<AdmobInterstitial>());
    admobBanner = Handle<AdmobBanner>(o.GetComponent<AdmobBanner>());
    admobBannerCustom = Handle<AdmobBannerCustom>(o.GetComponent<AdmobBannerCustom>());
    admobRewarded = Handle<AdmobRewarded>(o.GetComponent<AdmobRewarded>());
    AdmobAPOpen = Handle<AppOpenAdManager>(o.GetComponent<AppOpenAdManager>());
    // The flag is only ever raised below: with LiveAds, a format whose own TestAds is already true
    // keeps it.
    const bool test = adsType == TestAds;
    if (AdmobInterstitial* i = admobInterstitial.Get()) {
        i->interstitialId_hf_50 = Trimmed(InterstitialID_HF_50);
        i->interstitialId_hf_40 = Trimmed(InterstitialID_HF_40);
        i->interstitialId_hf_30 = Trimmed(InterstitialID_HF_30);
        i->interstitialId_hf_20 = Trimmed(InterstitialID_HF_20);
        i->interstitialId_hf_10 = Trimmed(InterstitialID_HF_10);
        i->interstitialId_hf = Trimmed(InterstitialID_HF);
        i->interstitialId_mf = Trimmed(InterstitialID_MF);
        i->interstitialId_lf = Trimmed(InterstitialID_LF);
        if (test) i->TestAds = true;
    }
    if (AdmobBanner* b = admobBanner.Get()) {
        b->_bannerId_hf = Trimmed(BannerID_HF);
        b->_bannerId_lf = Trimmed(BannerID_LF);
        b->_bannerId_mf = Trimmed(BannerID_MF);
        if (test) b->TestAds = true;
    }
    if (AppOpenAdManager* a = AdmobAPOpen.Get()) {
        a->APP_OpenUnitID = Trimmed(APPOpenID);
        if (test) a->TestAds = true;
    }
    if (AdmobBannerCustom* c = admobBannerCustom.Get()) {
        c->_customBannerId_lf = Trimmed(CustomBannerID_LF);
        c->_customBannerId_mf = Trimmed(CustomBannerID_MF);
        c->_customBannerId_hf = Trimmed(CustomBannerID_HF);
        if (test) c->TestAds = true;
    }
    // AdmobRewarded requests its first video from its own Start, so the id and test flag have to
    // be in place by the end of Awake.
    if (AdmobRewarded* r = admobRewarded.Get()) {
        r->rewardedId = Trimmed(RewardedID);
        if (test) r->TestAds = true;
    }
    isAppOpen.value = false;
    GetEngine().SetSleepTimeout(-1);  // never sleep
    GetEngine().SetTargetFrameRate(60);
}

void AdsManager::Start() {
    Engine& engine = GetEngine();
    if (AdsSdk* sdk = engine.GetService<AdsSdk>()) {
        sdk->RaiseAdEventsOnMainThread(true);
        try {
            // The callback holds a handle, not a bare pointer, so an answer that arrives after
            // this component is gone is dropped.
            sdk->Initialize([self = Handle<AdsManager>(this)](const AdapterStatusMap& statuses) {
                if (AdsManager* s = self.Get()) s->OnInitialized(statuses);
            });
        } catch (...) {
            // An exception from Initialize stops here: ads stay off and the rest of Start still
            // runs.
            adsLoaded = false;
        }
    } else {
        engine.LogError("AdsManager: no advertising network in this run");
    }
    handler->AnalyseANRThreads(engine);
}

void AdsManager::OnInitialized(const AdapterStatusMap& statuses) {
    // Set before the adapters are looked at: one that is not ready is logged but does not hold ads
    // back.
    adsLoaded = true;
    for (const AdapterStatus& a : statuses) {
        if (a.state == AdapterState::NotReady) {
            GetEngine().Log("Adapter: " + a.name + " not ready.");
        } else if (a.state == AdapterState::Ready) {
            GetEngine().Log("Adapter: " + a.name + " is initialized.");
        }
    }
}

void AdsManager::_ShowInterstitialAd() {
    if (adsLoaded) StartCoroutine(InterstitialAd());
}

// Raises the loading overlay only if some slot holds an ad, so the player sees no loading message
// when there is nothing to show. ShowInterstitial is called either way, and the overlay is not
// taken down here.
Routine AdsManager::InterstitialAd() {
    AdmobInterstitial* waterfall = admobInterstitial.Get();
    if (waterfall && waterfall->AnySlotHoldsAd()) {
        if (GameObject* overlay = adLoadingBG.Get()) {
            overlay->SetActive(true);
            if (Text* text = overlay->GetComponentInChildren<Text>()) text->text = "Ad is loading. Please Wait...";
        }
    }
    if (waterfall) waterfall->ShowInterstitial();
    co_await NextFrame();
}

void AdsManager::_LoadBannerAd() {
    if (!adsLoaded) return;
    if (AdmobBanner* b = admobBanner.Get()) b->LoadBanner();
}

void AdsManager::_LoadCustomBannerAd() {
    if (!adsLoaded) return;
    if (AdmobBannerCustom* c = admobBannerCustom.Get()) c->LoadCustomBanner();
}

void AdsManager::_ShowCustomBanner() {
    GetEngine().LogError("_ShowCustomBanner");
    if (!adsLoaded) return;
    GetEngine().LogError("adsLoaded _ShowCustomBanner");
    if (AdmobBannerCustom* c = admobBannerCustom.Get()) {
        // Permission is set before the show call, and _DestroyCustomBannerAd withdraws it before
        // hiding, so the format sees the current wish during either call.
        c->canShowCustomBanner = true;
        c->ShowCustomBannerAd();
    }
}

void AdsManager::_DestroyCustomBannerAd() {
    GetEngine().LogError("_DestroyCustomBannerAd");
    if (!adsLoaded) return;
    // Ends in a hide call on the format; the component and its ids remain for a later
    // _ShowCustomBanner.
    if (AdmobBannerCustom* c = admobBannerCustom.Get()) {
        c->canShowCustomBanner = false;
        c->HideCustomBannerAd();
    }
}

void AdsManager::_ShowRewardedAd() {
    if (!adsLoaded) return;
    // Both callbacks are empty, so this path grants no reward and tells nobody when no video is
    // available. Code that must pay the player has to call ShowRewardedVideo itself, for instance
    // on the result of LoadedRewarded.
    if (AdmobRewarded* r = admobRewarded.Get()) r->ShowRewardedVideo({}, {});
}

void AdsManager::_AdInspector() {
    // The inspector's result is discarded, and without an ad service the call does nothing.
    if (AdsSdk* sdk = GetEngine().GetService<AdsSdk>()) sdk->OpenAdInspector([](std::optional<AdError>) {});
}

void AdsManager::ShowAppOpenAds() {
    // Readiness is left to ShowIfReady rather than tested through adsLoaded.
    if (AppOpenAdManager* a = AdmobAPOpen.Get()) a->ShowIfReady();
}

// Switches off the object this component sits on after a three-second wait in real time.
Routine adLoadingCanvas::HideLater() {
    co_await WaitRealtime(3.0);
    GetObject().SetActive(false);
}

}  // namespace th
