#pragma once

#include <QImage>
#include <QStringList>

#include <cstdint>

namespace fw::gif {

class RandomGenerator;

/// The 24 transition effects, numbered as the effect choosers list them.
enum class TransitionEffect {
    CrossDissolve,
    FadeOutIn,
    LeftRight,
    RightLeft,
    UpDown,
    DownUp,
    FromUpLeft,
    FromUpRight,
    FromBottomLeft,
    FromBottomRight,
    MoveLeftRight1,
    MoveLeftRight2,
    MoveRightLeft1,
    MoveRightLeft2,
    MoveUpDown1,
    MoveUpDown2,
    MoveDownUp1,
    MoveDownUp2,
    RandomPoints,
    RandomBoxes,
    Center1,
    Center2,
    CenterZoom1,
    CenterZoom2,
};

constexpr int kTransitionEffectCount = 24;

/// The effect names in chooser order ("CrossDissolve", "FadeOutIn", ...).
const QStringList& transitionEffectNames();

/// One step of a transition: changes the result canvas R in place for step L of K, leading
/// from the first canvas A to the second canvas B (C is the background canvas of "FadeOutIn").
/// R keeps what earlier steps put there: a step changes only what its effect says, so a
/// transition is always built by running the steps in order on one R that started as a copy
/// of A. `T` is the running total of the random effects (0 before the first step) and
/// `random` the program's generator, drawn from only by "RandomPoints" and "RandomBoxes".
///
/// All four images are Format_BGR888 of one size (W x H, W and H >= 1), K >= 1 and
/// 0 <= L <= K; an effect outside 0 ... 23 leaves R alone. Everything is clipped to W x H.
///
///   +----------- W -----------+   byte rules (0, 1): every byte of a row, 3 per pixel
///   | R, A, B, C: rows padded |   slides (10-17): row segments and whole rows as blocks
///   | to 4 bytes, row 0 on top|   wipes, corners, centres (2-9, 19-23): rectangle copies,
///   +-------------------------+   whole-picture draws and nearest-pixel scaling
void applyTransitionStep(QImage& R, const QImage& A, const QImage& B, const QImage& C, int K, int L, int effect,
                         std::int64_t& T, RandomGenerator& random);

/// Nearest-pixel scaling as the zoom effects use it: target column d of a target w wide takes
/// source column ((2 d + 1) x srcW) div (2 w), and likewise for rows, so equal sizes copy
/// exactly. Draws the whole of `source` into the rectangle (x, y, w, h) of `target` (both
/// BGR888), clipped to the target; a rectangle of zero width or height draws nothing.
void scaleNearestInto(QImage& target, const QImage& source, int x, int y, int w, int h);

} // namespace fw::gif
