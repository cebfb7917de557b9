#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/host/program_loader.h"
#include "records/resident_data.h"
#include "sim/store/mz_header.h"
#include "sim/store/program_file.h"
#include "tests/support/sim_fixture.h"

namespace {

// An MZ file: a header of header_paragraphs, then an image of image_bytes counting up from 1.
std::vector<uint8_t> mz_file(uint16_t header_paragraphs, uint32_t image_bytes) {
    const uint32_t total = header_paragraphs * 16u + image_bytes;
    std::vector<uint8_t> f(total, 0);
    f[0] = 'M';
    f[1] = 'Z';
    f[2] = static_cast<uint8_t>(total % 512);
    f[3] = static_cast<uint8_t>((total % 512) >> 8);
    const uint32_t pages = (total + 511) / 512;
    f[4] = static_cast<uint8_t>(pages);
    f[5] = static_cast<uint8_t>(pages >> 8);
    f[8] = static_cast<uint8_t>(header_paragraphs);
    f[9] = static_cast<uint8_t>(header_paragraphs >> 8);
    for (uint32_t i = 0; i < image_bytes; ++i) f[header_paragraphs * 16u + i] = static_cast<uint8_t>(i + 1);
    return f;
}

TEST(ProgramLoader, CopiesTheResidentPartFromTheLoadImage) {
    for (uint16_t header : {uint16_t{2}, uint16_t{0x20}}) {
        std::vector<uint8_t> file = mz_file(header, 1324);
        std::vector<uint8_t> part(host::RESIDENT_FILE_PART, 0xEE);
        std::string error;
        ASSERT_TRUE(host::extract_resident_part(file, part.data(), error)) << error;
        for (size_t i = 0; i < part.size(); ++i) ASSERT_EQ(part[i], static_cast<uint8_t>(i + 1)) << i;
    }
}

TEST(ProgramLoader, RefusesDamagedImagesAndLeavesTheOutputAlone) {
    struct Case { const char* what; std::vector<uint8_t> file; const char* message; };
    std::vector<uint8_t> not_mz = mz_file(0x20, 1324);
    not_mz[0] = 'P';
    std::vector<uint8_t> truncated = mz_file(0x20, 1324);
    truncated.resize(1000);
    std::vector<uint8_t> header_too_big = mz_file(0x20, 1324);
    header_too_big[8] = 0xFF;
    std::vector<uint8_t> relocations_outside = mz_file(0x20, 1324);
    relocations_outside[6] = 0x10;     // 16 relocations ...
    relocations_outside[0x19] = 0x07;  // ... at 0700h, past the end
    const Case cases[] = {
        {"empty", {}, "too short"},
        {"not MZ", not_mz, "not an MZ executable"},
        {"truncated", truncated, "truncated"},
        {"header beyond the file", header_too_big, "damaged header"},
        {"image too small", mz_file(0x20, 100), "too small"},
        {"relocation table outside the file", relocations_outside, "past the end of the file"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> part(host::RESIDENT_FILE_PART, 0xEE);
        std::string error;
        EXPECT_FALSE(host::extract_resident_part(c.file, part.data(), error)) << c.what;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(part, std::vector<uint8_t>(host::RESIDENT_FILE_PART, 0xEE)) << c.what;
        // The loader reads only the header and the resident part of a file on disk: the same refusal.
        const std::string path = testing::TempDir() + "/refused.exe";
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(c.file.data()), static_cast<std::streamsize>(c.file.size()));
        const ResidentData before = resident;
        error.clear();
        EXPECT_FALSE(host::load_program(path, error)) << c.what;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(std::memcmp(&before, &resident, sizeof resident), 0) << c.what;
    }
}

// DOS loads a cut-short program as far as it goes: the header reader reports the truncation and
// leaves the refusal to the host's loader.
TEST(MzHeader, ReportsACutShortFileWithoutRefusingIt) {
    std::vector<uint8_t> file = mz_file(0x20, 1324);
    file.resize(1000);
    sim::MzHeader header;
    std::string error;
    ASSERT_TRUE(sim::read_mz_header(file.data(), file.size(), header, error)) << error;
    EXPECT_TRUE(header.truncated);
    EXPECT_EQ(header.header_bytes, 0x200u);
    EXPECT_EQ(header.image_bytes(), 1324u);
    file.resize(0x100);   // the header itself cut: nothing to load
    EXPECT_FALSE(sim::read_mz_header(file.data(), file.size(), header, error));
    EXPECT_NE(error.find("truncated"), std::string::npos) << error;
}

class ProgramLoaderFile : public testing_support::SimTest {};

TEST_F(ProgramLoaderFile, LoadsTheDrivesProgramFileIntoTheResidentData) {
    std::memset(&resident, 0, sizeof resident);
    std::string error;
    ASSERT_TRUE(host::load_program(host::program_file(machine.drive_c), error)) << error;
    EXPECT_EQ(resident.timing_register_list[15], 0xFF);
    EXPECT_EQ(resident.config.config_flags, 0x08);
    EXPECT_EQ(resident.config.checksum, 0x21);
    // The whole resident part comes from the real program file: its hook is this build's.
    const std::string file = sim::program_file_image();
    const size_t image = static_cast<size_t>(static_cast<uint8_t>(file[8]) | (static_cast<uint8_t>(file[9]) << 8)) * 16;
    EXPECT_EQ(std::memcmp(&resident, file.data() + image, sizeof resident), 0);
    EXPECT_EQ(std::string(resident.signature_text, 25), "Orvanta GX CUSTOM MONITOR");

    const std::filesystem::path missing = dir / "nowhere" / "OGXMODE.EXE";
    EXPECT_FALSE(host::load_program(missing, error));
    EXPECT_NE(error.find("cannot open"), std::string::npos);
}

// A machine made before the real program file keeps working: the old file's configuration is taken,
// its filler where the hook lies is not, and the run is told how to get the current file.
TEST_F(ProgramLoaderFile, AFileOfAnotherBuildGivesOnlyItsConfiguration) {
    std::string bytes = sim::program_file_image();
    const size_t image = static_cast<size_t>(static_cast<uint8_t>(bytes[8]) | (static_cast<uint8_t>(bytes[9]) << 8)) * 16;
    bytes[image + 32 + 441] = 5;                                        // monitor_index
    for (size_t i = 0; i < RESIDENT_HOOK_SIZE; ++i) bytes[image + 992 + i] = static_cast<char>(i * 7);
    const std::filesystem::path path = dir / "OLD.EXE";
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));

    std::string error, notice;
    ASSERT_TRUE(host::load_program(path, error, &notice)) << error;
    EXPECT_EQ(resident.config.monitor_index, 5);
    EXPECT_EQ(std::memcmp(resident.hook_code, sim::program_file_image().data() + image + 992, RESIDENT_HOOK_SIZE), 0);
    EXPECT_NE(notice.find("ogxsim init --force"), std::string::npos) << notice;

    notice.clear();
    ASSERT_TRUE(host::load_program(host::program_file(machine.drive_c), error, &notice)) << error;
    EXPECT_TRUE(notice.empty()) << notice;
}

}  // namespace
