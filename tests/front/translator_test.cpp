// The game's texts in the player's language: found as they stand or with their digits as "{}",
// put back in order; English and unknown texts as they are; the language the locales ask for.
#include "front/translator.h"

#include <gtest/gtest.h>

namespace th::front {
namespace {

Looks::Language Spanish() {
    return {"es",
            "Español",
            {{"Play", "Jugar"},
             {"Cash: {}", "Dinero: {}"},
             {"Kill {} Rats {}/{}", "Mata {} ratas {}/{}"},
             {"Next Reward: {}:{}:{}", "Próxima: {}:{}:{}"}}};
}

TEST(Translator, FindsATextAsItStandsOrByItsDigits) {
    const Looks::Language es = Spanish();
    Translator t;
    t.Use(&es);
    struct Case {
        const char* text;
        const char* drawn;
        bool missed;
    };
    const Case cases[] = {
        {"Play", "Jugar", false},
        {"Cash: 150", "Dinero: 150", false},
        {"Kill 3 Rats 0/3", "Mata 3 ratas 0/3", false},
        {"Next Reward: 23:05:09", "Próxima: 23:05:09", false},
        {"437", "437", false},       // a number is a number in every language
        {"Cash: ", "Cash: ", true},  // no digits: not the pattern
        {"Unknown words", "Unknown words", true},
        {"", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const int before = t.misses;
        EXPECT_EQ(t.Translate(c.text), c.drawn);
        EXPECT_EQ(t.misses - before, c.missed ? 1 : 0);
    }
    t.Use(nullptr);
    EXPECT_EQ(t.Translate("Play"), "Play");
}

TEST(Translator, ChoosesTheLanguageTheLocalesAskFor) {
    const std::vector<Looks::Language> languages = {{"en", "English", {}}, Spanish(), {"de", "Deutsch", {}}};
    struct Case {
        std::vector<std::string> locales;
        const char* chosen;
    };
    const Case cases[] = {
        {{"es-MX"}, "es"}, {{"de_AT", "en"}, "de"}, {{"fr", "de"}, "de"}, {{"fr"}, "en"},
        {{}, "en"},        {{"ES"}, "es"},          {{"est"}, "en"},      {{"deu"}, "en"},
    };
    for (const Case& c : cases) {
        const Looks::Language* l = Translator::Choose(languages, c.locales);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->code, c.chosen) << (c.locales.empty() ? "none" : c.locales[0]);
    }
}

}  // namespace
}  // namespace th::front
