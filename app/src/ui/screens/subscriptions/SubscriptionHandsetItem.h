#pragma once
// One handset of the wizard's handset grid: a product tile (picture fitted into its frame,
// name, "P " + price) with the handset's id and two looks, 1 normal and 2 selected. A quick tap
// selects it among the grid's tiles. Its web page (`myURL`) is kept but not opened: choosing a
// handset must not leave the app.

#include "ui/screens/mercavo/MercavoItem.h"

class SubscriptionHandsetItem : public MercavoItem {
public:
    static constexpr const char* layoutName = "SubscriptionHandsetItem";

    static std::shared_ptr<SubscriptionHandsetItem> make(std::string id, const std::string& itemName,
                                                         const std::string& itemPrice, const std::string& itemURL,
                                                         const std::string& imageURL);

    const std::string& id() const { return id_; }
    bool selected() const;

private:
    std::string id_;
};
