#pragma once
// The rows of an open conversation and where each stands in it, with no bubble for any: a
// thread of thousands keeps only these and builds bubbles for the rows near the screen. A row
// takes its measured height once its bubble has been built (kept by message id, so a rebuilt
// list does not measure again) and an estimate until then.

#include <cstddef>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class ThreadRows {
public:
    struct Row {
        std::string id;
        bool own = false;
        bool notSent = false;
        bool uploaded = false;
    };

    explicit ThreadRows(double spacing) : spacing_(spacing) {}

    // The height of a row not measured yet.
    void setEstimate(double height) { estimate_ = height; }
    // Replaces the rows; heights measured before stay with their message ids.
    void assign(std::vector<Row> rows);
    std::size_t size() const { return rows_.size(); }
    const Row& operator[](std::size_t i) const { return rows_[i]; }
    bool has(const std::string& id) const;
    bool measured(std::size_t i) const;
    // Records row i's measured height; gives whether its place in the thread changed.
    bool setMeasured(std::size_t i, double height);
    // Places every row again after heights changed.
    void recompute();

    // The row's top, from the top of the first row's gap; spacing above each row.
    double top(std::size_t i) const { return tops_[i] + spacing_; }
    double height(std::size_t i) const { return tops_[i + 1] - tops_[i] - spacing_; }
    // Every row with the gap above it.
    double contentHeight() const { return tops_.back(); }
    // The rows [first, last) that reach into [from, to).
    std::pair<std::size_t, std::size_t> within(double from, double to) const;

private:
    double heightOf(const Row& row) const;
    static std::string key(const Row& row);

    double spacing_;
    double estimate_ = 0;
    std::vector<Row> rows_;
    std::vector<double> tops_{0};
    // A refused row shows its state below it, so the height belongs to the id and that state.
    std::unordered_map<std::string, double> measured_;
};
