#pragma once

#include <QIcon>

namespace fw::gif {

/// The glyphs of the "GIF animator" page's tool buttons, drawn by the program at 20 x 20.
enum class GifGlyph {
    LoadFrames,   ///< frames from the strip into the project
    SendToStrip,  ///< project images to the strip
    MoveUp,
    MoveDown,
    RemoveAll,
    Copy,
    Paste,
    AddImage,
    AddSeries,
    AddEmpty,
    Remove,
    Split,
    ExportAvi,
    Pipette,
};

QIcon gifGlyph(GifGlyph glyph);

} // namespace fw::gif
