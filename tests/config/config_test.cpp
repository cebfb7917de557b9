// The configuration block: checksum, write-back into the program file, the file identifier, and the
// save prompt's two answers.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "config/config.h"
#include "ui/config_save.h"
#include "records/config_block.h"
#include "hw/crtc.h"
#include "hw/platform.h"
#include "records/resident_data.h"
#include "records/run_state.h"
#include "tests/support/sim_fixture.h"
#include "ui/text.h"
#include "ui/window.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// The resident data as the program image carries it, taken before any test changes it.
const ResidentData load_time_resident = resident;

// Reads the whole file into a byte vector; a file that cannot be opened gives an empty vector.
Bytes read_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Truncates and rewrites the file with exactly these bytes; the tests use it both to spoil the
// program file and to put the original back.
void write_bytes(const fs::path& p, const Bytes& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Each test starts from a reset run state whose program path is C:\OGXMODE.EXE, a new
// configuration block in memory and start flags equal to that block's flags, and keeps the file's
// original bytes so later writes can be compared with them.
class ConfigTest : public testing_support::SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        run_state = RunState{};
        text_copy(run_state.program_path, sizeof run_state.program_path, "C:\\OGXMODE.EXE");
        config_new_block(config_block());
        // Starts the flags equal to the block's, so a save that changes them shows, as in the 0x28
        // case below.
        run_state.start_flags = config_block().config_flags;
        exe = dir / "drive_c" / "OGXMODE.EXE";
        ASSERT_TRUE(fs::exists(exe));
        original = read_bytes(exe);
        // The header words read here, at offsets 8 and 0x12, need the file to be longer than 0x20
        // bytes.
        ASSERT_GT(original.size(), 0x20u);
    }
    // The header size in paragraphs (little-endian word at bytes 8 and 9) times 16 gives the load
    // image, and the block starts 32 bytes into it: a header word of 2 gives 2 * 16 + 32 = 64.
    size_t block_offset() const { return size_t(original[8] | (original[9] << 8)) * 16 + 32; }
    // Reads the file again on each call, so it shows what the latest save wrote.
    Bytes block_in_file() {
        Bytes now = read_bytes(exe);
        return Bytes(now.begin() + long(block_offset()), now.begin() + long(block_offset() + CONFIG_BLOCK_SIZE));
    }
    Bytes block_in_memory() {
        const uint8_t* b = config_block().bytes();
        return Bytes(b, b + CONFIG_BLOCK_SIZE);
    }
    std::string screen() {
        std::string s;
        for (int r = 0; r < 25; ++r) s += row_text(r) + "\n";
        return s;
    }

    fs::path exe;
    Bytes original;
};

}  // namespace

// Filling with 0xEE first makes any byte that config_new_block leaves unwritten differ from the
// load-time copy.
TEST(NewFileBlock, MatchesTheLoadTimeResidentData) {
    ConfigBlock fresh;
    std::memset(&fresh, 0xEE, sizeof fresh);
    config_new_block(fresh);
    EXPECT_EQ(0, std::memcmp(&fresh, &load_time_resident.config, sizeof fresh));
    EXPECT_EQ(fresh.config_flags, 0x08);
    EXPECT_EQ(clock_word_value(fresh.clock_word), 0x00659C35u);
    EXPECT_EQ(clock_word_value(fresh.tail), 0x00659C35u);
    EXPECT_EQ(fresh.reserved_766, 0x24);
    EXPECT_EQ(fresh.checksum, 0x21);
    // The span's sum is 0xAA, not the 0x100 - 0x21 a matching checksum would need, so a new
    // block's stored checksum is off.
    uint8_t sum = 0;
    for (uint16_t i = 0; i < CONFIG_CHECKSUM_SPAN; ++i) sum = uint8_t(sum + fresh.bytes()[i]);
    EXPECT_EQ(sum, 0xAA);
    EXPECT_EQ(0, std::memcmp(load_time_resident.timing_register_list, timing_register_list, 16));
}

// The stored checksum is the byte that brings the span to zero: a sum of 0xAA gives 0x100 - 0xAA =
// 0x56.
TEST(Checksum, SumsBytesUpToTheReservedArea) {
    ConfigBlock block;
    config_new_block(block);
    ConfigBlock& live = config_block();
    live = block;
    EXPECT_TRUE(verify_and_update_checksum());   // a new file's stored checksum is off
    EXPECT_EQ(live.checksum, 0x56);
    EXPECT_FALSE(verify_and_update_checksum());

    // These bytes lie past the span, so changing them reports no checksum change.
    live.reserved[0] ^= 0x11;
    live.reserved_766 ^= 0x11;
    live.tail[3] ^= 0x11;
    EXPECT_FALSE(verify_and_update_checksum());
    // Byte 453 is the last one the span covers, so changing it does report a change.
    live.clock_word_3[3] ^= 0x01;                // byte 453
    EXPECT_TRUE(verify_and_update_checksum());

    // Two 0x80 bytes sum to 0x100, which wraps to 0x00, so the checksum is 0x00.
    for (uint16_t i = 0; i < CONFIG_CHECKSUM_SPAN; ++i) live.bytes()[i] = 0;
    live.bytes()[0] = 0x80;
    live.bytes()[1] = 0x80;
    verify_and_update_checksum();
    EXPECT_EQ(live.checksum, 0x00);
}

// A save copies the block's flags into start_flags and rewrites only the block's bytes in the
// file, checksum included at byte 767.
TEST_F(ConfigTest, SaveRepairsTheChecksumAndWritesOnlyTheBlock) {
    config_block().monitor_index = 8;
    config_block().config_flags = 0x28;
    save_configuration();
    EXPECT_EQ(run_state.start_flags, 0x28);

    Bytes now = read_bytes(exe);
    ASSERT_EQ(now.size(), original.size());
    EXPECT_EQ(block_in_file(), block_in_memory());
    EXPECT_EQ(now[block_offset() + 767], config_block().checksum);
    // False, because the save already stored a matching checksum.
    EXPECT_FALSE(verify_and_update_checksum());
    for (size_t i = 0; i < now.size(); ++i)
        if (i < block_offset() || i >= block_offset() + CONFIG_BLOCK_SIZE) {
            ASSERT_EQ(now[i], original[i]) << i;
        }
}

// Each case first puts back the original file and its write permission, so that no case inherits
// another case's damage.
TEST_F(ConfigTest, BadProgramFilesGetTheErrorBoxAndStayUntouched) {
    struct Case {
        const char* name;
        void (*spoil)(const fs::path&, Bytes&);
    };
    const Case cases[] = {
        {"missing", [](const fs::path& p, Bytes&) { fs::remove(p); }},
        {"read-only", [](const fs::path& p, Bytes&) {
             fs::permissions(p, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                             fs::perm_options::remove);
         }},
        {"truncated", [](const fs::path& p, Bytes& b) { b.resize(600); write_bytes(p, b); }},
        {"not an executable", [](const fs::path& p, Bytes& b) { b[0] = 'X'; write_bytes(p, b); }},
        {"header size past the end", [](const fs::path& p, Bytes& b) { b[8] = 0xFF; b[9] = 0x7F; write_bytes(p, b); }},
        {"another program", [](const fs::path& p, Bytes& b) {
             // Flips the first byte of the load image, leaving the file's size and header intact.
             b[size_t(b[8] | (b[9] << 8)) * 16] ^= 0xFF;
             write_bytes(p, b);
         }},
    };
    for (const Case& c : cases) {
        write_bytes(exe, original);
        fs::permissions(exe, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
        Bytes spoiled = original;
        c.spoil(exe, spoiled);
        bool existed = fs::exists(exe);
        Bytes before = existed ? read_bytes(exe) : Bytes{};

        config_block().config_flags = 0x38;
        run_state.start_flags = 0x08;
        // No key is typed: the run ends while the error box waits, and the box is on the screen.
        EXPECT_THROW(save_configuration(), sim::KeySourceEnded) << c.name;
        EXPECT_NE(screen().find("Can't save to file 'OGXMODE.EXE'. Aborting"), std::string::npos) << c.name;
        // Closes the error box, so that the next case's screen check does not find this case's
        // box.
        close_window(1);
        EXPECT_EQ(run_state.start_flags, 0x08) << c.name;
        EXPECT_EQ(fs::exists(exe), existed) << c.name;
        if (existed) {
            EXPECT_EQ(read_bytes(exe), before) << c.name;
        }
        // Gives write permission back after the read-only case, so that write_bytes can restore
        // the file in the next case.
        if (fs::exists(exe)) fs::permissions(exe, fs::perms::owner_write, fs::perm_options::add);
    }
}

// A true result means the write failed. Thirty failures in a row followed by a good write show
// that no failed attempt keeps a file handle.
TEST_F(ConfigTest, FailedSavesDoNotLeaveTheFileOpen) {
    Bytes spoiled = original;
    spoiled[1] = 'X';
    write_bytes(exe, spoiled);
    for (int i = 0; i < 30; ++i) EXPECT_TRUE(write_configuration_block());
    write_bytes(exe, original);
    EXPECT_FALSE(write_configuration_block());   // still handles to spare
    EXPECT_EQ(block_in_file(), block_in_memory());
}

// read_file_id gives the word at 0x12 and 0x13, or else a code that depends on the failure: 5 for
// a read-only file, 0x1E for a file cut to 0x13 bytes, 2 for a missing file.
TEST_F(ConfigTest, FileIdentifierOrDosError) {
    EXPECT_EQ(read_file_id(), uint16_t(original[0x12] | (original[0x13] << 8)));

    fs::permissions(exe, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    EXPECT_EQ(read_file_id(), 0x0005);
    char line[16];
    // Formatted as four upper-case hex digits, so the code 5 prints as 0005.
    format(line, sizeof line, "%-4.4X", read_file_id());
    EXPECT_STREQ(line, "0005");
    fs::permissions(exe, fs::perms::owner_write, fs::perm_options::add);

    write_bytes(exe, Bytes(original.begin(), original.begin() + 0x13));
    EXPECT_EQ(read_file_id(), 0x001E);

    fs::remove(exe);
    EXPECT_EQ(read_file_id(), 0x0002);
}

// The notice begins at column 15 of row 24, in attribute 0x1F.
TEST_F(ConfigTest, SavePromptShowsNoticeAndQuestion) {
    EXPECT_THROW(confirm_and_save(), sim::KeySourceEnded);   // no answer typed
    const std::string notice = " \xFE Screen will be blank while file is updated. \xFE ";
    EXPECT_EQ(row_text(24).substr(15, notice.size()), notice);
    EXPECT_EQ(cell(15, 24) >> 8, 0x1F);
    EXPECT_NE(screen().find("! SAVE UPDATED CONFIGURATION !"), std::string::npos);
    EXPECT_NE(screen().find("This step will erase the old configuration"), std::string::npos);
    close_window(1);
}

// The monitor index lands at block byte 441, and row 24 goes back to blank cells (0x0720) once the
// notice is cleared.
TEST_F(ConfigTest, SavePromptEnterWritesAndClearsTheNotice) {
    backup_configuration();
    config_block().monitor_index = 13;
    type("\r");
    confirm_and_save();
    EXPECT_EQ(block_in_file(), block_in_memory());
    EXPECT_EQ(block_in_file()[441], 13);
    for (int c = 10; c <= 70; ++c) EXPECT_EQ(cell(c, 24), 0x0720) << c;
}

// Esc copies back the first CONFIG_BACKUP_SIZE bytes of the backup. The tail keeps its new value,
// state_flags goes to zero and the file is left as it was.
TEST_F(ConfigTest, SavePromptEscRestoresAllButTheLastFourBytes) {
    backup_configuration();
    Bytes backed = block_in_memory();
    ConfigBlock& b = config_block();
    b.entries[4].flags = 0x5A;
    b.entries[21].registers[3] = 0x77;
    b.config_flags = 0x18;
    b.monitor_index = 27;
    clock_word_store(b.clock_word, 0x00691C1F);
    clock_word_store(b.clock_word_2, 0x1);
    clock_word_store(b.clock_word_3, 0x2);
    b.reserved[100] = 0x99;
    clock_word_store(b.tail, 0xCAFEBABE);
    run_state.state_flags = 0x20;

    type("\x1b");
    confirm_and_save();

    Bytes now = block_in_memory();
    EXPECT_TRUE(std::equal(now.begin(), now.begin() + CONFIG_BACKUP_SIZE, backed.begin()));
    EXPECT_EQ(clock_word_value(b.tail), 0xCAFEBABEu);
    EXPECT_EQ(run_state.state_flags, 0x00);
    EXPECT_EQ(read_bytes(exe), original);
    EXPECT_EQ(bios_data_read(0x449), 3);   // the saved colour setting
}
