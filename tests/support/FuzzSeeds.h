// The seeds of a fuzz program: run with QUORVIA_FUZZ_SEEDS=<folder>, a program
// writes them there and ends (scripts/fuzz does that before fuzzing).
#pragma once

#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

// Writes Seeds and ends the process when asked to; does nothing otherwise.
inline void MaybeWriteFuzzSeeds(const std::vector<std::string>& Seeds) {
    const char* dir = std::getenv("QUORVIA_FUZZ_SEEDS");
    if (!dir) return;
    for (std::size_t i = 0; i < Seeds.size(); ++i) {
        std::ofstream out(std::string(dir) + "/seed" + std::to_string(i), std::ios::binary);
        out.write(Seeds[i].data(), static_cast<std::streamsize>(Seeds[i].size()));
    }
    std::exit(0);
}
