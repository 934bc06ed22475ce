// memcpy for the short runs of bytes that rows are made of (most cells hold
// a few bytes): up to 32 bytes with two overlapping moves, without a call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

[[gnu::always_inline]] inline void CopyShort(void* Dest, const void* Source, size_t Count) {
    auto* dest = static_cast<uint8_t*>(Dest);
    const auto* source = static_cast<const uint8_t*>(Source);
    const auto overlapping = [&](auto Chunk) {
        decltype(Chunk) head, tail;
        std::memcpy(&head, source, sizeof(head));
        std::memcpy(&tail, source + Count - sizeof(tail), sizeof(tail));
        std::memcpy(dest, &head, sizeof(head));
        std::memcpy(dest + Count - sizeof(tail), &tail, sizeof(tail));
    };
    struct Bytes16 {
        uint64_t Low, High;
    };
    if (Count >= 16 && Count <= 32)
        overlapping(Bytes16{});
    else if (Count >= 8 && Count < 16)
        overlapping(uint64_t{});
    else if (Count >= 4 && Count < 8)
        overlapping(uint32_t{});
    else if (Count > 0)
        std::memcpy(dest, source, Count);
}
