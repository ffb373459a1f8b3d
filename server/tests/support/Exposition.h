#pragma once

#include <map>
#include <string>
#include <vector>

namespace velmora::test {

// A page in the Prometheus text format, read strictly: every sample's family has HELP and TYPE
// before it, label values are unescaped, and each histogram's buckets rise to +Inf and agree with
// its _count. What breaks a rule is listed in problems().
class Exposition {
public:
    struct Sample {
        std::string name;
        std::map<std::string, std::string> labels;
        double value = 0;
    };

    explicit Exposition(const std::string& text);

    [[nodiscard]] const std::vector<std::string>& problems() const { return problems_; }
    [[nodiscard]] const std::vector<Sample>& samples() const { return samples_; }
    [[nodiscard]] std::string type(const std::string& family) const;
    // The value of the sample with that name and exactly those labels; 0 when there is none.
    [[nodiscard]] double value(const std::string& name, const std::map<std::string, std::string>& labels = {}) const;

private:
    void readComment(const std::string& line);
    void readSample(const std::string& line);
    void checkHistograms();

    std::map<std::string, std::string> types_;
    std::map<std::string, std::string> helps_;
    std::vector<Sample> samples_;
    std::vector<std::string> problems_;
};

}  // namespace velmora::test
