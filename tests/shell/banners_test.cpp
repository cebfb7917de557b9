// The banners: fixed lengths, one wording per bus that differs only in the bus's name, the
// ownership notice shared by the title and the exit banner, the frame of squares.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "records/run_state.h"
#include "shell/options.h"

namespace {

struct Wording {
    std::string title, exit, report_head, help_title, short_banner;
};

Wording wording(uint16_t bus) {
    run_state.bus = bus;
    Wording w{banner_text(BANNER_TITLE), banner_text(BANNER_EXIT), banner_text(BANNER_REPORT_HEAD),
              banner_text(BANNER_HELP_TITLE), banner_text(BANNER_SHORT)};
    run_state.bus = 0;
    return w;
}

// Every "VLB" of the text as "PCI".
std::string as_pci(std::string text) {
    for (size_t at = text.find("VLB"); at != std::string::npos; at = text.find("VLB", at)) text.replace(at, 3, "PCI");
    return text;
}

TEST(Banners, LengthsAndFrames) {
    for (uint16_t bus : {0, 1}) {
        const Wording w = wording(bus);
        EXPECT_EQ(w.title.size(), 72u) << bus;
        EXPECT_EQ(w.exit.size(), 77u) << bus;
        EXPECT_EQ(w.short_banner.size(), 37u) << bus;
        // Framed by the small square: "  \xFE " ... " \xFE  " and " \xFE " ... " \xFE ".
        EXPECT_EQ(w.exit.substr(0, 4), "  \xFE ");
        EXPECT_EQ(w.exit.substr(w.exit.size() - 4), " \xFE  ");
        EXPECT_EQ(w.short_banner.substr(0, 3), " \xFE ");
        EXPECT_EQ(w.short_banner.substr(w.short_banner.size() - 3), " \xFE ");
        EXPECT_EQ(w.report_head[0], '\n');
        // The ownership notice: the title's tail is the exit banner's, inside its frame.
        const size_t revision = w.title.find(", Rev. 1.03, ");
        ASSERT_NE(revision, std::string::npos);
        const std::string owner = w.title.substr(revision + std::strlen(", Rev. 1.03, "));
        EXPECT_EQ(w.exit.substr(w.exit.size() - 4 - owner.size(), owner.size()), owner) << bus;
    }
}

TEST(Banners, TheBusNamesTheOnlyDifference) {
    const Wording vlb = wording(0), pci = wording(1);
    for (const std::string* text : {&vlb.title, &vlb.exit, &vlb.report_head, &vlb.help_title, &vlb.short_banner})
        EXPECT_NE(text->find("Orvanta GX VLB "), std::string::npos) << *text;
    EXPECT_EQ(as_pci(vlb.title), pci.title);
    EXPECT_EQ(as_pci(vlb.exit), pci.exit);
    EXPECT_EQ(as_pci(vlb.report_head), pci.report_head);
    EXPECT_EQ(as_pci(vlb.help_title), pci.help_title);
    EXPECT_EQ(as_pci(vlb.short_banner), pci.short_banner);
}

}  // namespace
