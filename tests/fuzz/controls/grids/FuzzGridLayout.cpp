// Feeds arbitrary bytes to the reader of a stored column layout value: it
// must answer without a fault, and what it answers must hold together.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "controls/grids/GdGridCore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string value(reinterpret_cast<const char*>(data), size);
    const TGdLayoutValue parsed = ParseLayoutValue(value);
    if (!parsed.Valid && (parsed.HasWidth || !parsed.FieldName.empty())) std::abort();
    if (parsed.FieldName.find(',') != std::string::npos) std::abort();
    if (parsed.HasWidth && (parsed.Width < 0 || parsed.Width > 32767)) std::abort();
    return 0;
}
