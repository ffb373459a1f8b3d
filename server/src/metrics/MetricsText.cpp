/*
 * Appends metric families to one growing text. family() writes the two header lines and must come
 * before sample() or histogram() for the same name, since neither writes headers. Both turn their
 * values into text and hand them to line(), the one place where labels are laid out and escaped.
 */
#include "metrics/MetricsText.h"

#include <charconv>
#include <cmath>

namespace velmora {

namespace {

// Help texts escape backslash and line feed; label values the double quote as well.
void appendEscaped(std::string& out, std::string_view text, bool quote)
{
    for (const char c : text) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '"' && quote) {
            out += "\\\"";
        } else {
            out += c;
        }
    }
}

std::string number(double value)
{
    // std::to_chars would write "inf" and "nan", which is not how the format spells them.
    if (std::isinf(value)) return value > 0 ? "+Inf" : "-Inf";
    if (std::isnan(value)) return "NaN";
    // Counts as whole numbers (1000000, not 1e+06).
    if (value == std::trunc(value) && std::fabs(value) < 9e15) return std::to_string(static_cast<std::int64_t>(value));
    // The shortest form of a double takes at most 24 characters; `end` gives the length, as
    // to_chars writes no terminator.
    char text[32];
    // The shortest text that reads back as the same number: 0.0005, not 0.00050000000000000001.
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::general).ptr;
    return {text, end};
}

}  // namespace

void MetricsText::family(std::string_view name, std::string_view type, std::string_view help)
{
    text_ += "# HELP ";
    text_ += name;
    text_ += ' ';
    appendEscaped(text_, help, false);
    text_ += "\n# TYPE ";
    text_ += name;
    text_ += ' ';
    text_ += type;
    text_ += '\n';
}

void MetricsText::sample(std::string_view name, const Labels& labels, double value)
{
    line(name, labels, number(value));
}

void MetricsText::histogram(std::string_view name, const Labels& labels, const LatencyHistogram::Snapshot& snapshot)
{
    const std::string bucket = std::string(name) + "_bucket";
    // A copy, so that "le" stands on the bucket lines only and _sum and _count keep the caller's
    // labels.
    Labels withBound = labels;
    withBound.emplace_back("le", "");
    std::uint64_t cumulative = 0;
    for (std::size_t i = 0; i < snapshot.buckets.size(); ++i) {
        // Buckets of 2, 0 and 1 come out as 2, 2 and 3.
        cumulative += snapshot.buckets[i];
        withBound.back().second =
            i < LatencyHistogram::kBounds.size() ? number(LatencyHistogram::kBounds[i]) : std::string("+Inf");
        line(bucket, withBound, std::to_string(cumulative));
    }
    line(std::string(name) + "_sum", labels, number(snapshot.sumSeconds));
    // The running total is also the +Inf bucket's value, so the two agree as the format requires.
    line(std::string(name) + "_count", labels, std::to_string(cumulative));
}

void MetricsText::line(std::string_view name, const Labels& labels, std::string_view value)
{
    text_ += name;
    if (!labels.empty()) {
        text_ += '{';
        for (std::size_t i = 0; i < labels.size(); ++i) {
            if (i > 0) text_ += ',';
            text_ += labels[i].first;
            text_ += "=\"";
            appendEscaped(text_, labels[i].second, true);
            text_ += '"';
        }
        text_ += '}';
    }
    text_ += ' ';
    text_ += value;
    text_ += '\n';
}

}  // namespace velmora
