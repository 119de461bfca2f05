/*
 * Drives the main menu: actions switch panels or change the preference store, and the Update
 * methods redraw the texts and buttons from what is stored. Start applies settings and prepares
 * the missions and first-run values before it reads the chosen skin. Skins, attribute levels and
 * skills are paid for through Spend, and what was bought is stored only after it returns true. The
 * buying methods act on state left by earlier calls: playerIndex for the skin on show, skilIndex
 * for the skill last pressed, and the prices that UpdateAttributes worked out.
 */
#include "game/menu/main_menu.h"

#include <limits>

#include "engine/store/preference_store.h"
#include "game/ads/ads_manager.h"
#include "game/menu/settings.h"
#include "game/progress/balance.h"
#include "game/progress/first_run.h"
#include "game/progress/keys.h"
#include "game/progress/mission_rotation.h"

namespace th {

TH_DEFINE_COMPONENT(MainMenu)

namespace {
// The price text of an attribute level that cannot be bought: the tiger has the most there is.
constexpr std::string_view kNotForSale = "Max";
}  // namespace

void MainMenu::Describe(TypeBuilder<MainMenu>& t) {
    t.Op("UpdateText", &MainMenu::UpdateText);
    t.Op("QuestButton", &MainMenu::QuestButton);
    t.Op("SettingButton", &MainMenu::SettingButton);
    t.Op("UpdateMission", &MainMenu::UpdateMission);
    t.Op("WatchAdToGetCoins", &MainMenu::WatchAdToGetCoins);
    t.Op("GiveCoins", &MainMenu::GiveCoins);
    t.Op("VideoNotAvailableCallBack", &MainMenu::VideoNotAvailableCallBack);
    t.Op("ClickAudio", &MainMenu::ClickAudio);
    t.Op("Policy", &MainMenu::Policy);
    t.Op("RateUs", &MainMenu::RateUs);
    t.Op("MoreGames", &MainMenu::MoreGames);
    t.Op("Exit", &MainMenu::Exit);
    t.Op("CloseLowCoinsPanel", &MainMenu::CloseLowCoinsPanel);
    t.Op("CloseSettings", &MainMenu::CloseSettings);
    t.Op("CloseSkillUnlockPanel", &MainMenu::CloseSkillUnlockPanel);
    t.Op("Skin", &MainMenu::Skin);
    t.Op("Play", &MainMenu::Play);
    t.Op("TigerButton", &MainMenu::TigerButton);
    t.Op("UpdateCharacters", &MainMenu::UpdateCharacters);
    t.Op("Next", &MainMenu::Next);
    t.Op("Previous", &MainMenu::Previous);
    t.Op("BuyTigerSkin", &MainMenu::BuyTigerSkin);
    t.Op("PlayCharacterSelection", &MainMenu::PlayCharacterSelection);
    t.Op("UpdateInput", &MainMenu::UpdateInput);
    t.Op("TigerOff", &MainMenu::TigerOff);
    t.Op("Atribute", &MainMenu::Atribute);
    t.Op("Skil", &MainMenu::Skil);
    t.Op("UpdateAttributes", &MainMenu::UpdateAttributes);
    t.Op("HealthPlus", &MainMenu::HealthPlus);
    t.Op("DefencePlus", &MainMenu::DefencePlus);
    t.Op("AttackPlus", &MainMenu::AttackPlus);
    t.Op("SpeedPlus", &MainMenu::SpeedPlus);
    t.Op("UpdateSkill", &MainMenu::UpdateSkill);
    t.Op("SkilButtoon", &MainMenu::SkilButtoon);
    t.Op("SkillUnlocked", &MainMenu::SkillUnlocked);
}

void MainMenu::Fields(FieldVisitor& v) {
    TH_FIELD(v, audioClick);
    TH_FIELD(v, lowCoinsPanel);
    TH_FIELD(v, levelTextM);
    TH_FIELD(v, experienceText);
    TH_FIELD(v, xpText);
    TH_FIELD(v, loading);
    TH_FIELD(v, coinsText);
    TH_FIELD(v, skinPanel);
    TH_FIELD(v, atributePanel);
    TH_FIELD(v, skilPanel);
    TH_FIELD(v, tigers);
    TH_FIELD(v, nameInput);
    TH_FIELD(v, prices);
    TH_FIELD(v, tigerImages);
    TH_FIELD(v, tigerAbout);
    TH_FIELD(v, priceText);
    TH_FIELD(v, aboutImage);
    TH_FIELD(v, aboutText);
    TH_FIELD(v, buyButton);
    TH_FIELD(v, tigerMainObj);
    TH_FIELD(v, healthMultiplier);
    TH_FIELD(v, healthPurchaseCoinText);
    TH_FIELD(v, defenceMultiplier);
    TH_FIELD(v, defencePurchaseCoinText);
    TH_FIELD(v, attackMultiplier);
    TH_FIELD(v, attackPurchaseCoinText);
    TH_FIELD(v, speedMultiplier);
    TH_FIELD(v, speedPurchaseCoinText);
    TH_FIELD(v, levelText);
    TH_FIELD(v, exprienceText);
    TH_FIELD(v, huntedAnimal);
    TH_FIELD(v, healthText);
    TH_FIELD(v, moveSpeedText);
    TH_FIELD(v, damageText);
    TH_FIELD(v, attackSpeedText);
    TH_FIELD(v, defenceText);
    TH_FIELD(v, skillButtons);
    TH_FIELD(v, skillPrice);
    TH_FIELD(v, skilImage);
    TH_FIELD(v, skillUnlockPanel);
    TH_FIELD(v, quest);
    TH_FIELD(v, mission1Text);
    TH_FIELD(v, mission2Text);
    TH_FIELD(v, mission3Text);
    TH_FIELD(v, mission4Text);
    TH_FIELD(v, tigerObj);
    TH_FIELD(v, questPanel);
    TH_FIELD(v, setting);
    TH_FIELD(v, policyAddress);
    TH_FIELD(v, storeAddress);
    TH_FIELD(v, moreGamesAddress);
    // The whole-sale flags in levelForSale_ are not visited here; UpdateAttributes works them out
    // again from the stored levels.
    TH_STATE(v, playerIndex);
    TH_STATE(v, healthCoins);
    TH_STATE(v, defenceCoins);
    TH_STATE(v, attackCoins);
    TH_STATE(v, speedCoins);
    TH_STATE(v, skilIndex);
}

// ---- shell ----------------------------------------------------------------------------------------

void MainMenu::Start() {
    instance = Handle<MainMenu>(this);
    // The stored choices apply first; a first run then applies the quality level of its defaults,
    // which holds until the stored word is applied again (the settings panel, the next activation
    // of the menu or the next launch).
    Settings::ApplyStored(GetEngine());
    // A hunt that never ended (the game was killed after a completion) moves its slots on now.
    MoveCompletedSlotsOn(GetEngine(), true);
    RunFirstTimeSetup(GetEngine());
    // Read after the first-run setup, so that a skin stored there is the one picked up. An index
    // outside the roster falls back to 0 in memory only; the stored choice changes when
    // UpdateCharacters next shows an owned skin.
    playerIndex = GetEngine().Store().GetInt(keys::Character);
    if (!SkinInRoster(playerIndex)) {
        GetEngine().LogError("MainMenu: Character holds skin " + std::to_string(playerIndex) + ", outside the " +
                             std::to_string(tigers.size()) + " skins; the roster starts at skin 0");
        playerIndex = 0;
    }
    UpdateText();
    // The same method serves as the balance's display callback and as the direct refresh after
    // purchases, so the header has a single place where it is filled.
    Balance::SetDisplay(GetEngine(), BindCallback(*this, &MainMenu::UpdateText));
    if (!AdsManager::isAppOpen.Value()) {
        // Set before the ads manager is looked up, so the opening ads are attempted once even when
        // there is no manager; a later Start that finds the flag set skips the whole block.
        AdsManager::isAppOpen.Value() = true;
        if (AdsManager* ads = AdsManager::Get(GetEngine())) {
            ads->ShowAppOpenAds();
            ads->_LoadBannerAd();
            ads->_LoadCustomBannerAd();
        }
    }
}

void MainMenu::UpdateText() {
    const PreferenceStore& store = GetEngine().Store();
    SetText(coinsText, Balance::Coins(GetEngine()).DisplayText());
    SetText(levelTextM, std::to_string(store.GetInt(keys::Level)));
    SetText(experienceText, std::to_string(store.GetInt(keys::Experience)));
    SetText(xpText, std::to_string(store.GetInt(keys::XP)));
}

// Swaps the tiger display for the quest panel; TigerButton is the way back. The missions are read
// from the store at each opening, so a slot that has moved on shows its new mission.
void MainMenu::QuestButton() {
    Show(tigerObj, false);
    Show(questPanel, true);
    UpdateMission();
    TigerOff();
}

void MainMenu::SettingButton() {
    Show(setting, true);
    TigerOff();
}

void MainMenu::UpdateMission() {
    // Slots are numbered from 1 and this array from 0, hence the k - 1 below. Its order must stay
    // that of the slots.
    const Handle<Text>* lines[] = {&mission1Text, &mission2Text, &mission3Text, &mission4Text};
    for (int k = 1; k <= 4; ++k) {
        const int32_t i = GetEngine().Store().GetInt(keys::MissionSlot(k));
        if (i < 0 || static_cast<size_t>(i) >= quest.size()) {
            // Outside the list: the line shows nothing rather than another mission.
            GetEngine().LogError("MainMenu: " + std::string(keys::MissionSlot(k)) + " holds mission " +
                                 std::to_string(i) + ", outside the list of " + std::to_string(quest.size()));
            SetText(*lines[k - 1], "");
            continue;
        }
        // The line is the message followed by the kill count, so a message "Hunt wolves" with
        // missionKill 5 reads "Hunt wolves 5".
        const QuestMissions& m = quest[static_cast<size_t>(i)];
        SetText(*lines[k - 1], m.missionMessage + " " + std::to_string(m.missionKill));
    }
}

void MainMenu::WatchAdToGetCoins() {
    AdmobRewarded* rewarded = AdsManager::LoadedRewarded(GetEngine());
    if (!rewarded) {
        GetEngine().Toast("Ad Is Not Available", Engine::ToastPosition::Bottom, 1);
        return;
    }
    // Nothing is paid here: the coins come from GiveCoins, handed over as the reward callback. The
    // amount and label given with it are the same ones GiveCoins credits, and the two must be
    // changed together.
    rewarded->ShowRewardedVideo(CoinRewardCallBack(*this, &MainMenu::GiveCoins, kCoinVideoCoins, "MainMenu coin video"),
                                BindCallback(*this, &MainMenu::VideoNotAvailableCallBack));
}

void MainMenu::GiveCoins() {
    Balance::Coins(GetEngine()).Credit(kCoinVideoCoins, "MainMenu coin video");
    UpdateText();
}

void MainMenu::VideoNotAvailableCallBack() {
    GetEngine().Toast("Ad Is Not Available", Engine::ToastPosition::Bottom, 1);
}

void MainMenu::ClickAudio() {
    if (AudioSource* click = audioClick.Get()) click->Play();
}

void MainMenu::Policy() { GetEngine().OpenURL(policyAddress); }

void MainMenu::RateUs() {
    // The path begins with a slash, so storeAddress is expected without one at its end. The
    // application id completes the query and selects this game's own page.
    GetEngine().OpenURL(storeAddress + "/store/apps/details?id=" + GetEngine().GetDevice().applicationId);
}

void MainMenu::MoreGames() { GetEngine().OpenURL(moreGamesAddress); }

void MainMenu::Exit() { GetEngine().RequestQuit(); }

void MainMenu::CloseLowCoinsPanel() {
    Show(lowCoinsPanel, false);
    Show(tigerMainObj, true);
}

void MainMenu::CloseSettings() { Show(setting, false); }

void MainMenu::CloseSkillUnlockPanel() { Show(skillUnlockPanel, false); }

// Callers hand over the goods only on true. TooFew and Refused both return false, but only TooFew
// opens the low-coins panel, because more coins would not help a refused charge.
bool MainMenu::Spend(int32_t price, std::string_view item) {
    // Equal or more buys; nothing is charged partially.
    switch (Balance::Coins(GetEngine()).Spend(price, item)) {
        case Balance::Charge::Charged: return true;
        case Balance::Charge::TooFew: Show(lowCoinsPanel, true); return false;
        case Balance::Charge::Refused: return false;
    }
    // Reached only for a value that matches none of the cases; it counts as not paid.
    return false;
}

// ---- roster ---------------------------------------------------------------------------------------

bool MainMenu::SkinInRoster(int32_t index) const {
    // The number of tigers sets the roster's size, and the other three lists must be at least as
    // long. With 5 tigers and 4 prices no index passes, not even 0, so callers can index all four
    // lists after one check.
    const size_t n = tigers.size();
    return index >= 0 && static_cast<size_t>(index) < n && prices.size() >= n && tigerImages.size() >= n &&
           tigerAbout.size() >= n;
}

void MainMenu::ShowPanels(bool skin, bool attributes, bool skills) {
    Show(skinPanel, skin);
    Show(atributePanel, attributes);
    Show(skilPanel, skills);
}

void MainMenu::Skin() {
    ShowPanels(true, false, false);
    UpdateCharacters();
}

void MainMenu::Play() { Skin(); }

// Undoes QuestButton. Since that also hid the tiger models, UpdateCharacters is needed to bring
// the current one back.
void MainMenu::TigerButton() {
    Show(tigerObj, true);
    Show(questPanel, false);
    UpdateCharacters();
}

// Redraws the skin panel for playerIndex and, for an owned skin, also makes it the chosen one.
// Browsing therefore selects as it goes: stepping from owned skin 1 to unowned skin 2 leaves
// Character at 1 until skin 2 is bought.
void MainMenu::UpdateCharacters() {
    if (!SkinInRoster(playerIndex)) {
        GetEngine().LogError("MainMenu: skin " + std::to_string(playerIndex) + " is not in the roster");
        return;
    }
    const auto i = static_cast<size_t>(playerIndex);
    // All models are hidden first, so that the one shown next is the only one visible.
    TigerOff();
    Show(tigers[i], true);
    if (Image* img = aboutImage.Get()) img->sprite = tigerImages[i];
    SetText(aboutText, tigerAbout[i]);
    PreferenceStore& store = GetEngine().Store();
    if (store.GetString(keys::CharacterOwned(playerIndex)) == keys::kUnlocked) {
        Show(buyButton, false);
        store.SetInt(keys::Character, playerIndex);
    } else {
        SetText(priceText, std::to_string(prices[i]));
        Show(buyButton, true);
    }
}

void MainMenu::Next() {
    // The size is made signed before 1 is taken off: an empty roster gives -1 and the index stays
    // put, where unsigned arithmetic would wrap to a huge limit. At the last skin the index stops
    // rather than going round.
    if (playerIndex < static_cast<int32_t>(tigers.size()) - 1) ++playerIndex;
    UpdateCharacters();
}

void MainMenu::Previous() {
    if (playerIndex > 0) --playerIndex;
    UpdateCharacters();
}

void MainMenu::BuyTigerSkin() {
    if (!SkinInRoster(playerIndex)) {
        GetEngine().LogError("MainMenu: skin " + std::to_string(playerIndex) + " is not in the roster");
        return;
    }
    if (!Spend(prices[static_cast<size_t>(playerIndex)], "MainMenu skin " + std::to_string(playerIndex))) {
        // With too few coins the low-coins panel is now open, and the tiger display stays hidden
        // until CloseLowCoinsPanel shows it again.
        Show(tigerMainObj, false);
        return;
    }
    // Ownership must be stored before UpdateCharacters runs, because that method reads it to hide
    // the buy button and to record the skin as chosen.
    GetEngine().Store().SetString(keys::CharacterOwned(playerIndex), keys::kUnlocked);
    UpdateCharacters();
    UpdateText();
}

void MainMenu::PlayCharacterSelection() {
    // The loading display goes up and the models go down before the interstitial is requested, and
    // both happen even when there is no ads manager.
    Show(loading, true);
    TigerOff();
    if (AdsManager* ads = AdsManager::Get(GetEngine())) ads->_ShowInterstitialAd();
}

void MainMenu::UpdateInput() {
    // The text is stored as it stands, so an empty field replaces the earlier name; without a
    // field the stored name is kept.
    if (const InputField* field = nameInput.Get()) GetEngine().Store().SetString(keys::Name, field->Value());
}

void MainMenu::TigerOff() {
    for (const auto& t : tigers) Show(t, false);
}

// ---- attributes and skills ------------------------------------------------------------------------

struct MainMenu::AttributeRow {
    // Used only to label the charge passed to Spend.
    std::string_view name;
    std::string_view levelKey;
    std::string_view statisticKey;
    int32_t raise;
    // A pointer to a member rather than a number: the price is read from the menu at the moment of
    // purchase, so it is the one UpdateAttributes set last.
    int32_t MainMenu::*price;
    size_t index;  // in levelForSale_
};

void MainMenu::Atribute() {
    ShowPanels(false, true, false);
    TigerOff();
    UpdateAttributes();
}

void MainMenu::Skil() {
    ShowPanels(false, false, true);
    TigerOff();
    UpdateSkill();
}

// Redraws the attribute panel and, just as important, sets the price and for-sale flag that
// BuyLevel relies on. Call it after any change to a stored level, or the next purchase is charged
// at the old price.
void MainMenu::UpdateAttributes() {
    const PreferenceStore& store = GetEngine().Store();
    struct Row {
        std::string_view key;
        int32_t* price;
        bool* forSale;
        const Handle<Text>* levelText;
        const Handle<Text>* priceText;
    };
    // The position in levelForSale_ must agree with the index that HealthPlus, DefencePlus,
    // AttackPlus and SpeedPlus pass to BuyLevel; otherwise one attribute's limit would block
    // another.
    const Row rows[] = {
        {keys::HealthMultiplier, &healthCoins, &levelForSale_[0], &healthMultiplier, &healthPurchaseCoinText},
        {keys::DefenceMultiplier, &defenceCoins, &levelForSale_[1], &defenceMultiplier, &defencePurchaseCoinText},
        {keys::AttackMultiplier, &attackCoins, &levelForSale_[2], &attackMultiplier, &attackPurchaseCoinText},
        {keys::SpeedMultiplier, &speedCoins, &levelForSale_[3], &speedMultiplier, &speedPurchaseCoinText}};
    for (const Row& r : rows) {
        // A stored level of 3 prices the next one at 20 + 40 * 3 = 140. The last level with a
        // price that fits is 53687090, at 2147483620 coins; one more would need 2147483660. The
        // sum is done in 64 bits so that this can be tested without overflow, and a level of -1
        // gives -20, which is not for sale either.
        const int32_t level = store.GetInt(r.key);
        SetText(*r.levelText, std::to_string(level));
        // 20 coins for the first level, then 40 more for each. A level whose price does not fit
        // the coins' 32-bit range, or that comes after the highest level the store can hold, is
        // not for sale, and the panel says so; its price field keeps the last price that was.
        const int64_t price = 20 + 40 * static_cast<int64_t>(level);
        *r.forSale =
            level < std::numeric_limits<int32_t>::max() && price >= 0 && price <= std::numeric_limits<int32_t>::max();
        if (*r.forSale) *r.price = static_cast<int32_t>(price);
        SetText(*r.priceText, *r.forSale ? std::to_string(price) : std::string(kNotForSale));
    }
    SetText(levelText, std::to_string(store.GetInt(keys::Level)));
    SetText(exprienceText, std::to_string(store.GetInt(keys::Experience)));
    SetText(huntedAnimal, std::to_string(store.GetInt(keys::AnimalKill)));
    SetText(healthText, std::to_string(store.GetInt(keys::Health)));
    SetText(moveSpeedText, std::to_string(store.GetInt(keys::MoveSpeed)));
    SetText(damageText, std::to_string(store.GetInt(keys::Demage)));
    SetText(attackSpeedText, std::to_string(store.GetInt(keys::AttackSpeed)));
    SetText(defenceText, std::to_string(store.GetInt(keys::Defence)));
}

// Sells one level of one attribute: charge, raise the level, raise the statistic, redraw. For
// health at level 0 this takes 20 coins, stores level 1 and adds 31 to Health, and the redraw then
// sets the next price to 60.
void MainMenu::BuyLevel(const AttributeRow& row) {
    if (!levelForSale_[row.index]) return;  // the panel shows it is not for sale
    if (!Spend(this->*row.price, "MainMenu " + std::string(row.name) + " level")) return;
    PreferenceStore& store = GetEngine().Store();
    // A plain signed addition that overflows is undefined in C++, so both raises go through
    // SaturatingSum.
    store.SetInt(row.levelKey, SaturatingSum(store.GetInt(row.levelKey), 1));
    store.SetInt(row.statisticKey, SaturatingSum(store.GetInt(row.statisticKey), row.raise));
    // Sets the new price at once, so that a second tap pays for the level it buys.
    UpdateAttributes();
    UpdateText();
}

void MainMenu::HealthPlus() {
    BuyLevel({"health", keys::HealthMultiplier, keys::Health, kHealthRaise, &MainMenu::healthCoins, 0});
}
void MainMenu::DefencePlus() {
    BuyLevel({"defence", keys::DefenceMultiplier, keys::Defence, kDefenceRaise, &MainMenu::defenceCoins, 1});
}
void MainMenu::AttackPlus() {
    // AttackMultiplier holds the level, while the statistic raised is AttackSpeed, the one shown
    // in attackSpeedText.
    BuyLevel({"attack", keys::AttackMultiplier, keys::AttackSpeed, kAttackRaise, &MainMenu::attackCoins, 2});
}
void MainMenu::SpeedPlus() {
    BuyLevel({"speed", keys::SpeedMultiplier, keys::MoveSpeed, kSpeedRaise, &MainMenu::speedCoins, 3});
}

// Shows the lock on skills not yet owned and hides it on the others. A button's place in
// skillButtons is its skill number, so reordering the list would attach the locks to different
// stored skills.
void MainMenu::UpdateSkill() {
    const PreferenceStore& store = GetEngine().Store();
    for (size_t i = 0; i < skillButtons.size(); ++i) {
        GameObject* button = skillButtons[i].Get();
        // The lock is the button's second child, so two children are the least that will do. A
        // button without one is logged and passed over, and the rest are still updated.
        if (!button || button->Children().size() < 2) {
            GetEngine().LogError("MainMenu: skill button " + std::to_string(i) + " has no lock mark");
            continue;
        }
        const bool owned = store.GetString(keys::SkilOwned(static_cast<int32_t>(i))) == keys::kUnlocked;
        button->Children()[1]->SetActive(!owned);
    }
}

void MainMenu::SkilButtoon(int32_t index) {
    // Recorded before ownership is checked, because SkillUnlocked buys whichever skill this names.
    skilIndex = index;
    skilPressed = true;
    PreferenceStore& store = GetEngine().Store();
    if (store.GetString(keys::SkilOwned(index)) != keys::kUnlocked) {
        // A skill not owned only opens the unlock panel; the stored choice and the picture stay as
        // they were.
        Show(skillUnlockPanel, true);
        return;
    }
    // The choice is stored before the icon is looked up, so a button without an image costs only
    // the picture, not the selection.
    store.SetInt(keys::Skil, index);
    GameObject* button = index >= 0 && static_cast<size_t>(index) < skillButtons.size()
                             ? skillButtons[static_cast<size_t>(index)].Get()
                             : nullptr;
    const Image* icon = button ? button->GetComponent<Image>() : nullptr;
    if (!icon) {
        GetEngine().LogError("MainMenu: skill " + std::to_string(index) + " has no button with an icon");
        return;
    }
    if (Image* shown = skilImage.Get()) shown->sprite = icon->sprite;
}

// Buys the skill last pressed. It does not select it: keys::Skil is written by SkilButtoon, so the
// player presses the skill again to use it. The unlock panel also stays open until
// CloseSkillUnlockPanel hides it.
void MainMenu::SkillUnlocked() {
    // Checked before any charge, since skilIndex comes straight from the button's argument and is
    // used to index skillPrice.
    if (skilIndex < 0 || static_cast<size_t>(skilIndex) >= skillPrice.size()) {
        GetEngine().LogError("MainMenu: skill " + std::to_string(skilIndex) + " has no price");
        return;
    }
    PreferenceStore& store = GetEngine().Store();
    // A skill already owned is not sold again: a second tap on the open unlock panel, or the
    // panel reached for an owned skill, charges nothing and stores nothing.
    if (store.GetString(keys::SkilOwned(skilIndex)) == keys::kUnlocked) return;
    if (!Spend(skillPrice[static_cast<size_t>(skilIndex)], "MainMenu skill " + std::to_string(skilIndex))) return;
    store.SetString(keys::SkilOwned(skilIndex), keys::kUnlocked);
    // The lock marks are redrawn from the ownership just stored, then the header from the reduced
    // balance.
    UpdateSkill();
    UpdateText();
}

}  // namespace th
