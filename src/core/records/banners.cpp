// The banners, in the wording of the board's bus.
#include "records/banners.h"

#include "records/run_state.h"

namespace {

// The ownership notice shared by the title and the exit banner (37 characters).
#define OWNERSHIP_NOTICE "Copyright (C) 1994 Quillon Technology"

#define BANNER_SET(BUS)                                                                         \
    {                                                                                           \
        "Orvanta GX " BUS " OGXMODE, Rev. 1.03, " OWNERSHIP_NOTICE,                             \
        "  \xFE Quillon Orvanta GX " BUS " OGXMODE, " OWNERSHIP_NOTICE " \xFE  ",               \
        "\nOrvanta GX " BUS " OGXMODE Utility Rev. 1.03",                                       \
        "                   H  E  L  P          ---- Quillon Orvanta GX " BUS " ",              \
        " \xFE Quillon Orvanta GX " BUS " OGXMODE. \xFE ",                                      \
    }

const char* const banner_table[2][5] = {BANNER_SET("VLB"), BANNER_SET("PCI")};

}  // namespace

const char* banner_text(BannerKind kind) {
    int bus = run_state.bus == 0 ? 0 : 1;
    int index = kind <= BANNER_SHORT ? kind : BANNER_EXIT;
    return banner_table[bus][index];
}
