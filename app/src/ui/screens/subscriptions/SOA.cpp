/*
 * Lists the payments of one subscription on a panel that slides in from the right. show() empties
 * the list, records the id and sets a flag; the frame listener does the moving by that flag.
 * Payments come in one at a time through addPayment(), after show(), and scroll in an area made
 * when the panel is added.
 */
#include "ui/screens/subscriptions/SOA.h"

#include "Globals.h"
#include "platform/display/Container.h"
#include "ui/Easing.h"
#include "ui/ScrollableArea.h"
#include "ui/screens/subscriptions/SOAPaymentItem.h"

void SOA::built()
{
    paymentListContainer_ = &part<platform::Container>("paymentListContainer");
    emptyNote_ = &part("emptyNote");
    backdrop_ = &part("backdrop");
    part("btnReturn").on(platform::EventType::Press, [this](platform::Event&) { hide(); });
    on(platform::EventType::Frame, [this](platform::Event&) { slide(); });
}

void SOA::onAdded()
{
    // Lengths here are design units of the scaled screen.
    const double windowHeight = Globals::windowHeight / Globals::scale;
    backdrop_->setHeight(windowHeight);
    scrollArea_ = std::make_shared<ScrollableArea>();
    scrollArea_->setWidth(designWidth);
    // The area reaches from the list's top to the window's bottom: 800 units with the list at 150
    // leave 650.
    scrollArea_->setHeight(windowHeight - paymentListContainer_->y());
    scrollArea_->setPosition(paymentListContainer_->x(), paymentListContainer_->y());
    scrollArea_->scrollsY = true;
    scrollArea_->scale = Globals::scale;
    addChild(scrollArea_);
    scrollArea_->updateSelf();
    scrollArea_->setTarget(paymentListContainer_->shared_from_this());
}

void SOA::show(const std::string& id)
{
    clearPayments();
    subscriptionId_ = id;
    showMe_ = true;
}

void SOA::addPayment(const std::string& amount, const std::string& date, const std::string& details)
{
    auto row = SOAPaymentItem::make(amount, date, details);
    // Counted before the row is stored, so the first lands at 0; with rows 40 high the fourth
    // lands at 120. Rows are taken to be equally high.
    row->setY(row->height() * static_cast<double>(payments_.size()));
    payments_.push_back(row);
    paymentListContainer_->addChild(row);
    emptyNote_->setVisible(false);
}

void SOA::clearPayments()
{
    for (const auto& row : payments_) paymentListContainer_->removeChild(row.get());
    payments_.clear();
    emptyNote_->setVisible(true);
}

// Slides in from the right, halving the way each frame until it lands; hides at once, one width
// to the right.
void SOA::slide()
{
    if (showMe_)
        setX(easing::towards(x(), 0, 0.5, easing::restPixels));
    else
        setX(designWidth);
}
