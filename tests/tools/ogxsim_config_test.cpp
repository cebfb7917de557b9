// ogxsim config, modeline and floppy against a temporary machine: the decoded block, its edits,
// refusals and repair, modelines against the board's timing, the floppy image read back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "records/config_block.h"
#include "tests/support/sim_fixture.h"

namespace {

namespace fs = std::filesystem;
using testing_support::run_binary;
using testing_support::RunResult;

using testing_support::ext;
using testing_support::repeat;

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void write_file(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// One number of the JSON text: the first "key": N after the anchor text.
double json_number(const std::string& json, const std::string& anchor, const std::string& key) {
    size_t at = json.find(anchor);
    if (at == std::string::npos) return NAN;
    at = json.find("\"" + key + "\": ", at);
    if (at == std::string::npos) return NAN;
    return std::strtod(json.c_str() + at + key.size() + 4, nullptr);
}
std::string entry_json(const std::string& json, int mode) {
    const std::string anchor = "{\"mode\": " + std::to_string(mode) + ",";
    const size_t at = json.find(anchor);
    if (at == std::string::npos) return "";
    return json.substr(at, json.find('\n', at) - at);
}

class OgxsimConfig : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = testing_support::make_temp_dir("ogxsim-config");
        ASSERT_EQ(ogxsim({"init"}).exit_code, 0);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    RunResult ogxsim(const std::vector<std::string>& args) { return run_binary("ogxsim", args, dir_); }
    RunResult ogxmode(const std::vector<std::string>& args, const std::string& keys = "") {
        return run_binary("ogxmode", args, dir_, keys);
    }
    fs::path program() const { return dir_ / "drive_c" / "OGXMODE.EXE"; }
    std::string json() {
        RunResult r = ogxsim({"config", "--json"});
        EXPECT_EQ(r.exit_code, 0) << r.err;
        return r.out;
    }
    // The program starts on the file and ends without asking anything: no repair, no save prompt
    // (a prompt would meet the end of the empty input and end with exit code 3).
    void expect_runs_without_prompt() {
        const std::string before = read_file(program());
        RunResult r = ogxmode({"TELL"});
        EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
        EXPECT_EQ(read_file(program()), before) << "the run changed the program file";
    }
    std::map<std::string, std::string> live() {
        // "Timing: 37.9 kHz horizontal, 72.8 Hz refresh (pixel clock 31.500 MHz, totals 832 x 520)" and
        // the sync lines of `ogxsim show`, as numbers.
        RunResult r = ogxsim({"show"});
        std::map<std::string, std::string> out;
        std::smatch m;
        static const std::regex timing(R"(pixel clock ([0-9.]+) MHz, totals (\d+) x (\d+))");
        static const std::regex hsync(R"(Horizontal sync:\s+dots (\d+)-(\d+) \(\d+ dots, (\w+)\).*display (\d+) dots)");
        static const std::regex vsync(R"(Vertical sync:\s+lines (\d+)-(\d+) \(\d+ lines, (\w+)\).*display (\d+) lines)");
        if (std::regex_search(r.out, m, timing)) out["clock"] = m[1], out["htotal"] = m[2], out["vtotal"] = m[3];
        if (std::regex_search(r.out, m, hsync))
            out["hss"] = m[1], out["hse"] = m[2], out["hpol"] = m[3] == "negative" ? "-" : "+", out["hdisp"] = m[4];
        if (std::regex_search(r.out, m, vsync))
            out["vss"] = m[1], out["vse"] = m[2], out["vpol"] = m[3] == "negative" ? "-" : "+", out["vdisp"] = m[4];
        return out;
    }
    // The modeline that `ogxsim show` describes.
    std::string modeline_from_show(const std::string& name) {
        std::map<std::string, std::string> s = live();
        return "Modeline \"" + name + "\" " + s["clock"] + " " + s["hdisp"] + " " + s["hss"] + " " + s["hse"] + " " +
               s["htotal"] + " " + s["vdisp"] + " " + s["vss"] + " " + s["vse"] + " " + s["vtotal"] + " " +
               s["hpol"] + "hsync " + s["vpol"] + "vsync";
    }
    // The saved centering run of the program's own test: 640x480x256, three lines up, two
    // characters left, saved.
    void saved_centering_run() {
        const std::string keys = ext('M') + repeat(ext('P'), 28) + "\r" + ext('M') + "\r" + "\r" +
                                 repeat(ext('H'), 3) + repeat(ext('K'), 2) + "\r" + "\x1B" + "\x1B" + "\r";
        ASSERT_EQ(ogxmode({}, keys).exit_code, 0);
    }
    fs::path dir_;
};

TEST_F(OgxsimConfig, DecodesANewBlockAMonitorAndASavedCentering) {
    std::string j = json();
    EXPECT_NE(j.find("\"state\": \"new\""), std::string::npos) << j;
    EXPECT_NE(j.find("\"monitor\": {\"index\": 0, \"name\": \"Fixed Frequency\""), std::string::npos) << j;

    ASSERT_EQ(ogxmode({"5FG"}).exit_code, 0);   // saves at once
    j = json();
    EXPECT_NE(j.find("\"state\": \"valid\""), std::string::npos) << j;
    EXPECT_NE(j.find("\"monitor\": {\"index\": 8, \"name\": \"NEC 5FG\", \"timing_class\": 7}"), std::string::npos);
    // Class 7: 640x480 37.8 kHz / 72 Hz -/-, 1024x768 58.1 kHz / 72 Hz +/+.
    EXPECT_NE(entry_json(j, 1).find("\"choice\": 1, \"khz\": 37.8, \"hz\": 72.0, \"polarity\": \"-/-\", "
                                    "\"refresh_code\": 0, \"listed\": true, \"custom\": null"),
              std::string::npos)
        << entry_json(j, 1);
    EXPECT_NE(entry_json(j, 9).find("\"choice\": 2, \"khz\": 58.1, \"hz\": 72.0, \"polarity\": \"+/+\""),
              std::string::npos);
    const std::string text = ogxsim({"config"}).out;
    EXPECT_NE(text.find("Monitor:         8, NEC 5FG (timing class 7)"), std::string::npos) << text;
    EXPECT_NE(text.find("Start-up flags:  28h (colour, 2 MB)"), std::string::npos) << text;

    saved_centering_run();
    j = json();
    EXPECT_NE(j.find("\"monitor\": {\"index\": 27"), std::string::npos);
    const std::string e = entry_json(j, 1);
    ASSERT_NE(e.find("\"registers\""), std::string::npos) << e;
    // The custom timing as decoded equals the board's when the resident copy sets the mode.
    ASSERT_EQ(ogxmode({"MONITOR"}).exit_code, 0);
    ASSERT_EQ(ogxsim({"int10", "4F02", "0101"}).exit_code, 0);
    const auto s = live();
    EXPECT_NEAR(json_number(e, "\"registers\"", "clock_mhz"), std::stod(s.at("clock")), 0.001);
    const double khz = json_number(e, "\"registers\"", "khz"), hz = json_number(e, "\"registers\"", "hz");
    EXPECT_NEAR(khz, std::stod(s.at("clock")) * 1000 / std::stod(s.at("htotal")), 0.001);
    EXPECT_NEAR(hz, khz * 1000 / std::stod(s.at("vtotal")), 0.002);   // both rounded to 3 places
    // Its modeline is the live mode's, name aside.
    std::string live_line = ogxsim({"modeline"}).out;
    live_line.replace(live_line.find("\"640x480\""), 9, "\"640x480x256\"");
    EXPECT_NE(ogxsim({"config", "--modelines"}).out.find("# 640x480x256: custom registers, 37.8 kHz / 72.0 Hz\n" + live_line),
              std::string::npos)
        << live_line;
    // Clearing the custom registers keeps the entry's choice (the 5FG's, where the run began).
    ASSERT_EQ(ogxsim({"config", "--entry", "640x480x256", "--clear-custom"}).exit_code, 0);
    const std::string cleared = entry_json(json(), 1);
    EXPECT_NE(cleared.find("\"choice\": 1, \"khz\": 37.8"), std::string::npos) << cleared;
    EXPECT_NE(cleared.find("\"custom\": null"), std::string::npos) << cleared;
}

TEST_F(OgxsimConfig, EditsKeepTheChecksumABackupAndARunWithoutPrompt) {
    ASSERT_EQ(ogxmode({"5FG"}).exit_code, 0);
    const struct {
        std::vector<std::string> args;
        int mode;                 // the entry to look at
        const char* expected;     // in its JSON line (or the whole JSON for mode -1)
    } cases[] = {
        {{"--monitor", "Vesa 75"}, 1, "\"choice\": 2, \"khz\": 37.5, \"hz\": 75.0, \"polarity\": \"-/-\", \"refresh_code\": 2"},
        {{"--monitor", "9"}, -1, "\"monitor\": {\"index\": 9, \"name\": \"NEC 6FG\""},
        {{"--mono"}, -1, "\"colour\": false"},
        {{"--colour"}, -1, "\"colour\": true"},
        {{"--entry", "101", "--choice", "3"}, 1, "\"choice\": 3, \"khz\": 48.1, \"hz\": 90.0, \"polarity\": \"-/-\", \"refresh_code\": 4"},
        {{"--entry", "640x480x256", "--polarity", "+/-"}, 1, "\"polarity\": \"+/-\""},
        {{"--entry", "9", "--choice", "5", "--polarity", "0"}, 9, "\"choice\": 5, \"khz\": 81.5, \"hz\": 100.0, \"polarity\": \"+/+\", \"refresh_code\": 14"},
    };
    for (const auto& c : cases) {
        std::string line;
        for (const auto& a : c.args) line += a + " ";
        const std::string before = read_file(program());
        std::vector<std::string> args = {"config"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        RunResult r = ogxsim(args);
        ASSERT_EQ(r.exit_code, 0) << line << r.err;
        EXPECT_NE(r.out.find("Backup of the previous file: " + (dir_ / "drive_c" / "OGXMODE.BAK").string()),
                  std::string::npos)
            << r.out;
        EXPECT_EQ(read_file(dir_ / "drive_c" / "OGXMODE.BAK"), before) << line;
        const std::string after = read_file(program());
        EXPECT_EQ(after.size(), before.size());
        const std::string j = json();
        EXPECT_NE(j.find("\"state\": \"valid\""), std::string::npos) << line;
        const std::string where = c.mode < 0 ? j : entry_json(j, c.mode);
        EXPECT_NE(where.find(c.expected), std::string::npos) << line << "\n" << where;
        // Only the block changed.
        const size_t at = static_cast<size_t>((after[8] & 0xFF) | ((after[9] & 0xFF) << 8)) * 16 + 32;
        EXPECT_EQ(after.substr(0, at), before.substr(0, at)) << line;
        EXPECT_EQ(after.substr(at + CONFIG_BLOCK_SIZE), before.substr(at + CONFIG_BLOCK_SIZE)) << line;
        expect_runs_without_prompt();
    }
    // A hand-picked timing belongs to the custom monitor, as a centering save makes it.
    EXPECT_NE(json().find("\"monitor\": {\"index\": 27"), std::string::npos);
    // Only what the timing screen offers on the board (2 MB, DAC type 2): no 1280x1024x65K, and
    // 1152x864 at 60 Hz alone.
    const std::string before = read_file(program());
    for (const std::vector<std::string>& args : {std::vector<std::string>{"config", "--entry", "1280x1024x65K", "--choice", "0"},
                                                 std::vector<std::string>{"config", "--entry", "1152x864x256", "--choice", "1"},
                                                 std::vector<std::string>{"config", "--entry", "0", "--choice", "6"}}) {
        RunResult r = ogxsim(args);
        EXPECT_EQ(r.exit_code, 2) << args[2];
        EXPECT_NE(r.err.find("offers"), std::string::npos) << r.err;
    }
    EXPECT_EQ(read_file(program()), before);
}

TEST_F(OgxsimConfig, RefusesFilesThatAreNotTheProgramAndDamagedBlocks) {
    const std::string program_bytes = read_file(program());
    const fs::path other = dir_ / "other";
    fs::create_directories(other);
    std::string damaged = program_bytes;
    const size_t block = static_cast<size_t>((damaged[8] & 0xFF) | ((damaged[9] & 0xFF) << 8)) * 16 + 32;
    damaged[block + 441] = 40;   // a monitor number past the database, and the checksum off
    const struct {
        const char* name;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"TEXT.TXT", "just some text\r\n", "not an OGXMODE.EXE: too short"},
        {"SHORT.EXE", program_bytes.substr(0, 900), "truncated"},
        {"DIAG.EXE", read_file(dir_ / "drive_c" / "OGXDIAG.EXE"), "not an OGXMODE.EXE"},
        {"NOMZ.EXE", "XY" + program_bytes.substr(2), "not an MZ executable"},
        {"DAMAGED.EXE", damaged, "configuration block is damaged (checksum"},
    };
    for (const auto& c : cases) {
        const fs::path f = other / c.name;
        write_file(f, c.bytes);
        RunResult r = ogxsim({"config", f.string(), "--monitor", "5FG"});
        EXPECT_EQ(r.exit_code, 1) << c.name;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
        EXPECT_EQ(read_file(f), c.bytes) << c.name;
        EXPECT_FALSE(fs::exists(other / (fs::path(c.name).stem().string() + ".BAK"))) << c.name;
    }
    // Decoding a damaged block says what is wrong; --repair repairs it as the program's start does.
    const fs::path f = other / "DAMAGED.EXE";
    RunResult r = ogxsim({"config", f.string()});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.out.find("DAMAGED: checksum"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("monitor number 40 names no monitor"), std::string::npos) << r.out;
    r = ogxsim({"config", f.string(), "--repair"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::string j = ogxsim({"config", f.string(), "--json"}).out;
    EXPECT_NE(j.find("\"state\": \"valid\""), std::string::npos) << j;
    EXPECT_NE(j.find("\"monitor\": {\"index\": 0,"), std::string::npos) << j;
    // Monitor 0's class (8): 640x480 choice 0, -/-, listed.
    EXPECT_NE(entry_json(j, 1).find("\"choice\": 0, \"khz\": 31.5, \"hz\": 60.0, \"polarity\": \"-/-\""),
              std::string::npos);
    // The repaired file runs on the machine without a prompt.
    fs::copy_file(f, program(), fs::copy_options::overwrite_existing);
    expect_runs_without_prompt();
}

// A mode of each drawing path: planar 16 colours, 256, 65K and 16M colours.
TEST_F(OgxsimConfig, ModelinesGiveTheBoardsTiming) {
    ASSERT_EQ(ogxmode({"5FG"}).exit_code, 0);   // class 7 in CR5B
    const std::string config_lines = ogxsim({"config", "--modelines"}).out;
    for (const char* mode : {"0012", "0101", "0111", "0115"}) {
        const std::map<std::string, const char*> names = {
            {"0012", "640x480x16"}, {"0101", "640x480x256"}, {"0111", "640x480x65K"}, {"0115", "800x600x16M"}};
        ASSERT_EQ(ogxsim({"int10", mode == std::string("0012") ? "0012" : "4F02", mode}).exit_code, 0);
        const std::string name = names.at(mode);
        const std::string expected = modeline_from_show(name.substr(0, name.rfind('x')));
        RunResult r = ogxsim({"modeline"});
        EXPECT_EQ(r.out, expected + "\n") << mode;
        // The same mode as a modeline of the configuration entry (polarity as the entry holds it,
        // which class 7 gives as the BIOS does).
        std::string entry_line = expected;
        entry_line.replace(entry_line.find('"') + 1, name.rfind('x'), name);
        EXPECT_NE(config_lines.find(entry_line), std::string::npos) << entry_line << "\n" << config_lines;
    }
    // fb.modes: the same timing as margins and sync lengths.
    RunResult r = ogxsim({"modeline", "--fbset"});
    const auto s = live();
    const int hdisp = std::stoi(s.at("hdisp")), hss = std::stoi(s.at("hss")), hse = std::stoi(s.at("hse")),
              htot = std::stoi(s.at("htotal"));
    std::ostringstream want;
    want << "    timings " << std::lround(1e6 / std::stod(s.at("clock"))) << " " << htot - hse << " " << hss - hdisp;
    EXPECT_NE(r.out.find(want.str()), std::string::npos) << r.out << want.str();
    EXPECT_NE(r.out.find("geometry 800 600 800 600 32"), std::string::npos) << r.out;
    // A mode named: as an INT 10h call would set it now; the machine keeps its mode.
    const std::string state = read_file(dir_ / "state");
    r = ogxsim({"modeline", "1024x768x256"});
    EXPECT_NE(r.out.find("Modeline \"1024x768\" "), std::string::npos) << r.out;
    EXPECT_EQ(read_file(dir_ / "state"), state);
}

TEST_F(OgxsimConfig, MonitorLimitsChooseEachModesTimingAndTheResidentCopyUsesThem) {
    ASSERT_EQ(ogxmode({"5FG"}).exit_code, 0);
    const std::string before = read_file(program());
    RunResult r = ogxsim({"config", "--range", "30-38,50-75", "--dry-run"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("   1  640x480x256     37.5 kHz / 75.0 Hz   -/-   2h"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("   9  1024x768x256    48.3 kHz / 60.0 Hz   -/-   6h    OUT OF RANGE"), std::string::npos);
    EXPECT_EQ(read_file(program()), before) << "a dry run writes nothing";

    r = ogxsim({"config", "--range", "30-38,50-75"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::string j = json();
    EXPECT_NE(j.find("\"monitor\": {\"index\": 27"), std::string::npos);
    EXPECT_NE(entry_json(j, 1).find("\"choice\": 2, \"khz\": 37.5, \"hz\": 75.0, \"polarity\": \"-/-\", "
                                    "\"refresh_code\": 2, \"listed\": true, \"custom\": null"),
              std::string::npos)
        << entry_json(j, 1);
    expect_runs_without_prompt();
    // MONITOR installs the resident copy; a later mode set gets the chosen refresh code.
    ASSERT_EQ(ogxmode({"MONITOR"}).exit_code, 0);
    ASSERT_EQ(ogxsim({"int10", "4F02", "0101"}).exit_code, 0);
    const std::string show = ogxsim({"show"}).out;
    EXPECT_NE(show.find("Refresh code:     2h"), std::string::npos) << show;
    EXPECT_NE(show.find("37.5 kHz horizontal, 75.0 Hz refresh"), std::string::npos) << show;
}

TEST_F(OgxsimConfig, EdidFromTheMonitorOrARefusal) {
    // A block with range limits 30-70 kHz / 50-100 Hz and 1024x768 at 80 Hz listed with negative syncs.
    std::vector<uint8_t> e(128, 0);
    const uint8_t header[] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    std::copy(header, header + 8, e.begin());
    e[18] = 1, e[19] = 3, e[20] = 0x08;
    // 1024x768: 86.53 MHz, 1352 x 800 (64.0 kHz, 80 Hz), digital separate, both negative.
    const uint8_t dtd[18] = {0xCD, 0x21, 0x00, 0x48, 0x41, 0x00, 0x20, 0x30, 0x30, 0x68, 0x33, 0x00, 0, 0, 0, 0, 0, 0x18};
    std::copy(dtd, dtd + 18, e.begin() + 0x36);
    const uint8_t range[18] = {0, 0, 0, 0xFD, 0, 50, 100, 30, 70, 10, 0, 0x0A, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20};
    std::copy(range, range + 18, e.begin() + 0x48);
    uint8_t sum = 0;
    for (int i = 0; i < 127; ++i) sum = static_cast<uint8_t>(sum + e[i]);
    e[127] = static_cast<uint8_t>(0 - sum);
    const fs::path good = dir_ / "monitor.edid", bad = dir_ / "bad.edid";
    write_file(good, std::string(e.begin(), e.end()));
    e[127] ^= 0x55;
    write_file(bad, std::string(e.begin(), e.end()));

    const std::string before = read_file(program());
    RunResult r = ogxsim({"config", "--from-edid", bad.string()});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("checksum"), std::string::npos) << r.err;
    EXPECT_EQ(read_file(program()), before);

    r = ogxsim({"config", "--from-edid", good.string()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("range limits descriptor"), std::string::npos) << r.out;
    const std::string j = json();
    // 1024x768 at 80 Hz with the polarity the monitor lists (-/-, not the default +/+).
    EXPECT_NE(entry_json(j, 9).find("\"choice\": 4, \"khz\": 64.0, \"hz\": 80.0, \"polarity\": \"-/-\""),
              std::string::npos)
        << entry_json(j, 9);
    EXPECT_NE(entry_json(j, 1).find("\"hz\": 100.0"), std::string::npos);
    expect_runs_without_prompt();
}

// For pictures: a run whose scripted keys end stores the machine as it stands only when asked.
TEST_F(OgxsimConfig, KeepScreenStoresTheMenuWhereTheKeysEnd) {
    ASSERT_EQ(ogxmode({"TELL"}, "\r").exit_code, 0);
    const std::string state = read_file(dir_ / "state");
    EXPECT_EQ(ogxmode({}, std::string("\0M", 2)).exit_code, 3);
    EXPECT_EQ(read_file(dir_ / "state"), state) << "without OGXMODE_KEEP_SCREEN nothing is stored";
    setenv("OGXMODE_KEEP_SCREEN", "1", 1);
    const RunResult r = ogxmode({}, std::string("\0M", 2));
    unsetenv("OGXMODE_KEEP_SCREEN");
    EXPECT_EQ(r.exit_code, 3);
    const std::string screen = ogxsim({"screen"}).out;
    EXPECT_NE(screen.find("M O N I T O R"), std::string::npos) << screen;
}

TEST_F(OgxsimConfig, FloppyImageHoldsTheProgramByteForByte) {
    if (std::system("command -v mformat >/dev/null 2>&1") != 0) GTEST_SKIP() << "mtools is not installed";
    const fs::path image = dir_ / "ogxmode.img";
    RunResult r = ogxsim({"floppy", image.string()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(fs::file_size(image), 1474560u);
    const fs::path back = dir_ / "back.exe";
    ASSERT_EQ(std::system(("MTOOLSRC=/dev/null mcopy -n -i '" + image.string() + "' ::OGXMODE.EXE '" + back.string() +
                           "'").c_str()),
              0);
    EXPECT_EQ(read_file(back), read_file(program()));
    if (std::system("command -v fsck.fat >/dev/null 2>&1 || test -x /usr/sbin/fsck.fat") == 0) {
        EXPECT_EQ(std::system(("PATH=$PATH:/usr/sbin fsck.fat -n '" + image.string() + "' >/dev/null 2>&1").c_str()), 0);
    }
    // An existing image is kept unless --force; a file that is not the program is not carried.
    const std::string first = read_file(image);
    r = ogxsim({"floppy", image.string()});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.err.find("--force"), std::string::npos);
    write_file(dir_ / "note.txt", "not a program");
    r = ogxsim({"floppy", image.string(), "--force", "--program", (dir_ / "note.txt").string()});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(read_file(image), first);
    EXPECT_EQ(ogxsim({"floppy", image.string(), "--force"}).exit_code, 0);
}

}  // namespace
