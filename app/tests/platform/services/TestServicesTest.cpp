/*
 * Checks the test doubles that other tests build on. The first test installs two sets of services
 * in a row and shows that the second replaces the first, that the returned pointers are the
 * objects found through platform::services(), and that the old storage folder is gone. The second
 * drives single fakes by hand: scripted values, a queue run on demand and picture requests
 * answered by the test.
 */
#include "platform/display/Stage.h"
#include "platform/display/TextField.h"
#include "platform/testing/TestServices.h"

#include <gtest/gtest.h>

namespace {

using namespace platform::testing;

TEST(TestServices, InstallsAFreshSetTheCodeReachesThroughServices)
{
    const auto first = installTestServices();
    first.storage->writeAsync("x", {1}, nullptr);
    // The write must be finished before the set is replaced, so that the old folder really holds
    // something to remove.
    first.storage->waitForWrites();
    const std::string firstRoot = first.storage->root();
    auto stage = std::make_shared<platform::Stage>(100, 100);
    const TestServices fakes = installTestServices(stage.get());
    EXPECT_FALSE(std::filesystem::exists(firstRoot)) << "the previous temporary storage was left behind";

    auto& s = platform::services();
    // Compares addresses, not values: a change made through the fake has to be seen by code that
    // asks for the service.
    EXPECT_EQ(s.clock.get(), fakes.clock);
    EXPECT_EQ(s.storage.get(), fakes.storage);
    EXPECT_EQ(s.http.get(), fakes.http);
    EXPECT_EQ(s.keyboard.get(), fakes.keyboard);
    EXPECT_EQ(s.uiQueue.get(), fakes.uiQueue);
    // The file was written to the first storage, so finding it here would mean that state leaks
    // from one set to the next.
    EXPECT_FALSE(s.storage->exists("x"));
    EXPECT_FALSE(s.package->version().empty());
    EXPECT_FALSE(s.statusBar->canColour());

    fakes.clock->setNow(1'700'000'000'000);
    fakes.clock->advance(5);
    fakes.clock->setUtcOffset(8 * 3600);
    EXPECT_EQ(s.clock->nowUtcMillis(), 1'700'000'000'005);
    // Offsets are in seconds: 8 * 3600 = 28800.
    EXPECT_EQ(s.clock->utcOffsetSeconds(), 28800);

    auto field = std::make_shared<platform::TextField>();
    field->setType(platform::TextField::Type::Input);
    stage->addChild(field);
    s.keyboard->request(*field);
    EXPECT_EQ(stage->focus(), field.get());
    platform::install({});  // before the stage goes
}

TEST(TestServices, FakesFollowTheirScripts)
{
    SequenceRandom random({0.25, 0.5});
    // The elements of a braced list are evaluated from left to right, so the three calls happen in
    // the order written. The third wraps round to the first value.
    EXPECT_EQ((std::vector<double>{random.next(), random.next(), random.next()}),
              (std::vector<double>{0.25, 0.5, 0.25}));
    // The values have to stay below 1, so 1.0 itself is refused.
    EXPECT_THROW(random.setValues({1.0}), std::invalid_argument);

    FakeKeyboardHeight keyboard;
    EXPECT_EQ(keyboard.height(), 0.0);
    keyboard.setReadings({0.0, std::nullopt, 610.0});
    EXPECT_EQ(keyboard.height(), 0.0);
    EXPECT_EQ(keyboard.height(), std::nullopt);
    EXPECT_EQ(keyboard.height(), 610.0);
    // When the script is used up, the last reading is repeated.
    EXPECT_EQ(keyboard.height(), 610.0);
    // height() was called five times in this test, but the call before setReadings() does not
    // count here.
    EXPECT_EQ(keyboard.calls(), 4u);

    ManualUiQueue queue;
    std::vector<int> order;
    queue.post([&] {
        order.push_back(1);
        queue.post([&] { order.push_back(3); });
    });
    queue.post([&] { order.push_back(2); });
    // Runs just the tasks that were waiting when it began. Task 1 posts task 3 during the run, and
    // that one is left for the next call, so a task that posts itself again cannot loop for ever.
    EXPECT_EQ(queue.runPending(), 2u);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_EQ(queue.runPending(), 1u);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));

    FakePictureSource pictures;
    std::vector<bool> got;
    pictures.pick([&](auto image) { got.push_back(image.has_value()); });
    pictures.pick([&](auto image) { got.push_back(image.has_value()); });
    // Each answer settles one waiting pick and returns true. An empty answer settles one too, and
    // the third call returns false because both picks are done.
    EXPECT_TRUE(pictures.answer(platform::Image{1, 1, std::make_shared<std::vector<std::uint32_t>>(1)}));
    EXPECT_TRUE(pictures.answer(std::nullopt));
    EXPECT_FALSE(pictures.answer(std::nullopt));
    EXPECT_EQ(got, (std::vector<bool>{true, false}));
}

}  // namespace
