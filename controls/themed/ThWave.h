// A sound held in memory as the bytes of a RIFF WAVE file, and the stream
// routines the containers write their items with: integers, short strings,
// string lists, waves and bitmaps, each optionally in the compressed
// chunked format. Every size read from a stream is checked against what the
// stream holds.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "controls/themed/ThObject.h"
#include "gui/Graphics.h"
#include "rtl/Filer.h"

QV_DECLARE_EXCEPTION(EThInvalidWave, Exception);
QV_DECLARE_EXCEPTION(EThErrorCheckingWave, Exception);

class TThCustomWave : public TThObject {
public:
    using TThObject::TThObject;
    virtual bool Play(int mode) = 0;
};

class TThWave : public TThCustomWave, public IFilerProperties {
public:
    explicit TThWave(TObject* owner = nullptr) : TThCustomWave(owner) {}
    ~TThWave() override;
    void Assign(const TPersistent* source) override;

    // Mode 1 asynchronous, 2 looping, anything else synchronous; false when
    // empty or when there is no wave device.
    bool Play(int mode) override;
    void Stop();
    // Takes the stream (or none) as the data, stopping playback first.
    void SetWaveData(std::unique_ptr<TMemoryStream> data);
    TMemoryStream* GetWaveData() const { return FData.get(); }
    void Clear() { SetWaveData(nullptr); }
    bool IsEmpty() const { return !FData || FData->GetSize() == 0; }
    int64_t WaveSize() const { return IsEmpty() ? 0 : FData->GetSize(); }

    // Reads size bytes and keeps them when they hold a wave file; a stream
    // of size 0 clears the wave.
    void LoadSized(int64_t size, TStream* stream);
    void LoadFromStream(TStream* stream);
    void LoadFromFile(const std::string& fileName);
    void SaveToStream(TStream* stream) const;
    void SaveToFile(const std::string& fileName) const;
    // A 32-bit size, then the bytes.
    void ReadSized(TStream* stream);
    void WriteSized(TStream* stream) const;
    void LoadCompressed(TStream* stream);
    void SaveCompressed(TStream* stream) const;
    // "Data": the sized bytes (WriteSized), written when there are some.
    void DefineProperties(TFiler* filer) override;

private:
    std::unique_ptr<TMemoryStream> FData;
};

// The header of a wave file: "RIFF", size, "WAVE", "fmt ", the format
// chunk's size and its first 14 bytes. False for no data or other tags;
// EThErrorCheckingWave when the data ends inside the header.
bool ValidateWave(TMemoryStream* stream);
bool WaveDevicesPresent();

// Stream routines (integers little-endian; "compressed" is one record of
// the chunked format with the block coder).
void WriteInt32(TStream* stream, int32_t value);
int32_t ReadInt32(TStream* stream);
void WriteByteValue(TStream* stream, uint8_t value);
uint8_t ReadByteValue(TStream* stream);
// A length byte and at most 255 bytes of text.
void WriteShortString(TStream* stream, const std::string& text);
std::string ReadShortString(TStream* stream);
void WriteStringList(TStream* stream, TStrings* list, bool compressed);
void ReadStringList(TStream* stream, TStrings* list, bool compressed);
void WriteWave(TStream* stream, TThWave* wave, bool compressed);
void ReadWave(TStream* stream, TThWave* wave, bool compressed);
// A BMP file image: depth -1 the platform's own bitmap file; 2, 16, 256
// give 1, 4 and 8 bits per pixel with a colour table, anything else 24 bits.
void WriteBitmap(TStream* stream, TBitmap* bitmap, bool compressed, int depth);
void ReadBitmap(TStream* stream, TBitmap* bitmap, bool compressed);
// The BMP file image of bitmap at the depth's bits per pixel.
std::string BuildDIBFile(TBitmap* bitmap, int depth);
// A 32-bit count of bytes that must fit in what is left of the stream.
int64_t ReadCheckedSize(TStream* stream);
