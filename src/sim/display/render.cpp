// Views of the simulated display: the text screen as UTF-8 lines, and the picture.
//
// The display shown is the one the BIOS data area describes (the board, or the second adapter the
// last mode set went to). Text is read from the display start the CRT controller holds (CR0C/CR0D).
// The picture: text modes drawn with the ROM font of the mode's character height, 8 pixels a
// character, in the colours of the attribute palette and the DAC (monochrome text in the MDA's
// normal, bright, reverse and underline renditions); graphics modes from video memory (planar,
// CGA, 8, 15, 16 and 32 bits a pixel) through the palette; a board on a monochrome monitor shows
// grey levels.
#include "sim/display/render.h"

#include <cstring>
#include <string>

#include "sim/display/cp437.h"
#include "sim/machine/machine.h"

namespace sim {

namespace {

struct TextView {
    bool mono;              // monochrome renditions
    uint16_t segment;
    uint16_t start;         // byte offset of the first cell
    unsigned columns, rows, char_height;
};

bool text_view(const Machine& m, TextView& t) {
    if (m.second_adapter_active()) {
        const SecondDisplay& s = m.vga.second;
        bool mono = m.board.second_adapter == SecondAdapter::Mono;
        t.mono = mono;
        t.segment = mono ? 0xB000 : 0xB800;
        t.start = static_cast<uint16_t>(((s.crtc[0x0C] << 8) | s.crtc[0x0D]) * 2);
        t.columns = (!mono && s.mode <= 1) ? 40 : 80;
        t.rows = 25;
        t.char_height = 16;
        return true;
    }
    const DisplayMode& d = m.vga.mode;
    if (d.kind != ModeKind::Text) return false;
    t.mono = d.number == 0x07;
    t.segment = t.mono ? 0xB000 : 0xB800;
    t.start = static_cast<uint16_t>(((m.vga.crtc[0x0C] << 8) | m.vga.crtc[0x0D]) * 2);
    t.columns = d.columns;
    t.rows = d.rows;
    t.char_height = d.char_height ? d.char_height : 16;
    return true;
}

// The board's memory as it stands, without going through the CPU window (which might be mapped
// elsewhere or belong to another adapter).
uint16_t text_cell(const Machine& m, const TextView& t, unsigned index) {
    uint32_t at = t.start + index * 2u;
    if (m.second_adapter_active()) {
        const auto& mem = m.vga.second.memory;
        uint32_t size = m.board.second_adapter == SecondAdapter::Mono ? 4096 : 16384;
        return static_cast<uint16_t>(mem[at % size] | (mem[(at + 1) % size] << 8));
    }
    if (at + 1 >= m.vram.size()) return 0x0720;
    return static_cast<uint16_t>(m.vram[at] | (m.vram[at + 1] << 8));
}

struct Rgb {
    uint8_t r, g, b;
};

uint8_t six_to_eight(uint8_t v) { return static_cast<uint8_t>((v & 0x3F) * 255 / 63); }

Rgb dac_colour(const Vga& v, uint8_t index) {
    index &= v.pel_mask;
    return Rgb{six_to_eight(v.dac[index][0]), six_to_eight(v.dac[index][1]), six_to_eight(v.dac[index][2])};
}

// A 4-bit colour of a 16-colour mode through the attribute palette and the colour select.
Rgb palette_colour(const Vga& v, uint8_t colour) {
    uint8_t entry = v.attr[colour & 0x0F] & 0x3F;
    uint8_t select = v.attr[0x14];
    uint8_t index = (v.attr[0x10] & 0x80) ? static_cast<uint8_t>(((select & 0x0F) << 4) | (entry & 0x0F))
                                          : static_cast<uint8_t>(((select & 0x0C) << 4) | entry);
    return dac_colour(v, index);
}

Rgb grey(Rgb c) {
    uint8_t y = static_cast<uint8_t>((30u * c.r + 59u * c.g + 11u * c.b) / 100u);
    return Rgb{y, y, y};
}

void put(Picture& p, unsigned x, unsigned y, Rgb c) { p.set(x, y, c.r, c.g, c.b); }

uint16_t font_for(unsigned char_height) {
    if (char_height >= 16) return bios::ROM_FONT_8X16;
    if (char_height >= 14) return bios::ROM_FONT_8X14;
    return bios::ROM_FONT_8X8;
}

Picture draw_text(const Machine& m, const TextView& t) {
    unsigned ch = t.char_height;
    Picture p(t.columns * 8, t.rows * ch);
    uint16_t font = font_for(ch);
    unsigned font_rows = ch >= 16 ? 16 : ch >= 14 ? 14 : 8;
    bool blink = m.second_adapter_active() ? (m.vga.second.mode_control & 0x20) != 0 : (m.vga.attr[0x10] & 0x08) != 0;
    const Rgb mono_levels[3] = {{0, 0, 0}, {170, 170, 170}, {255, 255, 255}};
    for (unsigned row = 0; row < t.rows; ++row) {
        for (unsigned column = 0; column < t.columns; ++column) {
            uint16_t cell = text_cell(m, t, row * t.columns + column);
            uint8_t character = static_cast<uint8_t>(cell), attr = static_cast<uint8_t>(cell >> 8);
            Rgb fg{}, bg{};
            bool underline = false;
            if (t.mono) {
                uint8_t a = attr & 0x77;
                bool bright = (attr & 0x08) != 0;
                if (a == 0x00) {
                    fg = bg = mono_levels[0];
                } else if (a == 0x70) {
                    fg = mono_levels[0];
                    bg = mono_levels[(!blink && (attr & 0x80)) ? 2 : 1];
                } else {
                    fg = mono_levels[bright ? 2 : 1];
                    bg = mono_levels[(!blink && (attr & 0x80)) ? 1 : 0];
                    underline = (attr & 0x07) == 0x01;
                }
            } else if (m.second_adapter_active()) {
                // The colour adapter: its fixed 16 colours.
                static const Rgb cga[16] = {{0, 0, 0},       {0, 0, 170},    {0, 170, 0},     {0, 170, 170},
                                            {170, 0, 0},     {170, 0, 170},  {170, 85, 0},    {170, 170, 170},
                                            {85, 85, 85},    {85, 85, 255},  {85, 255, 85},   {85, 255, 255},
                                            {255, 85, 85},   {255, 85, 255}, {255, 255, 85},  {255, 255, 255}};
                fg = cga[attr & 0x0F];
                bg = cga[(attr >> 4) & (blink ? 0x07 : 0x0F)];
            } else {
                fg = palette_colour(m.vga, attr & 0x0F);
                bg = palette_colour(m.vga, static_cast<uint8_t>((attr >> 4) & (blink ? 0x07 : 0x0F)));
            }
            for (unsigned i = 0; i < ch; ++i) {
                uint8_t bits = i < font_rows ? m.read8(0xC000, static_cast<uint16_t>(font + character * font_rows + i)) : 0;
                if (underline && i == ch - 2) bits = 0xFF;
                for (unsigned b = 0; b < 8; ++b) put(p, column * 8 + b, row * ch + i, ((bits >> (7 - b)) & 1) ? fg : bg);
            }
        }
    }
    return p;
}

Picture draw_graphics(const Machine& m) {
    const DisplayMode& d = m.vga.mode;
    const Vga& v = m.vga;
    Picture p(d.width, d.height);
    for (unsigned y = 0; y < d.height; ++y) {
        for (unsigned x = 0; x < d.width; ++x) {
            uint32_t c = bios::get_pixel(m, static_cast<int>(x), static_cast<int>(y));
            Rgb rgb{};
            switch (d.kind) {
                case ModeKind::Planar:
                case ModeKind::Cga4:
                case ModeKind::Cga2:
                    rgb = palette_colour(v, static_cast<uint8_t>(c));
                    break;
                case ModeKind::Packed8:
                    rgb = dac_colour(v, static_cast<uint8_t>(c));
                    break;
                case ModeKind::Packed15:
                    rgb = Rgb{static_cast<uint8_t>(((c >> 10) & 0x1F) * 255 / 31),
                              static_cast<uint8_t>(((c >> 5) & 0x1F) * 255 / 31),
                              static_cast<uint8_t>((c & 0x1F) * 255 / 31)};
                    break;
                case ModeKind::Packed16:
                    rgb = Rgb{static_cast<uint8_t>(((c >> 11) & 0x1F) * 255 / 31),
                              static_cast<uint8_t>(((c >> 5) & 0x3F) * 255 / 63),
                              static_cast<uint8_t>((c & 0x1F) * 255 / 31)};
                    break;
                case ModeKind::Packed32:
                    rgb = Rgb{static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)};
                    break;
                case ModeKind::Text:
                    break;
            }
            put(p, x, y, rgb);
        }
    }
    return p;
}

}  // namespace

std::vector<std::string> screen_lines_utf8(const Machine& machine) {
    TextView t{};
    if (!text_view(machine, t)) return {};
    std::vector<std::string> lines;
    for (unsigned row = 0; row < t.rows; ++row) {
        unsigned end = t.columns;
        while (end > 0) {
            uint8_t c = static_cast<uint8_t>(text_cell(machine, t, row * t.columns + end - 1));
            if (c != 0x20 && c != 0x00) break;
            --end;
        }
        std::string line;
        for (unsigned column = 0; column < end; ++column)
            line += cp437_utf8(static_cast<uint8_t>(text_cell(machine, t, row * t.columns + column)));
        lines.push_back(std::move(line));
    }
    return lines;
}

Picture screen_frame(const Machine& machine) {
    TextView t{};
    Picture picture = text_view(machine, t) ? draw_text(machine, t) : draw_graphics(machine);
    if (!machine.second_adapter_active() && !machine.board.colour_display)
        for (size_t i = 0; i + 2 < picture.pixels.size(); i += 3) {
            Rgb g = grey(Rgb{picture.pixels[i], picture.pixels[i + 1], picture.pixels[i + 2]});
            picture.pixels[i] = g.r;
            picture.pixels[i + 1] = g.g;
            picture.pixels[i + 2] = g.b;
        }
    return picture;
}

}  // namespace sim
