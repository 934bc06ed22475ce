// Helpers of the tests of picture readers: picture files encoded by Qt, and
// reads that must be refused as beyond a bound on pixels.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include "gui/Graphics.h"
#include "support/ChildProcess.h"

namespace picturetests {

// image as a file of the given format ("PNG", "ICO", ...).
inline std::string Encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes.toStdString();
}

// Runs read in a child process with 60 seconds and extraMemory more address
// space, Qt's own allocation limit set aside (a gigabyte would pass it), so
// that only the bound under test can refuse the picture. 0 when read raised
// EGraphicTooLarge with message; 1 when it returned; 2 for another message,
// 3 for another error (whose text goes to the standard error).
inline int RefusedAsTooLarge(const std::function<void()>& read, const std::string& message,
                             size_t extraMemory = size_t(128) << 20) {
    return childprocess::Run(
        [&] {
            QImageReader::setAllocationLimit(1024);
            try {
                read();
            } catch (const EGraphicTooLarge& e) {
                if (e.what() == message) return 0;
                std::fprintf(stderr, "%s\n", e.what());
                return 2;
            } catch (const std::exception& e) {
                std::fprintf(stderr, "%s\n", e.what());
                return 3;
            }
            return 1;
        },
        60, extraMemory);
}

}  // namespace picturetests
