// Before any Qt header: Qt's `emit` macro would swallow Element::emit.
#include "platform/display/Stage.h"

#include "platform/hosts/KeyboardPainter.h"
#include "platform/hosts/PhoneWindow.h"
#include "platform/keyboard/KeyboardOverlay.h"
#include "platform/render/QtImage.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <optional>

namespace platform {

namespace {

// Room left for the desktop's panels and the window frame.
constexpr double kScreenShare = 0.9;

// The keys that edit rather than type. Return is the main key and Enter the keypad's; both act as
// Enter.
std::optional<Stage::Key> editingKey(int key)
{
    switch (key) {
        case Qt::Key_Backspace:
            return Stage::Key::Backspace;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return Stage::Key::Enter;
        case Qt::Key_Left:
            return Stage::Key::Left;
        case Qt::Key_Right:
            return Stage::Key::Right;
        case Qt::Key_Home:
            return Stage::Key::Home;
        case Qt::Key_End:
            return Stage::Key::End;
        default:
            return std::nullopt;
    }
}

// Rejects the whole text if it holds a control character, such as the one Qt reports for Escape or
// for Ctrl with a letter.
bool printable(const QString& text)
{
    return !text.isEmpty() &&
           std::none_of(text.begin(), text.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

}  // namespace

PhoneWindow::PhoneWindow(Stage& stage, KeyboardOverlay& keyboard) : stage_(stage), keyboard_(keyboard)
{
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // The tighter side decides, and the scale never exceeds 1. A 1080x2340 stage on a 1920x1040
    // desktop gives 1.6 by width and 0.4 by height, so the scale is 0.4 and the window 432x936.
    mapping_.scale = std::min({1.0, kScreenShare * available.width() / stage.stageWidth(),
                               kScreenShare * available.height() / stage.stageHeight()});
    const QSize size(static_cast<int>(std::lround(stage.stageWidth() * mapping_.scale)),
                     static_cast<int>(std::lround(stage.stageHeight() * mapping_.scale)));
    setTitle("Velmora");
    resize(size);
    // Equal minimum and maximum fix the size, because the scale is worked out just once, here.
    setMinimumSize(size);
    setMaximumSize(size);
    QObject::connect(&ticker_, &QTimer::timeout, this, [this] { tick(); });
}

void PhoneWindow::startTicking()
{
    // A screen that is missing or reports 1 Hz or less counts as 60 Hz.
    const double hz = screen() && screen()->refreshRate() > 1 ? screen()->refreshRate() : 60.0;
    ticker_.setTimerType(Qt::PreciseTimer);
    // QTimer takes whole milliseconds: 60 Hz gives 16.67, rounded to 17.
    ticker_.start(static_cast<int>(std::lround(1000.0 / hz)));
}

void PhoneWindow::tick()
{
    stage_.tick();
    keyboard_.updatePan();
    // Only schedules a paintEvent, which then reads the new stage and pan.
    update();
}

void PhoneWindow::paintEvent(QPaintEvent*)
{
    const Image& frame = renderer_.render(stage_);
    if (frame.isNull()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Already in window pixels, so the painter is scaled only afterwards, for the board. With a
    // pan its top is negative and the window cuts that part off.
    const Rect target = mapping_.appFrame(stage_.stageWidth(), stage_.stageHeight(), keyboard_.panOffset());
    painter.drawImage(QRectF(target.x, target.y, target.width, target.height), wrapAsQImage(frame));
    if (!keyboard_.shown()) return;
    // Painted at the window's own resolution, so the keys stay crisp when the screen is scaled down.
    painter.scale(mapping_.scale, mapping_.scale);
    KeyboardPainter::paint(painter, keyboard_.board());
}

Point PhoneWindow::toScreen(const QMouseEvent& event) const
{
    return mapping_.toScreen({event.position().x(), event.position().y()});
}

void PhoneWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) keyboard_.injectPress(toScreen(*event));
}

void PhoneWindow::mouseMoveEvent(QMouseEvent* event)
{
    // A move event reports no button of its own, so the held buttons are asked instead.
    if (event->buttons() & Qt::LeftButton) keyboard_.injectMove(toScreen(*event));
}

void PhoneWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) keyboard_.injectRelease(toScreen(*event));
}

void PhoneWindow::keyPressEvent(QKeyEvent* event)
{
    // Editing keys go first: Return and Backspace also carry text, a control character that
    // printable would refuse.
    if (const auto key = editingKey(event->key()))
        stage_.injectKey(*key);
    else if (printable(event->text()))
        stage_.injectText(event->text().toStdString());
}

}  // namespace platform
