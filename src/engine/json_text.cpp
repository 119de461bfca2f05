/*
 * Escapes text by dumping it as a one-string JSON value.
 */
#include "engine/json_text.h"

#include <nlohmann/json.hpp>

namespace th {

std::string JsonString(std::string_view text) {
    // The default error handler, strict, would throw on invalid UTF-8.
    return nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace th
