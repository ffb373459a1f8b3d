/*
 * Checks staff text before it is stored: optional trims it and tests length and characters, and
 * require adds that something must be left.
 */
#include "services/agency/DeskText.h"

#include "http/TextCheck.h"
#include "services/agency/DeskError.h"

namespace velmora {

namespace {

std::string_view trimmed(std::string_view text)
{
    constexpr std::string_view blanks = " \t\r\n";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace

std::string DeskText::optional(std::string_view text, std::string_view what, std::size_t maxBytes)
{
    const std::string_view kept = trimmed(text);
    // The limit applies after trimming and counts bytes, not letters, so an accented letter in
    // UTF-8 uses two or more.
    if (kept.size() > maxBytes)
        throw DeskError("The " + std::string(what) + " is too long (at most " + std::to_string(maxBytes) + " bytes).");
    if (!TextCheck::isClean(kept))
        throw DeskError("The " + std::string(what) + " holds characters that cannot be stored.");
    return std::string(kept);
}

std::string DeskText::require(std::string_view text, std::string_view what, std::size_t maxBytes)
{
    // Emptiness is tested on the trimmed result, so text of blanks alone counts as missing.
    std::string kept = optional(text, what, maxBytes);
    if (kept.empty()) throw DeskError("The " + std::string(what) + " is missing.");
    return kept;
}

}  // namespace velmora
