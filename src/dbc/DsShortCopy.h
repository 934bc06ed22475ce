// memcpy for the short runs of bytes that rows are made of (most cells hold
// a few dozen bytes): up to 64 bytes with two overlapping moves, without a
// call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

[[gnu::always_inline]] inline void CopyShort(void* Dest, const void* Source, size_t Count) {
    auto* dest = static_cast<uint8_t*>(Dest);
    const auto* source = static_cast<const uint8_t*>(Source);
    const auto overlapping = [&](auto Chunk) __attribute__((always_inline)) {
        decltype(Chunk) head, tail;
        std::memcpy(&head, source, sizeof(head));
        std::memcpy(&tail, source + Count - sizeof(tail), sizeof(tail));
        std::memcpy(dest, &head, sizeof(head));
        std::memcpy(dest + Count - sizeof(tail), &tail, sizeof(tail));
    };
    struct Bytes16 {
        uint64_t Words[2];
    };
    struct Bytes32 {
        uint64_t Words[4];
    };
    if (Count > 64)
        std::memcpy(dest, source, Count);
    else if (Count > 32)
        overlapping(Bytes32{});
    else if (Count >= 16)
        overlapping(Bytes16{});
    else if (Count >= 8)
        overlapping(uint64_t{});
    else if (Count >= 4)
        overlapping(uint32_t{});
    else if (Count >= 2)
        overlapping(uint16_t{});
    else if (Count == 1)
        *dest = *source;
}

// CopyShort for the start of a row, which may be longer than 64 bytes:
// 16-byte moves from the front, the last one overlapping the one before,
// without a call.
[[gnu::always_inline]] inline void CopyRowStart(void* Dest, const void* Source, size_t Count) {
    if (Count < 16) {
        CopyShort(Dest, Source, Count);
        return;
    }
    using TChunk = uint8_t __attribute__((vector_size(16)));
    auto* dest = static_cast<uint8_t*>(Dest);
    const auto* source = static_cast<const uint8_t*>(Source);
    const auto move = [&](size_t At) __attribute__((always_inline)) {
        TChunk chunk;
        std::memcpy(&chunk, source + At, sizeof(chunk));
        std::memcpy(dest + At, &chunk, sizeof(chunk));
    };
    for (size_t at = 0; at + 16 < Count; at += 16) move(at);
    move(Count - 16);
}
