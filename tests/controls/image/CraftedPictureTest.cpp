// Crafted GIF and bitmap files: every one is refused with the reader's own
// error, quickly and without taking the memory it declares. Each load runs
// in a child process with a time limit and a bound on its address space.
#include <gtest/gtest.h>

#include <memory>

#include "ImageTestSupport.h"
#include "controls/image/DsGif.h"
#include "support/ChildProcess.h"
#include "support/CraftedPictures.h"

namespace {

constexpr size_t kMiB = size_t(1) << 20;

// 0 when loading raised the expected error with the expected text, 1 when
// the file loaded, 2 for another error or text.
template <typename Graphic, typename Error>
int LoadFails(const std::string& bytes, const std::string& message) {
    Graphic graphic;
    TStringStream s(bytes);
    try {
        graphic.LoadFromStream(&s);
        graphic.ToImage();
    } catch (const Error& e) {
        if (message == e.what()) return 0;
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    } catch (...) {
        return 2;
    }
    return 1;
}

}  // namespace

TEST(CraftedPictures, GifFramesThatCannotBeFilledAreRefusedBeforeAllocating) {
    struct Case {
        const char* Name;
        std::string Bytes;
        size_t ExtraMemory;
        const char* Message;
    };
    const char* const incorrect = "Incorrect data in GIF format";
    // Data that cannot fill the frame ends before its last row. 16000 x 16000
    // pixels need at least 62,500 codes of 3 bits or more.
    const char* const short_ = "Read error";
    const Case cases[] = {
        {"zero width", crafted::ZeroWidthGif(), 256 * kMiB, incorrect},
        {"zero height", crafted::Gif(3, 0, 3, 0, 2), 256 * kMiB, incorrect},
        {"20000 x 20000 beyond the largest frame", crafted::Gif(0, 0, 20000, 20000, 120000), 256 * kMiB, incorrect},
        {"65535 x 33799 in a tiny file", crafted::Gif(0, 0, 65535, 33799, 100), 256 * kMiB, incorrect},
        {"16000 x 16000 in a tiny file", crafted::Gif(0, 0, 16000, 16000, 100), 256 * kMiB, short_},
        {"16000 x 16000 with 23 KB of codes", crafted::Gif(0, 0, 16000, 16000, 23000), 256 * kMiB, short_},
        // Enough data to be plausible; the 128 MB of 4-bit rows find no memory.
        {"16000 x 16000 under a memory limit", crafted::Gif(0, 0, 16000, 16000, 24000), 96 * kMiB, incorrect},
    };
    for (const Case& c : cases) {
        const int result = childprocess::Run(
            [&] { return LoadFails<TDsGIFImage, EInvalidGraphicOperation>(c.Bytes, c.Message); }, 10,
            c.ExtraMemory);
        EXPECT_EQ(result, 0) << c.Name;
    }
    EXPECT_EQ(crafted::ZeroWidthGif().size(), 40u);
}

// A frame of one pixel is 15 bytes in the file and a kilobyte in memory; an
// empty extension 3 bytes and a few hundred: a file of little else is
// refused long before it takes a hundred times its size. Animations as
// encoders write them load whole.
TEST(CraftedPictures, GifsOfCountlessTinyFramesOrBlocksAreRefused) {
    const char* const tooMany = "GIF has more frames and blocks than its size allows";
    struct Case {
        const char* Name;
        std::string Bytes;
    };
    const Case refused[] = {
        {"200,000 frames of one pixel (3 MB)", crafted::ManyPartsGif(200000)},
        {"2,000 frames after 1,000 empty comments each (6 MB)", crafted::ManyPartsGif(2000, 1000)},
    };
    for (const Case& c : refused) {
        const int result = childprocess::Run(
            [&] { return LoadFails<TDsGIFImage, EInvalidGraphicOperation>(c.Bytes, tooMany); }, 20, 96 * kMiB);
        EXPECT_EQ(result, 0) << c.Name;
    }

    TDsGIFImage animation;
    TStringStream s(crafted::ManyPartsGif(5000, 1));
    animation.LoadFromStream(&s);
    EXPECT_EQ(animation.GetFrameCount(), 5000);
    EXPECT_EQ(animation.GetFrame(4999)->Delay, 100);
    EXPECT_EQ(animation.GetFrame(0)->FrameBitmap()->GetWidth(), 1);
}

TEST(CraftedPictures, BitmapHeadersAreCheckedBeforeAllocating) {
    struct Case {
        const char* Name;
        std::string Bytes;
    };
    const Case cases[] = {
        {"38 bytes claiming 4 GB", crafted::HugeFileSizeBmp()},
        {"60000 x 60000 rows beyond the file", crafted::BmpDeclaring(60000, 60000, 24, 0)},
        {"top-down rows beyond the file", crafted::BmpDeclaring(4000, -4000, 32, 0)},
        {"run-length coded 30000 x 30000", crafted::BmpDeclaring(30000, 30000, 8, 1)},
        {"width 0", crafted::BmpDeclaring(0, 10, 24, 0)},
        {"12 bits per pixel", crafted::BmpDeclaring(2, 2, 12, 0)},
    };
    for (const Case& c : cases) {
        const int result = childprocess::Run(
            [&] { return LoadFails<TBitmap, EInvalidGraphic>(c.Bytes, "Imagem Bitmap não é válida"); }, 10,
            256 * kMiB);
        EXPECT_EQ(result, 0) << c.Name;
    }
}

// A caller's bound on pixels (MaxPixels) refuses, before anything is
// decoded, a GIF whose logical screen (as it is read) or frame (before it
// is decoded) is beyond it, whatever its LZW codes could fill (50 KB of them
// make 8192 x 8192), and a bitmap whose header declares more (run-length
// rows let a hundred bytes declare 8192 x 8192). Without a bound the same
// pictures are read, as the readers that set none read them; a GIF copied
// decodes its frames within the bound of the original.
TEST(CraftedPictures, PicturesBeyondTheCallersBoundAreRefusedBeforeDecoding) {
    struct Case {
        const char* Name;
        bool Gif;
        std::string Bytes;
        uint64_t MaxPixels;
        const char* Message;   // null: the picture loads, Width pixels wide
        int Width;
    };
    const char* const bitmap8192 = "Imagem Bitmap de 8192 x 8192 pixels: maior do que o permitido";
    const Case cases[] = {
        {"GIF frame of 8192 x 8192 over 50 megapixels", true, crafted::FilledGif(8192, 8192, 8192, 8192),
         50000000, "GIF picture of 8192 x 8192 pixels is larger than allowed", 0},
        {"GIF screen of 65535 x 65535, frame of 16 x 16", true, crafted::FilledGif(65535, 65535, 16, 16),
         50000000, "GIF picture of 65535 x 65535 pixels is larger than allowed", 0},
        {"GIF frame of 1001 x 1000 over a million", true, crafted::FilledGif(1000, 1000, 1001, 1000), 1000000,
         "GIF picture of 1001 x 1000 pixels is larger than allowed", 0},
        {"GIF frame of 1000 x 1000 within a million", true, crafted::FilledGif(1000, 1000, 1000, 1000), 1000000,
         nullptr, 1000},
        {"GIF frame of 1001 x 1000 with no bound", true, crafted::FilledGif(1000, 1000, 1001, 1000), 0, nullptr,
         1001},
        {"run-length bitmap of 8192 x 8192", false, crafted::RunLengthBmp(8192, 8192), 50000000, bitmap8192, 0},
        {"top-down run-length bitmap of 8192 x 8192", false, crafted::RunLengthBmp(8192, -8192), 50000000,
         bitmap8192, 0},
        {"4-bit run-length bitmap of 2001 x 500", false, crafted::BmpDeclaring(2001, 500, 4, 2), 1000000,
         "Imagem Bitmap de 2001 x 500 pixels: maior do que o permitido", 0},
        {"run-length bitmap of 2000 x 500 within a million", false, crafted::RunLengthBmp(2000, 500), 1000000,
         nullptr, 2000},
        {"run-length bitmap of 2001 x 500 with no bound", false, crafted::RunLengthBmp(2001, 500), 0, nullptr,
         2001},
    };
    EXPECT_LT(cases[0].Bytes.size(), 60000u);
    for (const Case& c : cases) {
        const auto load = [&] {
            TStringStream s(c.Bytes);
            std::unique_ptr<TGraphic> read;
            try {
                if (c.Gif) {
                    auto gif = std::make_unique<TDsGIFImage>();
                    gif->MaxPixels = c.MaxPixels;
                    gif->LoadFromStream(&s);
                    auto copy = std::make_unique<TDsGIFImage>();
                    copy->Assign(gif.get());
                    if (copy->MaxPixels != c.MaxPixels) return 4;
                    read = std::move(copy);
                } else {
                    auto bitmap = std::make_unique<TBitmap>();
                    bitmap->MaxPixels = c.MaxPixels;
                    bitmap->LoadFromStream(&s);
                    read = std::move(bitmap);
                }
            } catch (const EGraphicTooLarge& e) {
                return c.Message && std::string(e.what()) == c.Message ? 0 : 2;
            }
            if (c.Message) return 1;
            return read->GetWidth() == c.Width ? 0 : 3;
        };
        // A picture to refuse is read in a child; one to read here, as its
        // conversion runs on Qt's pool of threads, which a forked child
        // believes it has and waits for forever.
        const int result = c.Message ? childprocess::Run(load, 20, 128 * kMiB) : load();
        EXPECT_EQ(result, 0) << c.Name;
    }
}

TEST(CraftedPictures, TheChildReportsCrashesTimeOutsAndMemoryExhaustion) {
    EXPECT_EQ(childprocess::Run([] { return 7; }, 5), 7);
    EXPECT_EQ(childprocess::Run([]() -> int { throw std::runtime_error("x"); }, 5), 254);
    EXPECT_EQ(childprocess::Run([] { for (;;) pause(); return 0; }, 1), -SIGALRM);
    EXPECT_EQ(childprocess::Run(
                  [] {
                      std::vector<char> big(512 * kMiB, 1);
                      return big[100];
                  },
                  5, 64 * kMiB),
              254);
}
