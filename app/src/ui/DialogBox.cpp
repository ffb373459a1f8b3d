#include "ui/DialogBox.h"

#include "Globals.h"
#include "network/ServerAccess.h"
#include "platform/display/Stage.h"
#include "platform/display/TextField.h"
#include "ui/ScrollableArea.h"

#include <cmath>

using platform::Event;
using platform::EventType;
using platform::TextField;

namespace {

// Fade-in step per frame while a dialog shows.
constexpr double fadeStep = 0.25;
// Layout units: the notice's message hangs from this line; the agreement's parts are spaced.
constexpr double noticeMessageLine = 275;
constexpr double noticeTitleGap = 12;
constexpr double agreementGap = 30;
// Looks of the agreement's check box.
constexpr int ticked = 1;
constexpr int unticked = 2;

}  // namespace

void DialogBox::Callback::operator()(const std::any* param) const
{
    if (param && withParam_)
        withParam_(*param);
    else if (plain_)
        plain_();
    else if (withParam_)
        withParam_(std::any{});
}

void DialogBox::Armed::arm(platform::Element& element, EventType type, std::function<void()> handler)
{
    disarm();
    element_ = element.weak_from_this();
    id_ = element.on(type, [handler = std::move(handler)](Event&) { handler(); });
}

void DialogBox::Armed::disarm()
{
    if (auto element = element_.lock()) element->off(id_);
    element_.reset();
    id_ = 0;
}

DialogBox::DialogBox()
{
    setVisible(false);
    setAlpha(0);
    // Runs while the panel is on the stage; the listener lives on the panel itself.
    on(EventType::Frame, [this](Event&) { fade(); });
    Globals::dialogBox = this;
    // Through the registration, so a box that is gone is never called.
    ServerAccess::setNoticeHandler([](const std::string& message) {
        if (Globals::dialogBox) Globals::dialogBox->displayMessage(message, "");
    });
}

DialogBox::~DialogBox()
{
    if (Globals::dialogBox == this) Globals::dialogBox = nullptr;
}

void DialogBox::onAdded()
{
    if (findPart("msgContainer")) showInContainer(area_, "msgContainer");
}

void DialogBox::fade()
{
    if (!isActive_) {
        setVisible(false);
        setAlpha(0);
        return;
    }
    setVisible(true);
    if (alpha() < 1) setAlpha(alpha() + fadeStep);
    centreOnStage();
}

void DialogBox::centreOnStage()
{
    // The cards are laid out around the middle of the design height.
    if (const platform::Stage* s = stage()) setY(std::round((s->stageHeight() - designHeight() * scaleY()) / 2));
}

ScrollableArea* DialogBox::messageArea(int look) const
{
    switch (look) {
        case Message:
        case Question:
            return area_.get();
        case UntitledQuestion:
            return area2_.get();
        case Agreement:
            return area3_.get();
        default:
            return nullptr;
    }
}

const char* DialogBox::lookName(int look)
{
    switch (look) {
        case Message:
            return "message";
        case Question:
            return "question";
        case Notice:
            return "notice";
        case UntitledQuestion:
            return "untitled-question";
        case Agreement:
            return "agreement";
        default:
            return "none";
    }
}

namespace {

// Where each look keeps its title and message ("" where it has none).
struct Texts {
    const char* title;
    const char* message;
};

Texts textsOf(int look)
{
    switch (look) {
        case DialogBox::Message:
        case DialogBox::Question:
            return {"msgContainer/txtTitle", "msgContainer/txtMessage"};
        case DialogBox::Notice:
            return {"txtTitle", "txtMessage"};
        case DialogBox::UntitledQuestion:
            return {"", "msgContainer2/txtMessage"};
        case DialogBox::Agreement:
            return {"msgContainer3/txtTitle", "msgContainer3/txtMessage"};
        default:
            return {"", ""};
    }
}

}  // namespace

std::string DialogBox::shownTitle()
{
    const char* path = textsOf(currentLook()).title;
    return *path ? part<TextField>(path).text() : std::string();
}

std::string DialogBox::shownMessage()
{
    const char* path = textsOf(currentLook()).message;
    return *path ? part<TextField>(path).text() : std::string();
}

void DialogBox::open(Look look)
{
    gotoLook(look);
    isActive_ = true;
}

void DialogBox::showInContainer(std::shared_ptr<ScrollableArea>& area, const char* container)
{
    platform::ElementPtr target = partPtr(container);
    if (!target) part(container);  // throws, naming the layout, the look and the part
    if (!area) {
        // The area takes the container's place and size in the layout, beneath everything.
        area = std::make_shared<ScrollableArea>();
        area->setPosition(target->x(), target->y());
        area->setWidth(target->width());
        area->setHeight(target->height());
        area->scrollsY = true;
        addChildAt(area, 0);
        area->updateSelf();
    }
    // Setting the target again brings the container back to the top: a new message starts
    // unscrolled. The message and question looks each hold their own container.
    area->setTarget(target);
    area->moveY = 0;
    // The finger moves in screen pixels, the content in the panel's units.
    area->scale = scaleY();
}

TextField& DialogBox::messageField(const std::string& path)
{
    auto& field = part<TextField>(path);
    // Wrapping first: auto-size then keeps the field's width and grows it downwards.
    field.setWordWrap(true);
    field.setMultiline(true);
    field.setAutoSize(TextField::AutoSize::Left);
    return field;
}

void DialogBox::remember(Callback callback, std::any param)
{
    functionOption1_ = std::move(callback);
    tempParam_ = std::move(param);
}

bool DialogBox::displayMessage(const std::string& strMessage, const std::string& strTitle)
{
    if (isActive_) return false;
    open(Message);
    showInContainer(area_, "msgContainer");
    part<TextField>("msgContainer/txtTitle").setText(strTitle);
    messageField("msgContainer/txtMessage").setText(strMessage);
    okButton_.arm(part("btnOk"), EventType::Press, [this] { ok(); });
    return true;
}

bool DialogBox::displayMessage_(const std::string& strMessage, const std::string& strTitle)
{
    if (isActive_) return false;
    open(Notice);
    auto& title = part<TextField>("txtTitle");
    title.setText(strTitle);
    auto& message = part<TextField>("txtMessage");
    message.setWordWrap(true);
    message.setMultiline(true);
    message.setAutoSize(TextField::AutoSize::Center);
    message.setText(strMessage);
    message.setY(noticeMessageLine - title.textHeight() / 2);
    // The title sits just above the message, however many lines either takes.
    title.setY(message.y() - noticeTitleGap - title.height());
    okButton_.arm(part("btnOk"), EventType::Press, [this] { ok(); });
    return true;
}

void DialogBox::yesNo(const std::string& strMessage, Callback returnOption1, std::any param,
                      const std::string& strTitle)
{
    if (isActive_) return;
    open(Question);
    showInContainer(area_, "msgContainer");
    part<TextField>("msgContainer/txtTitle").setText(strTitle);
    messageField("msgContainer/txtMessage").setText(strMessage);
    yesButton_.arm(part("btnOption1"), EventType::Press, [this] { onOption1(); });
    noButton_.arm(part("btnOption2"), EventType::Press, [this] { onOption2(); });
    remember(std::move(returnOption1), std::move(param));
}

void DialogBox::yesNo2(const std::string& strMessage, Callback returnOption1, std::any param, const std::string&)
{
    if (isActive_) return;
    open(UntitledQuestion);
    showInContainer(area2_, "msgContainer2");
    messageField("msgContainer2/txtMessage").setText(strMessage);
    yesButton_.arm(part("btn2Option1"), EventType::Tap, [this] { on2Option1(); });
    noButton_.arm(part("btn2Option2"), EventType::Tap, [this] { onOption2(); });
    remember(std::move(returnOption1), std::move(param));
}

void DialogBox::yesNo3(const std::string& strMessage, Callback returnOption1, std::any param,
                       const std::string& strTitle, const std::string& menu1, const std::string& menu2)
{
    if (isActive_) return;
    open(Agreement);
    showInContainer(area3_, "msgContainer3");
    part<TextField>("msgContainer3/txtTitle").setText(strTitle);
    auto& message = messageField("msgContainer3/txtMessage");
    message.setHtmlText(strMessage);
    auto& checkBox = part("msgContainer3/checkBox");
    checkBox_.arm(checkBox, EventType::Tap, [this] { check(); });
    part<platform::Symbol>("msgContainer3/checkBox/chkRememberMe").gotoLook(unticked);
    part("msgContainer3/btnHolder/blur").setVisible(true);
    checkBox.setY(message.y() + message.textHeight() + agreementGap);
    auto& holder = part("msgContainer3/btnHolder");
    holder.setY(checkBox.y() + checkBox.height() + agreementGap);
    yesButton_.arm(part("msgContainer3/btnHolder/btnOption1"), EventType::Press, [this] { onOption1(); });
    noButton_.arm(part("msgContainer3/btnHolder/btnOption2"), EventType::Press, [this] { onOption2(); });
    part<TextField>("msgContainer3/btnHolder/yesText").setText(menu1);
    part<TextField>("msgContainer3/btnHolder/noText").setText(menu2);
    remember(std::move(returnOption1), std::move(param));
}

void DialogBox::choose(const std::string& strMessage, const std::string& strTitle, const std::string& label1,
                       std::function<void()> option1, const std::string& label2, std::function<void()> option2)
{
    if (isActive_) return;
    open(Question);
    showInContainer(area_, "msgContainer");
    part<TextField>("msgContainer/txtTitle").setText(strTitle);
    messageField("msgContainer/txtMessage").setText(strMessage);
    labelQuestion(label1, label2);
    yesButton_.arm(part("btnOption1"), EventType::Press, [this] { onOption1(); });
    noButton_.arm(part("btnOption2"), EventType::Press, [this] { onChoice2(); });
    remember(std::move(option1), {});
    functionOption2_ = std::move(option2);
}

namespace {

constexpr const char* questionLabels[] = {"btnOption1/txtLabel", "btnOption2/txtLabel"};

}  // namespace

void DialogBox::labelQuestion(const std::string& label1, const std::string& label2)
{
    if (layoutLabels_.empty())
        for (const char* path : questionLabels) layoutLabels_.push_back(part<TextField>(path).text());
    part<TextField>(questionLabels[0]).setText(label1);
    part<TextField>(questionLabels[1]).setText(label2);
}

void DialogBox::restoreLabels()
{
    functionOption2_ = {};
    if (layoutLabels_.empty()) return;
    part<TextField>(questionLabels[0]).setText(layoutLabels_[0]);
    part<TextField>(questionLabels[1]).setText(layoutLabels_[1]);
    layoutLabels_.clear();
}

void DialogBox::ok()
{
    isActive_ = false;
    okButton_.disarm();
}

void DialogBox::answerYes(bool withParam)
{
    // Everything is put away before the callback runs, so a callback that opens another
    // question keeps that question's callback and buttons.
    Callback callback = std::move(functionOption1_);
    functionOption1_ = {};
    std::any param = std::move(tempParam_);
    tempParam_.reset();
    yesButton_.disarm();
    noButton_.disarm();
    if (!callback) return;
    callback(withParam && param.has_value() ? &param : nullptr);
}

void DialogBox::dismiss()
{
    for (Armed* button : {&okButton_, &yesButton_, &noButton_, &checkBox_}) button->disarm();
    functionOption1_ = {};
    tempParam_.reset();
    restoreLabels();
    isActive_ = false;
}

// Yes of the question and of the agreement: the callback gets the parameter when one was given.
void DialogBox::onOption1()
{
    isActive_ = false;
    restoreLabels();
    answerYes(true);
}

// No of every question: nothing runs.
void DialogBox::onOption2()
{
    yesButton_.disarm();
    noButton_.disarm();
    isActive_ = false;
}

// The second action of a choice, run after the dialog is put away.
void DialogBox::onChoice2()
{
    std::function<void()> action = std::move(functionOption2_);
    onOption2();
    restoreLabels();
    if (action) action();
}

// Yes of the untitled question: the callback always runs without an argument.
void DialogBox::on2Option1()
{
    isActive_ = false;
    answerYes(false);
}

void DialogBox::check()
{
    auto& box = part<platform::Symbol>("msgContainer3/checkBox/chkRememberMe");
    const bool nowTicked = box.currentLook() != ticked;
    box.gotoLook(nowTicked ? ticked : unticked);
    part("msgContainer3/btnHolder/blur").setVisible(!nowTicked);
}
