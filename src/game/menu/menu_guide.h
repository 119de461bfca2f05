// What the menu's panels say beyond the menu controller's own texts, so that each explains itself:
// the displayed skin's name and, on a locked one, which tiger "Hunt!" hunts with; the shown skill's
// name, price or state and what it is; the unlock dialog's skill and price; and what the next level
// of each attribute gives. It reads the controller and the store and writes only its own texts (and
// the selected skill's picture before any is pressed), each only when what it shows changes.
#pragma once

#include <string>
#include <vector>

#include "engine/object.h"
#include "engine/ui/widgets.h"

namespace th {

class MenuGuide : public Component {
    TH_COMPONENT(MenuGuide)
public:
    // Content: the roster's names, the skills' names and what each is, in roster and skill order.
    std::vector<std::string> skinNames;
    std::vector<std::string> skillNames, skillAbout;
    // The texts it writes.
    Handle<Text> skinName, skinLock;
    Handle<Text> skillName, skillPrice, skillAboutText, unlockDetail;
    Handle<Text> healthHint, defenceHint, attackHint, speedHint;  // what the next level gives

    void Fields(FieldVisitor& v) override;

protected:
    void Update() override;

private:
    // What the texts show, to write them only when it changes.
    struct Shown {
        int32_t skin = -1, selectedSkin = -1, skill = -1, selectedSkill = -1;
        bool skinOwned = false, skillOwned = false;
        bool operator==(const Shown&) const = default;
    };
    Shown shown_;
    bool hintsWritten_ = false;
};

}  // namespace th
