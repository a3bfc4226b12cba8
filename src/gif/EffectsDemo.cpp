#include "EffectsDemo.h"

#include "SamplePictures.h"
#include "TransitionEffects.h"

#include <cstring>

namespace fw::gif {

EffectsDemo::EffectsDemo(const QImage& first, const QImage& second)
    : A_(first.convertToFormat(QImage::Format_BGR888)), B_(second.convertToFormat(QImage::Format_BGR888))
{
    C_ = QImage(A_.size(), QImage::Format_BGR888);
    C_.fill(Qt::white);
    restart();
}

EffectsDemo::EffectsDemo() : EffectsDemo(firstSamplePicture(), secondSamplePicture()) {}

void EffectsDemo::restart()
{
    R_ = A_.copy();
    T_ = 0;
}

QImage EffectsDemo::renderFrame(int L, int effect, RandomGenerator& random)
{
    // At L = 0 the effects that paint only part of R start from A (the random ones draw nothing
    // then): R is made a copy of A for every effect, which the others overwrite whole.
    if (L == 0)
        restart();
    applyTransitionStep(R_, A_, B_, C_, kSteps, L, effect, T_, random);
    return R_.copy();
}

} // namespace fw::gif
