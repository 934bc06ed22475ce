/*
 * Converts field values between a Variant and the native layout that a field's GetData and SetData
 * exchange through an untyped buffer. The two functions mirror each other case by case, so a
 * layout changed in one must change in the other and in the field classes. The field type alone
 * decides how the buffer is read or written, and the caller must supply one of matching type and
 * room. The layouts have no mark for null, which has to be told apart from the value. Types
 * without a layout here, blobs among them, raise an exception.
 */
#include "db/DB.h"

#include <cstring>

#include "rtl/DateUtils.h"

Variant ExchangeToVariant(TFieldType type, const void* buffer) {
    switch (type) {
        case ftString:
        case ftFixedChar:
        case ftGuid:
            return Variant(std::string(static_cast<const char*>(buffer)));
        case ftSmallint:
            return Variant(*static_cast<const int16_t*>(buffer));
        // Read as unsigned before widening, so 65535 stays 65535 instead of becoming -1.
        case ftWord:
            return Variant(static_cast<int>(*static_cast<const uint16_t*>(buffer)));
        case ftInteger:
        case ftAutoInc:
            return Variant(static_cast<int>(*static_cast<const int32_t*>(buffer)));
        case ftLargeint:
            return Variant(static_cast<long long>(*static_cast<const int64_t*>(buffer)));
        // A boolean takes 16 bits; whatever is not zero reads as true, while VariantToExchange
        // writes just 1 or 0.
        case ftBoolean:
            return Variant(*static_cast<const uint16_t*>(buffer) != 0);
        case ftFloat:
        case ftCurrency:
        case ftBCD:
            return Variant(*static_cast<const double*>(buffer));
        case ftDate: {
            TTimeStamp stamp;
            stamp.Date = *static_cast<const int32_t*>(buffer);
            return Variant::FromDate(TimeStampToDateTime(stamp));
        }
        case ftTime: {
            TTimeStamp stamp;
            // A time carries no day, so it is placed on the origin day and the result is only the
            // fraction: 43200000 milliseconds give 0.5, noon.
            stamp.Date = DateDelta;
            stamp.Time = *static_cast<const int32_t*>(buffer);
            return Variant::FromDate(TimeStampToDateTime(stamp));
        }
        case ftDateTime:
            return Variant::FromDate(MSecsToDateTime(*static_cast<const double*>(buffer)));
        // The buffer holds a live std::u16string, not raw characters; byte arrays likewise travel
        // as a live Variant.
        case ftWideString:
            return Variant(*static_cast<const std::u16string*>(buffer));
        case ftBytes:
        case ftVarBytes:
            return *static_cast<const Variant*>(buffer);
        default:
            throw Exception("tipo sem formato de troca");
    }
}

// Only the text types use size; the other layouts have a fixed size or manage their own memory.
void VariantToExchange(TFieldType type, int32_t size, const Variant& value, void* buffer) {
    switch (type) {
        case ftString:
        case ftFixedChar:
        case ftGuid: {
            // Cuts by characters, never inside a valid UTF-8 sequence: "ação" with size 3 becomes
            // "açã", 5 bytes. The buffer needs StringByteRoom(size) bytes plus one for the
            // terminator copied below.
            std::string text = CutToCharacters(value.ToString(), size);
            std::memcpy(buffer, text.c_str(), text.size() + 1);
            break;
        }
        case ftSmallint:
            *static_cast<int16_t*>(buffer) = static_cast<int16_t>(value.ToInteger());
            break;
        case ftWord:
            *static_cast<uint16_t*>(buffer) = static_cast<uint16_t>(value.ToInteger());
            break;
        case ftInteger:
        case ftAutoInc:
            *static_cast<int32_t*>(buffer) = value.ToInteger();
            break;
        case ftLargeint:
            *static_cast<int64_t*>(buffer) = value.ToInt64();
            break;
        case ftBoolean:
            *static_cast<uint16_t*>(buffer) = value.ToBoolean() ? 1 : 0;
            break;
        case ftFloat:
        case ftCurrency:
        case ftBCD:
            *static_cast<double*>(buffer) = value.ToDouble();
            break;
        case ftDate:
            *static_cast<int32_t*>(buffer) = DateTimeToTimeStamp(value.ToDateTime()).Date;
            break;
        // Keeps the milliseconds of the day and drops the date: 2.75 is stored as 64800000 and
        // reads back as 0.75.
        case ftTime:
            *static_cast<int32_t*>(buffer) = DateTimeToTimeStamp(value.ToDateTime()).Time;
            break;
        case ftDateTime:
            *static_cast<double*>(buffer) = DateTimeToMSecs(value.ToDateTime());
            break;
        // Assigns to an existing object, so the caller must have constructed the string; raw
        // memory will not do. The same holds for the Variant of the byte types.
        case ftWideString:
            *static_cast<std::u16string*>(buffer) = value.ToWideString();
            break;
        case ftBytes:
        case ftVarBytes:
            *static_cast<Variant*>(buffer) = value;
            break;
        default:
            throw Exception("tipo sem formato de troca");
    }
}
