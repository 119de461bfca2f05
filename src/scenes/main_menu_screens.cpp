// The main menu's loading screens into the hunt and its daily reward calendar.
#include <string>

#include "game/menu/main_menu.h"
#include "game/rewards/calendar_marks.h"
#include "game/rewards/custom_reward_methods.h"
#include "game/rewards/daily_reward_button.h"
#include "game/rewards/daily_rewards.h"
#include "game/startup/loading_image.h"
#include "game/startup/loading_manager.h"
#include "game/startup/loading_sync.h"
#include "scenes/scenes.h"
#include "scenes/ui_builder.h"

namespace th {

// Builds two separate ways into the hunt: the overlay with LoadingSync and the tips panel with
// LoadingManager. Both load the scene named by kGamePlayScene. The menu's questPanel handle must
// already be set, because the hunt button is placed under it.
void BuildMenuLoadingScreens(Engine& e, GameObject& canvas, MainMenu& menu, const GameContent& content) {
    // The loading overlay of the skin panel's play button: showing it starts the hunt's load.
    GameObject& loading = ui::Node(e, &canvas, "Loading", false);
    menu.loading = Handle<GameObject>(&loading);
    // The component sits on the hidden overlay itself, which is what ties the start of the load to
    // the overlay being shown.
    LoadingSync& sync = loading.AddComponent<LoadingSync>();
    sync.sceneName = std::string(kGamePlayScene);
    GameObject& filler = ui::Node(e, &loading, "Filler");
    Image& fill = filler.AddComponent<Image>();
    // The bar starts empty; sync gets the image to fill through fillerAsync.
    fill.SetFill(0);
    sync.fillerAsync = Handle<Image>(&fill);
    GameObject& dotsObject = ui::Node(e, &loading, "Dots");
    LoadingImage& dots = dotsObject.AddComponent<LoadingImage>();
    for (int i = 0; i < 3; ++i) dots.Dots.emplace_back(&ui::Node(e, &dotsObject, "Dot" + std::to_string(i)));

    // The loading panel of the mission view's hunt button: tips for at least ten seconds.
    GameObject& managerObject = ui::Node(e, nullptr, "LoadingManager");
    // Unlike LoadingSync, the manager lives on a root object outside its hidden panel, so the hunt
    // button can call it while the panel is still hidden.
    LoadingManager& manager = managerObject.AddComponent<LoadingManager>();
    GameObject& panel = ui::Node(e, &canvas, "HuntLoadingPanel", false);
    manager.LoadingPanel = Handle<GameObject>(&panel);
    Slider& bar = ui::Node(e, &panel, "LoadingBar").AddComponent<Slider>();
    manager.sliderBar = Handle<Slider>(&bar);
    const std::vector<std::string>& tips = content.menu.huntLoadingTips;
    // The tip is drawn once, when the scene is built. The list must hold at least one tip, and the
    // upper bound of RandomRange has to be exclusive: with 4 tips the index runs from 0 to 3.
    ui::Label(e, &panel, "TipText", tips[static_cast<size_t>(e.RandomRange(0, static_cast<int32_t>(tips.size())))]);
    GameObject* quest = menu.questPanel.Get();
    ui::MakeButton(e, quest, "HuntButton", manager, "LoadScene", OpArg{std::string(kGamePlayScene)});
}

// The scheduler and its reward methods share a root object outside the calendar, so hiding the
// calendar does not switch them off. The calendar itself starts hidden, and its buttons call the
// scheduler by operation name.
void BuildDailyRewards(Engine& e, GameObject& canvas, const GameContent& content) {
    const RewardsContent& rewards = content.rewards;
    GameObject& object = ui::Node(e, nullptr, "DailyRewards");
    Zell_DailyRewards& scheduler = object.AddComponent<Zell_DailyRewards>();
    rewards.scheduler.ApplyTo(scheduler);
    Zell_CustomRewardMethods& methods = object.AddComponent<Zell_CustomRewardMethods>();
    rewards.payouts.ApplyTo(methods);
    scheduler.rewardMethods = Handle<Zell_CustomRewardMethods>(&methods);

    GameObject& calendarCanvas = ui::Node(e, &canvas, "RewardsCanvas", false);
    scheduler.rewardsCanvas = Handle<GameObject>(&calendarCanvas);
    CalendarMarks& marks = calendarCanvas.AddComponent<CalendarMarks>();
    marks.scheduler = Handle<Zell_DailyRewards>(&scheduler);
    // Each pass adds one entry to marks.claimed, marks.today and scheduler.rewardsButton, so index
    // i stands for the same day in all three. Names count from 1: index 0 is "Day1".
    for (size_t i = 0; i < rewards.calendar.size(); ++i) {
        GameObject& dayObject = ui::Node(e, &calendarCanvas, "Day" + std::to_string(i + 1));
        Button& button = dayObject.AddComponent<Button>();
        button.colors = rewards.dayColors;
        Zell_DailyRewardButton& day = dayObject.AddComponent<Zell_DailyRewardButton>();
        // Content values are applied before the icon and text handles are set, so the handles are
        // not overwritten by them.
        rewards.calendar[i].ApplyTo(day);
        day.rewardIcon = Handle<Image>(&ui::Node(e, &dayObject, "Icon").AddComponent<Image>());
        day.rewardText = Handle<Text>(&ui::Label(e, &dayObject, "RewardText"));
        day.dayText = Handle<Text>(&ui::Label(e, &dayObject, "DayText"));
        // Both marks start hidden and are handed to CalendarMarks, which also holds a handle to
        // the scheduler.
        GameObject& claimed = ui::Node(e, &dayObject, "Claimed", false);
        claimed.AddComponent<Image>();
        ui::Label(e, &claimed, "Tick", "\u2713 Claimed");
        marks.claimed.emplace_back(&claimed);
        GameObject& today = ui::Node(e, &dayObject, "Today", false);
        today.AddComponent<Image>();
        ui::Label(e, &today, "TodayText", "Today");
        marks.today.emplace_back(&today);
        scheduler.rewardsButton.emplace_back(&button);
    }
    GameObject& claim = ui::MakeButton(e, &calendarCanvas, "ClaimButton", scheduler, "ClaimReward").GetObject();
    scheduler.claimButton = Handle<GameObject>(&claim);
    // The timer text is a child of this object, so hiding the one handle hides the whole
    // countdown.
    GameObject& remaining = ui::Node(e, &calendarCanvas, "RemainingTime");
    scheduler.remainingTimeObject = Handle<GameObject>(&remaining);
    scheduler.Timer = Handle<Text>(&ui::Label(e, &remaining, "Timer"));
    ui::MakeButton(e, &calendarCanvas, "CloseButton", scheduler, "CloseDailyRewards");
    // The menu bar's calendar button.
    for (GameObject* child : canvas.Children()) {
        if (child->name == "MenuBar") ui::MakeButton(e, child, "CalendarButton", scheduler, "OpenDailyRewards");
    }
}

}  // namespace th
