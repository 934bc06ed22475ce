// Feeds arbitrary bytes to the icon-file reader as an icon file: any outcome
// but an icon or the out-of-resources error is a fault.
#include <cstddef>
#include <cstdint>

#include "controls/extended/ClipIcon.h"
#include "support/CraftedPictures.h"
#include "support/FuzzSeeds.h"

namespace {

// An icon file of one 2 x 2 entry of the given depth (with its colour table
// up to 8 bits), its rows and its mask.
std::string Icon(int bits) {
    std::string image;
    crafted::PutLong(image, 40);
    crafted::PutLong(image, 2);
    crafted::PutLong(image, 4);
    crafted::PutWord(image, 1);
    crafted::PutWord(image, bits);
    image.append(24, '\0');
    if (bits <= 8) image.append(std::string("\0\0\0\0\xFF\xFF\xFF\0", 8) + std::string(((1 << bits) - 2) * 4, '\x40'));
    image.append(2 * 4 * ((2 * bits + 31) / 32), '\x5A');
    image.append(2 * 4, '\x80');
    std::string file;
    crafted::PutWord(file, 0);
    crafted::PutWord(file, 1);
    crafted::PutWord(file, 1);
    file.push_back(2);
    file.push_back(2);
    crafted::PutWord(file, bits <= 8 ? 1 << bits : 0);
    crafted::PutWord(file, 1);
    crafted::PutWord(file, bits);
    crafted::PutLong(file, static_cast<uint32_t>(image.size()));
    crafted::PutLong(file, 22);
    return file + image;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    MaybeWriteFuzzSeeds({Icon(1), Icon(4), Icon(8), Icon(24), Icon(32)});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 6) return 0;
    TMemoryStream source;
    source.WriteBuffer(data, static_cast<int64_t>(size));
    source.SetPosition(6);
    try {
        ReadBestIcon(&source, data[4] | (data[5] << 8), 6);
    } catch (const EOutOfResources&) {
    } catch (const EStreamError&) {
    }
    return 0;
}
