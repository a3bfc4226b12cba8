/*
 * Draws the two sample pictures pixel by pixel into 8-bit palette images. Each picture builds its
 * colour table from ramps, keeping the first index of each ramp. It then picks, for every pixel, a
 * ramp and a step within it. The tests for a pixel run from back to front, so a later layer that
 * matches overwrites the index an earlier one chose.
 */
#include "SamplePictures.h"

#include <QList>

#include <algorithm>
#include <cmath>

namespace fw::gif {

namespace {

// Blends each channel with weight t out of n and truncates. With a red of 38, b red of 250, n = 63
// and t = 1, the red is (38 x 62 + 250) / 63 = 41.
QRgb mix(QRgb a, QRgb b, int t, int n)
{
    auto channel = [&](int ca, int cb) { return (ca * (n - t) + cb * t) / n; };
    return qRgb(channel(qRed(a), qRed(b)), channel(qGreen(a), qGreen(b)), channel(qBlue(a), qBlue(b)));
}

/// Appends `n` entries running from `from` to `to`; returns the first index.
int ramp(QList<QRgb>& palette, QRgb from, QRgb to, int n)
{
    // The divisor n - 1 makes the last entry exactly `to`. max(1, ...) keeps a one-entry ramp from
    // dividing by zero; that entry is just `from`.
    const int first = int(palette.size());
    for (int i = 0; i < n; ++i)
        palette << mix(from, to, i, std::max(1, n - 1));
    return first;
}

// Row of a hill's top at column x. The two sines, weighted 0.6 and 0.4, never sum past ±1, so the
// top stays within base ± amplitude: rows 64 to 84 for the far hills, 83 to 101 for the near ones.
int hillTop(int x, double phase, double base, double amplitude)
{
    const double t = x / double(kSampleWidth);
    return int(base - amplitude * (0.6 * std::sin(6.0 * t + phase) + 0.4 * std::sin(13.0 * t + 2.0 * phase)));
}

} // namespace

QImage firstSamplePicture()
{
    QList<QRgb> palette;
    const int sky = ramp(palette, qRgb(38, 20, 92), qRgb(250, 156, 64), 64);
    const int sun = ramp(palette, qRgb(255, 244, 170), qRgb(255, 190, 70), 16);
    const int far = ramp(palette, qRgb(120, 70, 120), qRgb(80, 50, 100), 16);
    const int near = ramp(palette, qRgb(40, 60, 40), qRgb(12, 24, 16), 32);
    QImage image(kSampleWidth, kSampleHeight, QImage::Format_Indexed8);
    image.setColorTable(palette);
    const int horizon = 78, sunX = 104, sunY = 60, sunR = 17;
    for (int y = 0; y < kSampleHeight; ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < kSampleWidth; ++x) {
            // The sky deepens row by row: row 39 takes 39 x 63 / 78 = 31, and every row from 78
            // down takes the last entry.
            int index = sky + std::min(63, y * 63 / horizon);
            const int dx = x - sunX, dy = y - sunY;
            const int d2 = dx * dx + dy * dy;
            if (d2 <= sunR * sunR)
                index = sun + std::min(15, d2 * 16 / (sunR * sunR + 1));
            if (y >= hillTop(x, 0.7, 74.0, 10.0))
                index = far + std::min(15, (y - 60) / 3 < 0 ? 0 : (y - 60) / 3);
            const int nearTop = hillTop(x, 2.3, 92.0, 9.0);
            if (y >= nearTop)
                index = near + std::min(31, (y - nearTop) * 2);
            row[x] = uchar(index);
        }
    }
    return image;
}

QImage secondSamplePicture()
{
    QList<QRgb> palette;
    const int sky = ramp(palette, qRgb(70, 140, 220), qRgb(200, 230, 250), 48);
    const int sea = ramp(palette, qRgb(20, 110, 170), qRgb(6, 40, 90), 48);
    const int foam = ramp(palette, qRgb(160, 210, 235), qRgb(230, 245, 255), 8);
    // A single entry's index is the palette size just before it is appended.
    const int sail = int(palette.size());
    palette << qRgb(250, 250, 244) << qRgb(214, 214, 206);
    const int mast = int(palette.size());
    palette << qRgb(90, 60, 30);
    const int hull = int(palette.size());
    palette << qRgb(200, 40, 40) << qRgb(140, 24, 24);
    const int cloud = ramp(palette, qRgb(255, 255, 255), qRgb(215, 225, 240), 8);
    QImage image(kSampleWidth, kSampleHeight, QImage::Format_Indexed8);
    image.setColorTable(palette);
    const int horizon = 64;
    for (int y = 0; y < kSampleHeight; ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < kSampleWidth; ++x) {
            int index;
            if (y < horizon) {
                // Row 0 takes the last, palest sky entry, and the sky deepens toward the horizon
                // at row 64.
                index = sky + 47 - std::min(47, y * 47 / horizon);
                // Two soft clouds: ellipses of lighter blue-white.
                const double c1 = std::pow((x - 36) / 22.0, 2) + std::pow((y - 18) / 7.0, 2);
                // Squared normalised distance from each ellipse centre; it is below 1 inside. The
                // nearer cloud decides, and int(c x 8) fades from white at the centre.
                const double c2 = std::pow((x - 112) / 16.0, 2) + std::pow((y - 30) / 5.0, 2);
                const double c = std::min(c1, c2);
                if (c < 1.0)
                    index = cloud + std::min(7, int(c * 8));
            } else {
                index = sea + std::min(47, (y - horizon) * 47 / (kSampleHeight - horizon));
                const double wave = std::sin(x * 0.35 + y * 1.7) + std::sin(x * 0.11 - y * 0.9);
                // The sum of the two sines cannot pass 2, so foam covers only the crests above
                // 1.55.
                if (wave > 1.55)
                    index = foam + std::min(7, int((wave - 1.55) * 16));
            }
            // The boat: a hull on the water, a mast and two sails above it.
            const int bx = x - 70, by = y;
            // Hull, measured from column 70: row 62 spans offsets -16 to 22, row 70 spans -24 to
            // 26. Rows above 66 take the lighter shade.
            if (by >= 62 && by <= 70 && bx >= -24 + (70 - by) && bx <= 26 - (70 - by) / 2)
                index = by < 66 ? hull : hull + 1;
            // The mast spans offsets 0 and 1; the sails start at 3 and -2, so they never cover it.
            if (bx >= 0 && bx <= 1 && by >= 14 && by < 62)
                index = mast;
            if (bx >= 3 && by >= 16 && by <= 58 && bx <= 3 + (by - 16) * 28 / 42)
                index = sail;
            if (bx <= -2 && by >= 24 && by <= 58 && -bx <= 2 + (by - 24) * 18 / 34)
                index = sail + 1;
            row[x] = uchar(index);
        }
    }
    return image;
}

} // namespace fw::gif
