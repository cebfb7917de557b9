// CRT controller access: the port pair chosen by the Miscellaneous Output register, single registers,
// the extended-register lock, the refresh code, the fifteen timing registers and the entry working set.
#include "hw/crtc.h"

#include "hw/platform.h"
#include "records/resident_data.h"

namespace {
// The Miscellaneous Output register is read and written through different ports. Bit 0 chooses the
// CRTC ports and bits 6-7 hold the sync polarity.
constexpr uint16_t MISC_OUTPUT_READ = 0x3CC;
constexpr uint16_t MISC_OUTPUT_WRITE = 0x3C2;
constexpr uint8_t CR_PROTECT = 0x11;          // bit 7 protects CR00-CR07
constexpr uint8_t CR_REFRESH = 0x5B;
}  // namespace

// The loops stop at the 0xFF end mark. TimingEntry::registers[i] belongs to the register in slot i
// of this list.
const uint8_t timing_register_list[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                                          0x09, 0x10, 0x11, 0x15, 0x16, 0x5D, 0x5E, 0xFF};

// A current_entry of 0xFF means no entry is selected. The entry functions below leave entries
// alone whenever current_entry is at least TIMING_ENTRY_COUNT.
EntryWorkingSet working_set = {0xFF, 0, 0, {}};

void reset_working_set() { working_set = EntryWorkingSet{0xFF, 0, 0, {}}; }

// This is read again on every access: bit 0 set selects 3D4/3D5, and clear selects 3B4/3B5.
uint16_t crtc_base() { return (port_in(MISC_OUTPUT_READ) & 1) ? 0x3D4 : 0x3B4; }

uint8_t crtc_read(uint8_t index) {
    uint16_t base = crtc_base();
    port_out(base, index);
    return port_in(static_cast<uint16_t>(base + 1));
}

void crtc_write(uint8_t index, uint8_t value) {
    uint16_t base = crtc_base();
    port_out(base, index);
    port_out(static_cast<uint16_t>(base + 1), value);
}

// For example, keep 0x7F with set 0x00 clears only bit 7, and keep 0xFF with set 0x80 sets only
// bit 7.
void crtc_update(uint8_t index, uint8_t keep_mask, uint8_t set_bits) {
    crtc_write(index, static_cast<uint8_t>((crtc_read(index) & keep_mask) | set_bits));
}

// Each word puts the index in its low byte and the value in its high byte, so 0x4838 writes 0x48
// to CR38.
void extended_enable() {
    uint16_t base = crtc_base();
    port_out_word(base, 0x4838);
    port_out_word(base, 0xA539);
}

void extended_disable() {
    uint16_t base = crtc_base();
    port_out_word(base, 0x0038);
    port_out_word(base, 0x0039);
}

// The high nibble of CR5B is kept and only the code's low four bits are written, so code 0x13
// stores 3.
void set_refresh_code(uint8_t code) {
    extended_enable();
    crtc_update(CR_REFRESH, 0xF0, static_cast<uint8_t>(code & 0x0F));
    extended_disable();
}

// Protection is cleared so that CR00-CR07 take the writes, then set again. It ends up on even if
// it was off before.
void write_timing_registers(const TimingEntry& entry) {
    crtc_update(CR_PROTECT, 0x7F, 0x00);
    for (uint8_t i = 0; timing_register_list[i] != 0xFF; ++i)
        crtc_write(timing_register_list[i], entry.registers[i]);
    crtc_update(CR_PROTECT, 0xFF, 0x80);
}

void read_timing_registers(TimingEntry& entry) {
    crtc_update(CR_PROTECT, 0x7F, 0x00);
    for (uint8_t i = 0; timing_register_list[i] != 0xFF; ++i)
        entry.registers[i] = crtc_read(timing_register_list[i]);
    crtc_update(CR_PROTECT, 0xFF, 0x80);
}

// The extended registers are left enabled here.
void enable_engine_access() {
    extended_enable();
    crtc_update(0x31, 0xFF, 0x08);
    crtc_update(0x40, 0xFF, 0x01);
}

// Bank bits 0-3 go to CR35 and bits 4-5 go to CR51 bits 2-3. For example, bank 0x25 stores 5 in
// CR35 and 0x08 in CR51.
void select_bank(uint8_t bank) {
    extended_enable();
    crtc_update(0x31, 0xFF, 0x01);
    crtc_update(0x35, 0xF0, static_cast<uint8_t>(bank & 0x0F));
    crtc_update(0x51, 0xF3, static_cast<uint8_t>(((bank >> 4) & 0x03) << 2));
}

// ---- Entry working set -------------------------------------------------------------------------------
void select_entry(uint8_t index) {
    // The index is stored even when it is out of range. save_entry and restore_entry then do
    // nothing, and refresh_index and polarity keep their old values.
    working_set.current_entry = index;
    if (index >= TIMING_ENTRY_COUNT) return;
    const TimingEntry& entry = timing_entry(index);
    working_set.refresh_index = entry.choice();
    working_set.polarity = entry.polarity();
}

void save_entry() {
    if (working_set.current_entry >= TIMING_ENTRY_COUNT) return;
    working_set.save_area = timing_entry(working_set.current_entry);
}

// This writes back into whichever entry is current now, so the same entry must still be selected
// as at save_entry.
void restore_entry() {
    if (working_set.current_entry >= TIMING_ENTRY_COUNT) return;
    timing_entry(working_set.current_entry) = working_set.save_area;
}

// The two bits always reach Miscellaneous Output bits 6-7, and reach the entry's flags only when
// an entry is selected. For example, polarity 2 sets bit 7.
void apply_polarity(uint8_t polarity) {
    polarity &= 3;
    if (working_set.current_entry < TIMING_ENTRY_COUNT) {
        TimingEntry& entry = timing_entry(working_set.current_entry);
        entry.flags = static_cast<uint8_t>((entry.flags & 0x3F) | (polarity << ENTRY_POLARITY_SHIFT));
    }
    port_out(MISC_OUTPUT_WRITE,
             static_cast<uint8_t>((port_in(MISC_OUTPUT_READ) & 0x3F) | (polarity << 6)));
}
