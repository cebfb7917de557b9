// Byte buffers for the machine's memories that cost nothing until they are used: the storage comes
// zero-filled from the operating system, and creating the buffer writes none of it, so pages that
// the simulated PC never touches are never faulted in.
#pragma once

#include <sys/mman.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace sim {

// False once some buffer could not be locked in memory: from then on a page that is not resident
// may have been swapped out, and residency no longer tells which pages were never written.
inline std::atomic<bool> zero_buffers_locked{true};

inline bool swap_configured() {
    static const bool configured = [] {
        struct sysinfo info {};
        return ::sysinfo(&info) != 0 || info.totalswap != 0;
    }();
    return configured;
}

template <typename T>
struct ZeroPageAllocator {
    using value_type = T;
    ZeroPageAllocator() = default;
    template <typename U>
    ZeroPageAllocator(const ZeroPageAllocator<U>&) {}

    T* allocate(std::size_t n) {
        void* p = ::mmap(nullptr, n * sizeof(T), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                         -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
        // Pages that stay resident once faulted in make "not resident" mean "never touched, zero"
        // (see resident_pages). Without swap they always do; with swap they are locked as they
        // are faulted in.
        if (swap_configured() && ::mlock2(p, n * sizeof(T), MLOCK_ONFAULT) != 0)
            zero_buffers_locked = false;
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t n) { ::munmap(p, n * sizeof(T)); }

    // Value-initialising an element of fresh storage would only write the zero that is already
    // there: leave it alone. Every other construction is the usual one.
    template <typename U>
    void construct(U*) noexcept {}
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(static_cast<Args&&>(args)...);
    }

    template <typename U>
    bool operator==(const ZeroPageAllocator<U>&) const { return true; }
};

// A zero-filled byte buffer of the given size that touches none of its pages.
using ZeroBuffer = std::vector<uint8_t, ZeroPageAllocator<uint8_t>>;

// Marks, for each page of the buffer (of the system's page size), whether it may hold anything
// but zeros. Without a reliable answer every page is marked.
inline void resident_pages(const ZeroBuffer& buffer, std::vector<unsigned char>& out) {
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    const size_t count = (buffer.size() + page - 1) / page;
    out.assign(count, 1);
    if (!zero_buffers_locked || count == 0) return;
    if (::mincore(const_cast<uint8_t*>(buffer.data()), buffer.size(), out.data()) != 0) {
        out.assign(count, 1);
        return;
    }
    for (auto& r : out) r &= 1;
}

}  // namespace sim
