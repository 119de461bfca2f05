/*
 * Passes the game's advertising requests on to the format components that sit on the same object.
 * Awake finds those components and hands them their trimmed identifiers and the test flag; Start
 * then initialises the network, whose callback sets adsLoaded. Most requests made before that are
 * dropped, but the two banner loads are remembered and run from the callback. The inspector and
 * the app-open request do not consult the flag.
 */
#include "game/ads/ads_manager.h"

#include <array>
#include <optional>
#include <string_view>
#include <utility>

#include "game/ads/app_open_ad_manager.h"
#include "game/ads/banner.h"
#include "game/ads/banner_custom.h"

namespace th {

TH_DEFINE_COMPONENT(AdsManager)
TH_DEFINE_COMPONENT(adLoadingCanvas)

namespace {
// In the order of the enumerators' values (TestAds 0, LiveAds 1), so that a value indexes its own
// name; a new enumerator needs its name at the matching place.
constexpr std::array<std::string_view, 2> kAdsTypes = {"TestAds", "LiveAds"};
constexpr std::array<std::string_view, 6> kBannerPositions = {"TopCenter",    "TopLeft",    "TopRight",
                                                              "BottomCenter", "BottomLeft", "BottomRight"};

}  // namespace

namespace {
// The white space of Unicode (its White_Space property): the ASCII controls tab to carriage
// return, the space, the next-line control, the no-break spaces, the typographic spaces, and the
// line and paragraph separators.
bool IsWhiteSpace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The code point of the well-formed UTF-8 sequence of `length` bytes at `p`, or none.
std::optional<char32_t> Decode(const unsigned char* p, size_t length) {
    // A lone byte counts only when it is ASCII: 0xA0 by itself is a continuation byte, not a
    // no-break space.
    if (length == 1) return p[0] < 0x80 ? std::optional<char32_t>(p[0]) : std::nullopt;
    for (size_t i = 1; i < length; ++i)
        if ((p[i] & 0xC0) != 0x80) return std::nullopt;
    // The no-break space, bytes C2 A0, gives (0x02 << 6) | 0x20 = 0xA0.
    if (length == 2 && (p[0] & 0xE0) == 0xC0) return ((p[0] & 0x1Fu) << 6) | (p[1] & 0x3Fu);
    if (length == 3 && (p[0] & 0xF0) == 0xE0) return ((p[0] & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
    return std::nullopt;  // every white space character takes at most three bytes
}

// The length of the white space character at the start (or, with `fromEnd`, at the end) of
// `s`, or 0 when it starts (ends) with anything else, including bytes that are not UTF-8.
size_t WhiteSpaceAt(std::string_view s, bool fromEnd) {
    // Seen from the end, a character's length is unknown, so each length is tried. For the
    // trailing bytes E2 80 89, one byte is not ASCII and two start with a continuation byte; three
    // decode to U+2009, a white space.
    for (size_t length = 1; length <= 3 && length <= s.size(); ++length) {
        const auto* p = reinterpret_cast<const unsigned char*>(fromEnd ? s.data() + s.size() - length : s.data());
        if (auto c = Decode(p, length); c && IsWhiteSpace(*c)) return length;
    }
    return 0;
}
}  // namespace

std::string AdsManager::Trimmed(const std::string& identifier) {
    // The view only narrows over the caller's string, and one copy is made at the end. Text that
    // is all white space shrinks to an empty view, for which WhiteSpaceAt returns 0, so both loops
    // end.
    std::string_view s = identifier;
    while (const size_t n = WhiteSpaceAt(s, false)) s.remove_prefix(n);
    while (const size_t n = WhiteSpaceAt(s, true)) s.remove_suffix(n);
    return std::string(s);
}

std::span<const std::string_view> EnumNames(AdsManager::AdsType) { return kAdsTypes; }
std::span<const std::string_view> EnumNames(AdsManager::BannerPosition) { return kBannerPositions; }

// The operation names are plain strings: renaming a method does not rename its operation.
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

// The TH_STATE entries are what Awake and OnInitialized fill in; the TH_FIELD entries are never
// assigned in this class's methods. The two flags for waiting banners are not listed.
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

AdsManager* AdsManager::Get(Engine& engine) {
    AdsManager* ads = instance.Get();
    if (!ads) engine.LogError("no advertising façade in this run");
    return ads;
}

AdmobRewarded* AdsManager::LoadedRewarded(Engine& engine) {
    AdsManager* ads = Get(engine);
    // Null passes through each step, so a missing façade, a missing format and a format with
    // nothing loaded all give the caller the same null.
    AdmobRewarded* rewarded = ads ? ads->admobRewarded.Get() : nullptr;
    return rewarded && rewarded->adisLoaded ? rewarded : nullptr;
}

void AdsManager::Awake() {
    // From here on Get finds this object.
    instance = Handle<AdsManager>(this);
    GameObject& o = GetObject();
    // Each handle is tested again before use, so one that yields null skips its own block below
    // and the other formats are still set up.
    admobInterstitial = Handle<AdmobInterstitial>(o.GetComponent<AdmobInterstitial>());
    admobBanner = Handle<AdmobBanner>(o.GetComponent<AdmobBanner>());
    admobBannerCustom = Handle<AdmobBannerCustom>(o.GetComponent<AdmobBannerCustom>());
    admobRewarded = Handle<AdmobRewarded>(o.GetComponent<AdmobRewarded>());
    AdmobAPOpen = Handle<AppOpenAdManager>(o.GetComponent<AppOpenAdManager>());
    // The test flag is only ever switched on: with LiveAds, a format whose own TestAds is already
    // true keeps it.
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
    if (AdmobRewarded* r = admobRewarded.Get()) {
        r->rewardedId = Trimmed(RewardedID);
        if (test) r->TestAds = true;
    }
    isAppOpen.Value() = false;
    GetEngine().SetSleepTimeout(-1);  // never sleep
    GetEngine().SetTargetFrameRate(60);
}

void AdsManager::Start() {
    Engine& engine = GetEngine();
    if (AdsSdk* sdk = engine.GetService<AdsSdk>()) {
        // Set before Initialize, so that it already holds when the first event can arrive.
        sdk->RaiseAdEventsOnMainThread(true);
        try {
            // The callback holds a handle instead of `this`, because it may come after the
            // component is gone; it then does nothing.
            sdk->Initialize([self = Handle<AdsManager>(this)](const AdapterStatusMap& statuses) {
                if (AdsManager* s = self.Get()) s->OnInitialized(statuses);
            });
        } catch (...) {
            // A failed start is swallowed and the game runs on without adverts: requests that
            // check adsLoaded keep returning early, and banner loads keep waiting.
            adsLoaded = false;
        }
    } else {
        engine.LogError("AdsManager: no advertising network in this run");
    }
    // Runs whether or not there is an advertising network.
    handler->AnalyseANRThreads(engine);
}

void AdsManager::OnInitialized(const AdapterStatusMap& statuses) {
    // Must come before the banner loads below: they check this flag, and would otherwise only mark
    // themselves as waiting again. An adapter that is not ready is logged and does not hold the
    // flag back.
    adsLoaded = true;
    for (const AdapterStatus& a : statuses) {
        if (a.state == AdapterState::NotReady) {
            GetEngine().Log("Adapter: " + a.name + " not ready.");
        } else if (a.state == AdapterState::Ready) {
            GetEngine().Log("Adapter: " + a.name + " is initialized.");
        }
    }
    // The banners that the menu asked for before the network was ready load now.
    if (std::exchange(bannerWaits_, false)) _LoadBannerAd();
    // The exchange clears the mark before loading, so a second callback would not repeat the load.
    if (std::exchange(customBannerWaits_, false)) _LoadCustomBannerAd();
}

void AdsManager::_ShowInterstitialAd() {
    if (adsLoaded) StartCoroutine(InterstitialAd());
}

Routine AdsManager::InterstitialAd() {
    AdmobInterstitial* waterfall = admobInterstitial.Get();
    // The overlay goes up only when there is an advert to cover for, and before ShowInterstitial
    // is called. Nothing in this routine takes it down again.
    if (waterfall && waterfall->AnySlotHoldsAd()) {
        if (GameObject* overlay = adLoadingBG.Get()) {
            overlay->SetActive(true);
            if (Text* text = overlay->GetComponentInChildren<Text>()) text->text = "Ad is loading. Please Wait...";
        }
    }
    // Called even when no slot holds an advert; the format decides what to do then.
    if (waterfall) waterfall->ShowInterstitial();
    // All the work is done before this wait, which also is what makes the function a coroutine.
    co_await NextFrame();
}

// Asked for before the network has initialised, a banner load waits for it: the menu asks only
// once a run, so a dropped request would leave the whole run without banners.
void AdsManager::_LoadBannerAd() {
    if (!adsLoaded) {
        // The exchange returns the old mark, so repeated requests log one line and lead to one
        // load.
        if (!std::exchange(bannerWaits_, true))
            GetEngine().Log("AdsManager: the banner loads once the advertising network is ready.");
        return;
    }
    if (AdmobBanner* b = admobBanner.Get()) b->LoadBanner();
}

void AdsManager::_LoadCustomBannerAd() {
    if (!adsLoaded) {
        // Has its own mark, so either banner can wait without the other.
        if (!std::exchange(customBannerWaits_, true))
            GetEngine().Log("AdsManager: the custom banner loads once the advertising network is ready.");
        return;
    }
    if (AdmobBannerCustom* c = admobBannerCustom.Get()) c->LoadCustomBanner();
}

void AdsManager::_ShowCustomBanner() {
    GetEngine().LogError("_ShowCustomBanner");
    // Unlike a load, a request to show is not remembered: made too early, it has to be made again.
    if (!adsLoaded) return;
    GetEngine().LogError("adsLoaded _ShowCustomBanner");
    if (AdmobBannerCustom* c = admobBannerCustom.Get()) {
        // The permission is set before the call, so ShowCustomBannerAd finds it already granted.
        c->canShowCustomBanner = true;
        c->ShowCustomBannerAd();
    }
}

void AdsManager::_DestroyCustomBannerAd() {
    GetEngine().LogError("_DestroyCustomBannerAd");
    // Before initialisation this returns with canShowCustomBanner left as it was.
    if (!adsLoaded) return;
    if (AdmobBannerCustom* c = admobBannerCustom.Get()) {
        // Withdraws the permission and hides the banner; the component and its handle stay, so
        // _ShowCustomBanner can be used again later.
        c->canShowCustomBanner = false;
        c->HideCustomBannerAd();
    }
}

void AdsManager::_ShowRewardedAd() {
    if (!adsLoaded) return;
    // Both arguments are empty, so this path learns nothing of the outcome; code that wants to
    // pass its own can get the format from LoadedRewarded.
    if (AdmobRewarded* r = admobRewarded.Get()) r->ShowRewardedVideo({}, {});
}

void AdsManager::_AdInspector() {
    // The error the inspector may report on closing is ignored.
    if (AdsSdk* sdk = GetEngine().GetService<AdsSdk>()) sdk->OpenAdInspector([](std::optional<AdError>) {});
}

void AdsManager::ShowAppOpenAds() {
    // There is no adsLoaded check here: ShowIfReady is left to judge.
    if (AppOpenAdManager* a = AdmobAPOpen.Get()) a->ShowIfReady();
}

Routine adLoadingCanvas::HideLater() {
    // Counted in real time, so that slowing or pausing the game's clock does not keep the object
    // up longer.
    co_await WaitRealtime(3.0);
    GetObject().SetActive(false);
}

}  // namespace th
