// The game's texts in the player's language, as they are drawn: the widgets, toasts and traces
// keep the game's English, and the window turns each text into the chosen language only when it
// draws it. A text is found as it stands, or with each run of digits standing for "{}" ("Cash: 150"
// is "Cash: {}"), the digits then put back in order. A text the language has no entry for is drawn
// as it is. Allocates nothing once its buffers have grown to the longest text.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "game/view/looks.h"

namespace th::front {

class Translator {
public:
    // Draws in `language` (none, or English: as written).
    void Use(const Looks::Language* language);
    const std::string& Code() const { return code_; }
    // `text` in the language; valid until the next call.
    std::string_view Translate(std::string_view text);
    // The texts with letters that the language had no entry for, since the count was cleared, and
    // the last of them (tests read them: every text the game draws has its translation).
    int misses = 0;
    std::string lastMiss;

    // The language of `languages` that the player's locales (best first, "es-MX", "de_AT", "en")
    // ask for: the first whose code one of them starts with; English (the first) when none does.
    static const Looks::Language* Choose(const std::vector<Looks::Language>& languages,
                                         const std::vector<std::string>& locales);

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, std::string, Hash, std::equal_to<>> table_;
    std::string code_;
    std::string key_, out_;
    std::vector<std::string_view> digits_;
};

}  // namespace th::front
