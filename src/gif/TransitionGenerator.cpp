/*
 * Builds the in-between frames of a transition. The composed pictures of two neighbouring entries
 * and the background canvas go to applyTransitionStep once per step. Each result is written as a
 * new project image and inserted right after the frame before it. At every step the hooks are
 * asked, in this order, for the effect, the progress, event handling and a stop request.
 */
#include "TransitionGenerator.h"

#include "GifProject.h"
#include "ProjectImages.h"
#include "RandomGenerator.h"
#include "TransitionEffects.h"

#include <cstdint>

namespace fw::gif {

namespace {

/// The composed image of an entry, or the background canvas when its file is missing.
QImage canvasOf(const GifProject& project, int position)
{
    if (std::optional<QImage> composed = composeProjectImage(project, position))
        return *composed;
    return backgroundCanvas(project);
}

} // namespace

CommandResult generateTransition(GifProject& project, int s, RandomGenerator& random, const GenerationHooks& hooks)
{
    CommandResult result;
    // Needs an entry after s: with five entries, s may be 0 to 3.
    if (project.isEmpty() || s < 0 || s >= project.count() - 1)
        return result;
    if (project.globalWidth() < 1 || project.globalHeight() < 1) {
        result.errors << emptyGlobalSizeWarning();
        return result;
    }
    const QImage A = canvasOf(project, s);
    const QImage B = canvasOf(project, s + 1);
    const QImage C = backgroundCanvas(project);
    QImage R = A.copy();
    int r = s;
    std::int64_t T = 0;
    // With kTransitionSteps 10, L runs from 1 to 9. From s = 3 the frames become entries 4 to 12,
    // and the former entry 4 ends up at 13.
    for (int L = 1; L <= kTransitionSteps - 1; ++L) {
        const int effect = hooks.effect ? hooks.effect() : 0;
        applyTransitionStep(R, A, B, C, kTransitionSteps, L, effect, T, random);
        if (hooks.progress)
            hooks.progress(L + 1);
        if (hooks.step)
            hooks.step();
        if (hooks.stopRequested && hooks.stopRequested())
            break;
        QString error;
        const std::optional<int> number = writeNewProjectImage(project, R, &error);
        if (!number) {
            result.errors << QStringLiteral("The transition image could not be stored in the working folder:\n") + error;
            break;
        }
        ++r;
        project.insertEntry(r, *number);
        ++result.added;
    }
    return result;
}

} // namespace fw::gif
