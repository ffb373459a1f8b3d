#pragma once
// One load transaction: four lines in one text (amount, status, date, number loaded), drawn at
// the design width and scaled to the screen width. Two looks, used alternately down the list.

#include "DisplayObject.h"

#include <memory>
#include <string>

class AnswerNode;
namespace platform {
class TextField;
}

class MonthlyTransactionItem : public DisplayObject {
public:
    static constexpr const char* layoutName = "MonthlyTransactionItem";

    // A row for one transaction, whose child elements are read by position only: the second
    // is the amount; the first, third and fourth are shown as they are.
    static std::shared_ptr<MonthlyTransactionItem> make(const AnswerNode& transaction);
    static std::string info(const AnswerNode& transaction);

    platform::TextField& txtInfo() const { return *txtInfo_; }

protected:
    void built() override;

private:
    platform::TextField* txtInfo_ = nullptr;
};
