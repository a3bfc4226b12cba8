#pragma once

#include <QString>

#include <optional>

namespace fw::gif {

/// The frame delay (`FrameDelay`, milliseconds) as the preview, Save GIF, the AVI export and
/// GIF import use it.
///
///   preview, Save GIF   40 ... 90000 ms   GIF delay d = floor(FrameDelay / 10) hundredths
///   AVI export          40 ... 1000 ms    rate = floor(1000 / FrameDelay) frames a second
///   GIF import          the last frame's delay of 4 ... 500 hundredths becomes FrameDelay
constexpr int kGifDelayMin = 40;
constexpr int kGifDelayMax = 90000;
constexpr int kAviDelayMin = 40;
constexpr int kAviDelayMax = 1000;

bool gifDelayValid(int frameDelay);
/// The warning (single Yes button) when the delay is outside 40 ... 90000.
QString gifDelayWarning();
/// The delay written into the GIF in hundredths of a second: 505 -> 50, 45 -> 4.
int gifDelayCentiseconds(int frameDelay);

bool aviDelayValid(int frameDelay);
/// The message when the delay is outside 40 ... 1000.
QString aviDelayMessage();
/// Whole frames per second for the AVI file: 40 -> 25, 150 -> 6, 300 -> 3, 501 ... 1000 -> 1.
int aviFrameRate(int frameDelay);

/// The frame delay a GIF import sets from its last frame's delay (hundredths of a second):
/// last x 10 for 4 ... 500, nothing (FrameDelay stays) otherwise.
std::optional<int> importedFrameDelay(int lastDelayCentiseconds);

} // namespace fw::gif
