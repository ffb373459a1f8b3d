/*
 * Shapes a chat bubble around its text and lets taps toggle the status line under it. make()
 * depends on its order: the texts are set before layOut() measures them, draw() builds the outline
 * from the resulting text box, and placeStatus() hangs the status below that. A later status
 * change repeats only the last step, since the outline does not depend on it. Once statusKept_ is
 * set, taps and pointer moves no longer affect the status.
 */
#include "ui/screens/messenger/Message.h"

#include "Globals.h"
#include "platform/display/LayoutLibrary.h"
#include "platform/display/TextField.h"

using platform::TextField;

std::shared_ptr<Message> Message::make(const std::string& message, const std::string& status, bool left,
                                       double maxWidth, const std::string& messageID)
{
    auto bubble = platform::LayoutLibrary::instance().create<Message>(layoutName);
    bubble->messageID = messageID;
    bubble->left_ = left;
    // Both lengths must be set before layOut() and draw(), which read them.
    bubble->messageTailSize = 10 * Globals::scale;
    bubble->spacing = 10 * Globals::scale;
    bubble->txtMessage_->setText(message);
    bubble->txtStatus_->setText(status);
    bubble->layOut(maxWidth);
    bubble->draw();
    bubble->placeStatus();
    bubble->setCacheAsBitmap(true);
    return bubble;
}

void Message::built()
{
    txtMessage_ = &part<TextField>("txtMessage");
    txtStatus_ = &part<TextField>("txtStatus");
    txtStatus_->setVisible(false);
    on(platform::EventType::Tap, [this](platform::Event&) { onTap(); });
    on(platform::EventType::PointerLeave, [this](platform::Event&) {
        // A lifting finger leaves the bubble it just tapped: that is no reason to hide.
        if (tapLeaving_) {
            tapLeaving_ = false;
            return;
        }
        if (!statusKept_) txtStatus_->setVisible(false);
    });
}

void Message::onTap()
{
    if (!statusKept_) txtStatus_->setVisible(!txtStatus_->visible());
    // Each tap arms this for one PointerLeave only; the next leave without a tap hides the status
    // again.
    tapLeaving_ = true;
}

// Single lines sized to their text; a message wider than the largest width wraps at it.
void Message::layOut(double maxWidth)
{
    for (TextField* field : {txtMessage_, txtStatus_}) {
        platform::TextFormat format = field->defaultTextFormat();
        // This multiplies the field's current default size, so a second run on the same bubble
        // would scale the text twice.
        format.size *= Globals::scale;
        if (field == txtMessage_ && !left_) format.color = mineText;
        field->setDefaultTextFormat(format);
        field->setTextFormat(format);
        field->setWordWrap(false);
        field->setMultiline(false);
        field->setAutoSize(TextField::AutoSize::Left);
    }
    if (txtMessage_->width() > maxWidth) {
        txtMessage_->setMultiline(true);
        txtMessage_->setWordWrap(true);
        txtMessage_->setWidth(maxWidth);
    }
    // With tail and spacing at 10 and text 100 wide this gives 130. The text then starts at 20 on
    // the left side or at 10 on the right, and the outline spans 0 to 130 either way.
    drawWidth = messageTailSize + 2 * spacing + txtMessage_->width();
    txtMessage_->setPosition(left_ ? messageTailSize + spacing : spacing, spacing);
}

// The box around the text, its lower corner on the speaker's side running out into the tail.
void Message::draw()
{
    const double s = spacing, k = messageTailSize;
    const double x = txtMessage_->x(), y = txtMessage_->y(), w = txtMessage_->width(), h = txtMessage_->height();
    auto& g = graphics();
    g.clear();
    g.beginFill(left_ ? theirs : mine);
    if (left_)
        g.drawPolygon({{x - s, y - s},
                       {x - s, y + h - k + s},
                       {x - k - s, y + h + s},
                       {x + w + s, y + h + s},
                       {x + w + s, y - s}});
    else
        g.drawPolygon({{x - s, y - s},
                       {x - s, y + h + s},
                       {x + w + k + s, y + h + s},
                       {x + w + s, y + h - k + s},
                       {x + w + s, y - s}});
    g.endFill();
}

void Message::placeStatus()
{
    // The text starts at y = spacing, so this equals bubbleHeight(), the lower edge of the box.
    txtStatus_->setY(txtMessage_->y() + txtMessage_->height() + spacing);
    const double right = txtMessage_->x() + txtMessage_->width();
    // Right alignment depends on the status's current width, so it has to be redone whenever the
    // text changes.
    txtStatus_->setX(left_ ? txtMessage_->x() : right - txtStatus_->width());
}

void Message::setStatus(const std::string& status)
{
    txtStatus_->setText(status);
    placeStatus();
}

double Message::bubbleHeight() const
{
    return txtMessage_->height() + 2 * spacing;
}

double Message::footprint() const
{
    // A status opened by a tap adds no height; only a kept one does.
    return bubbleHeight() + (statusKept_ ? txtStatus_->height() : 0);
}

void Message::keepStatusShown()
{
    // Nothing resets this flag, and footprint() grows by the status height from here on.
    statusKept_ = true;
    platform::TextFormat format = txtStatus_->defaultTextFormat();
    format.color = alertText;
    txtStatus_->setDefaultTextFormat(format);
    txtStatus_->setTextFormat(format);
    txtStatus_->setVisible(true);
}
