#pragma once
// A headless stage for the UI toolkit's tests: test services (the platform keyboard follows
// the stage focus), the toolkit's layout classes, screen metrics of a 1080 x 2340 phone, and
// frames, presses and taps driven by hand.

#include "platform/display/Container.h"
#include "platform/display/LayoutLibrary.h"
#include "platform/display/Stage.h"
#include "platform/testing/TestServices.h"

#include <memory>
#include <string_view>

namespace testsupport {

class ToolkitStage {
public:
    explicit ToolkitStage(double width = 1080, double height = 2340);
    ~ToolkitStage();

    platform::Stage& stage() { return *stage_; }
    void frames(int n);
    void press(platform::Point p) { stage_->injectPress(p); }
    void move(platform::Point p) { stage_->injectMove(p); }
    void release(platform::Point p) { stage_->injectRelease(p); }
    void tap(platform::Point p);
    static platform::Point centreOf(const platform::Element& e);
    void tap(const platform::Element& e) { tap(centreOf(e)); }
    // A finger pressed at the centre of `e` moves by dy pixels in `frames` even steps, one a
    // frame, and lifts there.
    void drag(const platform::Element& e, double dy, int frames);
    void press(const platform::Element& e) { press(centreOf(e)); }

    template <class T>
    static std::shared_ptr<T> create(std::string_view symbol)
    {
        return platform::LayoutLibrary::instance().create<T>(symbol);
    }
    // Adds a panel scaled to the screen width, as start-up places the dialog and the overlay.
    void addScaledToWidth(const platform::ElementPtr& panel);
    // A white screen with a coloured top bar beneath everything, counting the presses it gets.
    std::shared_ptr<platform::Container> addScreenBeneath(int& presses);

private:
    std::shared_ptr<platform::Stage> stage_;
};

}  // namespace testsupport
