#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "dbc/DsShortCopy.h"

namespace {

// Every length up to past the widest inline moves, at an odd place in each
// buffer: the copy holds exactly the source's bytes, and the bytes around
// it are left as they were.
TEST(DsShortCopy, CopiesEveryLengthExactlyAndNothingAround) {
    constexpr size_t Longest = 200;
    constexpr size_t Margin = 40;
    std::vector<uint8_t> source(Longest + 2 * Margin);
    for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i * 7 + 1);
    using TCopy = void (*)(void*, const void*, size_t);
    const struct {
        const char* Name;
        TCopy Copy;
    } copies[] = {{"CopyShort", [](void* d, const void* s, size_t n) { CopyShort(d, s, n); }},
                  {"CopyRowStart", [](void* d, const void* s, size_t n) { CopyRowStart(d, s, n); }}};
    for (const auto& copy : copies)
        for (size_t count = 0; count <= Longest; ++count) {
            std::vector<uint8_t> dest(Longest + 2 * Margin, 0xEE);
            copy.Copy(dest.data() + Margin + 1, source.data() + 3, count);
            for (size_t i = 0; i < dest.size(); ++i) {
                const bool inside = i >= Margin + 1 && i < Margin + 1 + count;
                const uint8_t expected = inside ? source[i - (Margin + 1) + 3] : uint8_t{0xEE};
                ASSERT_EQ(dest[i], expected) << copy.Name << " of " << count << " bytes, byte " << i;
            }
        }
}

}  // namespace
