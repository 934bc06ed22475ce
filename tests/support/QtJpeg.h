// A small JPEG written by Qt's encoder: a red picture crossed by a blue
// line, baseline or progressive, for the seeds of the JPEG readers' fuzz
// programs.
#pragma once

#include <string>

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QImageWriter>

inline std::string QtJpeg(int width, int height, bool progressive, bool grey = false) {
    QImage image(width, height, grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    image.fill(QColor(200, 30, 30));
    for (int x = 0; x < width; ++x) image.setPixelColor(x, x % height, QColor(0, 90, 200));
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "JPEG");
    writer.setQuality(60);
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return data.toStdString();
}
