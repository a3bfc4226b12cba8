#include "MotionDetector.h"

#include "ImageSimilarity.h"

#include <cmath>

namespace fw::camera {

void MotionDetector::reset()
{
    FrameSlot = -1;
    Threshold = 0;
    Learning = true;
    LearnCount = 0;
}

MotionDetector::Step MotionDetector::processFrame(const QImage& frame)
{
    Step step;
    if (frame.isNull()) {
        step.skipped = true;
        return step;
    }
    // The two buffers always hold the newest frame and the one before it.
    if (FrameSlot == -1) {
        FrameA = frame;
        FrameB = frame;
        FrameSlot = 0;
    } else if (FrameSlot == 0) {
        FrameA = frame;
        FrameSlot = 1;
    } else {
        FrameB = frame;
        FrameSlot = 0;
    }
    double s = ImageSimilarity(FrameA, FrameB);
    if (!std::isfinite(s))
        s = 1.0; // cannot happen with whole-number sums; keeps NaN out of the threshold
    step.similarity = s;

    if (!timer_.isActive() || Learning) {
        if (Learning) {
            Threshold += s;
            ++LearnCount;
        }
        if (s < Threshold) {
            if (!timer_.isActive())
                timer_.start(); // a running timer keeps its phase
            step.modeChanged = true;
            step.mode = Learning ? Mode::Learning : Mode::Recording;
        }
    }
    step.write = timer_.isActive() && !Learning;
    return step;
}

MotionDetector::Mode MotionDetector::timerFired()
{
    if (Learning && LearnCount > 0) {
        Learning = false;
        Threshold = Threshold / LearnCount;
    }
    timer_.stop();
    return Mode::Pause;
}

} // namespace fw::camera
