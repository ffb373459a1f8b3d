#pragma once

#include "platform/display/Geometry.h"
#include "platform/render/Renderer.h"

#include <QRasterWindow>
#include <QTimer>

namespace platform {

class KeyboardOverlay;
class Stage;

// The device screen in a desktop window, scaled down to fit the monitor. The mouse is the
// finger (moves count only while the button is down); it goes through the on-screen keyboard,
// drawn over the bottom of the screen while an input has the focus, which keeps the clicks on
// its keys. The physical keyboard types into the focused input too. The stage ticks once per
// display refresh.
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
    Point toStage(const QMouseEvent& event) const;
    void tick();

    Stage& stage_;
    KeyboardOverlay& keyboard_;
    Renderer renderer_;
    QTimer ticker_;
    double scale_ = 1;  // window pixels per device pixel
};

}  // namespace platform
