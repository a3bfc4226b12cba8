/*
 * Builds deterministic test pictures and compares images pixel by pixel. The generators write
 * bytes straight into scanlines, so for the 24-bit images each pixel is stored as blue, green,
 * red; makeAlphaImage starts from makeTestImage. Every comparison first checks that the sizes
 * match, then converts both images to one common format, so images of different formats can be
 * compared. Small file helpers and a temporary-folder wrapper round it off.
 */
#include "support/TestImages.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace fw::test {

QImage makePhoto(int w, int h, double phase)
{
    // Format_BGR888 stores blue at offset 0 and red at offset 2 of each pixel, which the writes
    // below rely on.
    QImage image(w, h, QImage::Format_BGR888);
    for (int y = 0; y < h; ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < w; ++x) {
            const double fx = double(x) / w, fy = double(y) / h;
            // A sine in -1..1 maps onto 0..255; `phase` moves only this red wave.
            row[3 * x + 2] = uchar(127.5 + 127.5 * std::sin(6.0 * fx + 2.0 * fy + phase));
            // Green grows towards the bottom and is modulated by a cosine across x; since fy stays
            // below 1, the value never exceeds 255.
            row[3 * x + 1] = uchar(255 * fy * (0.5 + 0.5 * std::cos(9.0 * fx)));
            // Blue fades from left to right, scaled by a vertical wave whose factor stays between
            // 0.2 and 1.
            row[3 * x + 0] = uchar(255 * (1 - fx) * (0.6 + 0.4 * std::sin(5.0 * fy)));
        }
    }
    return image;
}

QImage makeTestImage(int width, int height, unsigned seed)
{
    QImage image(width, height, QImage::Format_BGR888);
    for (int y = 0; y < height; ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < width; ++x) {
            // The x, y and seed values are mixed with multiplications and xor-shifts in unsigned
            // arithmetic, which wraps on overflow. Neighbouring pixels get unrelated values, while
            // the same seed always gives the same picture.
            unsigned h = (unsigned(x) * 73856093u) ^ (unsigned(y) * 19349663u) ^ (seed * 83492791u);
            h ^= h >> 13;
            h *= 0x5bd1e995u;
            h ^= h >> 15;
            // max(1, ...) avoids a division by zero for a width of 1, where the single column gets
            // 0. With a width of 256, blue equals x.
            row[3 * x + 0] = uchar((x * 255) / std::max(1, width - 1));       // blue: left to right
            row[3 * x + 1] = uchar((y * 255) / std::max(1, height - 1));      // green: top to bottom
            // Red alternates in a checkerboard between two noise ranges: odd x+y gives 0..255,
            // even x+y gives 128..255.
            row[3 * x + 2] = uchar(((x + y) & 1) ? (h & 0xff) : 255 - (h & 0x7f)); // red: noise
        }
    }
    return image;
}

QImage makeIndexedImage(int width, int height, int colours, unsigned seed)
{
    QImage image(width, height, QImage::Format_Indexed8);
    QList<QRgb> palette;
    for (int i = 0; i < colours; ++i)
        palette.append(qRgb((i * 37 + int(seed)) & 0xff, (i * 91) & 0xff, (255 - i * 13) & 0xff));
    image.setColorTable(palette);
    for (int y = 0; y < height; ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < width; ++x)
            row[x] = uchar(((x / 3) + (y / 2) * 7 + int(seed) + x * y) % colours);
    }
    return image;
}

QImage makeAlphaImage(int width, int height)
{
    // Converting to ARGB32 makes each pixel one 32-bit QRgb word that can be rewritten in place.
    QImage image = makeTestImage(width, height).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = qRgba(qRed(row[x]), qGreen(row[x]), qBlue(row[x]), (x * 31 + y * 17) & 0xff);
    }
    return image;
}

int maxArgbDifference(const QImage& a, const QImage& b)
{
    // 256 is above any real channel difference (at most 255), so a size mismatch fails every
    // threshold a test can set.
    if (a.size() != b.size())
        return 256;
    const QImage ca = a.convertToFormat(QImage::Format_ARGB32);
    const QImage cb = b.convertToFormat(QImage::Format_ARGB32);
    int worst = 0;
    for (int y = 0; y < ca.height(); ++y) {
        const uchar* ra = ca.constScanLine(y);
        const uchar* rb = cb.constScanLine(y);
        for (int i = 0; i < ca.width() * 4; ++i)
            worst = std::max(worst, std::abs(int(ra[i]) - int(rb[i])));
    }
    return worst;
}

double psnr(const QImage& a, const QImage& b)
{
    // No real pair of images scores below 0 dB, because the mean squared error never exceeds 255².
    if (a.size() != b.size())
        return 0;
    const QImage ca = a.convertToFormat(QImage::Format_RGB888);
    const QImage cb = b.convertToFormat(QImage::Format_RGB888);
    double sum = 0;
    for (int y = 0; y < ca.height(); ++y) {
        const uchar* ra = ca.constScanLine(y);
        const uchar* rb = cb.constScanLine(y);
        for (int x = 0; x < ca.width() * 3; ++x) {
            const double d = double(ra[x]) - double(rb[x]);
            sum += d * d;
        }
    }
    // The mean runs over every channel value; for example, a 2x1 image with one channel off by 10
    // gives 100/6.
    const double mse = sum / (double(ca.width()) * ca.height() * 3);
    if (mse == 0)
        return std::numeric_limits<double>::infinity();
    // For example, an MSE of 65.025 gives 10·log10(1000), which is 30 dB.
    return 10 * std::log10(255.0 * 255.0 / mse);
}

bool samePixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return false;
    const QImage ca = a.convertToFormat(QImage::Format_RGB888);
    const QImage cb = b.convertToFormat(QImage::Format_RGB888);
    for (int y = 0; y < ca.height(); ++y)
        if (memcmp(ca.constScanLine(y), cb.constScanLine(y), size_t(ca.width()) * 3) != 0)
            return false;
    return true;
}

// A folder that cannot be created fails the test as a non-fatal expectation; the object is still
// constructed.
TempDir::TempDir() { EXPECT_TRUE(dir_.isValid()); }

QString TempDir::path(const QString& name) const { return dir_.filePath(name); }

QByteArray readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // An unopenable file and an empty file both give an empty array.
    return f.readAll();
}

bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // WriteOnly truncates an existing file; the result is true only when the file opened and every
    // byte was written.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace fw::test
