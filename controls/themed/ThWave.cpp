/*
 * Keeps a sound in memory as the bytes of a RIFF WAVE file, and reads and writes the items of a
 * stream. Loading from a file, a sized record or a compressed one ends in LoadSized, which checks
 * the byte count, has ValidateWave look at the header and hands the bytes to SetWaveData, so a
 * rejected wave leaves the former one in place. FData is null or owned by the wave, and playback
 * is stopped before it is replaced or freed. The stream routines come in pairs whose formats must
 * stay in step: a sized record is a 32-bit count and its bytes.
 */
#include "ThWave.h"

#include <QImage>

#include <cstring>

#include "controls/themed/ThCompress.h"
#include "win/WinSys.h"

namespace {

const char* const CannotOpen = "Não é possível abrir o arquivo %s";

[[noreturn]] void BadWaveStream(const std::string& what) { throw EReadError("Fluxo inválido: " + what); }

int64_t WaveBytesLeft(TStream* stream) { return stream->GetSize() - stream->GetPosition(); }

}  // namespace

// ---------------------------------------------------------------------------
// Waves

bool WaveDevicesPresent() { return waveOutGetNumDevs() != 0; }

bool ValidateWave(TMemoryStream* stream) {
    if (!stream || stream->GetSize() == 0) return false;
    stream->SetPosition(0);
    char tag[4], skip[14];
    // Throws on a short read, so the steps below need no test of their own. The position is put
    // back first because the exception skips the line that does so at the end.
    auto read = [&](void* buffer, int64_t n) {
        if (stream->Read(buffer, n) != n) {
            stream->SetPosition(0);
            throw EThErrorCheckingWave(std::string("GetWaveData: ") + CannotOpen);
        }
    };
    auto tagIs = [&](const char* want) {
        read(tag, 4);
        return std::memcmp(tag, want, 4) == 0;
    };
    bool ok = tagIs("RIFF");
    if (ok) {
        read(skip, 4);
        ok = tagIs("WAVE") && tagIs("fmt ");
    }
    if (ok) {
        // These 18 bytes are read just to prove that they are there: with the 16 before them a
        // wave needs at least 34 bytes, and 33 raise EThErrorCheckingWave.
        read(skip, 4);
        read(skip, 12);
        read(skip, 2);
    }
    stream->SetPosition(0);
    return ok;
}

TThWave::~TThWave() {
    // Asynchronous playback reads the bytes of FData from memory, so it must end before the member
    // frees them.
    if (FData) Stop();
}

void TThWave::Stop() { PlaySound(nullptr, 0, SND_MEMORY); }

void TThWave::SetWaveData(std::unique_ptr<TMemoryStream> data) {
    if (FData) Stop();
    FData = std::move(data);
    if (FData) FData->SetPosition(0);
    Change();
}

void TThWave::Assign(const TPersistent* source) {
    if (!source) {
        Clear();
        return;
    }
    if (auto* src = dynamic_cast<const TThWave*>(source)) {
        if (src == this) return;
        auto copy = std::make_unique<TMemoryStream>();
        if (src->FData) {
            // The bytes are copied because a wave owns its stream. A source without data leaves an
            // empty stream here rather than null; IsEmpty treats both alike.
            copy->Bytes() = src->FData->Bytes();
            src->FData->SetPosition(0);
        }
        SetWaveData(std::move(copy));
        return;
    }
    TThCustomWave::Assign(source);
}

bool TThWave::Play(int mode) {
    if (IsEmpty() || !WaveDevicesPresent()) return false;
    // Without SND_ASYNC the call returns after the sound has ended. SND_LOOP needs SND_ASYNC
    // beside it, hence mode 2 sets both. SND_NODEFAULT keeps the system's default sound from
    // standing in for one that cannot be played.
    UINT flags = SND_MEMORY | SND_NODEFAULT;
    if (mode == 1) flags |= SND_ASYNC;
    if (mode == 2) flags |= SND_ASYNC | SND_LOOP;
    return PlaySound(FData->Memory(), size_t(FData->GetSize()), flags) != 0;
}

void TThWave::LoadSized(int64_t size, TStream* stream) {
    if (stream->GetSize() == 0) {
        Clear();
        return;
    }
    // The count is checked before memory is set aside for it: 5000 with 200 bytes left raises
    // EReadError instead of allocating.
    if (size < 0 || size > WaveBytesLeft(stream)) BadWaveStream("tamanho de som");
    auto data = std::make_unique<TMemoryStream>();
    data->SetSize(size);
    stream->ReadBuffer(data->Memory(), size);
    // Until this test passes the new bytes live in a local stream, so an exception leaves FData
    // and its playback alone.
    if (!ValidateWave(data.get())) throw EThInvalidWave(ClassName() + ": " + CannotOpen);
    SetWaveData(std::move(data));
}

void TThWave::LoadFromStream(TStream* stream) { LoadSized(WaveBytesLeft(stream), stream); }

void TThWave::LoadFromFile(const std::string& fileName) {
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    LoadSized(file.GetSize(), &file);
}

void TThWave::SaveToStream(TStream* stream) const {
    if (!IsEmpty()) stream->WriteBuffer(FData->Memory(), FData->GetSize());
}

void TThWave::SaveToFile(const std::string& fileName) const {
    TFileStream file(fileName, fmCreate);
    SaveToStream(&file);
    file.Flush();
}

void TThWave::DefineProperties(TFiler* filer) {
    filer->DefineBinaryProperty(
        "Data", [this](TStream* stream) { ReadSized(stream); }, [this](TStream* stream) { WriteSized(stream); },
        !IsEmpty());
}

void TThWave::ReadSized(TStream* stream) { LoadSized(ReadCheckedSize(stream), stream); }

void TThWave::WriteSized(TStream* stream) const {
    WriteInt32(stream, static_cast<int32_t>(WaveSize()));
    SaveToStream(stream);
}

void TThWave::LoadCompressed(TStream* stream) {
    TMemoryStream plain;
    DecompressStream(stream, &plain, 0);
    plain.SetPosition(0);
    LoadFromStream(&plain);
}

void TThWave::SaveCompressed(TStream* stream) const {
    TMemoryStream plain;
    SaveToStream(&plain);
    plain.SetPosition(0);
    CompressStream(&plain, stream, plain.GetSize(), 0);
}

// ---------------------------------------------------------------------------
// Stream routines

void WriteInt32(TStream* stream, int32_t value) {
    // Shifting an unsigned copy gives the same bytes whatever the machine's byte order, lowest
    // first: 258 is written as 02 01 00 00.
    const uint32_t v = static_cast<uint32_t>(value);
    const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    stream->WriteBuffer(b, 4);
}

int32_t ReadInt32(TStream* stream) {
    uint8_t b[4];
    stream->ReadBuffer(b, 4);
    return static_cast<int32_t>(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
}

int64_t ReadCheckedSize(TStream* stream) {
    const int32_t n = ReadInt32(stream);
    // What is left is measured after the four bytes of the count: with 10 bytes ahead before the
    // call, a count of 6 passes and 7 raises.
    if (n < 0 || n > WaveBytesLeft(stream)) BadWaveStream("tamanho " + std::to_string(n));
    return n;
}

void WriteByteValue(TStream* stream, uint8_t value) { stream->WriteBuffer(&value, 1); }

uint8_t ReadByteValue(TStream* stream) {
    uint8_t v;
    stream->ReadBuffer(&v, 1);
    return v;
}

void WriteShortString(TStream* stream, const std::string& text) {
    const size_t n = std::min<size_t>(text.size(), 255);
    WriteByteValue(stream, static_cast<uint8_t>(n));
    if (n) stream->WriteBuffer(text.data(), int64_t(n));
}

std::string ReadShortString(TStream* stream) {
    const uint8_t n = ReadByteValue(stream);
    std::string s(n, '\0');
    if (n) stream->ReadBuffer(s.data(), n);
    return s;
}

namespace {

// The list's text with CR LF after every line, as the platform saves lists.
std::string ListText(TStrings* list) {
    std::string text;
    for (int i = 0; i < list->GetCount(); ++i) text += list->Get(i) + "\r\n";
    return text;
}

void SetListText(TStrings* list, const std::string& text) {
    list->Clear();
    size_t start = 0;
    while (start < text.size()) {
        // CR LF, a lone CR and a lone LF each end a line. "a\r\n\r\nb" gives "a", "" and "b",
        // while an ending at the very end of the text adds no empty line, which matches what
        // ListText writes.
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        list->Add(text.substr(start, end - start));
        if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
        start = end + 1;
    }
}

}  // namespace

void WriteStringList(TStream* stream, TStrings* list, bool compressed) {
    const std::string text = ListText(list);
    if (compressed) {
        TStringStream plain(text);
        CompressStream(&plain, stream, plain.GetSize(), 0);
        return;
    }
    WriteInt32(stream, static_cast<int32_t>(text.size()));
    if (!text.empty()) stream->WriteBuffer(text.data(), int64_t(text.size()));
}

void ReadStringList(TStream* stream, TStrings* list, bool compressed) {
    std::string text;
    if (compressed) {
        TMemoryStream plain;
        DecompressStream(stream, &plain, 0);
        text.assign(plain.Bytes().begin(), plain.Bytes().end());
    } else {
        const int64_t n = ReadCheckedSize(stream);
        text.resize(size_t(n));
        if (n) stream->ReadBuffer(text.data(), n);
    }
    // The list is changed last, so a failed read leaves its lines as they were.
    SetListText(list, text);
}

void WriteWave(TStream* stream, TThWave* wave, bool compressed) {
    if (compressed) wave->SaveCompressed(stream);
    else wave->WriteSized(stream);
}

void ReadWave(TStream* stream, TThWave* wave, bool compressed) {
    if (compressed) wave->LoadCompressed(stream);
    else wave->ReadSized(stream);
}

std::string BuildDIBFile(TBitmap* bitmap, int depth) {
    if (!bitmap || bitmap->GetEmpty()) throw Exception("Bitmap não é válido");
    const int bits = depth == 2 ? 1 : depth == 16 ? 4 : depth == 256 ? 8 : 24;
    QImage image = bitmap->Image().convertToFormat(QImage::Format_RGB32);
    QImage indexed;
    QList<QRgb> table;
    if (bits == 1) {
        indexed = image.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
        table = indexed.colorTable();
    } else if (bits == 4) {
        // The sixteen standard colours.
        static const QRgb vga[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
                                     0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
        for (QRgb c : vga) table << (c | 0xFF000000u);
        // Qt has no indexed format of four bits, so the indexes are kept one to a byte here and
        // packed in pairs further down.
        indexed = image.convertToFormat(QImage::Format_Indexed8, table, Qt::ThresholdDither);
    } else if (bits == 8) {
        indexed = image.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
        table = indexed.colorTable();
    }
    const int w = image.width(), h = image.height();
    const int colours = bits < 24 ? (1 << bits) : 0;
    // Rows are padded to a multiple of 4 bytes: 10 pixels of 4 bits are 40 bits, (40 + 31) / 32 =
    // 2 words, so 8 bytes.
    const uint32_t rowBytes = ((uint32_t(w) * bits + 31) / 32) * 4;
    const uint32_t imageSize = rowBytes * uint32_t(h);
    // The pixels start after the 14 bytes of the file header, the 40 of the info header and 4 per
    // colour: 118 for sixteen colours, 54 for 24 bits.
    const uint32_t offBits = 14 + 40 + 4 * uint32_t(colours);
    std::string out;
    auto u16 = [&out](uint32_t v) { out += char(v & 0xFF); out += char((v >> 8) & 0xFF); };
    auto u32 = [&](uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); };
    // 19778 is 0x4D42, which goes out low byte first as "BM", the mark that ReadBitmap looks for.
    u16(19778);
    u32(offBits + imageSize);
    u32(0);
    u32(offBits);
    u32(40);
    u32(uint32_t(w));
    u32(uint32_t(h));
    u16(1);
    u16(uint32_t(bits));
    u32(0);   // BI_RGB
    u32(imageSize);
    u32(0);
    u32(0);
    u32(0);
    u32(0);
    for (int i = 0; i < colours; ++i) {
        const QRgb c = i < table.size() ? table[i] : 0;
        out += char(qBlue(c));
        out += char(qGreen(c));
        out += char(qRed(c));
        out += char(0);
    }
    std::string row(rowBytes, '\0');
    // A positive height in the header means that the bottom row is stored first.
    for (int y = h - 1; y >= 0; --y) {
        // The packed formats OR their pixels into the row, so what the row before left there must
        // go.
        std::fill(row.begin(), row.end(), '\0');
        for (int x = 0; x < w; ++x) {
            if (bits == 24) {
                const QRgb c = image.pixel(x, y);
                row[size_t(3 * x)] = char(qBlue(c));
                row[size_t(3 * x + 1)] = char(qGreen(c));
                row[size_t(3 * x + 2)] = char(qRed(c));
                continue;
            }
            // Pixels fill a byte from its high end: with 4 bits, pixel 0 takes the upper half and
            // pixel 1 the lower; with 1 bit, pixel 10 lands in byte 1 at bit 5.
            const int index = indexed.pixelIndex(x, y);
            if (bits == 8) row[size_t(x)] = char(index);
            else if (bits == 4) row[size_t(x / 2)] = char(uint8_t(row[size_t(x / 2)]) | (index << ((x % 2) ? 0 : 4)));
            else row[size_t(x / 8)] = char(uint8_t(row[size_t(x / 8)]) | (index << (7 - x % 8)));
        }
        out += row;
    }
    return out;
}

void WriteBitmap(TStream* stream, TBitmap* bitmap, bool compressed, int depth) {
    // A compressed monochrome bitmap is stored with 1 bit per pixel whatever depth was asked for,
    // -1 included.
    if (compressed && bitmap && bitmap->GetMonochrome()) depth = 2;
    TMemoryStream image;
    if (depth == -1) {
        bitmap->SaveToStream(&image);
    } else {
        const std::string dib = BuildDIBFile(bitmap, depth);
        image.WriteBuffer(dib.data(), int64_t(dib.size()));
    }
    image.SetPosition(0);
    if (compressed) {
        CompressStream(&image, stream, image.GetSize(), 0);
        return;
    }
    WriteInt32(stream, static_cast<int32_t>(image.GetSize()));
    stream->WriteBuffer(image.Memory(), image.GetSize());
}

void ReadBitmap(TStream* stream, TBitmap* bitmap, bool compressed) {
    TMemoryStream image;
    if (compressed) {
        DecompressStream(stream, &image, 0);
    } else {
        const int64_t n = ReadCheckedSize(stream);
        image.SetSize(n);
        if (n) stream->ReadBuffer(image.Memory(), n);
    }
    // The file header's own size must lie within what was read.
    const auto& bytes = image.Bytes();
    if (bytes.size() < 26 || bytes[0] != 'B' || bytes[1] != 'M') BadWaveStream("imagem de bitmap");
    const uint32_t fileSize = bytes[2] | bytes[3] << 8 | bytes[4] << 16 | uint32_t(bytes[5]) << 24;
    if (fileSize > bytes.size()) BadWaveStream("imagem de bitmap truncada");
    image.SetPosition(0);
    // Run-length rows and the compression let a few bytes declare a picture
    // of a gigabyte.
    bitmap->MaxPixels = kMaxPicturePixels;
    try {
        bitmap->LoadFromStream(&image);
    } catch (const EGraphicTooLarge&) {
        // This type is passed on unchanged, so a caller can tell a picture that is too large from
        // broken data, which becomes EReadError below.
        throw;
    } catch (const EInvalidGraphic& e) {
        throw EReadError(std::string("Fluxo inválido: ") + e.what());
    }
}
