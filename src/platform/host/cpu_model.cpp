// The processor features that the picture library asks for before it picks its vector routines,
// found when it first asks rather than at every start of the program.
//
// The library (linked in statically) asks the compiler's run-time through __builtin_cpu_init and
// __builtin_cpu_supports. The run-time's own answer is a start-up constructor that reads a dozen
// CPUID leaves; each CPUID is a trap to the hypervisor on a virtual machine, which made it the
// largest single cost of starting ogxmode or ogxsim. Defining the two symbols here keeps the
// run-time's version out of the link. The layout and the feature numbers are the compiler's ABI:
// objects compiled long ago test the same bits, so they do not move.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)

#include <cpuid.h>

extern "C" {

struct __processor_model {
    unsigned int __cpu_vendor;
    unsigned int __cpu_type;
    unsigned int __cpu_subtype;
    unsigned int __cpu_features[1];
};

__processor_model __cpu_model;

int __cpu_indicator_init(void) {
    static bool done = false;
    if (done) return 0;
    done = true;
    // The feature numbers of the first word, as the compiler assigns them.
    enum { CMOV, MMX, POPCNT, SSE, SSE2, SSE3, SSSE3, SSE4_1, SSE4_2, AVX, AVX2 };
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return -1;
    unsigned features = 0;
    auto set = [&](bool present, int feature) {
        if (present) features |= 1u << feature;
    };
    set(d & bit_CMOV, CMOV);
    set(d & bit_MMX, MMX);
    set(d & bit_SSE, SSE);
    set(d & bit_SSE2, SSE2);
    set(c & bit_SSE3, SSE3);
    set(c & bit_SSSE3, SSSE3);
    set(c & bit_SSE4_1, SSE4_1);
    set(c & bit_SSE4_2, SSE4_2);
    set(c & bit_POPCNT, POPCNT);
    // AVX registers are usable only when the operating system saves them.
    bool os_avx = false;
    if ((c & bit_OSXSAVE) != 0) {
        unsigned lo = 0, hi = 0;
        __asm__("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
        os_avx = (lo & 6) == 6;
    }
    set(os_avx && (c & bit_AVX), AVX);
    unsigned a7 = 0, b7 = 0, c7 = 0, d7 = 0;
    if (os_avx && __get_cpuid_count(7, 0, &a7, &b7, &c7, &d7)) set(b7 & bit_AVX2, AVX2);
    __cpu_model.__cpu_features[0] = features;
    return 0;
}

}  // extern "C"

#endif
