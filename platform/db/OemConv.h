// Conversion between the application's text (UTF-8) and the OEM code page
// (850, the DOS Latin-1 page) that datasets with OEM translation store.
#pragma once

#include <string>
#include <string_view>

// UTF-8 text to code page 850 bytes; characters the page lacks become "?".
std::string CharToOem(std::string_view text);
// Code page 850 bytes to UTF-8 text.
std::string OemToChar(std::string_view oem);
