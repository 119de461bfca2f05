/*
 * Swaps a text for its translation through a hash table keyed by the English. Use fills the table
 * with copies of one language's entries, and Translate looks a text up as it stands, then with its
 * digit runs replaced. Choose picks a language from the player's locales and touches no state; an
 * empty table turns translation off.
 */
#include "front/translator.h"

#include <algorithm>
#include <cctype>

namespace th::front {

void Translator::Use(const Looks::Language* language) {
    const std::string code = language ? language->code : std::string();
    // The same code keeps the table as it is, even if the language's strings have changed; null
    // still gets through while entries remain, to clear them.
    if (code == code_ && (language || table_.empty())) return;
    code_ = code;
    table_.clear();
    if (!language) return;
    table_.reserve(language->strings.size());
    for (const auto& [english, translated] : language->strings) table_.emplace(english, translated);
    key_.reserve(256);
    out_.reserve(256);
    digits_.reserve(16);
}

std::string_view Translator::Translate(std::string_view text) {
    if (table_.empty() || text.empty()) return text;
    if (const auto it = table_.find(text); it != table_.end()) return it->second;
    // Its digits standing for "{}".
    key_.clear();
    digits_.clear();
    for (size_t i = 0; i < text.size();) {
        if (std::isdigit(static_cast<unsigned char>(text[i]))) {
            size_t j = i;
            while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
            // Views into `text`, not copies: "1.50" gives the key "{}.{}" with "1" and "50".
            digits_.push_back(text.substr(i, j - i));
            key_ += "{}";
            i = j;
        } else {
            key_ += text[i++];
        }
    }
    // Without digits the key equals the text, which has already failed to match.
    const auto it = digits_.empty() ? table_.end() : table_.find(std::string_view(key_));
    if (it == table_.end()) {
        if (std::any_of(text.begin(), text.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); })) {
            ++misses;
            lastMiss.assign(text);
        }
        return text;
    }
    out_.clear();
    size_t next = 0;
    const std::string& pattern = it->second;
    for (size_t i = 0; i < pattern.size(); ++i) {
        // A "{}" beyond the digits found stays as written.
        if (pattern.compare(i, 2, "{}") == 0 && next < digits_.size()) {
            out_ += digits_[next++];
            ++i;
        } else {
            out_ += pattern[i];
        }
    }
    return out_;
}

const Looks::Language* Translator::Choose(const std::vector<Looks::Language>& languages,
                                          const std::vector<std::string>& locales) {
    if (languages.empty()) return nullptr;
    for (const std::string& locale : locales) {
        for (const Looks::Language& l : languages) {
            if (l.code.empty() || locale.size() < l.code.size()) continue;
            bool same = true;
            for (size_t i = 0; i < l.code.size() && same; ++i)
                same = std::tolower(static_cast<unsigned char>(locale[i])) == l.code[i];
            // The code must end where a part of the locale ends: "es" takes "es-MX" but not "est".
            // Only the locale is lowered, so codes must be lower case to match.
            const bool whole =
                locale.size() == l.code.size() || locale[l.code.size()] == '-' || locale[l.code.size()] == '_';
            if (same && whole) return &l;
        }
    }
    return &languages.front();
}

}  // namespace th::front
