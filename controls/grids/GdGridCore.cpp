#include "controls/grids/GdGridCore.h"

#include <QColor>
#include <QImage>

#include <queue>
#include <vector>

#include "gui/DBCtrls.h"
#include "gui/Jpeg.h"
#include "rtl/SysUtils.h"

TGdMenuOptions AllGdMenuOptions() {
    TGdMenuOptions all;
    for (int i = exAutoSize; i <= exLoadLayout; ++i) all.Include(static_cast<TGdMenuOption>(i));
    return all;
}

void TGdGridControlItem::Assign(const TPersistent* source) {
    if (source && typeid(*source) == typeid(*this)) {
        const auto* item = static_cast<const TGdGridControlItem*>(source);
        ControlName = item->ControlName;
        FieldName = item->FieldName;
        return;
    }
    TCollectionItem::Assign(source);
}

TGdLayoutValue ParseLayoutValue(const std::string& value) {
    TGdLayoutValue parsed;
    const size_t comma = value.find(',');
    if (comma == std::string::npos) return parsed;
    parsed.Valid = true;
    const size_t bar = value.find('|');
    if (bar != std::string::npos && bar < comma) {
        parsed.Visible = value.compare(0, bar, "True") == 0;
        parsed.FieldName = value.substr(bar + 1, comma - bar - 1);
    } else {
        parsed.FieldName = value.substr(0, comma);
    }
    // A column is never given a negative or an absurd width.
    parsed.HasWidth = TryStrToInt(value.substr(comma + 1, 20), parsed.Width) && parsed.Width >= 0 &&
                      parsed.Width <= 32767;
    if (!parsed.HasWidth) parsed.Width = 0;
    return parsed;
}

TGdGridControlItem* TGdGridControlList::FindByFieldName(const std::string& fieldName) const {
    for (int i = 0; i < GetCount(); ++i) {
        auto* item = static_cast<TGdGridControlItem*>(GetItem(i));
        if (SameText(item->FieldName, fieldName)) return item;
    }
    return nullptr;
}

namespace gdgrid {

// The bytes of a blob field, at most limit of them.
std::string BlobBytes(TField* field) {
    TDataSet* dataSet = field->GetDataSet();
    if (!dataSet) return {};
    std::unique_ptr<TStream> stream = dataSet->CreateBlobStream(field, bmRead);
    const int64_t size = stream->GetSize();
    // A picture in a grid cell larger than this is not read at all.
    constexpr int64_t limit = 64 * 1024 * 1024;
    if (size <= 0 || size > limit) return {};
    std::string bytes(static_cast<size_t>(size), '\0');
    stream->ReadBuffer(bytes.data(), size);
    return bytes;
}

std::unique_ptr<TGraphic> ReadGraphic(std::unique_ptr<TGraphic> graphic, const std::string& bytes, size_t offset) {
    if (bytes.size() <= offset) return nullptr;
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data() + offset, static_cast<int64_t>(bytes.size() - offset));
    stream.SetPosition(0);
    try {
        graphic->LoadFromStream(&stream);
    } catch (const Exception&) {
        return nullptr;
    }
    if (graphic->GetEmpty()) return nullptr;
    return graphic;
}

std::unique_ptr<TGraphic> LoadBlobPicture(TField* field, uint64_t jpegPixels) {
    if (!field || field->IsNull()) return nullptr;
    const std::string bytes = BlobBytes(field);
    // A bitmap file, as a picture field holds it.
    if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M')
        if (auto picture = ReadBitmap(bytes, 0)) return picture;
    // A bitmap behind the 78-byte header of an embedded object.
    constexpr size_t objectHeader = 78;
    if (bytes.size() > objectHeader + 2 && bytes[objectHeader] == 'B' && bytes[objectHeader + 1] == 'M')
        if (auto picture = ReadBitmap(bytes, objectHeader)) return picture;
    // A JPEG file.
    return ReadJpeg(bytes, jpegPixels);
}

std::unique_ptr<TGraphic> LoadCellPicture(TField* field, int width, int height) {
    // Each scale has a quarter of the pixels of the one above: the first
    // within four times the cell's has more than the cell, so the picture
    // fitted into the cell is drawn smaller, never enlarged.
    const uint64_t cell = uint64_t(std::max(1, width)) * uint64_t(std::max(1, height));
    return LoadBlobPicture(field, std::min<uint64_t>(4 * cell, kDBImageMaxPixels));
}

std::string_view CellTextShown(std::string_view text, int width, int height, int lineHeight) {
    const uint64_t lines = uint64_t(std::max(0, height) / std::max(1, lineHeight)) + 2;
    const uint64_t perLine = uint64_t(std::max(0, width)) + 2;
    // Four bytes a character, eight times over.
    const uint64_t most = lines * perLine * 32;
    if (text.size() <= most) return text;
    size_t cut = static_cast<size_t>(most);
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return text.substr(0, cut);
}

std::unique_ptr<TGraphic> ReadJpeg(const std::string& bytes, uint64_t maxPixels) {
    auto jpeg = std::make_unique<TJPEGImage>();
    jpeg->MaxPixels = maxPixels;
    return ReadGraphic(std::move(jpeg), bytes, 0);
}

std::unique_ptr<TGraphic> ReadBitmap(const std::string& bytes, size_t offset) {
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->MaxPixels = kDBImageMaxPixels;
    return ReadGraphic(std::move(bitmap), bytes, offset);
}

void RecolourCheckMark(QImage& image, const QColor& colour) {
    if (image.isNull()) return;
    auto dark = [&](int x, int y) {
        const QColor c = image.pixelColor(x, y);
        return c.alpha() > 0 && c.red() < 96 && c.green() < 96 && c.blue() < 96;
    };
    const int y = image.height() / 2;
    for (int x = 2; x < image.width() - 2; ++x) {
        if (!dark(x, y)) continue;
        // Flood fill of the dark area around the first dark pixel.
        std::vector<bool> seen(static_cast<size_t>(image.width()) * image.height(), false);
        std::queue<std::pair<int, int>> pending;
        pending.push({x, y});
        while (!pending.empty()) {
            const auto [px, py] = pending.front();
            pending.pop();
            if (px < 0 || py < 0 || px >= image.width() || py >= image.height()) continue;
            const size_t at = static_cast<size_t>(py) * image.width() + px;
            if (seen[at] || !dark(px, py)) continue;
            seen[at] = true;
            QColor c = colour;
            c.setAlpha(image.pixelColor(px, py).alpha());
            image.setPixelColor(px, py, c);
            pending.push({px + 1, py});
            pending.push({px - 1, py});
            pending.push({px, py + 1});
            pending.push({px, py - 1});
        }
        return;
    }
}

std::string CellClipboardText(TField* field) {
    std::string text = field->GetAsString();
    auto* number = dynamic_cast<TFloatField*>(field);
    if (!number || field->IsNull()) return text;
    // The string value shows fifteen digits, which may stand for another
    // double (the largest one for a number beyond every double): a few
    // more digits are given until the text reads back as the value.
    const double value = number->GetAsFloat();
    const auto readsBack = [value](const std::string& candidate) {
        long double read = 0;
        return TryStrToFloat(candidate, read) && static_cast<double>(read) == value;
    };
    if (readsBack(text)) return text;
    for (int precision = 16; precision <= 18; ++precision) {
        std::string digits = FloatToStrF(value, TFloatFormat::ffGeneral, precision, 0);
        if (readsBack(digits)) return digits;
    }
    return text;
}

}  // namespace gdgrid
