// The banners, each in a VLB and a PCI wording, chosen by the board's bus.
#pragma once

#include <stdint.h>

enum BannerKind : uint8_t {
    BANNER_TITLE, BANNER_EXIT, BANNER_REPORT_HEAD, BANNER_HELP_TITLE, BANNER_SHORT
};
const char* banner_text(BannerKind kind);   // by run_state.bus
