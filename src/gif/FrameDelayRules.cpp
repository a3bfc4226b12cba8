#include "FrameDelayRules.h"

namespace fw::gif {

bool gifDelayValid(int frameDelay) { return frameDelay >= kGifDelayMin && frameDelay <= kGifDelayMax; }

QString gifDelayWarning()
{
    return QStringLiteral("The frame delay should be 40...90000 millisecond.\r\nPut the correct value.");
}

int gifDelayCentiseconds(int frameDelay) { return frameDelay / 10; }

bool aviDelayValid(int frameDelay) { return frameDelay >= kAviDelayMin && frameDelay <= kAviDelayMax; }

QString aviDelayMessage()
{
    return QStringLiteral("The frame delay value must be\r\nbetween 40 and 1000 milliseconds.");
}

int aviFrameRate(int frameDelay) { return frameDelay > 0 ? 1000 / frameDelay : 0; }

std::optional<int> importedFrameDelay(int lastDelayCentiseconds)
{
    if (lastDelayCentiseconds >= 4 && lastDelayCentiseconds <= 500)
        return lastDelayCentiseconds * 10;
    return std::nullopt;
}

} // namespace fw::gif
