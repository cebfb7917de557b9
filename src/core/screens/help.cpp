// The help viewer: one text in sections, opened at the section of the current main page.
#include "screens/help.h"

#include "records/banners.h"
#include "ui/keyboard.h"
#include "ui/menu.h"
#include "ui/screen.h"
#include "ui/text.h"
#include "ui/window.h"

const char* const help_text[HELP_LINES] = {
    "M O D E",
    "=======",
    "",
    " \"OGXMODE X\" should be typed from the DOS prompt, where [X] is one of the",
    " following modes:",
    "",
    "                  VGA MODE",
    " --------------------------------------------------------",
    " [0] - 40x25 color text           [E] - 640x200  16 color",
    " [1] - 40x25 color text           [F] - 640x350      mono",
    " [2] - 80x25 color text          [10] - 640x350  16 color",
    " [3] - 80x25 color text          [11] - 640x480   2 color",
    " [4] - 320x200 4  color          [12] - 640x480  16 color",
    " [5] - 320x200 4  color          [13] - 320x200 256 color",
    " [6] - 640x200 2  color          [54] - 132x43 color text",
    " [7] - 80x25  mono text          [55] - 132x25 color text",
    " [D] - 320x200 16 color          ",
    "",
    "",
    "      ENHANCED VESA MODE",
    " --------------------------",
    " <101> -  640x480  256 color",
    " <111> -  640x480  65K color",
    " <112> -  640x480  16M color",
    " <103> -  800x600  256 color",
    " <114> -  800x600  65K color",
    " <115> -  800x600  16M color",
    " <105> - 1024x768  256 color",
    " <117> - 1024x768  65K color",
    " <207> - 1152x864  256 color",
    " <20A> - 1152x864  65K color",
    " <107> - 1280x1024 256 color",
    " <11A> - 1280x1024 65K color",
    "",
    "",
    "T E X T",
    "=======",
    "",
    "    TEXT MODES                   MISCELLANEOUS",
    "    ----------------             -----------------------------",
    "     [80x25] - Color             [TELL]    - Get Current Mode",
    "    [80x25m] - Mono              [VERSION] - Get Bios Version",
    "    [132x43] - Color             [COLOR]   - Set to Color",
    "    [132x25] - Color             [MONO]    - Set to Monochrome",
    "    ",
    "",
    "",
    "M O N I T O R",
    "=============",
    "",
    " Monitor settings can be selected by using the MONITOR option",
    " from within the OGXMODE utility.  If you find your monitor listed",
    " as one of the default options, select your monitor from the list",
    " and continue on.",
    "",
    " However, if you cannot locate your monitor from the default",
    " selections, take the following steps.",
    "",
    " First consult the documentation supplied with your monitor.",
    " Your monitor manufacturer should supply technical specifications",
    " pertaining to monitor's characteristics.  You should note the",
    " Vertical Sync frequency and sync polarity at all resolutions",
    " supported by your monitor.",
    "",
    " Based on this information you obtain from your monitor specifications,",
    " you can either:",
    "",
    " - Select a monitor from the default list which matches the",
    "   specifications of your monitor, or",
    "",
    " - Select the CUSTOM option.",
    "",
    " The CUSTOM option will allow you to select the appropriate timing",
    " combinations and to adjust the centering parameters for all",
    " resolutions and color schemes.",
    "",
    "CUSTOM  -- Centering Utility",
    "============================",
    " Resolution 640 x 480",
    " Compatible monitors:",
    " 1- IBM 8514 or fixed frequency monitor",
    " 2- NEC3FGX/4FGX/5FGX, Sony1302/04 or equivalent",
    "",
    " Resolution 800 x 600",
    " Compatible monitors:",
    " 1- NEC2A, CS1024 or equivalent",
    " 2- Sony1302 or equivalent",
    " 3- Sony1304, HL6605, Nanao9070u, CS1024ni",
    "    NEC3FGX/4FGX,/5FGX or equivalent",
    "",
    " Resolution 1024 x 768",
    " Compatible monitors:",
    " 1- IBM8514,NEC2A",
    " 2- Sony1302, CS1024 or equivalent",
    " 3- Sony1304, Nanao9070u, CS1024ni or equivalent",
    " 4- NEC3FGX/4FGX, HL6605/6905, Nanao9080i/9500 or equivalent",
    " 5- NEC5FGX or equivalent",
    "",
    " Resolution 1280 x960",
    " Compatible monitors:",
    " ** Sony1304, NEC4FGX/5FGX, Nanao9070u, Nanao9080i/9500",
    "    CS1024ni, HL6605/6905 or equivalent",
    "",
    " Note:",
    " * Higher sync mode produces less flicker.",
    " * If you experience a loss of sync, press the <ESC> key.",
    " * Different sync polarities may change the screen size.",
    "",
    "",
    "C O N F I G",
    "===========",
    " Color Screen Setting",
    "",
    "    This feature toggles between color and monochrome emulation.",
    "",
    "    ON  - Color emulation      (similar to OGXMODE COLOR)",
    "    OFF - Monochrome emulation (similar to OGXMODE MONO)",
    "",
    "",
};

namespace {

// Rows 7-19 of the help window hold the text.
constexpr int16_t FIRST_TEXT_ROW = 7;
constexpr int16_t TEXT_ROWS = 13;     // rows 7-19
constexpr int16_t PAGE_STEP = 12;     // one line of the previous screen stays visible
constexpr int16_t TEXT_COLUMN = 1;

// Clears the window, then writes up to 13 lines from top, fewer when the text ends first.
void draw(int16_t top) {
    window_clear();
    for (int16_t row = 0; row < TEXT_ROWS && top + row < HELP_LINES; ++row)
        put_text_keep_attr(TEXT_COLUMN, static_cast<uint16_t>(FIRST_TEXT_ROW + row), help_text[top + row]);
}

// The first line equal to the current page's title, or 0.
int16_t section_start() {
    if (current_page < 0 || current_page > 2) return 0;
    const char* title = page_table[current_page].title;
    if (!title) return 0;
    // The first equal line wins, so a title's text must not also appear earlier as an ordinary
    // line.
    for (int16_t i = 0; i < HELP_LINES; ++i)
        if (text_equal(help_text[i], title)) return i;
    return 0;
}

}  // namespace

void show_help() {
    const int16_t n = HELP_LINES;
    int16_t top = section_start();

    // The legend of the screen that called for help (the main one or the centering utility's)
    // comes back when help closes.
    const KeyLegend& caller_legend = *shown_legend;
    show_key_legend(help_legend);
    if (open_window(0, 4, 79, 18, 14, 5, 2, 1, banner_text(BANNER_HELP_TITLE)) < 0) {
        // No memory for the window: nothing was covered, so there is nothing to give back.
        show_key_legend(caller_legend);
        return;
    }
    draw(top);

    for (;;) {
        uint16_t key = read_key();
        switch (key) {
        case KEY_PGDN:
            // The stop test is an equality: from a top nearer the end, paging moves back to n - 12.
            if (n - top == PAGE_STEP) break;
            // Worked with 125 lines: tops go 0, 12, ... 108 (125 - 108 = 17, not 12), then 120. A
            // further PgDn gives 132, clamped to 113; at 113 the difference is 12, so paging
            // stops.
            top = static_cast<int16_t>(top + PAGE_STEP);
            if (top >= n) top = static_cast<int16_t>(n - PAGE_STEP);
            draw(top);
            break;
        case KEY_DOWN:
            // Uses the same equality stop. Down does nothing from n - 12, but from a top past it
            // (reached by PgDn) each press moves one line further, up to n - 1, where a single
            // line shows.
            if (n - top == PAGE_STEP) break;
            top = static_cast<int16_t>(top + 1);
            if (top >= n) top = static_cast<int16_t>(n - 1);
            draw(top);
            break;
        case KEY_PGUP:
            if (top == 0) break;
            top = static_cast<int16_t>(top - PAGE_STEP);
            if (top < 0) top = 0;
            draw(top);
            break;
        case KEY_UP:
            // A single step up from a top above 0 cannot go below 0, so no clamp is needed.
            if (top == 0) break;
            top = static_cast<int16_t>(top - 1);
            draw(top);
            break;
        case KEY_ESC:
            // Closes the help window and shows the caller's legend again.
            close_window(1);
            show_key_legend(caller_legend);
            return;
        default:
            break;
        }
    }
}
