// The mode map's records, BIOS mode number and timing entry index, in stored order. One list feeds
// both the table of records and the bytes of the resident data.
#pragma once

// Lists the mode map as an X-macro: each X(number, entry) pairs a 16-bit BIOS mode number with a
// timing entry index, and several numbers share one entry. resident_data.h expands it with +1 per
// record to size the map (59 records). resident_data.cpp expands each record into three bytes, low
// byte of the number first, then the entry, and closes the map with 0xFF 0xFF; X(0x101, 1) gives
// 01 01 01, so the map takes 179 bytes. The list's order is the stored order, and a change in its
// length moves the hook off the offset that a static_assert pins.
#define OGX_MODE_MAP_RECORDS(X)                                                          \
    X(0x012, 0)                                                                          \
    X(0x049, 1) X(0x069, 1) X(0x101, 1) X(0x201, 1)                                      \
    X(0x070, 2) X(0x110, 2) X(0x071, 2) X(0x111, 2)                                      \
    X(0x051, 3) X(0x072, 3) X(0x112, 3) X(0x212, 3)                                      \
    X(0x04A, 4) X(0x06A, 4) X(0x102, 4) X(0x202, 4)                                      \
    X(0x04B, 5) X(0x06B, 5) X(0x103, 5) X(0x203, 5)                                      \
    X(0x073, 6) X(0x113, 6) X(0x074, 6) X(0x114, 6)                                      \
    X(0x075, 7) X(0x115, 7)                                                              \
    X(0x04C, 8) X(0x06C, 8) X(0x104, 8) X(0x204, 8)                                      \
    X(0x04D, 9) X(0x06D, 9) X(0x105, 9) X(0x205, 9)                                      \
    X(0x076, 10) X(0x116, 10) X(0x077, 10) X(0x117, 10)                                  \
    X(0x078, 11) X(0x118, 11)                                                            \
    X(0x04E, 13) X(0x207, 13)                                                            \
    X(0x060, 14) X(0x209, 14) X(0x061, 14) X(0x20A, 14)                                  \
    X(0x062, 15) X(0x20B, 15)                                                            \
    X(0x06E, 16) X(0x106, 16) X(0x04F, 16) X(0x208, 16)                                  \
    X(0x06F, 17) X(0x107, 17)                                                            \
    X(0x079, 18) X(0x119, 18) X(0x07A, 18) X(0x11A, 18)
