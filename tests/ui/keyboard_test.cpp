// Key codes from console bytes, and the hot keys handled inside every key wait.
#include "tests/ui/ui_fixture.h"

namespace ui_test {
namespace {

using KeyboardTest = UiTest;

TEST_F(KeyboardTest, ConsoleBytesBecomeKeyCodes) {
    const struct {
        std::string bytes;
        uint16_t code;
    } cases[] = {
        {"\r", KEY_ENTER},         {"\x1b", KEY_ESC},         {key(0x3B), KEY_F1},
        {key(0x43), KEY_F9},       {key(0x44), KEY_F10},      {key(0x48), KEY_UP},
        {key(0x50), KEY_DOWN},     {key(0x4B), KEY_LEFT},     {key(0x4D), KEY_RIGHT},
        {key(0x49), KEY_PGUP},     {key(0x51), KEY_PGDN},     {"\x0e", KEY_CTRL_N},
        {"\x10", KEY_CTRL_P},      {key(0x10), KEY_CTRL_P},   {key(0x0D), KEY_ENTER},
        {"a", 'a'},                {"Y", 'Y'},                {" ", ' '},
        {"\x7f", 0x7F},            {"\xC8" "5", 0xC835},      {"\x80\x80", 0x8080},
    };
    std::string all;
    for (const auto& c : cases) all += c.bytes;
    type(all);
    for (const auto& c : cases) EXPECT_EQ(read_key(), c.code) << "bytes " << std::hex << int(uint8_t(c.bytes[0]));
}

TEST_F(KeyboardTest, CtrlBAndCtrlHToggleAndAreReturned) {
    type("\x02\x02\x08");
    EXPECT_EQ(read_key(), KEY_CTRL_B);
    EXPECT_EQ(bios_output, 1);
    EXPECT_EQ(read_key(), KEY_CTRL_B);
    EXPECT_EQ(bios_output, 0);
    // Backspace delivers the byte of Ctrl-H and switches the memory field off.
    EXPECT_EQ(read_key(), KEY_CTRL_H);
    EXPECT_EQ(status_text[10], 0);
    type("\x08");
    read_key();
    EXPECT_EQ(status_text[10], '<');
}

int shell_runs = 0;

TEST_F(KeyboardTest, CtrlDRunsTheShellAndIsNeverReturned) {
    shell_runs = 0;
    dos_shell_plug = [] { ++shell_runs; };
    type("\x04\x04x");
    EXPECT_EQ(read_key(), 'x');
    EXPECT_EQ(shell_runs, 2);

    // Without a shell, Ctrl-D is still swallowed.
    dos_shell_plug = nullptr;
    type("\x04\r");
    EXPECT_EQ(read_key(), KEY_ENTER);
}

TEST_F(KeyboardTest, IdleWaitKeepsTheClockRunning) {
    update_status_line();
    now += 5;
    // The script has no keys left: the wait ends, but only after the clock was refreshed.
    EXPECT_THROW(read_key(), sim::KeySourceEnded);
    LocalTime lt = local_time(static_cast<uint32_t>(now));
    EXPECT_EQ(cell(11, 0) & 0xFF, '0' + lt.second % 10);
}

TEST_F(KeyboardTest, FlushDropsWaitingKeysOnly) {
    type("abc");
    flush_keyboard();
    EXPECT_FALSE(key_waiting());
    flush_keyboard();   // nothing waiting: returns at once
    type("z");
    EXPECT_EQ(read_key(), 'z');
}

}  // namespace
}  // namespace ui_test
