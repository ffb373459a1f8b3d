/*
 * Checks that the on-screen keyboard and the stage's focus move together: asking for the keyboard
 * focuses a field, and losing the focus closes it. Two input fields sit in a panel on the stage,
 * and the panel's listeners write each activation and deactivation, with its field, to a log. The
 * tests compare that log with the focus and with isOpen().
 */
#include "platform/display/Stage.h"
#include "platform/display/TextField.h"
#include "platform/qt/StageKeyboard.h"
#include "platform/testing/TestEventLoop.h"

#include <gtest/gtest.h>

namespace {

using platform::EventType;

class StageKeyboardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::testing::TestEventLoop::processEvents();  // text fields need the application
        panel_ = std::make_shared<platform::Container>();
        stage_->addChild(panel_);
        // The loop goes over the addresses of the two members, so it can fill the empty pointers
        // in place.
        for (auto* field : {&first_, &second_}) {
            *field = std::make_shared<platform::TextField>();
            (*field)->setType(platform::TextField::Type::Input);
            panel_->addChild(*field);
        }
        // Listening on the parent shows that the events bubble.
        panel_->on(EventType::KeyboardActivate, [this](platform::Event& e) { log_.push_back({'+', e.target}); });
        panel_->on(EventType::KeyboardDeactivate, [this](platform::Event& e) { log_.push_back({'-', e.target}); });
    }

    using Entry = std::pair<char, platform::Element*>;
    // Members are built in the order they are declared and destroyed in reverse. The keyboard
    // takes a reference to the stage, so the stage has to be declared first.
    std::shared_ptr<platform::Stage> stage_ = std::make_shared<platform::Stage>(400, 800);
    std::shared_ptr<platform::Container> panel_;
    std::shared_ptr<platform::TextField> first_, second_;
    platform::StageKeyboard keyboard_{*stage_};
    std::vector<Entry> log_;
};

TEST_F(StageKeyboardTest, RequestFocusesAndActivatesCloseClearsAndDeactivates)
{
    EXPECT_FALSE(keyboard_.isOpen());
    keyboard_.request(*first_);
    EXPECT_TRUE(keyboard_.isOpen());
    EXPECT_EQ(stage_->focus(), first_.get());
    keyboard_.request(*first_);  // asked again while up: no second activation
    keyboard_.close();
    EXPECT_FALSE(keyboard_.isOpen());
    EXPECT_EQ(stage_->focus(), nullptr);
    // The log has exactly two entries, so the repeated request added none and close() sent a
    // single deactivation.
    EXPECT_EQ(log_, (std::vector<Entry>{{'+', first_.get()}, {'-', first_.get()}}));
}

TEST_F(StageKeyboardTest, ClearingTheFocusAnywhereTakesTheKeyboardDown)
{
    keyboard_.request(*first_);
    keyboard_.request(*second_);
    EXPECT_EQ(stage_->focus(), second_.get());
    // The keyboard object is not told directly; it has to notice the change of focus on the stage
    // by itself.
    stage_->setFocus(nullptr);
    EXPECT_FALSE(keyboard_.isOpen());
    // Only the last entry is compared. It must name the second field, which held the focus, and
    // not the one that first opened the keyboard.
    EXPECT_EQ(log_.back(), (Entry{'-', second_.get()}));
}

}  // namespace
