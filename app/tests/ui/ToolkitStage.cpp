/*
 * Builds a stage with test services and the toolkit's layout classes, and turns simple calls into
 * injected presses, moves and releases. Time advances only through frames(), one tick each. The
 * constructor also sets the global screen size, so code that reads Globals agrees with the stage.
 */
#include "ui/ToolkitStage.h"

#include "Globals.h"
#include "support/GuiApp.h"
#include "ui/ToolkitClasses.h"

namespace testsupport {

ToolkitStage::ToolkitStage(double width, double height) : stage_(std::make_shared<platform::Stage>(width, height))
{
    ensureGuiApp();
    platform::testing::installTestServices(stage_.get());
    registerToolkitClasses();
    Globals::screenWidth = width;
    Globals::screenHeight = height;
}

ToolkitStage::~ToolkitStage()
{
    // The children leave while the test services are still installed, so code that runs on their
    // removal can use them; only then is the empty set put in.
    stage_->removeChildren();
    platform::install(platform::ServiceSet{});
}

void ToolkitStage::frames(int n)
{
    for (int i = 0; i < n; ++i) stage_->tick();
}

void ToolkitStage::tap(platform::Point p)
{
    stage_->injectPress(p);
    stage_->injectRelease(p);
}

void ToolkitStage::drag(const platform::Element& e, double dy, int frames)
{
    platform::Point finger = centreOf(e);
    stage_->injectPress(finger);
    for (int i = 0; i < frames; ++i) {
        // A dy of 300 over 6 frames moves 50 a step. With 0 frames the loop is skipped and the
        // finger lifts where it pressed.
        finger.y += dy / frames;
        stage_->injectMove(finger);
        this->frames(1);
    }
    stage_->injectRelease(finger);
}

platform::Point ToolkitStage::centreOf(const platform::Element& e)
{
    const platform::Rect b = e.boundsIn(nullptr);
    return {b.x + b.width / 2, b.y + b.height / 2};
}

void ToolkitStage::addScaledToWidth(const platform::ElementPtr& panel)
{
    panel->setWidth(stage_->stageWidth());
    panel->setScaleY(panel->scaleX());
    stage_->addChild(panel);
}

std::shared_ptr<platform::Container> ToolkitStage::addScreenBeneath(int& presses)
{
    auto screen = std::make_shared<platform::Container>();
    auto& g = screen->graphics();
    g.beginFill(0xFFFFFF);
    g.drawRect(0, 0, stage_->stageWidth(), stage_->stageHeight());
    g.endFill();
    g.beginFill(0x286185);
    g.drawRect(0, 0, stage_->stageWidth(), 180);
    g.endFill();
    // Keeps a reference to the caller's counter, which must outlive the screen.
    screen->on(platform::EventType::Press, [&presses](platform::Event&) { ++presses; });
    stage_->addChildAt(screen, 0);
    return screen;
}

}  // namespace testsupport
