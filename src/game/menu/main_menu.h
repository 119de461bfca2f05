// The main menu controller: the header, the tiger tab with its skin, attribute and skill panels,
// the mission view, the settings panel, the coin video, the links, the click sound and exit.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine.h"
#include "engine/object.h"
#include "engine/run_static.h"
#include "engine/ui/widgets.h"
#include "game/hunting/quest_missions.h"

namespace th {

class MainMenu : public Component {
    TH_COMPONENT(MainMenu)
public:
    static inline RunHandle<MainMenu> instance;      // the running menu controller
    static constexpr int32_t kCoinVideoCoins = 500;  // what the coin video pays

    // Shell
    Handle<AudioSource> audioClick;
    Handle<GameObject> lowCoinsPanel;
    Handle<Text> levelTextM, experienceText, xpText;
    Handle<GameObject> loading;
    Handle<Text> coinsText;
    // Character Selection
    Handle<GameObject> skinPanel, atributePanel, skilPanel;
    std::vector<Handle<GameObject>> tigers;
    // Skin
    Handle<InputField> nameInput;
    std::vector<int32_t> prices;
    std::vector<std::string> tigerImages;  // sprite names
    std::vector<std::string> tigerAbout;
    Handle<Text> priceText;
    Handle<Image> aboutImage;
    Handle<Text> aboutText;
    Handle<GameObject> buyButton;
    Handle<GameObject> tigerMainObj;
    // Attributes
    Handle<Text> healthMultiplier, healthPurchaseCoinText, defenceMultiplier, defencePurchaseCoinText, attackMultiplier,
        attackPurchaseCoinText, speedMultiplier, speedPurchaseCoinText;
    Handle<Text> levelText, exprienceText, huntedAnimal, healthText, moveSpeedText, damageText, attackSpeedText,
        defenceText;
    std::vector<Handle<GameObject>> skillButtons;
    std::vector<int32_t> skillPrice;
    Handle<Image> skilImage;
    Handle<GameObject> skillUnlockPanel;
    // Quest
    std::vector<QuestMissions> quest;
    Handle<Text> mission1Text, mission2Text, mission3Text, mission4Text;
    Handle<GameObject> tigerObj, questPanel, setting;
    // Web addresses (settings)
    std::string policyAddress;     // the privacy-policy page
    std::string storeAddress;      // the application store's base address
    std::string moreGamesAddress;  // the developer's page on the store

    // Shell
    void UpdateText();
    void QuestButton();
    void SettingButton();
    void UpdateMission();
    void WatchAdToGetCoins();
    void GiveCoins();
    void VideoNotAvailableCallBack();
    void ClickAudio();
    void Policy();
    void RateUs();
    void MoreGames();
    void Exit();
    // The close actions of the panels
    void CloseLowCoinsPanel();  // hides the low-coins panel and shows the tiger display again
    void CloseSettings();
    void CloseSkillUnlockPanel();
    // Roster
    void Skin();
    void Play();
    void TigerButton();
    void UpdateCharacters();
    void Next();
    void Previous();
    void BuyTigerSkin();
    void PlayCharacterSelection();
    void UpdateInput();
    void TigerOff();
    // Attributes and skills
    void Atribute();
    void Skil();
    void UpdateAttributes();
    void HealthPlus();
    void DefencePlus();
    void AttackPlus();
    void SpeedPlus();
    void UpdateSkill();
    void SkilButtoon(int32_t index);
    void SkillUnlocked();

    // What one level of each attribute raises its statistic by.
    static constexpr int32_t kHealthRaise = 31, kDefenceRaise = 2, kAttackRaise = 3, kSpeedRaise = 3;
    // The displayed skin, and the skill whose button was pressed last (once one was).
    int32_t PlayerIndex() const { return playerIndex; }
    int32_t SkilIndex() const { return skilIndex; }
    bool SkilIndexPressed() const { return skilPressed; }

    static void Describe(TypeBuilder<MainMenu>& t);
    void Fields(FieldVisitor& v) override;

protected:
    void Start() override;

private:
    struct AttributeRow;
    void BuyLevel(const AttributeRow& row);
    // Charges `price` from "Coins"; with too few coins shows the low-coins panel and charges nothing.
    bool Spend(int32_t price, std::string_view item);
    void ShowPanels(bool skin, bool attributes, bool skills);
    bool SkinInRoster(int32_t index) const;

    int32_t playerIndex = 0;
    int32_t healthCoins = 20, defenceCoins = 20, attackCoins = 20, speedCoins = 20;
    // Whether the next level of health, defence, attack and speed can be bought (its price fits).
    std::array<bool, 4> levelForSale_{true, true, true, true};
    int32_t skilIndex = 0;
    bool skilPressed = false;
};

}  // namespace th
