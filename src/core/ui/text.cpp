// Text helpers and a small printf-style formatter, written without a C library.
#include "ui/text.h"

#include "hw/platform.h"

uint16_t text_length(const char* s) {
    if (!s) return 0;
    uint16_t n = 0;
    while (s[n]) ++n;
    return n;
}

bool text_equal(const char* a, const char* b) {
    // Two null texts are equal; a null and a non-null text are not.
    if (!a || !b) return a == b;
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    // The loop stops at the first difference or the shared end, so a prefix is unequal: "ab"
    // against "abc" ends comparing 0 with 'c'.
    return *a == *b;
}

// A null source yields an empty text. With size 4, "hello" becomes "hel" and 3 is returned.
uint16_t text_copy(char* out, uint16_t size, const char* s) {
    if (!out || size == 0) return 0;
    uint16_t n = 0;
    if (s)
        while (s[n] && n + 1 < size) {
            out[n] = s[n];
            ++n;
        }
    out[n] = 0;
    return n;
}

uint16_t text_append(char* out, uint16_t size, const char* s) {
    if (!out || size == 0) return 0;
    uint16_t n = 0;
    while (n + 1 < size && out[n]) ++n;
    // No terminator within the first size - 1 bytes: one is written at out[size - 1], and size - 1
    // is returned.
    if (n + 1 >= size) {
        out[n] = 0;
        return n;
    }
    // The copy gets the space left after the existing text: size 8, "abc" plus "defgh" copies
    // "defg" and returns 7.
    return static_cast<uint16_t>(n + text_copy(out + n, static_cast<uint16_t>(size - n), s));
}

void text_upper(char* s) {
    if (!s) return;
    for (; *s; ++s)
        if (*s >= 'a' && *s <= 'z') *s = static_cast<char>(*s - 'a' + 'A');
}

long text_to_long(const char* s) {
    if (!s) return 0;
    // The largest long value, found by clearing the top bit of an all-ones unsigned long.
    constexpr unsigned long LMAX = ~0UL >> 1;
    while (*s == ' ' || *s == '\t' || *s == '\n' || *s == '\v' || *s == '\f' || *s == '\r') ++s;
    bool negative = false;
    if (*s == '+' || *s == '-') negative = *s++ == '-';
    // The magnitude saturates at the largest value of the sign's range.
    const unsigned long limit = negative ? LMAX + 1 : LMAX;
    unsigned long value = 0;
    for (; *s >= '0' && *s <= '9'; ++s) {
        unsigned long digit = static_cast<unsigned long>(*s - '0');
        // This holds exactly when value * 10 + digit would exceed limit, so the test never
        // overflows; the remaining digits are then left unread.
        if (value > (limit - digit) / 10) {
            value = limit;
            break;
        }
        value = value * 10 + digit;
    }
    if (!negative) return static_cast<long>(value);
    // That magnitude cannot be negated as a long, so the lowest long is built as -LMAX - 1.
    if (value == LMAX + 1) return -static_cast<long>(LMAX) - 1;
    return -static_cast<long>(value);
}

// ---- Formatting ---------------------------------------------------------------------------------

namespace {

// Where formatted characters go: a caller's buffer, or standard output in chunks.
struct Sink {
    char* out;
    uint16_t size;       // capacity including the terminator
    uint16_t stored;
    bool to_output;      // flush to std_output when the buffer fills
    void put(char c) {
        // Standard output is a text stream: a line feed goes out as CR LF, as the DOS console wants.
        if (to_output && c == '\n') put_raw('\r');
        put_raw(c);
    }
    void put_raw(char c) {
        // One byte is always kept free for the terminator; in buffer mode a character that does
        // not fit is dropped.
        if (stored + 1 < size) {
            out[stored++] = c;
            return;
        }
        if (to_output) {
            // In output mode a full buffer is written out and emptied, so each chunk holds at most
            // size - 1 characters.
            flush();
            out[stored++] = c;
        }
    }
    void repeat(char c, int n) {
        for (; n > 0; --n) put(c);
    }
    void flush() {
        if (to_output && stored) std_output(out, stored);
        stored = 0;
    }
};

struct Spec {
    bool left = false, zero = false, plus = false, space = false;
    int width = 0;
    // Set to 0 as soon as a '.' is read, so "%.d" means precision 0.
    int precision = -1;   // -1: none given
};

void emit_text(Sink& sink, const char* s, const Spec& spec) {
    if (!s) s = "(null)";
    int n = 0;
    while (s[n] && (spec.precision < 0 || n < spec.precision)) ++n;
    // A negative pad means no padding, because repeat ignores a count of 0 or less.
    int pad = spec.width - n;
    if (!spec.left) sink.repeat(' ', pad);
    for (int i = 0; i < n; ++i) sink.put(s[i]);
    if (spec.left) sink.repeat(' ', pad);
}

void emit_number(Sink& sink, unsigned long magnitude, bool negative, const Spec& spec,
                 unsigned base, bool upper) {
    char digits[24];
    int count = 0;
    // An explicit precision of 0 prints no digit for the value 0, as C does.
    if (!(magnitude == 0 && spec.precision == 0)) {
        const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
        // Digits are stored least significant first and printed in reverse below.
        do {
            digits[count++] = set[magnitude % base];
            magnitude /= base;
        } while (magnitude);
    }
    char sign = negative ? '-' : spec.plus ? '+' : spec.space ? ' ' : 0;
    int zeros = spec.precision > count ? spec.precision - count : 0;
    int pad = spec.width - (count + zeros + (sign ? 1 : 0));
    // The zero flag turns padding into zeros only when right-aligned and without precision: "%05d"
    // of -42 has pad 2, giving "-0042".
    if (pad > 0 && !spec.left && spec.zero && spec.precision < 0) {
        zeros += pad;
        pad = 0;
    }
    if (!spec.left) sink.repeat(' ', pad);
    if (sign) sink.put(sign);
    sink.repeat('0', zeros);
    while (count) sink.put(digits[--count]);
    if (spec.left) sink.repeat(' ', pad);
}

void format_into(Sink& sink, const char* fmt, va_list args) {
    if (!fmt) return;
    while (*fmt) {
        char c = *fmt++;
        if (c != '%') {
            sink.put(c);
            continue;
        }
        // Kept so that an unknown conversion can be copied out with its flags, width and
        // precision.
        const char* start = fmt - 1;
        Spec spec;
        for (;; ++fmt) {
            if (*fmt == '-') spec.left = true;
            else if (*fmt == '0') spec.zero = true;
            else if (*fmt == '+') spec.plus = true;
            else if (*fmt == ' ') spec.space = true;
            else break;
        }
        if (*fmt == '*') {
            spec.width = va_arg(args, int);
            // A negative '*' width means left alignment with the absolute width, as in C.
            if (spec.width < 0) {
                spec.left = true;
                spec.width = -spec.width;
            }
            ++fmt;
        } else {
            while (*fmt >= '0' && *fmt <= '9') spec.width = spec.width * 10 + (*fmt++ - '0');
        }
        if (*fmt == '.') {
            ++fmt;
            spec.precision = 0;
            if (*fmt == '*') {
                spec.precision = va_arg(args, int);
                if (spec.precision < 0) spec.precision = -1;
                ++fmt;
            } else {
                while (*fmt >= '0' && *fmt <= '9') spec.precision = spec.precision * 10 + (*fmt++ - '0');
            }
        }
        bool is_long = false;
        // 'h' is accepted and ignored, since a short argument is promoted to int anyway.
        if (*fmt == 'l') {
            is_long = true;
            ++fmt;
        } else if (*fmt == 'h') {
            ++fmt;
        }
        char conversion = *fmt;
        // At a lone '%' ending the format, fmt stays on the terminator; the default case copies
        // the directive and the loop ends.
        if (conversion) ++fmt;
        switch (conversion) {
        case 'd':
        case 'i': {
            long v = is_long ? va_arg(args, long) : va_arg(args, int);
            // Negating in unsigned arithmetic also gives the magnitude of the most negative long.
            unsigned long magnitude = v < 0 ? 0UL - static_cast<unsigned long>(v)
                                            : static_cast<unsigned long>(v);
            emit_number(sink, magnitude, v < 0, spec, 10, false);
            break;
        }
        case 'u':
        case 'x':
        case 'X': {
            unsigned long v = is_long ? va_arg(args, unsigned long) : va_arg(args, unsigned int);
            Spec unsigned_spec = spec;
            // The '+' and ' ' flags give no sign to unsigned conversions.
            unsigned_spec.plus = unsigned_spec.space = false;
            emit_number(sink, v, false, unsigned_spec, conversion == 'u' ? 10 : 16, conversion == 'X');
            break;
        }
        case 'c': {
            char one[2] = {static_cast<char>(va_arg(args, int)), 0};
            Spec char_spec = spec;
            char_spec.precision = -1;
            if (one[0] == 0) {
                // A NUL character still counts as one character of output.
                if (!char_spec.left) sink.repeat(' ', char_spec.width - 1);
                // In buffer mode this stores a zero byte inside the text, which text_length will
                // then see as its end.
                sink.put(0);
                if (char_spec.left) sink.repeat(' ', char_spec.width - 1);
            } else {
                emit_text(sink, one, char_spec);
            }
            break;
        }
        case 's':
            emit_text(sink, va_arg(args, const char*), spec);
            break;
        case '%':
            sink.put('%');
            break;
        default:
            // Not a conversion this formatter knows: the text goes out as written.
            for (const char* p = start; p < fmt; ++p) sink.put(*p);
            break;
        }
    }
}

}  // namespace

uint16_t format_va(char* out, uint16_t size, const char* fmt, va_list args) {
    if (!out || size == 0) return 0;
    Sink sink{out, size, 0, false};
    format_into(sink, fmt, args);
    // stored never exceeds size - 1, so the terminator always fits; a null format gives an empty
    // text.
    out[sink.stored] = 0;
    return sink.stored;
}

uint16_t format(char* out, uint16_t size, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    uint16_t n = format_va(out, size, fmt, args);
    va_end(args);
    return n;
}

void print(const char* fmt, ...) {
    char buffer[128];
    // Output goes out in chunks of up to 127 characters, with line feeds expanded to CR LF.
    Sink sink{buffer, sizeof buffer, 0, true};
    va_list args;
    va_start(args, fmt);
    format_into(sink, fmt, args);
    va_end(args);
    // Writes whatever is left in the buffer after the last full chunk.
    sink.flush();
}
