// The main menu scene "MainMenu": the menu controller and its panels, the settings panel, the
// loading screens that lead into the hunt and the daily reward calendar.
#include <string>

#include "game/ads/anr_handler.h"
#include "game/ads/video_coin_offer.h"
#include "game/menu/main_menu.h"
#include "game/menu/menu_guide.h"
#include "game/menu/problem_report.h"
#include "game/menu/settings.h"
#include "game/startup/rate_us_screen.h"
#include "scenes/scenes.h"
#include "scenes/ui_builder.h"

namespace th {

namespace {

// A button under `panel` that hides it.
Button& Closer(Engine& e, GameObject& panel, std::string name) {
    // The closer component sits on the panel it hides, and the button calls its "Close" by name.
    // The button is returned so that callers can hang a further action on the same click, such as
    // a sound or a text update.
    PanelCloser& closer = panel.AddComponent<PanelCloser>();
    closer.panel = Handle<GameObject>(&panel);
    return ui::MakeButton(e, &panel, std::move(name), closer, "Close");
}

// A button that also plays the menu's click sound.
Button& MenuButton(Engine& e, GameObject* parent, std::string name, MainMenu& menu, std::string_view op,
                   OpArg arg = {}) {
    // Operations are bound by name, and the compiler does not check the string. Spellings such as
    // "Atribute" and "SkilButtoon" must therefore stay equal to the names the menu answers to.
    Button& b = ui::MakeButton(e, parent, std::move(name), menu, op, std::move(arg));
    b.onClick.Add(menu, "ClickAudio");
    return b;
}

// The title is fixed text and needs no handle. The other four labels start at "0" and are handed
// to the menu, which reaches them through these handles.
void BuildHeader(Engine& e, GameObject& canvas, MainMenu& menu) {
    GameObject& header = ui::Node(e, &canvas, "Header");
    ui::Label(e, &header, "Title", "Tiger Hunt");
    menu.coinsText = Handle<Text>(&ui::Label(e, &header, "CoinsText", "0"));
    menu.levelTextM = Handle<Text>(&ui::Label(e, &header, "LevelText", "0"));
    menu.experienceText = Handle<Text>(&ui::Label(e, &header, "ExperienceText", "0"));
    menu.xpText = Handle<Text>(&ui::Label(e, &header, "XPText", "0"));
}

// Builds the tab with its three panels for skins, attributes and skills, all hidden at first, and
// the unlock dialog beside it. The menu and the MenuGuide share the work: both receive handles to
// labels in the same panels, so a label that moves must still be handed to its holder.
void BuildTigerTab(Engine& e, GameObject& canvas, MainMenu& menu, const std::vector<SkinContent>& skins,
                   const std::vector<SkillContent>& skills) {
    GameObject& tab = ui::Node(e, &canvas, "TigerTab");
    menu.tigerObj = Handle<GameObject>(&tab);
    GameObject& display = ui::Node(e, &tab, "TigerDisplay");
    menu.tigerMainObj = Handle<GameObject>(&display);
    // One hidden model per skin, in content order, so index i means the same skin in menu.tigers,
    // in the content and in the guide's skinNames. Skipping or sorting skins in one place would
    // break that match.
    for (size_t i = 0; i < skins.size(); ++i) {
        GameObject& model = ui::Node(e, &display, "Tiger" + std::to_string(i), false);
        model.AddComponent<ModelView>().material = skins[i].material;
        menu.tigers.emplace_back(&model);
    }
    MenuButton(e, &tab, "SkinTab", menu, "Skin");
    MenuButton(e, &tab, "AttributeTab", menu, "Atribute");
    MenuButton(e, &tab, "SkillTab", menu, "Skil");

    // Skins
    GameObject& skinPanel = ui::Node(e, &tab, "SkinPanel", false);
    menu.skinPanel = Handle<GameObject>(&skinPanel);
    MenuButton(e, &skinPanel, "NextButton", menu, "Next");
    MenuButton(e, &skinPanel, "PreviousButton", menu, "Previous");
    GameObject& buy = MenuButton(e, &skinPanel, "BuyButton", menu, "BuyTigerSkin").GetObject();
    menu.buyButton = Handle<GameObject>(&buy);
    // The price is a child of the buy button, so it goes out of sight together with the button.
    menu.priceText = Handle<Text>(&ui::Label(e, &buy, "PriceText"));
    menu.aboutImage = Handle<Image>(&ui::Node(e, &skinPanel, "AboutImage").AddComponent<Image>());
    menu.aboutText = Handle<Text>(&ui::Label(e, &skinPanel, "AboutText"));
    // The guide sits on the tab and not on one panel, because it holds labels from the skin,
    // attribute and skill panels as well as from the unlock dialog.
    MenuGuide& guide = tab.AddComponent<MenuGuide>();
    for (const SkinContent& skin : skins) guide.skinNames.push_back(skin.name);
    // Name and description are pushed in pairs, which keeps both lists the same length and in the
    // order of the skill buttons below.
    for (const SkillContent& skill : skills) {
        guide.skillNames.push_back(skill.name);
        guide.skillAbout.push_back(skill.about);
    }
    guide.skinName = Handle<Text>(&ui::Label(e, &skinPanel, "SkinName"));
    GameObject& name = ui::Node(e, &skinPanel, "NameInput");
    InputField& field = name.AddComponent<InputField>();
    field.onValueChanged.Add(menu, "UpdateInput");
    menu.nameInput = Handle<InputField>(&field);
    MenuButton(e, &skinPanel, "PlayButton", menu, "PlayCharacterSelection");
    guide.skinLock = Handle<Text>(&ui::Label(e, &skinPanel, "LockedHint"));

    // Attributes
    GameObject& atribute = ui::Node(e, &tab, "AtributePanel", false);
    menu.atributePanel = Handle<GameObject>(&atribute);
    // A row holds pointers to the handle fields of the menu and the guide, so that one loop can
    // create the labels and store each in its own field.
    struct Row {
        const char* name;
        Handle<Text>* level;
        Handle<Text>* price;
        const char* op;
        Handle<Text>* hint;
    };
    ui::Label(e, &atribute, "LevelHeading", "Level");
    ui::Label(e, &atribute, "PriceHeading", "Price");
    // The name is the stem for the objects of the row: "Health" gives "HealthRow" with
    // "HealthLevel", "HealthPrice" and "HealthPlusButton" in it. Layout paths are matched against
    // these names, so a new stem also needs new paths in the layout. The "0" and "20" are starting
    // texts.
    for (const Row& r :
         {Row{"Health", &menu.healthMultiplier, &menu.healthPurchaseCoinText, "HealthPlus", &guide.healthHint},
          Row{"Defence", &menu.defenceMultiplier, &menu.defencePurchaseCoinText, "DefencePlus", &guide.defenceHint},
          Row{"Attack", &menu.attackMultiplier, &menu.attackPurchaseCoinText, "AttackPlus", &guide.attackHint},
          Row{"Speed", &menu.speedMultiplier, &menu.speedPurchaseCoinText, "SpeedPlus", &guide.speedHint}}) {
        GameObject& row = ui::Node(e, &atribute, std::string(r.name) + "Row");
        *r.hint = Handle<Text>(&ui::Label(e, &row, "Hint"));
        *r.level = Handle<Text>(&ui::Label(e, &row, std::string(r.name) + "Level", "0"));
        *r.price = Handle<Text>(&ui::Label(e, &row, std::string(r.name) + "Price", "20"));
        MenuButton(e, &row, std::string(r.name) + "PlusButton", menu, r.op);
    }
    GameObject& stats = ui::Node(e, &atribute, "Statistics");
    // levelText and exprienceText are fields apart from levelTextM and experienceText, which
    // belong to the header. The last two names differ by one letter, and swapping them would send
    // a value to the wrong label.
    menu.levelText = Handle<Text>(&ui::Label(e, &stats, "Level"));
    menu.exprienceText = Handle<Text>(&ui::Label(e, &stats, "Experience"));
    menu.huntedAnimal = Handle<Text>(&ui::Label(e, &stats, "HuntedAnimals"));
    menu.healthText = Handle<Text>(&ui::Label(e, &stats, "Health"));
    menu.moveSpeedText = Handle<Text>(&ui::Label(e, &stats, "MoveSpeed"));
    menu.damageText = Handle<Text>(&ui::Label(e, &stats, "Damage"));
    menu.attackSpeedText = Handle<Text>(&ui::Label(e, &stats, "AttackSpeed"));
    menu.defenceText = Handle<Text>(&ui::Label(e, &stats, "Defence"));

    // Skills: each button's second child is its lock mark.
    GameObject& skilPanel = ui::Node(e, &tab, "SkilPanel", false);
    menu.skilPanel = Handle<GameObject>(&skilPanel);
    for (size_t i = 0; i < skills.size(); ++i) {
        // The index travels as the argument of the click, so one operation serves all skills: the
        // third button, "Skill2", passes 2. It must agree with the position in menu.skillButtons.
        Button& b =
            MenuButton(e, &skilPanel, "Skill" + std::to_string(i), menu, "SkilButtoon", static_cast<int32_t>(i));
        // Relies on MakeButton having put an Image on the button; the result is used without a
        // null check.
        b.GetObject().GetComponent<Image>()->sprite = skills[i].icon;
        // The name has to be created before the lock, since the lock is counted as the second
        // child. A child added ahead of either would shift that position.
        ui::Label(e, &b.GetObject(), "Name", skills[i].name);
        ui::Node(e, &b.GetObject(), "Lock").AddComponent<Image>().sprite = "lock";
        menu.skillButtons.emplace_back(&b.GetObject());
    }
    menu.skilImage = Handle<Image>(&ui::Node(e, &skilPanel, "SelectedSkill").AddComponent<Image>());
    guide.skillName = Handle<Text>(&ui::Label(e, &skilPanel, "SkillName"));
    guide.skillPrice = Handle<Text>(&ui::Label(e, &skilPanel, "SkillPrice"));
    guide.skillAboutText = Handle<Text>(&ui::Label(e, &skilPanel, "SkillAbout"));
    // Hangs on the canvas and not on the skill panel, so its visibility does not depend on that
    // panel being shown.
    GameObject& unlock = ui::Node(e, &canvas, "SkillUnlockPanel", false);
    menu.skillUnlockPanel = Handle<GameObject>(&unlock);
    ui::Label(e, &unlock, "UnlockText", "Unlock this skill?");
    guide.unlockDetail = Handle<Text>(&ui::Label(e, &unlock, "UnlockDetail"));
    MenuButton(e, &unlock, "UnlockButton", menu, "SkillUnlocked");
    MenuButton(e, &unlock, "CloseButton", menu, "CloseSkillUnlockPanel");
}

// Builds the hidden settings panel. Its controls call the Settings component on the panel directly
// and carry no click sound from here; the close button alone goes through the menu and plays it.
void BuildSettings(Engine& e, GameObject& canvas, MainMenu& menu, const MenuContent& content,
                   const std::vector<Looks::Language>& languages) {
    GameObject& panel = ui::Node(e, &canvas, "SettingsPanel", false);
    menu.setting = Handle<GameObject>(&panel);
    Settings& settings = panel.AddComponent<Settings>();
    // The content's values go in first, so the handles assigned below have the last word on their
    // fields.
    content.settings.ApplyTo(settings);
    GameObject& sliderObject = ui::Node(e, &panel, "VolumeSlider");
    Slider& slider = sliderObject.AddComponent<Slider>();
    slider.onValueChanged.Add(settings, "UpdateVolume");
    settings.volumeSlider = Handle<Slider>(&slider);
    settings.percentageText = Handle<Text>(&ui::Label(e, &panel, "PercentageText"));
    // Despite their names, the three quality fields hold the Image of the button and not a text.
    // That is why the words Low, Medium and High are separate labels on the panel.
    settings.lowQualityText =
        Handle<Image>(ui::MakeButton(e, &panel, "LowButton", settings, "LowQuality").GetObject().GetComponent<Image>());
    settings.mediumQualityText = Handle<Image>(
        ui::MakeButton(e, &panel, "MediumButton", settings, "MediumQuality").GetObject().GetComponent<Image>());
    settings.highQualityText = Handle<Image>(
        ui::MakeButton(e, &panel, "HighButton", settings, "HighQuality").GetObject().GetComponent<Image>());
    ui::Label(e, &panel, "VolumeLabel", "Volume");
    ui::Label(e, &panel, "QualityLabel", "Graphics quality");
    ui::Label(e, &panel, "LowLabel", "Low");
    ui::Label(e, &panel, "MediumLabel", "Medium");
    ui::Label(e, &panel, "HighLabel", "High");
    Button& vibration = ui::MakeButton(e, &panel, "VibrationButton", settings, "ToggleVibration");
    // The child is called "Label", the name ApplyLayout searches for. A layout entry that sets a
    // label on this button writes into this same text instead of creating a second one; the
    // language and text size buttons work alike.
    settings.vibrationText = Handle<Text>(&ui::Label(e, &vibration.GetObject(), "Label"));
    // Codes and names are parallel lists: entry i of both describes the same language.
    for (const Looks::Language& language : languages) {
        settings.languageCodes.push_back(language.code);
        settings.languageNames.push_back(language.name);
    }
    Button& language = ui::MakeButton(e, &panel, "LanguageButton", settings, "NextLanguage");
    settings.languageText = Handle<Text>(&ui::Label(e, &language.GetObject(), "Label"));
    Button& textSize = ui::MakeButton(e, &panel, "TextSizeButton", settings, "NextTextSize");
    settings.textSizeText = Handle<Text>(&ui::Label(e, &textSize.GetObject(), "Label"));
    ui::MakeButton(e, &panel, "ReportButton", panel.AddComponent<ProblemReport>(), "Report");
    MenuButton(e, &panel, "CloseButton", menu, "CloseSettings");
}

// The rating dialog, opened from the menu bar.
void BuildRateUs(Engine& e, GameObject& canvas, GameObject& bar, MainMenu& menu, const MenuContent& content) {
    // The component lives on a root object of its own, outside the dialog, so it is not switched
    // off while the dialog is hidden.
    GameObject& object = ui::Node(e, nullptr, "RateUsScreen");
    RateUsScreen& screen = object.AddComponent<RateUsScreen>();
    content.rateUs.ApplyTo(screen);
    GameObject& panel = ui::Node(e, &canvas, "RateUsDialog", false);
    screen.rateUsPanel = Handle<GameObject>(&panel);
    // Object names count from 1 but the argument counts from 0: "Star3" passes 2, which is also
    // the index of its lit picture in starsImages.
    for (int32_t i = 0; i < 5; ++i) {
        GameObject& star = ui::MakeButton(e, &panel, "Star" + std::to_string(i + 1), screen, "RateStar", i).GetObject();
        // The lit picture is a hidden child over the star button, so a star can be lit by showing
        // this object without changing the button itself.
        GameObject& lit = ui::Node(e, &star, "Lit", false);
        lit.AddComponent<Image>().sprite = "star_lit";
        screen.starsImages.emplace_back(&lit);
    }
    // Made by hand and not with MakeButton because no operation is bound here; the screen receives
    // the button through okayButton.
    GameObject& ok = ui::Node(e, &panel, "OkButton");
    ok.AddComponent<Image>();
    screen.okayButton = Handle<Button>(&ok.AddComponent<Button>());
    // The dialog asks; it does not insist: its close control leaves it without a rating.
    ui::Label(e, &panel, "Title", "Do you like Tiger Hunt?");
    ui::Label(e, &panel, "Hint", "Tap a star, then OK");
    Closer(e, panel, "CloseButton").onClick.Add(menu, "ClickAudio");
    // Opens this dialog through the screen, whereas the bar's "RateUsButton" calls the menu's own
    // "RateUs".
    ui::MakeButton(e, &bar, "RateTheGameButton", screen, "ShowRateUs").onClick.Add(menu, "ClickAudio");
}

}  // namespace

// The order matters. The menu component comes first because the other builders store handles in
// it, the quest panel must exist before BuildMenuLoadingScreens puts its hunt button there, and
// the menu bar must exist before BuildDailyRewards searches the canvas for it.
void BuildMainMenu(Engine& e, const GameContent& content) {
    GameObject& controller = ui::Node(e, nullptr, "MainMenu");
    MainMenu& menu = controller.AddComponent<MainMenu>();
    content.menu.mainMenu.ApplyTo(menu);
    AudioSource& click = ui::Node(e, &controller, "ClickSound").AddComponent<AudioSource>();
    click.clip = "button";
    menu.audioClick = Handle<AudioSource>(&click);

    GameObject& canvas = ui::Node(e, nullptr, "Canvas");
    BuildHeader(e, canvas, menu);
    BuildTigerTab(e, canvas, menu, content.skins, content.menu.skills);

    // The mission view
    GameObject& quest = ui::Node(e, &canvas, "QuestPanel", false);
    menu.questPanel = Handle<GameObject>(&quest);
    menu.mission1Text = Handle<Text>(&ui::Label(e, &quest, "Mission1Text"));
    menu.mission2Text = Handle<Text>(&ui::Label(e, &quest, "Mission2Text"));
    menu.mission3Text = Handle<Text>(&ui::Label(e, &quest, "Mission3Text"));
    menu.mission4Text = Handle<Text>(&ui::Label(e, &quest, "Mission4Text"));
    // Calls the same operation as the bar's tiger button.
    MenuButton(e, &quest, "BackButton", menu, "TigerButton");

    // The menu bar
    GameObject& bar = ui::Node(e, &canvas, "MenuBar");
    MenuButton(e, &bar, "PlayButton", menu, "Play");
    MenuButton(e, &bar, "TigerButton", menu, "TigerButton");
    MenuButton(e, &bar, "QuestButton", menu, "QuestButton");
    MenuButton(e, &bar, "SettingButton", menu, "SettingButton");
    MenuButton(e, &bar, "CoinVideoButton", menu, "WatchAdToGetCoins");
    MenuButton(e, &bar, "PolicyButton", menu, "Policy");
    MenuButton(e, &bar, "RateUsButton", menu, "RateUs");
    MenuButton(e, &bar, "MoreGamesButton", menu, "MoreGames");
    MenuButton(e, &bar, "ExitButton", menu, "Exit");
    BuildRateUs(e, canvas, bar, menu, content.menu);

    // The video coin offer: 50 coins for a rewarded video.
    GameObject& offerObject = ui::Node(e, nullptr, "VideoCoinOffer");
    VideoCoinOffer& offer = offerObject.AddComponent<VideoCoinOffer>();
    GameObject& rewardPanel = ui::Node(e, &canvas, "RewardPanel", false);
    // The amount is written out in the text, so it must be changed together with the reward that
    // the offer pays.
    ui::Label(e, &rewardPanel, "RewardText", "You got 50 coins!");
    // Closing this panel also calls the menu's "UpdateText", where the other closers play the
    // click sound.
    Closer(e, rewardPanel, "CloseButton").onClick.Add(menu, "UpdateText");
    offer.RewardPenal = Handle<GameObject>(&rewardPanel);
    GameObject& notAvailable = ui::Node(e, &canvas, "AdNotAvailablePanel", false);
    ui::Label(e, &notAvailable, "NotAvailableText", "No video is available right now.");
    Closer(e, notAvailable, "CloseButton").onClick.Add(menu, "ClickAudio");
    offer.adnotavailable = Handle<GameObject>(&notAvailable);
    ui::MakeButton(e, &bar, "FreeCoinsButton", offer, "WatchVideoForReward").onClick.Add(menu, "ClickAudio");

    // The diagnostic panel: the build's keystore alias; out of the player's reach.
    GameObject& diagnostics = ui::Node(e, &canvas, "DiagnosticPanel", false);
    test& panel = diagnostics.AddComponent<test>();
    panel.storeText = Handle<Text>(&ui::Label(e, &diagnostics, "StoreText"));
    ui::MakeButton(e, &diagnostics, "ShowBannerButton", panel, "ShowBanner");

    GameObject& lowCoins = ui::Node(e, &canvas, "LowCoinsPanel", false);
    menu.lowCoinsPanel = Handle<GameObject>(&lowCoins);
    ui::Label(e, &lowCoins, "LowCoinsText", "Not enough coins!");
    // Closes through the menu's own operation, which the coin video button below also calls on its
    // click, so the panel does not stay open over the offer.
    MenuButton(e, &lowCoins, "CloseButton", menu, "CloseLowCoinsPanel");
    // A way to earn them: the coin video, from the panel itself.
    MenuButton(e, &lowCoins, "CoinVideoButton", menu, "WatchAdToGetCoins").onClick.Add(menu, "CloseLowCoinsPanel");

    BuildSettings(e, canvas, menu, content.menu, content.languages);
    BuildMenuLoadingScreens(e, canvas, menu, content);
    BuildDailyRewards(e, canvas, content);
}

}  // namespace th
