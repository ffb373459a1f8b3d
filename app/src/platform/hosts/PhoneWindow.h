#pragma once

#include "platform/display/Geometry.h"
#include "platform/hosts/WindowMapping.h"
#include "platform/render/Renderer.h"

#include <QRasterWindow>
#include <QTimer>

namespace platform {

class KeyboardOverlay;
class Stage;

// The device screen in a desktop window, scaled down to fit the monitor. The mouse is the
// finger (moves count only while the button is down); it goes through the on-screen keyboard,
// drawn over the bottom of the screen while an input has the focus, which keeps the clicks on
// its keys and maps the others into the stage. While the board is up the app's frame is drawn
// raised by the keyboard's pan, so the focused field stays in sight. The physical keyboard
// types into the focused input too. The stage ticks once per display refresh.
class PhoneWindow : public QRasterWindow {
public:
    PhoneWindow(Stage& stage, KeyboardOverlay& keyboard);

    void startTicking();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    Point toScreen(const QMouseEvent& event) const;
    void tick();

    Stage& stage_;
    KeyboardOverlay& keyboard_;
    Renderer renderer_;
    QTimer ticker_;
    WindowMapping mapping_;
};

}  // namespace platform
