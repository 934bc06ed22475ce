// Whole-file reading and replacing for the small stores of the runtime (INI
// files, the registry), and the stamp that tells when another writer changed
// a file.
#pragma once

#include <cstdint>
#include <string>

namespace qv_file {

struct TFileStamp {
    bool Exists = false;
    int64_t Size = 0;
    int64_t MTimeNs = 0;
    uint64_t Inode = 0;
    bool operator==(const TFileStamp&) const = default;
};

TFileStamp StampOf(const std::string& fileName);

// The file's bytes; false when it cannot be read (or is a folder).
bool ReadWholeFile(const std::string& fileName, std::string& data);

// Replaces the file's contents through a temporary file in the same folder,
// so a reader never sees half a file. False when it cannot be written.
bool ReplaceWholeFile(const std::string& fileName, const std::string& data);

}  // namespace qv_file
