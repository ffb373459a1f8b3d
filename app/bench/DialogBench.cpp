// One display frame (tick + render) at phone resolution with the dialog box up and its long
// message being dragged through its scrolling area, against the same screen without the
// dialog in the same run. The screen beneath is the login page's kind: a coloured header, a
// few texts and fields; one small element moves every frame so that every frame is painted.

#include "platform/display/Fonts.h"
#include "platform/display/LayoutLibrary.h"
#include "platform/display/Stage.h"
#include "platform/display/TextField.h"
#include "platform/qt/OffscreenApplication.h"
#include "platform/render/Renderer.h"
#include "ui/DialogBox.h"
#include "ui/ScrollableArea.h"
#include "ui/ToolkitClasses.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace platform;

namespace {

constexpr double screenWidth = 1080, screenHeight = 2340;

// Paragraphs count from 1, and a count of zero or less gives an empty string. The text has no line
// breaks, so splitting it into lines is left to word wrap.
std::string longMessage(int paragraphs)
{
    std::string s;
    for (int i = 1; i <= paragraphs; ++i)
        s += "Paragraph " + std::to_string(i) +
             ": your allotment for this period was deposited to the account on record. ";
    return s;
}

// Background and panel are drawn in the container's own graphics and the four texts are added as
// children. Text 0 is the white heading at y 400; texts 1 to 3 land on the white panel at 1400 +
// 200 * i, which is 1600, 1800 and 2000.
std::shared_ptr<Container> screenBeneath()
{
    auto screen = std::make_shared<Container>();
    auto& g = screen->graphics();
    g.beginFill(0x286185);
    g.drawRect(0, 0, screenWidth, screenHeight);
    g.endFill();
    g.beginFill(0xFFFFFF);
    g.drawRoundRect(0, 1300, screenWidth, 1040, 60);
    g.endFill();
    for (int i = 0; i < 4; ++i) {
        auto text = std::make_shared<TextField>();
        TextFormat f;
        f.size = 40;
        f.color = i == 0 ? 0xFFFFFF : 0x212121;
        text->setDefaultTextFormat(f);
        text->setPosition(60, i == 0 ? 400 : 1400 + 200 * i);
        text->setAutoSize(TextField::AutoSize::Left);
        text->setText(i == 0 ? "Velmora" : "Field " + std::to_string(i));
        screen->addChild(text);
    }
    return screen;
}

struct Frame {
    std::shared_ptr<Stage> stage = std::make_shared<Stage>(screenWidth, screenHeight);
    Renderer renderer;
    std::shared_ptr<Shape> ticker = std::make_shared<Shape>();
    std::shared_ptr<DialogBox> dialog;
    Point finger{540, 1100};
    // Pixels the finger moves per frame; the sign is the direction and dragStep flips it.
    double direction = -24;

    explicit Frame(bool withDialog, int paragraphs = 120)
    {
        // The application, the fonts and the toolkit classes are set up here before the texts are
        // made and before the dialog is created by its class name.
        OffscreenApplication::ensure();
        loadFonts();
        registerToolkitClasses();
        stage->addChild(screenBeneath());
        ticker->graphics().beginFill(0xFFFFFF);
        ticker->graphics().drawCircle(0, 0, 20);
        ticker->graphics().endFill();
        ticker->setPosition(540, 120);
        stage->addChild(ticker);
        dialog = LayoutLibrary::instance().create<DialogBox>("DialogBox");
        dialog->setWidth(screenWidth);
        // Setting the width changes the horizontal scale, so the same scale is copied to the
        // vertical axis to keep the proportions.
        dialog->setScaleY(dialog->scaleX());
        stage->addChild(dialog);
        if (withDialog) {
            dialog->displayMessage(longMessage(paragraphs), "Allotment details");
            for (int i = 0; i < 4; ++i) stage->tick();
            // The area is measured after the four ticks, and its centre becomes the finger's
            // start. The press is not released here, so the later moves count as one continuous
            // drag.
            const Rect area = dialog->messageArea(DialogBox::Message)->boundsIn(nullptr);
            finger = {area.x + area.width / 2, area.y + area.height / 2};
            stage->injectPress(finger);
        }
    }
    // The finger drags the message up and down over a few hundred pixels.
    void dragStep()
    {
        if (!dialog->isActive()) return;
        finger.y += direction;
        // With the finger at 1100, steps of 24 reach 788 after 13 frames and turn; going back it
        // turns at 1412. The start has to be within a step of this range, or the sign would flip
        // on each frame and the finger would stay where it is.
        if (finger.y < 800 || finger.y > 1400) direction = -direction;
        stage->injectMove(finger);
    }
    void frame(benchmark::State& state, bool moveTicker, bool paint)
    {
        for (auto _ : state) {
            // Moving one pixel to and fro is enough to change the picture on each frame. Both
            // positions are whole numbers, so comparing doubles for equality is exact.
            if (moveTicker) ticker->setX(ticker->x() == 540 ? 541 : 540);
            dragStep();
            stage->tick();
            // With paint off only the tick is timed. Taking the pixel pointer as a used value
            // keeps the compiler from dropping the render.
            if (paint) benchmark::DoNotOptimize(renderer.render(*stage).pixels.get());
        }
    }
};

void BM_Frame_ScreenAlone(benchmark::State& state)
{
    Frame f(false);
    f.frame(state, true, true);
}

void BM_Frame_DialogScrollingLongMessage(benchmark::State& state)
{
    Frame f(true);
    f.frame(state, true, true);
}

void BM_Frame_DialogShortMessage(benchmark::State& state)
{
    Frame f(true, 1);
    f.frame(state, true, true);
}

// The finger is lifted and ten ticks run before moveY is zeroed, all ahead of the timed loop. Any
// moves dragStep still injects then arrive without a held press.
void BM_Frame_DialogStill(benchmark::State& state)
{
    Frame f(true);
    f.stage->injectRelease(f.finger);
    for (int i = 0; i < 10; ++i) f.stage->tick();
    f.dialog->messageArea(DialogBox::Message)->moveY = 0;
    f.frame(state, true, true);
}

void BM_Tick_DialogScrollingLongMessage(benchmark::State& state)
{
    Frame f(true);
    f.frame(state, false, false);
}

}  // namespace

// Seven repetitions are run and only their aggregates printed, so the cases can be compared by
// median and spread instead of by a single run.
BENCHMARK(BM_Frame_ScreenAlone)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_Frame_DialogScrollingLongMessage)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_Frame_DialogShortMessage)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_Frame_DialogStill)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_Tick_DialogScrollingLongMessage)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
