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
    // 33 to 64 bytes: the first two and the last two 16-byte chunks, in
    // vector registers (a structure of 32 bytes went through the stack).
    const auto overlapping32 = [&]() __attribute__((always_inline)) {
        using TChunk = uint8_t __attribute__((vector_size(16)));
        TChunk head[2], tail[2];
        std::memcpy(&head[0], source, 16);
        std::memcpy(&head[1], source + 16, 16);
        std::memcpy(&tail[0], source + Count - 32, 16);
        std::memcpy(&tail[1], source + Count - 16, 16);
        std::memcpy(dest, &head[0], 16);
        std::memcpy(dest + 16, &head[1], 16);
        std::memcpy(dest + Count - 32, &tail[0], 16);
        std::memcpy(dest + Count - 16, &tail[1], 16);
    };
    if (Count > 64)
        std::memcpy(dest, source, Count);
    else if (Count > 32)
        overlapping32();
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
