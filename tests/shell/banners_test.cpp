// The banners: the wording follows the bus, the lengths are fixed.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "shell/options.h"
#include "records/run_state.h"

TEST(Banners, LengthsAndWordingByBus) {
    for (uint16_t bus : {0, 1}) {
        run_state.bus = bus;
        const std::string name = bus ? "PCI" : "VLB";
        EXPECT_EQ(std::strlen(banner_text(BANNER_TITLE)), 72u);
        EXPECT_EQ(std::strlen(banner_text(BANNER_EXIT)), 77u);
        EXPECT_EQ(std::strlen(banner_text(BANNER_SHORT)), 37u);
        EXPECT_EQ(std::string(banner_text(BANNER_TITLE)).rfind("Orvanta GX " + name + " OGXMODE, Rev. 1.03, ", 0), 0u);
        EXPECT_EQ(std::string(banner_text(BANNER_EXIT)).rfind("  \xFE Quillon Orvanta GX " + name + " OGXMODE, ", 0), 0u);
        EXPECT_EQ(std::string(banner_text(BANNER_EXIT)).substr(73), " \xFE  ");
        EXPECT_EQ(banner_text(BANNER_REPORT_HEAD), "\nOrvanta GX " + name + " OGXMODE Utility Rev. 1.03");
        EXPECT_EQ(banner_text(BANNER_HELP_TITLE),
                  "                   H  E  L  P          ---- Quillon Orvanta GX " + name + " ");
        EXPECT_EQ(banner_text(BANNER_SHORT), " \xFE Quillon Orvanta GX " + name + " OGXMODE. \xFE ");
    }
    run_state.bus = 0;
}
