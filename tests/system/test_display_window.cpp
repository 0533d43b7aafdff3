// The PC window's key bridge: PC keys reach the keypad's key thread as key
// records in its stand-in.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "pelvar_test.h"
#include "platform/dd_keyboard.h"
#include "platform/dd_standin.h"
#include "platform/dd_window.h"

namespace {

bool WaitForKey(int key, BOOLEAN pressed) {
  for (int i = 0; i < 1000; i++) {
    BOOLEAN state[DKEY_NUM_KEYS];
    DD_KEYBOARD_vGetState(state);
    if (state[key] == pressed) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

}  // namespace

TEST(DisplayWindow, KeyBridgeDrivesTheKeypad) {
  pelvar_test_base();
  // Nobody reads the keypad yet: the key is refused, nothing blocks.
  EXPECT_FALSE(DD_WINDOW_bSendKey(dev_key_codes[DKEY_VIEW], TRUE));
  DD_STANDIN_vPrepare();
  DD_KEYBOARD_vInit();
  for (int i = 0; i < 1000 && !DD_KEYBOARD_bReading(); i++) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_TRUE(DD_KEYBOARD_bReading());
  ASSERT_TRUE(DD_WINDOW_bSendKey(dev_key_codes[DKEY_VIEW], TRUE));
  EXPECT_TRUE(WaitForKey(DKEY_VIEW, TRUE));
  ASSERT_TRUE(DD_WINDOW_bSendKey(dev_key_codes[DKEY_CURSOR_LEFT], TRUE));
  EXPECT_TRUE(WaitForKey(DKEY_CURSOR_LEFT, TRUE));
  ASSERT_TRUE(DD_WINDOW_bSendKey(dev_key_codes[DKEY_VIEW], FALSE));
  EXPECT_TRUE(WaitForKey(DKEY_VIEW, FALSE));
  EXPECT_TRUE(WaitForKey(DKEY_CURSOR_LEFT, TRUE));
}
