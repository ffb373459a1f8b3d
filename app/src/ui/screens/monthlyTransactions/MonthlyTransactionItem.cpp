/*
 * Turns one transaction element into a list row by joining four of its children into a single
 * text. The children are picked by position, so their order in the answer is what the row depends
 * on.
 */
#include "ui/screens/monthlyTransactions/MonthlyTransactionItem.h"

#include "network/AnswerReader.h"
#include "platform/display/LayoutLibrary.h"
#include "platform/display/TextField.h"

#include <vector>

namespace {

// A transaction with fewer children shows empty lines where they are missing.
std::string childText(const std::vector<AnswerNode>& children, std::size_t position)
{
    // Positions count from 1, hence the subtraction; a position equal to the size is the last
    // child.
    return position <= children.size() ? children[position - 1].text() : std::string();
}

}  // namespace

std::shared_ptr<MonthlyTransactionItem> MonthlyTransactionItem::make(const AnswerNode& transaction)
{
    auto item = platform::LayoutLibrary::instance().create<MonthlyTransactionItem>(layoutName);
    item->txtInfo().setText(info(transaction));
    return item;
}

std::string MonthlyTransactionItem::info(const AnswerNode& transaction)
{
    // Children "May 3", "100", "09171234567", "Done" give the lines "P100", "Done", "May 3" and
    // "09171234567".
    const std::vector<AnswerNode> children = transaction.elements();
    return "P" + childText(children, 2) + "\n" + childText(children, 4) + "\n" + childText(children, 1) + "\n" +
           childText(children, 3);
}

void MonthlyTransactionItem::built()
{
    txtInfo_ = &part<platform::TextField>("txtInfo");
    txtInfo_->setMultiline(true);
}
