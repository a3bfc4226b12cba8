#pragma once

#include "ProjectCommands.h"

#include <functional>

namespace fw::gif {

class GifProject;
class RandomGenerator;

/// The number of steps of every transition; "Add" makes the frames of steps 1 ... 9.
constexpr int kTransitionSteps = 10;

/// What "Add" asks of its window at each step.
struct GenerationHooks {
    std::function<int()> effect;            ///< the chooser's item index, read at every step
    std::function<void(int)> progress;      ///< L + 1 after step L (the bar runs 0 ... 11)
    std::function<void()> step;             ///< lets pending events run, once per step
    std::function<bool()> stopRequested;    ///< true when the loop must end (window closing)
};

/// The transition generator ("Add"): nine in-between images leading from the composed image of
/// entry s to that of entry s + 1 with the chosen effect, inserted as entries s + 1 ... s + 9
/// (offsets 0, each a full global-size picture). The former next image moves to s + 10; the
/// selection stays on s.
///
/// A is entry s composed on the global canvas, B entry s + 1, C the background; a missing or
/// unreadable file gives a canvas of background only. R starts as a copy of A and keeps its
/// content from step to step. The effect is read afresh at every step, after the previous
/// step's events ran, so a change of the chooser takes effect from the next step on.
///
/// Does nothing without an entry after s. With a global size of zero area the result holds
/// emptyGlobalSizeWarning() and nothing changes. A frame that cannot be written ends the loop
/// with an error; frames written before it stay. A stop request ends the loop before the next
/// file is written. Runs on the user-interface thread; `hooks.step` may run any event, but
/// the caller must keep other commands from changing the project while it does.
CommandResult generateTransition(GifProject& project, int s, RandomGenerator& random, const GenerationHooks& hooks);

} // namespace fw::gif
