// The texts the picture units raise and show.
#pragma once

// Holds the message texts as inline constants, so units that include them share one definition;
// two are printf-style formats whose arguments must match in number and type.
inline constexpr const char* SIncorrectBitmapFormat = "Incorrect bitmap format";
inline constexpr const char* SFunctionNotImplemented = "Function not implemented";

inline constexpr const char* SGIFUnknownVersion = "Unknown GIF version";
inline constexpr const char* SGIFIncorrectColors = "Incorrect colors number; must be power of 2";
// Takes one integer, printed as at least two hexadecimal digits: 15 gives 0f.
inline constexpr const char* SGIFIncorrectExtension = "Incorrect GIF extention: %.2x";
inline constexpr const char* SGIFReadError = "Read error";
inline constexpr const char* SGIFNoDataToWrite = "No data to write GIF";
inline constexpr const char* SGIFEncodingError = "GIF format data encoding error";
inline constexpr const char* SGIFResize = "Unpossible to change GIF size";
inline constexpr const char* SGIFCodeSize = "Size of GIF code isn't between 2 and 9";
inline constexpr const char* SGIFIncorrectData = "Incorrect data in GIF format";
inline constexpr const char* SGIFTooManyParts = "GIF has more frames and blocks than its size allows";
// Takes two integers, the width first and then the height.
inline constexpr const char* SGIFTooLarge = "GIF picture of %d x %d pixels is larger than allowed";
