#include "gui/Jpeg.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" {
#include <jerror.h>
#include <jpeglib.h>
}

// libjpeg reports a fatal error by calling error_exit, which must not
// return. The routines below jump back out of libjpeg to the frame that set
// up the error manager, clean up there, and only then raise the C++
// exception, so no exception ever crosses libjpeg's C frames.

namespace {

struct TJpegErrorManager {
    jpeg_error_mgr Pub;
    std::jmp_buf Jump;
    int Code;
};

extern "C" void JpegErrorExit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<TJpegErrorManager*>(cinfo->err);
    err->Code = err->Pub.msg_code;
    std::longjmp(err->Jump, 1);
}

// Warnings are not shown; a file that ends too early is an error, since
// libjpeg would otherwise fill the missing part with grey.
extern "C" void JpegEmitMessage(j_common_ptr cinfo, int level) {
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) JpegErrorExit(cinfo);
}

extern "C" void JpegOutputMessage(j_common_ptr) {}

void InitErrorManager(TJpegErrorManager& err) {
    jpeg_std_error(&err.Pub);
    err.Pub.error_exit = JpegErrorExit;
    err.Pub.emit_message = JpegEmitMessage;
    err.Pub.output_message = JpegOutputMessage;
    err.Code = 0;
}

// Converts one row of (possibly inverted) CMYK samples to RGB32 pixels.
void CmykRowToRgb32(const JSAMPLE* cmyk, uint32_t* out, int width, bool inverted) {
    for (int x = 0; x < width; ++x) {
        int c = cmyk[4 * x], m = cmyk[4 * x + 1], y = cmyk[4 * x + 2], k = cmyk[4 * x + 3];
        if (!inverted) {
            c = 255 - c; m = 255 - m; y = 255 - y; k = 255 - k;
        }
        const uint32_t r = static_cast<uint32_t>(c * k / 255);
        const uint32_t g = static_cast<uint32_t>(m * k / 255);
        const uint32_t b = static_cast<uint32_t>(y * k / 255);
        out[x] = 0xFF000000u | (r << 16) | (g << 8) | b;
    }
}

// The most pixels a picture may have, as for GIF frames: its bitmap stays
// within 1 GiB.
constexpr uint64_t kMaxPixels = uint64_t(1) << 28;

// The blocks of every component of the frame. Each one is coded in some scan,
// at the cost of at least one bit; a picture of several scans has all of them
// allocated (as coefficients) before the first is read.
uint64_t FrameBlocks(const jpeg_decompress_struct& cinfo) {
    uint64_t blocks = 0;
    for (int i = 0; i < cinfo.num_components; ++i) {
        const jpeg_component_info& comp = cinfo.comp_info[i];
        blocks += uint64_t(comp.width_in_blocks) * comp.height_in_blocks;
    }
    return blocks;
}

// Checks the size a header claims, before anything is allocated for it:
// more than kMaxPixels is refused as too big, and so is a picture that the
// rest of the data cannot describe (libjpeg would fill the missing part).
// A picture may take at most one block per bit of the data that follows,
// counting the blocks of every component: Huffman coding of a sequential
// scan, or of the DC scans a progressive picture begins with, spends at
// least that, and an arithmetic-coded picture is held to the same bound, so
// that a few bytes cannot claim a bitmap of a gigabyte. Counting only the
// first scan's would let a scan of a component sampled at a sixteenth (or a
// progressive AC scan out of order, telling runs of 32767 empty blocks in a
// few bits) claim the coefficients of the others, which libjpeg allocates
// before it reads them. Returns 0 or the message code to refuse with.
int CheckClaimedSize(const jpeg_decompress_struct& cinfo) {
    const uint64_t pixels = uint64_t(cinfo.image_width) * cinfo.image_height;
    if (pixels == 0 || pixels > kMaxPixels) return JERR_IMAGE_TOO_BIG;
    const uint64_t available = uint64_t(cinfo.src->bytes_in_buffer) * 8;
    return FrameBlocks(cinfo) > available ? JWRN_JPEG_EOF : 0;
}

// How many times over its own blocks the scans of a picture may pass. Every
// scan passes over the blocks of its components, however few bits it spends
// on them: a progressive AC scan tells 32767 empty blocks in a few bits, so a
// file of some hundred kilobytes could repeat scans for minutes. A picture as
// encoders write it passes over its blocks some five to twenty times (ten
// scans of the usual progression, each over a part of the components).
constexpr uint64_t kMaxPasses = 64;

// Counts the blocks each scan passes over as libjpeg starts reading it (the
// progress monitor is called before the data of every scan, and as rows are
// read), and refuses the picture, as an inconsistent progression, once they
// go beyond kMaxPasses times its own.
struct TJpegScanBudget {
    jpeg_progress_mgr Pub;
    int Scan;
    uint64_t Left;
};

extern "C" void JpegCountScan(j_common_ptr common) {
    auto* cinfo = reinterpret_cast<j_decompress_ptr>(common);
    auto* budget = reinterpret_cast<TJpegScanBudget*>(common->progress);
    if (cinfo->input_scan_number == budget->Scan) return;
    budget->Scan = cinfo->input_scan_number;
    const uint64_t blocks = uint64_t(cinfo->MCUs_per_row) * cinfo->MCU_rows_in_scan * cinfo->blocks_in_MCU;
    if (blocks > budget->Left) {
        common->err->msg_code = JWRN_BOGUS_PROGRESSION;
        common->err->error_exit(common);
    }
    budget->Left -= blocks;
}

// A side of a picture decoded at 1 / denom, as libjpeg rounds it.
uint64_t ScaledSide(JDIMENSION side, unsigned denom) { return (uint64_t(side) + denom - 1) / denom; }

// Decodes data into image; false (with libjpeg's message code) on failure.
// Nothing with a destructor may live in this frame across the setjmp.
bool DecodeJpeg(const uint8_t* data, size_t size, bool grayscale, int scaleDenom, uint64_t maxPixels,
                QImage& image, int& code) {
    jpeg_decompress_struct cinfo;
    TJpegErrorManager err;
    InitErrorManager(err);
    cinfo.err = &err.Pub;
    TJpegScanBudget budget{};
    JSAMPLE* volatile cmykRow = nullptr;
    if (setjmp(err.Jump)) {
        code = err.Code;
        std::free(cmykRow);
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, const_cast<unsigned char*>(data), static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    err.Code = CheckClaimedSize(cinfo);
    if (err.Code != 0) std::longjmp(err.Jump, 1);
    budget.Pub.progress_monitor = JpegCountScan;
    budget.Scan = 0;
    budget.Left = FrameBlocks(cinfo) * kMaxPasses;
    cinfo.progress = &budget.Pub;
    cinfo.scale_num = 1;
    cinfo.scale_denom = static_cast<unsigned>(scaleDenom);
    while (maxPixels > 0 && cinfo.scale_denom < 8 &&
           uint64_t(ScaledSide(cinfo.image_width, cinfo.scale_denom)) * ScaledSide(cinfo.image_height, cinfo.scale_denom) >
               maxPixels)
        cinfo.scale_denom *= 2;
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    const bool gray = grayscale || cinfo.jpeg_color_space == JCS_GRAYSCALE;
    if (gray) cinfo.out_color_space = JCS_GRAYSCALE;
    else if (cmyk) cinfo.out_color_space = JCS_CMYK;
    else cinfo.out_color_space = JCS_EXT_BGRX;
    jpeg_start_decompress(&cinfo);
    const int width = static_cast<int>(cinfo.output_width);
    const int height = static_cast<int>(cinfo.output_height);
    image = QImage(width, height, gray ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    if (image.isNull()) {
        err.Code = JERR_OUT_OF_MEMORY;
        std::longjmp(err.Jump, 1);
    }
    if (cmyk && !gray) {
        cmykRow = static_cast<JSAMPLE*>(std::malloc(static_cast<size_t>(width) * 4));
        if (!cmykRow) {
            err.Code = JERR_OUT_OF_MEMORY;
            std::longjmp(err.Jump, 1);
        }
    }
    while (cinfo.output_scanline < cinfo.output_height) {
        const int y = static_cast<int>(cinfo.output_scanline);
        if (cmykRow) {
            JSAMPROW row = cmykRow;
            jpeg_read_scanlines(&cinfo, &row, 1);
            CmykRowToRgb32(cmykRow, reinterpret_cast<uint32_t*>(image.scanLine(y)), width,
                           cinfo.saw_Adobe_marker);
        } else {
            JSAMPROW row = image.scanLine(y);
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    std::free(cmykRow);
    return true;
}

// Compresses an RGB32 or grayscale image; false on failure.
bool EncodeJpeg(const QImage& image, int quality, bool progressive, std::vector<uint8_t>& out,
                int& code) {
    // libjpeg grows the output buffer itself; its address is kept on the heap
    // so it is still known after a jump back here.
    struct TTarget {
        unsigned char* Buffer;
        unsigned long Size;
    };
    auto* const target = static_cast<TTarget*>(std::calloc(1, sizeof(TTarget)));
    if (!target) {
        code = JERR_OUT_OF_MEMORY;
        return false;
    }
    jpeg_compress_struct cinfo;
    TJpegErrorManager err;
    InitErrorManager(err);
    cinfo.err = &err.Pub;
    if (setjmp(err.Jump)) {
        code = err.Code;
        jpeg_destroy_compress(&cinfo);
        std::free(target->Buffer);
        std::free(target);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &target->Buffer, &target->Size);
    const bool gray = image.format() == QImage::Format_Grayscale8;
    cinfo.image_width = static_cast<JDIMENSION>(image.width());
    cinfo.image_height = static_cast<JDIMENSION>(image.height());
    cinfo.input_components = gray ? 1 : 4;
    cinfo.in_color_space = gray ? JCS_GRAYSCALE : JCS_EXT_BGRX;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, std::clamp(quality, 1, 100), TRUE);
    if (progressive) jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(image.constScanLine(static_cast<int>(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    out.assign(target->Buffer, target->Buffer + target->Size);
    std::free(target->Buffer);
    std::free(target);
    return true;
}

[[noreturn]] void RaiseJpegError(int code) { throw EJPEG(Format("JPEG error #%d", code)); }

int ScaleDenominator(TJPEGScale scale) {
    switch (scale) {
        case TJPEGScale::jsHalf: return 2;
        case TJPEGScale::jsQuarter: return 4;
        case TJPEGScale::jsEighth: return 8;
        default: return 1;
    }
}

}  // namespace

TJPEGImage::TJPEGImage() = default;

TJPEGImage::~TJPEGImage() { delete FBitmap; }

void TJPEGImage::FreeBitmap() {
    delete FBitmap;
    FBitmap = nullptr;
}

bool TJPEGImage::GetEmpty() const { return FData.empty() && !FBitmap; }
int TJPEGImage::GetWidth() const { return FWidth; }
int TJPEGImage::GetHeight() const { return FHeight; }

void TJPEGImage::SetWidth(int) {
    throw EInvalidGraphicOperation("Não é possível alterar o tamanho de uma imagem JPEG");
}

void TJPEGImage::SetHeight(int) {
    throw EInvalidGraphicOperation("Não é possível alterar o tamanho de uma imagem JPEG");
}

void TJPEGImage::Assign(const TPersistent* source) {
    if (source == this) return;
    if (!source) {
        FData.clear();
        FreeBitmap();
        FWidth = FHeight = 0;
        Changed();
        return;
    }
    if (auto* jpeg = dynamic_cast<const TJPEGImage*>(source)) {
        FData = jpeg->FData;
        FreeBitmap();
        if (jpeg->FBitmap) {
            FBitmap = new TBitmap;
            FBitmap->Assign(jpeg->FBitmap);
        }
        FWidth = jpeg->FWidth;
        FHeight = jpeg->FHeight;
        FGrayscale = jpeg->FGrayscale;
        FScale = jpeg->FScale;
        FPixelFormat = jpeg->FPixelFormat;
        CompressionQuality = jpeg->CompressionQuality;
        Performance = jpeg->Performance;
        ProgressiveEncoding = jpeg->ProgressiveEncoding;
        MaxPixels = jpeg->MaxPixels;
        Changed();
        return;
    }
    if (auto* graphic = dynamic_cast<const TGraphic*>(source)) {
        const QImage image = graphic->ToImage();
        FData.clear();
        FreeBitmap();
        FBitmap = new TBitmap;
        FBitmap->SetImage(image);
        FWidth = FBitmap->GetWidth();
        FHeight = FBitmap->GetHeight();
        Changed();
        return;
    }
    TGraphic::Assign(source);
}

void TJPEGImage::LoadFromStream(TStream* stream) {
    const int64_t size = std::max<int64_t>(0, stream->GetSize() - stream->GetPosition());
    std::vector<uint8_t> data(static_cast<size_t>(size));
    if (size > 0) stream->ReadBuffer(data.data(), size);
    FData = std::move(data);
    FreeBitmap();
    FWidth = FHeight = 0;
    try {
        Decode();
    } catch (...) {
        FData.clear();
        throw;
    }
    Changed();
}

void TJPEGImage::Decode() {
    if (FData.empty()) RaiseJpegError(JERR_INPUT_EMPTY);
    QImage image;
    int code = 0;
    if (!DecodeJpeg(FData.data(), FData.size(), FGrayscale, ScaleDenominator(FScale), MaxPixels, image, code))
        RaiseJpegError(code);
    auto* bitmap = new TBitmap;
    bitmap->SetPixelFormat(FPixelFormat == TJPEGPixelFormat::jf8Bit ? TPixelFormat::pf8bit
                                                                    : TPixelFormat::pf24bit);
    bitmap->SetImage(image);
    FreeBitmap();
    FBitmap = bitmap;
    FWidth = image.width();
    FHeight = image.height();
}

void TJPEGImage::DIBNeeded() {
    if (!FBitmap && !FData.empty()) Decode();
}

TBitmap* TJPEGImage::Bitmap() {
    DIBNeeded();
    return FBitmap;
}

void TJPEGImage::Compress() {
    if (!FBitmap || FBitmap->GetEmpty()) return;
    QImage image = FBitmap->Image();
    image = FGrayscale ? image.convertToFormat(QImage::Format_Grayscale8)
                       : image.convertToFormat(QImage::Format_RGB32);
    std::vector<uint8_t> data;
    int code = 0;
    if (!EncodeJpeg(image, CompressionQuality, ProgressiveEncoding, data, code)) RaiseJpegError(code);
    FData = std::move(data);
}

void TJPEGImage::JPEGNeeded() {
    if (FData.empty()) Compress();
}

void TJPEGImage::SaveToStream(TStream* stream) {
    JPEGNeeded();
    if (!FData.empty()) stream->WriteBuffer(FData.data(), static_cast<int64_t>(FData.size()));
}

void TJPEGImage::SetGrayscale(bool value) {
    if (value == FGrayscale) return;
    FGrayscale = value;
    if (!FData.empty()) {
        FreeBitmap();
        Decode();
    }
    Changed();
}

void TJPEGImage::SetScale(TJPEGScale value) {
    if (value == FScale) return;
    FScale = value;
    if (!FData.empty()) {
        FreeBitmap();
        Decode();
    }
    Changed();
}

void TJPEGImage::SetPixelFormat(TJPEGPixelFormat value) {
    if (value == FPixelFormat) return;
    FPixelFormat = value;
    if (!FData.empty()) {
        FreeBitmap();
        Decode();
    }
    Changed();
}

void TJPEGImage::Draw(TCanvas* canvas, const TRect& r) {
    DIBNeeded();
    if (FBitmap) FBitmap->Draw(canvas, r);
}

QImage TJPEGImage::ToImage() const {
    const_cast<TJPEGImage*>(this)->DIBNeeded();
    return FBitmap ? FBitmap->Image() : QImage();
}
