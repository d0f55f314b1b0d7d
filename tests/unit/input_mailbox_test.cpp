/*
 * Tests for InputMailbox, which collects a window's input so the program's thread can take it one
 * event at a time. The box keeps only the latest key, turns button presses and releases and
 * pointer moves into events, and reports a closed window before anything else. Close requests can
 * be held and refused, held navigation keys are read as down-or-pressed-since, and next() waits
 * until input is noted or its limit passes. Most tests drain the box with take() and compare the
 * kinds of event it yields.
 */
#include "platform/input_mailbox.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace vuzad {
namespace {

// Calls take() until it yields nothing, so the box is empty afterwards and the list keeps the
// order in which take() handed the events out.
std::vector<InputKind> kindsOf(InputMailbox& box) {
    std::vector<InputKind> kinds;
    while (auto event = box.take()) kinds.push_back(event->kind);
    return kinds;
}

TEST(InputMailbox, TheSlotKeepsOnlyTheLastKeyUntilItIsTaken) {
    InputMailbox box;
    EXPECT_FALSE(box.take());
    box.putKey(Key::character('a'));
    // The second put overwrites the 'a' before anyone takes it, so only UpKey can come out.
    box.putKey(UpKey);
    auto event = box.take();
    ASSERT_TRUE(event);
    EXPECT_EQ(event->kind, InputKind::Key);
    EXPECT_EQ(event->key, UpKey);
    EXPECT_FALSE(box.take()) << "taking empties the slot";
    box.putKey(DownKey);
    // takeKey() empties the slot the same way take() does, and gives NoKey once nothing is left.
    EXPECT_EQ(box.takeKey(), DownKey);
    EXPECT_EQ(box.takeKey(), NoKey);
}

TEST(InputMailbox, ALeftPressIsTakenOnceAndItsReleaseFollows) {
    InputMailbox box;
    box.setPointer(10, 20);
    box.take();  // the pointer's first place
    box.leftDown();
    auto press = box.take();
    ASSERT_TRUE(press);
    EXPECT_EQ(press->kind, InputKind::LeftPress);
    EXPECT_EQ(press->at, (MousePosition{10, 20}));
    EXPECT_EQ(box.buttons(), NoButton) << "taking the press uses it up while the button is still down";
    EXPECT_FALSE(box.take()) << "a held button is no new event";
    box.leftUp();
    EXPECT_EQ(kindsOf(box), std::vector<InputKind>{InputKind::LeftRelease});
}

TEST(InputMailbox, APressUsedUpByLegacyStateHasNoReleaseEvent) {
    InputMailbox box;
    box.leftDown();
    EXPECT_EQ(box.buttons(), LeftPressed);
    // Clearing the buttons through the legacy setter uses up the press, so the release that
    // follows has no press to pair with and makes no event.
    box.setButtons(NoButton);
    box.leftUp();
    EXPECT_TRUE(kindsOf(box).empty());
}

TEST(InputMailbox, TheRightButtonIsHeldUntilReleased) {
    InputMailbox box;
    box.rightDown();
    EXPECT_EQ(kindsOf(box), std::vector<InputKind>{InputKind::RightPress});
    EXPECT_EQ(box.buttons(), RightHeld) << "holding is state the panels read, not used up";
    box.rightUp();
    EXPECT_EQ(kindsOf(box), std::vector<InputKind>{InputKind::RightRelease});
}

TEST(InputMailbox, WaitingInputComesInAFixedOrder) {
    InputMailbox box;
    box.take();
    box.setPointer(5, 5);
    box.putKey(EnterKey);
    box.leftDown();
    const auto press = box.take();
    ASSERT_TRUE(press);
    EXPECT_EQ(press->kind, InputKind::LeftPress) << "a press before a key";
    EXPECT_EQ(press->at, (MousePosition{5, 5}));
    // Every event carries the pointer, so its move is no event of its own here.
    EXPECT_EQ(kindsOf(box), std::vector<InputKind>{InputKind::Key});
    // With nothing else waiting, a change of the pointer's place is an event of its own.
    box.setPointer(6, 5);
    EXPECT_EQ(kindsOf(box), std::vector<InputKind>{InputKind::PointerMoved});
    box.putKey(EnterKey);
    // The key put just before is still waiting, yet Closed wins, and every later take() gives
    // Closed again.
    box.markGone();
    EXPECT_EQ(box.take()->kind, InputKind::Closed) << "the window's end comes before anything";
    EXPECT_EQ(box.take()->kind, InputKind::Closed) << "and stays";
}

TEST(InputMailbox, AHeldCloseIsRefusedOnce) {
    InputMailbox box;
    box.take();
    box.holdClose(true);
    EXPECT_FALSE(box.askToClose());
    EXPECT_FALSE(box.gone());
    EXPECT_TRUE(box.takeRefusedClose());
    EXPECT_FALSE(box.takeRefusedClose());
    // takeRefusedClose() already used up the first refusal, so this second refused request is what
    // comes out as a single CloseRefused event.
    box.askToClose();
    EXPECT_EQ(kindsOf(box), std::vector<InputKind>{InputKind::CloseRefused});
    box.holdClose(false);
    EXPECT_TRUE(box.askToClose());
    EXPECT_TRUE(box.gone());
}

// A key released before anyone looked still reads true once, and the reading then clears it.
TEST(InputMailbox, HeldKeysReadAsDownOrPressedSince) {
    InputMailbox box;
    box.setAsyncKey(AsyncKey::Down, true);
    EXPECT_TRUE(box.keyDownOrPressed(AsyncKey::Down));
    EXPECT_TRUE(box.keyDownOrPressed(AsyncKey::Down)) << "still down";
    box.setAsyncKey(AsyncKey::Down, false);
    EXPECT_FALSE(box.keyDownOrPressed(AsyncKey::Down));
    box.setAsyncKey(AsyncKey::Up, true);
    box.setAsyncKey(AsyncKey::Up, false);
    EXPECT_TRUE(box.keyDownOrPressed(AsyncKey::Up)) << "pressed since the last look";
    EXPECT_FALSE(box.keyDownOrPressed(AsyncKey::Up));
}

// Input that arrives from the window's thread ends the wait of the program's
// thread; input noted before the wait ends it at once.
TEST(InputMailbox, InputFromAnotherThreadEndsTheWait) {
    InputMailbox box;
    box.take();
    std::thread window([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        box.putKey(EnterKey);
        box.noteInput();
    });
    // The limit passed is far beyond the thread's pause, so only the thread's noteInput() can end
    // the wait in time to return the key rather than a Timeout.
    const InputEvent event = box.next(60000);
    // The thread is joined before the checks, because a std::thread destroyed while still joinable
    // ends the program.
    window.join();
    EXPECT_EQ(event.kind, InputKind::Key);

    box.setAsyncKey(AsyncKey::Up, true);  // no event of its own, but input
    box.noteInput();
    EXPECT_EQ(box.next(60000).kind, InputKind::Timeout) << "noted input ends the wait without an event";
}

}  // namespace
}  // namespace vuzad
