/*
 * Drives a stage with injected pointer input, tree changes and ticks, and checks which listeners
 * run and in what order. Listeners append short strings to a log or raise counters, and each step
 * compares these with the exact expected sequence. The log is cleared between steps so that a
 * check sees just the events of the last action. Several tests change the tree from inside a
 * listener, which pins down what dispatch fixes beforehand and what it looks up again as it goes.
 */
#include "platform/display/Container.h"
#include "platform/display/Stage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform;

namespace {

// The filled rectangle gives the container a hit area of its own, so a pointer that misses its
// children can still land on the container itself.
std::shared_ptr<Container> area(const std::string& name, double x, double y, double w, double h)
{
    auto c = std::make_shared<Container>();
    c->setName(name);
    c->setPosition(x, y);
    c->graphics().beginFill(0x00FF00);
    c->graphics().drawRect(0, 0, w, h);
    c->graphics().endFill();
    return c;
}

const char* nameOf(EventType t)
{
    switch (t) {
        case EventType::Press:
            return "press";
        case EventType::Release:
            return "release";
        case EventType::Tap:
            return "tap";
        case EventType::PointerLeave:
            return "leave";
        case EventType::Move:
            return "move";
        default:
            return "other";
    }
}

// A stage with a panel holding two buttons side by side; every pointer event is logged.
struct PointerFixture : ::testing::Test {
    Stage stage{400, 400};
    std::shared_ptr<Container> panel = area("panel", 0, 0, 300, 100);
    std::shared_ptr<Container> left = area("left", 0, 0, 100, 100);
    // The buttons cover x 0..100 and 200..300, which leaves 100..200 as bare panel. The stage
    // extends past the panel on the right and below, so (350, 350) hits neither.
    std::shared_ptr<Container> right = area("right", 200, 0, 100, 100);
    std::vector<std::string> log;

    void SetUp() override
    {
        stage.addChild(panel);
        panel->addChild(left);
        panel->addChild(right);
        // The list type is spelled out because the pointers have different static types and are
        // all needed as Element*.
        for (Element* e : std::initializer_list<Element*>{&stage, panel.get(), left.get(), right.get()})
            for (EventType t : {EventType::Press, EventType::Release, EventType::Tap, EventType::PointerLeave})
                e->on(t, [this, t](Event& ev) {
                    // The stage is given no name here, so it is recognised by its address. An
                    // entry reads event:current<target, so "press:panel<left" is a press on left
                    // that has bubbled up to panel.
                    const std::string who = ev.currentTarget == &stage ? "stage" : ev.currentTarget->name();
                    const std::string target = ev.target == &stage ? "stage" : ev.target->name();
                    log.push_back(std::string(nameOf(t)) + ":" + who + "<" + target);
                });
    }
};

}  // namespace

TEST_F(PointerFixture, PressBubblesAndFingerLiftIsReleaseTapThenLeave)
{
    stage.injectPress({50, 50});
    EXPECT_EQ(log, (std::vector<std::string>{"press:left<left", "press:panel<left", "press:stage<left"}));
    log.clear();
    stage.injectRelease({50, 50});
    // Release and tap bubble from left to the stage. Leave does not: left and panel each get their
    // own, with themselves as target and the inner one first, and the stage gets none.
    EXPECT_EQ(
        log, (std::vector<std::string>{"release:left<left", "release:panel<left", "release:stage<left", "tap:left<left",
                                       "tap:panel<left", "tap:stage<left", "leave:left<left", "leave:panel<panel"}));
}

TEST_F(PointerFixture, TapGoesToTheDeepestElementUnderBothPressAndRelease)
{
    struct Case {
        Point press, release;
        std::string tapTarget;
    };
    // The tap target is the nearest element that contains both hit elements. Pressing at x 50 hits
    // left and releasing at x 250 hits right, so the tap goes to panel, where their parent chains
    // meet.
    const std::vector<Case> cases = {
        {{50, 50}, {90, 10}, "left"},     // same button
        {{50, 50}, {150, 50}, "panel"},   // onto the gap between the buttons: the panel itself
        {{50, 50}, {250, 50}, "panel"},   // onto the other button: their common parent
        {{50, 50}, {350, 350}, "stage"},  // off everything
        {{350, 350}, {50, 50}, "stage"},
    };
    for (const Case& c : cases) {
        log.clear();
        stage.injectPress(c.press);
        stage.injectRelease(c.release);
        std::string tapped;
        // A tap bubbles, so several lines may start with "tap:". They share one target, and the
        // first line is enough to read it.
        for (const std::string& line : log)
            if (line.rfind("tap:", 0) == 0) {
                tapped = line.substr(line.find('<') + 1);
                break;
            }
        EXPECT_EQ(tapped, c.tapTarget) << "press " << c.press.x << " release " << c.release.x;
    }
}

TEST_F(PointerFixture, MovingOffAnElementSendsLeaveOnceAndStopPropagationEndsBubbling)
{
    stage.injectPress({50, 50});
    log.clear();
    stage.injectMove({250, 50});
    // Panel gets no leave because the pointer is still inside it at x 250.
    EXPECT_EQ(log, (std::vector<std::string>{"leave:left<left"}));
    log.clear();
    stage.injectRelease({250, 50});
    // Left was already told during the move, so the release must not repeat it. Right is now the
    // element under the finger and gets the leave when the finger lifts.
    EXPECT_EQ(std::count(log.begin(), log.end(), "leave:left<left"), 0);
    EXPECT_EQ(std::count(log.begin(), log.end(), "leave:right<right"), 1);

    // This listener joins the logging one that SetUp put on the same element. The log shows that
    // right still records the press while panel and stage hear nothing.
    right->on(EventType::Press, [](Event& e) { e.stopPropagation(); });
    log.clear();
    stage.injectPress({250, 50});
    EXPECT_EQ(log, (std::vector<std::string>{"press:right<right"})) << "later listeners on the same element still run";
}

TEST_F(PointerFixture, ListenersMayRemoveElementsAndThemselvesDuringDispatch)
{
    int secondRan = 0;
    // Declared ahead of the first listener and captured by reference, because the id is assigned
    // after that listener is registered but before the press reads it.
    ListenerId second = 0;
    left->on(EventType::Press, [&](Event&) {
        left->off(second);  // removed before its turn: does not run
        left->removeFromParent();
        panel->removeFromParent();
    });
    second = left->on(EventType::Press, [&](Event&) { ++secondRan; });
    log.clear();
    stage.injectPress({50, 50});
    EXPECT_EQ(secondRan, 0);
    // Left and panel are detached by the time the event climbs, yet the stage still receives it
    // with left as target.
    EXPECT_EQ(log.back(), "press:stage<left") << "the bubbling path was fixed before the listeners ran";
    EXPECT_EQ(left->parent(), nullptr);
    log.clear();
    stage.injectRelease({50, 50});
    // The removed elements are not under the finger any more: the stage gets the tap.
    EXPECT_EQ(log, (std::vector<std::string>{"release:stage<stage", "tap:stage<stage"}));
}

TEST(StageLifecycle, AddedAndRemovedReachTheWholeSubtreeAndListenersMayChangeIt)
{
    Stage stage(100, 100);
    auto outer = std::make_shared<Container>();
    auto inner = std::make_shared<Container>();
    auto leaf = std::make_shared<Shape>();
    auto sibling = std::make_shared<Shape>();
    outer->addChild(inner);
    inner->addChild(leaf);
    inner->addChild(sibling);
    std::vector<std::string> log;
    outer->on(EventType::Added, [&](Event&) { log.push_back("outer+"); });
    // The walk goes from parent to child and in child order, so leaf hears the event before
    // sibling and can still take sibling out of the tree.
    leaf->on(EventType::Added, [&](Event&) {
        log.push_back("leaf+");
        sibling->removeFromParent();  // removed before its own Added: it never gets one
    });
    sibling->on(EventType::Added, [&](Event&) { log.push_back("sibling+"); });
    leaf->on(EventType::Removed, [&](Event&) {
        // Records whether the element still counts as on stage when Removed arrives. The expected
        // entry shows that the event is sent before the detachment takes effect.
        log.push_back(leaf->onStage() ? "leaf- on stage" : "leaf- off stage");
        leaf->removeFromParent();  // removing again while leaving repeats nothing
    });

    stage.addChild(outer);
    EXPECT_EQ(log, (std::vector<std::string>{"outer+", "leaf+"}));
    EXPECT_EQ(inner->numChildren(), 1u);
    log.clear();
    // The walk down from outer must survive leaf detaching itself halfway. One entry in the log
    // proves that the nested removal sends no second Removed.
    stage.removeChild(outer.get());
    EXPECT_EQ(log, (std::vector<std::string>{"leaf- on stage"}));
    EXPECT_FALSE(outer->onStage());
    EXPECT_EQ(leaf->parent(), nullptr);

    log.clear();
    auto loose = std::make_shared<Container>();
    loose->addChild(leaf);
    EXPECT_TRUE(log.empty()) << "adding off the stage sends nothing";
    // The leaf's listener runs again and calls removeFromParent on sibling, which has had no
    // parent since the first round, so that call must be harmless.
    stage.addChild(loose);
    EXPECT_EQ(log, (std::vector<std::string>{"leaf+"}));
}

// A child added or re-added from inside an Added listener gets Added once, from its own
// addChild; one removed before its turn gets neither Added nor Removed.
TEST(StageLifecycle, ChildrenAddedByAnAddedListenerHearAddedOnce)
{
    Stage stage(100, 100);
    auto panel = std::make_shared<Container>();
    auto early = std::make_shared<Shape>();
    auto late = std::make_shared<Shape>();
    auto dropped = std::make_shared<Shape>();
    panel->addChild(early);
    panel->addChild(dropped);
    std::vector<std::string> log;
    // The name is captured by value because the listeners outlive this call and its reference
    // parameters. The log is captured by reference so that they share one list.
    const auto logAs = [&](const std::shared_ptr<Shape>& s, const std::string& name) {
        s->on(EventType::Added, [&log, name](Event&) { log.push_back(name + "+"); });
        s->on(EventType::Removed, [&log, name](Event&) { log.push_back(name + "-"); });
    };
    logAs(early, "early");
    logAs(late, "late");
    logAs(dropped, "dropped");
    // Panel hears Added before its children are visited. The three calls turn [early, dropped]
    // into [late, early], and the visit that follows must announce neither of them a second time.
    panel->on(EventType::Added, [&](Event&) {
        panel->addChild(late);
        panel->addChild(early);  // re-added before its turn: moved to the top, not announced twice
        panel->removeChild(dropped.get());
    });

    stage.addChild(panel);
    EXPECT_EQ(log, (std::vector<std::string>{"late+", "early+"}));
    log.clear();
    stage.removeChild(panel.get());
    EXPECT_EQ(log, (std::vector<std::string>{"late-", "early-"}));

    // A subtree that outlives its stage is announced afresh on the next one.
    {
        // The inner scope destroys this stage while panel, held by the test's shared_ptr, lives
        // on. If panel still counted as being on a stage, the next addChild would not send Added.
        Stage gone(10, 10);
        gone.addChild(panel);
    }
    // Cleared after the scope ends, so whatever was logged on the short-lived stage stays out of
    // the comparison. Panel's listener then re-adds both children, late first, which gives the
    // same order as before.
    log.clear();
    stage.addChild(panel);
    EXPECT_EQ(log, (std::vector<std::string>{"late+", "early+"}));
}

TEST(StageTick, FrameReachesListenersOnStageAndNewcomersStartNextFrame)
{
    Stage stage(100, 100);
    auto a = std::make_shared<Shape>();
    auto b = std::make_shared<Shape>();
    auto offStage = std::make_shared<Shape>();
    int aFrames = 0, bFrames = 0, offFrames = 0;
    stage.addChild(a);
    // The count test limits the add to the first frame. Otherwise later frames would put b back
    // after it had been removed.
    a->on(EventType::Frame, [&](Event&) {
        if (++aFrames == 1) stage.addChild(b);
    });
    b->on(EventType::Frame, [&](Event&) { ++bFrames; });
    offStage->on(EventType::Frame, [&](Event&) { ++offFrames; });

    stage.tick();
    // b joined the stage during this tick and must wait for the next one, which keeps the result
    // independent of where it was inserted.
    EXPECT_EQ(aFrames, 1);
    EXPECT_EQ(bFrames, 0);
    stage.tick();
    EXPECT_EQ(bFrames, 1);
    EXPECT_EQ(offFrames, 0);

    // Added after the second tick, so on the third it detaches b before b's turn. The list of
    // listeners being served is thus checked against the tree again during the tick.
    a->on(EventType::Frame, [&](Event&) { b->removeFromParent(); });
    stage.tick();
    EXPECT_EQ(bFrames, 1) << "removed by an earlier listener in the same tick";
    EXPECT_EQ(stage.frameCount(), 3u);
}
