// Timing selection and the centering adjustment.
#include "timing/adjust.h"

#include "hw/crtc.h"
#include "hw/platform.h"
#include "records/resident_data.h"
#include "timing/apply.h"
#include "timing/tables.h"

// Stays null until the centering utility sets it. select_timing checks for null, and then no
// pattern is drawn.
void (*draw_pattern_plug)(uint8_t mode) = nullptr;
// Only entries_changed calls this, and only when it is not null.
void (*entries_changed_plug)() = nullptr;

// Holds the single set of decoded values that load_adjustment fills, adjustment_key changes and
// store_adjustment writes back.
Adjustment adjustment = {};

namespace {

// Places of the registers in a timing entry's image (the order of the timing register list).
enum : uint8_t {
    // These are positions in TimingEntry::registers, not register numbers. From CR09 on, the two
    // differ: CR09 sits at index 8 and CR5E at index 14.
    CR00 = 0, CR01 = 1, CR02 = 2, CR03 = 3, CR04 = 4, CR05 = 5, CR06 = 6, CR07 = 7,
    CR09 = 8, CR10 = 9, CR11 = 10, CR15 = 11, CR16 = 12, CR5D = 13, CR5E = 14,
};

// The stored totals are the real totals minus these biases. For example, with CR00 = 0x5F and CR5D
// bit 0 clear, h_total = 95 + 5 = 100.
constexpr uint16_t H_TOTAL_BIAS = 5, V_TOTAL_BIAS = 2;
constexpr uint16_t H_TOTAL_FIELD = 0x1FF;   // 9 bits: CR00, CR5D bit 0
constexpr uint16_t V_TOTAL_FIELD = 0x7FF;   // 11 bits: CR06, CR07 bits 0 and 5, CR5E bit 0
// The sync pulses can move at most 8 steps horizontally and 16 steps vertically in either
// direction from where load_adjustment found them.
constexpr int8_t H_OFFSET_LIMIT = 8, V_OFFSET_LIMIT = 16;

uint16_t bit(uint8_t value, uint8_t n) { return static_cast<uint16_t>((value >> n) & 1); }

// The smallest number not less than low whose bits under the mask equal the bits given.
uint16_t next_with_bits(uint16_t low, uint8_t bits, uint8_t mask) {
    // The subtraction is done in int and then masked, so a negative difference still gives the
    // right distance. For example, with low = 0x25, bits = 0x03 and mask = 0x1F: (3 - 0x25) & 0x1F
    // = 0x1E, and 0x25 + 0x1E = 0x43, whose low five bits are 0x03.
    return static_cast<uint16_t>(low + ((bits - low) & mask));
}

uint16_t larger(uint16_t a, uint16_t b) { return a > b ? a : b; }

// Puts bit n of value into bit place of the register byte.
void put_bit(uint8_t& reg, uint8_t place, uint16_t value, uint8_t n) {
    // Only bit place of reg changes. Every other bit of the register byte is kept.
    reg = static_cast<uint8_t>((reg & ~(1u << place)) | (((value >> n) & 1u) << place));
}

// Resolves to the entry that select_timing made current. load, store and adjust all work on this
// one entry.
TimingEntry& current_entry() { return timing_entry(working_set.current_entry); }

void entries_changed() {
    if (entries_changed_plug) entries_changed_plug();
}

}  // namespace

// First copies the live registers into the entry's image, so the decoded values start from the
// hardware and not from stale table data. The end registers hold only the low bits of a count, so
// each end is rebuilt as the first count after its start that has those bits. Each limit is
// rebuilt the same way, as the first count past both the blank start and the retrace end.
void load_adjustment() {
    TimingEntry& entry = current_entry();
    read_timing_registers(entry);
    const uint8_t* r = entry.registers;
    Adjustment& a = adjustment;

    a.h_total = static_cast<uint16_t>(r[CR00] + 256 * bit(r[CR5D], 0) + H_TOTAL_BIAS);
    a.h_display_end = r[CR01];
    a.h_blank_start = static_cast<uint16_t>(r[CR02] + 256 * bit(r[CR5D], 2));
    // The horizontal blank end is 6 bits: five from CR03 and bit 5 from CR05 bit 7.
    // store_adjustment splits it back the same way.
    a.h_blank_end = static_cast<uint8_t>((r[CR03] & 0x1F) + 32 * bit(r[CR05], 7));
    a.h_retrace_start = static_cast<uint16_t>(r[CR04] + 256 * bit(r[CR5D], 4));
    // For example, a retrace start of 0x55 with CR05 low bits 0x10 gives next_with_bits(0x56,
    // 0x10, 0x1F) = 0x56 + 0x1A = 0x70.
    a.h_retrace_end = next_with_bits(static_cast<uint16_t>(a.h_retrace_start + 1), r[CR05] & 0x1F, 0x1F);
    a.h_blank_limit = next_with_bits(larger(static_cast<uint16_t>(a.h_blank_start + 1), a.h_retrace_end),
                                     r[CR03] & 0x1F, 0x1F);

    // An 11-bit count spread over CR06, CR07 bits 0 and 5 and CR5E bit 0, plus the bias. For
    // example, CR06 = 0x0B with only CR07 bit 0 set gives 11 + 256 + 2 = 269.
    a.v_total = static_cast<uint16_t>(r[CR06] + 256 * bit(r[CR07], 0) + 512 * bit(r[CR07], 5) +
                                      1024 * bit(r[CR5E], 0) + V_TOTAL_BIAS);
    a.v_retrace_start = static_cast<uint16_t>(r[CR10] + 256 * bit(r[CR07], 2) + 512 * bit(r[CR07], 7) +
                                              1024 * bit(r[CR5E], 4));
    a.v_retrace_end = next_with_bits(static_cast<uint16_t>(a.v_retrace_start + 1), r[CR11] & 0x0F, 0x0F);
    a.v_blank_start = static_cast<uint16_t>(r[CR15] + 256 * bit(r[CR07], 3) + 512 * bit(r[CR09], 5) +
                                            1024 * bit(r[CR5E], 2));
    a.v_blank_end = r[CR16];
    // The vertical limit compares all 8 bits of CR16, where the horizontal limit uses 5 bits.
    a.v_blank_limit = next_with_bits(larger(static_cast<uint16_t>(a.v_blank_start + 1), a.v_retrace_end),
                                     r[CR16], 0xFF);

    a.h_offset = 0;
    a.v_offset = 0;
}

// Writes back only the fields the keys can change: the totals, blank ends, retrace starts and
// retrace ends. The display end and blank starts stay as read, and the unrelated bits of shared
// registers are kept. It then writes the whole image to the board.
void store_adjustment() {
    TimingEntry& entry = current_entry();
    uint8_t* r = entry.registers;
    const Adjustment& a = adjustment;

    uint16_t h_total = static_cast<uint16_t>(a.h_total - H_TOTAL_BIAS);
    r[CR00] = static_cast<uint8_t>(h_total & 0xFF);
    put_bit(r[CR5D], 0, h_total, 8);

    // Keeps CR03's top three bits. Bit 5 of the blank end goes to CR05 bit 7 further down.
    r[CR03] = static_cast<uint8_t>((r[CR03] & 0xE0) | (a.h_blank_end & 0x1F));

    r[CR04] = static_cast<uint8_t>(a.h_retrace_start & 0xFF);
    put_bit(r[CR5D], 4, a.h_retrace_start, 8);

    uint16_t v_total = static_cast<uint16_t>(a.v_total - V_TOTAL_BIAS);
    r[CR06] = static_cast<uint8_t>(v_total & 0xFF);
    put_bit(r[CR07], 0, v_total, 8);
    put_bit(r[CR07], 5, v_total, 9);
    put_bit(r[CR5E], 0, v_total, 10);

    r[CR16] = a.v_blank_end;

    // CR05 keeps bits 5 and 6, takes bit 7 from the horizontal blank end and takes bits 0 to 4
    // from the retrace end.
    r[CR05] = static_cast<uint8_t>((r[CR05] & 0x60) | (((a.h_blank_end >> 5) & 1) << 7) | (a.h_retrace_end & 0x1F));

    r[CR10] = static_cast<uint8_t>(a.v_retrace_start & 0xFF);
    put_bit(r[CR07], 2, a.v_retrace_start, 8);
    put_bit(r[CR07], 7, a.v_retrace_start, 9);
    put_bit(r[CR5E], 4, a.v_retrace_start, 10);

    // Only the low four bits carry the retrace end. The upper four bits of CR11 are preserved.
    r[CR11] = static_cast<uint8_t>((r[CR11] & 0xF0) | (a.v_retrace_end & 0x0F));

    write_timing_registers(entry);
}

// Arrow keys shift a retrace start and end together by one, so the pulse keeps its width. A move
// is refused at the offset limit or when it would push the pulse past its blank edge. A false
// return tells adjust_timing to skip the store.
bool adjustment_key(uint8_t scan) {
    Adjustment& a = adjustment;
    switch (scan) {
        case SCAN_UP:
            if (a.v_offset == V_OFFSET_LIMIT || !(a.v_retrace_end < a.v_blank_limit)) return false;
            ++a.v_offset;
            ++a.v_retrace_start;
            ++a.v_retrace_end;
            return true;
        case SCAN_DOWN:
            if (a.v_offset == -V_OFFSET_LIMIT || !(a.v_blank_start < a.v_retrace_start)) return false;
            --a.v_offset;
            --a.v_retrace_start;
            --a.v_retrace_end;
            return true;
        case SCAN_LEFT:
            // LEFT moves the horizontal retrace later. It stops once the retrace end reaches the
            // blank limit.
            if (a.h_offset == H_OFFSET_LIMIT || !(a.h_blank_limit > a.h_retrace_end)) return false;
            ++a.h_offset;
            ++a.h_retrace_start;
            ++a.h_retrace_end;
            return true;
        case SCAN_RIGHT:
            // RIGHT moves the horizontal retrace earlier. It needs the retrace start to stay above
            // both the display end and the blank start.
            if (a.h_offset == -H_OFFSET_LIMIT || !(a.h_retrace_start > a.h_display_end) ||
                !(a.h_blank_start < a.h_retrace_start))
                return false;
            --a.h_offset;
            --a.h_retrace_start;
            --a.h_retrace_end;
            return true;
        // The totals have no limits of their own: past the range of its register field a total
        // wraps within the field.
        case SCAN_DELETE:
            // For example, with h_total at 511 + 5 = 516, DELETE gives ((511 + 1) & 0x1FF) + 5 =
            // 5. The blank end moves with the total, and store_adjustment keeps only its low 6
            // bits.
            a.h_total = static_cast<uint16_t>(((a.h_total - H_TOTAL_BIAS + 1) & H_TOTAL_FIELD) + H_TOTAL_BIAS);
            ++a.h_blank_end;
            return true;
        case SCAN_INSERT:
            a.h_total = static_cast<uint16_t>(((a.h_total - H_TOTAL_BIAS - 1) & H_TOTAL_FIELD) + H_TOTAL_BIAS);
            --a.h_blank_end;
            return true;
        case SCAN_PGUP:
            // PGUP shrinks the vertical total by one and PGDN grows it. In both cases the blank
            // end moves in the same direction, and the total wraps within the 11-bit field.
            a.v_total = static_cast<uint16_t>(((a.v_total - V_TOTAL_BIAS - 1) & V_TOTAL_FIELD) + V_TOTAL_BIAS);
            --a.v_blank_end;
            return true;
        case SCAN_PGDN:
            a.v_total = static_cast<uint16_t>(((a.v_total - V_TOTAL_BIAS + 1) & V_TOTAL_FIELD) + V_TOTAL_BIAS);
            ++a.v_blank_end;
            return true;
        default:
            // True makes adjust_timing rewrite the same values, which has no effect on the
            // registers.
            return true;   // stored again unchanged
    }
}

// The scan code is the high byte of the keyboard BIOS read. ESC returns false and leaves the entry
// to select_timing's restore. ENTER keeps the current values. Every other key goes through
// adjustment_key.
bool adjust_timing() {
    load_adjustment();
    for (;;) {
        uint8_t scan = static_cast<uint8_t>(keyboard_bios_read() >> 8);
        if (scan == SCAN_ESC) return false;
        if (scan == SCAN_ENTER) {
            TimingEntry& entry = current_entry();
            // Reading back makes the entry's image match the registers exactly as last written.
            // Marking the entry custom lets a later set_entry_choice clear it again.
            read_timing_registers(entry);
            entry.flags = static_cast<uint8_t>(entry.flags | ENTRY_CUSTOM_REGISTERS);
            return true;
        }
        if (adjustment_key(scan)) store_adjustment();
    }
}

// The order matters here. save_entry snapshots the entry before set_entry_choice or the adjustment
// change it, so restore_entry can undo both on ESC. The mode is set through the video BIOS with
// the row's set_ax and set_bx, and only then are the polarity applied and the pattern drawn. Rows
// with set_ax 0, such as 1152x864x16, are rejected.
bool select_timing(uint8_t mode, uint8_t choice, uint8_t polarity) {
    if (mode >= SELECTABLE_MODE_COUNT || display_modes[mode].set_ax == 0) return false;   // no such mode to set

    working_set.current_entry = mode;
    save_entry();
    // An unchanged choice skips set_entry_choice, which would clear the entry's custom-register
    // bit. This keeps registers adjusted earlier.
    if (choice != working_set.refresh_index) set_entry_choice(choice);
    entries_changed();

    Regs r;
    r.ax = display_modes[mode].set_ax;
    r.bx = display_modes[mode].set_bx;
    video_bios(r);

    apply_polarity(polarity);
    if (draw_pattern_plug) draw_pattern_plug(mode);

    bool saved = adjust_timing();
    if (!saved) restore_entry();
    // Called on both the save path and the ESC path, because either way the entry differs from
    // what the hook last saw.
    entries_changed();
    return saved;
}
