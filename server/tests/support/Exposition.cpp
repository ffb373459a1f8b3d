/*
 * Parses a page in the Prometheus text format and collects the faults it finds in problems_
 * instead of stopping at the first. The constructor reads line by line: comments fill helps_ and
 * types_, other lines become samples. Samples are checked against the types read so far, so their
 * order on the page matters. Histograms are checked last, when their series are complete, and
 * type() and value() then answer from what was gathered.
 */
#include "support/Exposition.h"

#include <cmath>
#include <cstdlib>
#include <regex>
#include <sstream>

namespace velmora::test {

namespace {

const std::regex kName("[a-zA-Z_:][a-zA-Z0-9_:]*");

// Gives the name under which HELP and TYPE are declared. With wait declared as a histogram,
// wait_bucket belongs to wait; a counter called retry_count keeps its own name, because no
// histogram retry exists.
std::string familyOf(const std::string& name, const std::map<std::string, std::string>& types)
{
    for (const char* suffix : {"_bucket", "_sum", "_count"}) {
        const std::string s(suffix);
        if (name.size() > s.size() && name.ends_with(s)) {
            const std::string base = name.substr(0, name.size() - s.size());
            const auto it = types.find(base);
            if (it != types.end() && it->second == "histogram") return base;
        }
    }
    return name;
}

// strtod stops at the first character it cannot use, so the end pointer must reach the end of the
// text: "1.5x" clears ok. The two infinities leave ok as it was, so callers set it to true
// beforehand.
double parseValue(const std::string& text, bool& ok)
{
    if (text == "+Inf") return HUGE_VAL;
    if (text == "-Inf") return -HUGE_VAL;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    ok = !text.empty() && end == text.c_str() + text.size();
    return value;
}

}  // namespace

Exposition::Exposition(const std::string& text)
{
    if (!text.empty() && text.back() != '\n') problems_.push_back("the page does not end in a line feed");
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty()) continue;
        if (line.front() == '#')
            readComment(line);
        else
            readSample(line);
    }
    checkHistograms();
}

void Exposition::readComment(const std::string& line)
{
    std::smatch match;
    static const std::regex kComment("# (HELP|TYPE) ([a-zA-Z_:][a-zA-Z0-9_:]*) (.*)");
    // Other comments are allowed by the format and carry nothing to check.
    if (!std::regex_match(line, match, kComment)) return;
    const std::string name = match[2];
    auto& seen = match[1] == "HELP" ? helps_ : types_;
    // A repeated declaration is reported, and the later text then replaces the earlier one.
    if (seen.count(name)) problems_.push_back(std::string(match[1]) + " twice for " + name);
    seen[name] = match[3];
    if (match[1] == "TYPE" &&
        !std::regex_match(std::string(match[3]), std::regex("counter|gauge|histogram|summary|untyped")))
        problems_.push_back("unknown type in: " + line);
}

void Exposition::readSample(const std::string& line)
{
    Sample sample;
    std::size_t at = 0;
    while (at < line.size() && line[at] != '{' && line[at] != ' ') ++at;
    sample.name = line.substr(0, at);
    // Returning here drops the sample after noting the problem, as the returns below do, so a
    // malformed line never reaches value() or the histogram check.
    if (!std::regex_match(sample.name, kName)) return problems_.push_back("bad metric name in: " + line);
    if (at < line.size() && line[at] == '{') {
        ++at;
        while (at < line.size() && line[at] != '}') {
            // Looks for the equals sign together with the opening quote; the label name is what
            // lies between the current position and there. Reading the value then starts two
            // characters further on.
            const auto equals = line.find("=\"", at);
            if (equals == std::string::npos) return problems_.push_back("bad labels in: " + line);
            const std::string label = line.substr(at, equals - at);
            if (!std::regex_match(label, std::regex("[a-zA-Z_][a-zA-Z0-9_]*")))
                return problems_.push_back("bad label name in: " + line);
            std::string value;
            for (at = equals + 2; at < line.size() && line[at] != '"'; ++at) {
                if (line[at] != '\\') {
                    value += line[at];
                    continue;
                }
                // Steps onto the character after the backslash. A line that ends there gives a
                // null character, which falls through to the bad escape. Otherwise \n becomes a
                // line feed, and an escaped quote does not end the value.
                const char next = ++at < line.size() ? line[at] : '\0';
                if (next == 'n')
                    value += '\n';
                else if (next == '\\' || next == '"')
                    value += next;
                else
                    return problems_.push_back("bad escape in: " + line);
            }
            // The loop above ends either on the closing quote or at the end of the line; in the
            // latter case the quote was missing.
            if (at >= line.size()) return problems_.push_back("unterminated label in: " + line);
            if (sample.labels.count(label)) problems_.push_back("label twice in: " + line);
            sample.labels[label] = value;
            ++at;
            // Skips the comma before the next label. In {a="1",b="2"} the position is then at b,
            // and after the second value at the closing brace.
            if (at < line.size() && line[at] == ',') ++at;
        }
        // Steps over the closing brace. If it was missing, the position is now past the end of the
        // line and the next check reports it.
        ++at;
    }
    if (at >= line.size() || line[at] != ' ') return problems_.push_back("no value in: " + line);
    bool ok = true;
    // Everything after the single space must be the number, so a line with a timestamp behind its
    // value is reported as bad.
    sample.value = parseValue(line.substr(at + 1), ok);
    if (!ok) return problems_.push_back("bad value in: " + line);
    const std::string family = familyOf(sample.name, types_);
    // A sample without its declarations is reported but still kept, so value() can find it.
    if (!types_.count(family) || !helps_.count(family)) problems_.push_back("no HELP and TYPE before: " + line);
    samples_.push_back(std::move(sample));
}

void Exposition::checkHistograms()
{
    for (const auto& [family, type] : types_) {
        if (type != "histogram") continue;
        // Series of the family by their labels other than le.
        std::map<std::map<std::string, std::string>, std::vector<std::pair<double, double>>> buckets;
        for (const auto& sample : samples_) {
            if (sample.name != family + "_bucket") continue;
            auto labels = sample.labels;
            // The le label holds the bucket's upper bound. It is taken out before grouping, so
            // buckets that differ in nothing else form one series, in the order of the page.
            bool ok = labels.count("le") > 0;
            const double bound = ok ? parseValue(labels["le"], ok) : 0;
            if (!ok) problems_.push_back(family + ": a bucket without a numeric le");
            labels.erase("le");
            buckets[labels].emplace_back(bound, sample.value);
        }
        for (const auto& [labels, series] : buckets) {
            // Bounds must rise strictly, while counts may stay equal because each bucket includes
            // those below it. Bounds 1, 5, +Inf with counts 2, 4, 4 pass; counts 2, 1, 4 do not.
            for (std::size_t i = 1; i < series.size(); ++i)
                if (series[i].first <= series[i - 1].first || series[i].second < series[i - 1].second)
                    problems_.push_back(family + ": buckets not rising and cumulative");
            // The +Inf bucket takes in each observation, so its count must equal the _count sample
            // with the same labels. In the example above that is 4.
            if (series.empty() || series.back().first != HUGE_VAL)
                problems_.push_back(family + ": the last bucket is not +Inf");
            else if (value(family + "_count", labels) != series.back().second)
                problems_.push_back(family + ": _count differs from the +Inf bucket");
            bool hasSum = false;
            // The sum may have any value, so its presence under the same labels is all that is
            // checked.
            for (const auto& sample : samples_) hasSum |= sample.name == family + "_sum" && sample.labels == labels;
            if (!hasSum) problems_.push_back(family + ": no _sum");
        }
    }
}

std::string Exposition::type(const std::string& family) const
{
    const auto it = types_.find(family);
    return it == types_.end() ? std::string() : it->second;
}

// The labels must match completely, not just in part. A missing sample gives 0, the same as a
// sample whose value is 0.
double Exposition::value(const std::string& name, const std::map<std::string, std::string>& labels) const
{
    for (const auto& sample : samples_)
        if (sample.name == name && sample.labels == labels) return sample.value;
    return 0;
}

}  // namespace velmora::test
