/*
 * Takes a snapshot each frame of the displayed skin, the shown skill and what is owned, from the
 * main menu and the store. The snapshot is compared with the last one written out, and the texts
 * are rewritten only when the two differ. The attribute hints depend on nothing in the snapshot,
 * so they are written once, on the first update that finds a menu. Lookups by index and writes to
 * texts go through two small helpers that tolerate a bad index or a handle with no target.
 */
#include "game/menu/menu_guide.h"

#include "engine/engine.h"
#include "engine/store/preference_store.h"
#include "game/menu/main_menu.h"
#include "game/progress/keys.h"

namespace th {

TH_DEFINE_COMPONENT(MenuGuide)

void MenuGuide::Fields(FieldVisitor& v) {
    TH_FIELD(v, skinNames);
    TH_FIELD(v, skillNames);
    TH_FIELD(v, skillAbout);
    TH_FIELD(v, skinName);
    TH_FIELD(v, skinLock);
    TH_FIELD(v, skillName);
    TH_FIELD(v, skillPrice);
    TH_FIELD(v, skillAboutText);
    TH_FIELD(v, unlockDetail);
    TH_FIELD(v, healthHint);
    TH_FIELD(v, defenceHint);
    TH_FIELD(v, attackHint);
    TH_FIELD(v, speedHint);
}

namespace {
// The entry `i` of `list`, or empty when it has none.
const std::string& At(const std::vector<std::string>& list, int32_t i) {
    // Static because the function returns a reference: a local string would be gone by the time
    // the caller reads it.
    static const std::string kNone;
    return i >= 0 && static_cast<size_t>(i) < list.size() ? list[static_cast<size_t>(i)] : kNone;
}
void Write(const Handle<Text>& t, std::string text) {
    if (Text* shown = t.Get()) shown->text = std::move(text);
}
}  // namespace

void MenuGuide::Update() {
    const MainMenu* menu = MainMenu::instance.Get();
    if (!menu) return;
    const PreferenceStore& store = GetEngine().Store();
    // Stays behind the menu check above, so the hints wait for the first frame with a menu. The
    // three arrays run in parallel: entry i of each belongs to the same attribute, and a raise of
    // 10 for the first would read "Next: +10 health".
    if (!hintsWritten_) {
        hintsWritten_ = true;
        const char* what[4] = {"health", "defence", "attack speed", "speed"};
        const int32_t raise[4] = {MainMenu::kHealthRaise, MainMenu::kDefenceRaise, MainMenu::kAttackRaise,
                                  MainMenu::kSpeedRaise};
        const Handle<Text>* hints[4] = {&healthHint, &defenceHint, &attackHint, &speedHint};
        for (size_t i = 0; i < 4; ++i) Write(*hints[i], "Next: +" + std::to_string(raise[i]) + " " + what[i]);
    }

    Shown now;
    now.skin = menu->PlayerIndex();
    now.selectedSkin = store.GetInt(keys::Character);
    now.skinOwned = store.GetString(keys::CharacterOwned(now.skin)) == keys::kUnlocked;
    now.selectedSkill = store.GetInt(keys::Skil);
    // Until the player presses a skill, the panel describes the selected one.
    now.skill = menu->SkilIndexPressed() ? menu->SkilIndex() : now.selectedSkill;
    now.skillOwned = store.GetString(keys::SkilOwned(now.skill)) == keys::kUnlocked;
    // Whatever can alter the texts while the menu runs has to be a field of Shown, or its change
    // would not get past this comparison. Buying the displayed skin, for instance, flips skinOwned
    // and so clears the lock line.
    if (now == shown_) return;
    shown_ = now;

    Write(skinName, At(skinNames, now.skin));
    Write(skinLock, now.skinOwned ? std::string() : "Locked: buy it, or hunt as " + At(skinNames, now.selectedSkin));
    // An index outside the price list gives a price of 0 instead of reading past the end.
    const int32_t price = now.skill >= 0 && static_cast<size_t>(now.skill) < menu->skillPrice.size()
                              ? menu->skillPrice[static_cast<size_t>(now.skill)]
                              : 0;
    Write(skillName, At(skillNames, now.skill));
    // Ownership is tested first, so a skill that is selected but not owned still shows its price.
    Write(skillPrice, !now.skillOwned                  ? std::to_string(price) + " coins to unlock"
                      : now.skill == now.selectedSkill ? std::string("Your skill")
                                                       : std::string("Owned: tap it to choose it"));
    Write(skillAboutText, At(skillAbout, now.skill));
    Write(unlockDetail, At(skillNames, now.skill) + " for " + std::to_string(price) + " coins");
    // The selected skill's picture, before the player has pressed one.
    if (Image* picture = menu->skilImage.Get(); picture && picture->sprite.empty() && now.selectedSkill >= 0 &&
                                                static_cast<size_t>(now.selectedSkill) < menu->skillButtons.size())
        if (const GameObject* button = menu->skillButtons[static_cast<size_t>(now.selectedSkill)].Get())
            if (const Image* icon = button->GetComponent<Image>()) picture->sprite = icon->sprite;
}

}  // namespace th
