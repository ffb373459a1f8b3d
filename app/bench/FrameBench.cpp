// One display frame (tick + render) of a list screen at phone resolution: 40 rows of a
// background, an icon, a title, a subtitle and a separator (about 200 elements, 120 of them
// text), under a top bar with a spinning loading icon; and of a long text scrolled in a window.

#include "platform/display/Fonts.h"
#include "platform/display/Stage.h"
#include "platform/display/TextField.h"
#include "platform/qt/OffscreenApplication.h"
#include "platform/render/Renderer.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace platform;

namespace {

// Contents are laid out 415 units wide and scaled by 1080 / 415, about 2.6. The stage is then
// about 899 units high, so the last row, at 40 + 39 * 22 = 898, only just begins on it.
constexpr double screenWidth = 1080, screenHeight = 2340, designWidth = 415;

std::shared_ptr<TextField> label(const std::string& text, double size, Color colour, bool bold = false,
                                 const std::string& font = "Roboto")
{
    auto f = std::make_shared<TextField>();
    TextFormat fmt;
    fmt.font = font;
    fmt.size = size;
    fmt.color = colour;
    fmt.bold = bold;
    f->setDefaultTextFormat(fmt);
    f->setText(text);
    f->setAutoSize(TextField::AutoSize::Left);
    return f;
}

std::shared_ptr<Container> row(int i)
{
    auto r = std::make_shared<Container>();
    r->graphics().beginFill(i % 2 ? 0xFFFFFF : 0xEEEEEE);
    r->graphics().drawRoundRect(4, 2, designWidth - 8, 18, 4);
    r->graphics().endFill();
    // The icon is a text as well: a glyph from iconText set in the icon font instead of the
    // default Roboto, which is why a row holds three texts.
    auto icon = label(*iconText("description"), 14, 0x286185, false, std::string(iconFontFamily));
    icon->setPosition(8, 2);
    r->addChild(icon);
    auto title = label("Payslip for period " + std::to_string(i + 1), 8, 0x212121, true);
    title->setPosition(30, 1);
    r->addChild(title);
    auto sub = label("", 6, 0x757575);
    // The markup gives one field a bold run, a plain run and a coloured run, so mixed formatting
    // is part of the measured cost.
    sub->setHtmlText("<b>Net pay</b> 1,234.56 USD, <font color=\"#286185\">released</font>");
    sub->setPosition(30, 11);
    r->addChild(sub);
    auto line = std::make_shared<Shape>();
    line->graphics().lineStyle(0.5, 0xCCCCCC, 1, true, Graphics::Caps::None);
    line->graphics().moveTo(8, 21);
    line->graphics().lineTo(designWidth - 8, 21);
    r->addChild(line);
    // Rows are 22 units apart: the background covers 2 to 20 and the separator lies at 21. The
    // first row starts at 40, below the 36 units of the top bar.
    r->setY(40 + i * 22);
    return r;
}

// The spinner's listener captures this, so a Screen has to stay where it was built and must not be
// copied or moved while its stage is ticking.
struct Screen {
    Stage stage{screenWidth, screenHeight};
    Renderer renderer;
    std::shared_ptr<Container> root = std::make_shared<Container>();
    std::shared_ptr<Container> list = std::make_shared<Container>();
    std::shared_ptr<Shape> spinner = std::make_shared<Shape>();

    explicit Screen(bool cacheRows, bool animate)
    {
        OffscreenApplication::ensure();
        loadFonts();
        root->setScale(screenWidth / designWidth);
        stage.addChild(root);
        auto bar = std::make_shared<Container>();
        bar->graphics().beginFill(0x153349);
        bar->graphics().drawRect(0, 0, designWidth, 36);
        bar->graphics().endFill();
        auto title = label("Monthly transactions", 14, 0xFFFFFF, true);
        title->setPosition(48, 8);
        bar->addChild(title);
        // The flag covers the bar as well as the rows. The spinner is a child of root, not of the
        // bar, so its turning leaves the bar's cached content unchanged.
        bar->setCacheAsBitmap(cacheRows);
        root->addChild(bar);
        for (int i = 0; i < 40; ++i) {
            auto r = row(i);
            r->setCacheAsBitmap(cacheRows);
            list->addChild(r);
        }
        root->addChild(list);
        spinner->graphics().lineStyle(3, 0xFFFFFF);
        // The line runs from -10 to 10 around its own origin, so it turns about its middle, at
        // half the height of the bar.
        spinner->graphics().moveTo(0, -10);
        spinner->graphics().lineTo(0, 10);
        spinner->setPosition(390, 18);
        root->addChild(spinner);
        // At 30 degrees per Frame event a full turn takes 12 frames. Without this listener nothing
        // in the scene changes between frames, which is what the idle case measures.
        if (animate) spinner->on(EventType::Frame, [this](Event&) { spinner->setRotation(spinner->rotation() + 30); });
    }

    void frame()
    {
        stage.tick();
        benchmark::DoNotOptimize(renderer.render(stage).pixels);
    }
};

void runFrames(benchmark::State& state, bool cached, bool animate)
{
    Screen screen(cached, animate);
    screen.frame();  // fonts, layouts and bitmaps warmed up
    for (auto _ : state) screen.frame();
}

void BM_Frame_Uncached(benchmark::State& state)
{
    runFrames(state, false, true);
}
void BM_Frame_CachedRows(benchmark::State& state)
{
    runFrames(state, true, true);
}
void BM_Frame_IdleCached(benchmark::State& state)
{
    runFrames(state, true, false);
}

// A list being scrolled: the cached rows move each frame, their bitmaps stay.
void BM_Frame_ScrollingCachedRows(benchmark::State& state)
{
    Screen screen(true, true);
    screen.frame();
    double dy = 1;
    for (auto _ : state) {
        screen.list->setY(screen.list->y() + dy);
        // The list moves one unit per frame and turns once it has passed a limit: rising from 0 it
        // reaches 101, then comes down to -1 and rises again.
        if (screen.list->y() > 100 || screen.list->y() < 0) dy = -dy;
        screen.frame();
    }
}

// A long message (hundreds of wrapped lines) scrolled through a window of a few lines, under
// the same top bar: only the lines in the window may cost anything.
void BM_Frame_ScrollingLongClippedText(benchmark::State& state)
{
    Screen screen(false, true);
    // The rows stay in the tree but hidden, so that the text, the bar and the spinner make up the
    // picture.
    screen.list->setVisible(false);
    auto window = std::make_shared<Shape>();
    window->graphics().beginFill(0xFFFFFF);
    window->graphics().drawRect(16, 60, designWidth - 32, 120);
    window->graphics().endFill();
    std::string text;
    for (int i = 1; i <= 120; ++i)
        text += "Paragraph " + std::to_string(i) +
                ": your allotment for this period was deposited to the account on record. ";
    auto message = label(text, 16, 0x212121);
    message->setWordWrap(true);
    // Auto size is off while the width is set, so that the width holds as the wrap width; turning
    // it on again lets the height follow the wrapped lines, which the scroll limit below depends
    // on.
    message->setAutoSize(TextField::AutoSize::None);
    message->setWidth(designWidth - 32);
    message->setAutoSize(TextField::AutoSize::Left);
    message->setPosition(16, 60);
    // The window is both the white background and the mask. The message starts at its top left
    // corner and has its width.
    message->setMask(window);
    screen.root->addChild(window);
    screen.root->addChild(message);
    screen.frame();
    // The window ends at 60 + 120 = 180, so at this y the last line rests on its lower edge. A
    // message 3000 high would scroll between 60 and -2820. The text must be higher than the window
    // for the range to exist.
    const double bottom = 180 - message->height();
    double dy = -9;
    for (auto _ : state) {
        message->setY(message->y() + dy);
        if (message->y() < bottom || message->y() > 60) dy = -dy;
        screen.frame();
    }
}

}  // namespace

BENCHMARK(BM_Frame_Uncached)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Frame_CachedRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Frame_ScrollingCachedRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Frame_IdleCached)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Frame_ScrollingLongClippedText)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
