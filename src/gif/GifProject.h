#pragma once

#include <QColor>
#include <QSize>
#include <QString>
#include <QStringList>

namespace fw::gif {

/// Order in which the project's images are played and written ("Images order").
enum class ImagesOrder { Forward = 0, Backward = 1 };

/// The GIF animator's project: an ordered list of entries, each an image file in the working
/// folder with its own X and Y offset, and the settings that hold for the whole animation
/// (global size, background colour, one frame delay, images order).
///
/// The entries are four parallel text lists of equal length, one line per position:
///
///   captions   "Image 1", "Image 2", ...  (label positions: a move leaves them in place,
///                                          a removal takes the last one)
///   NumGif     file number n of the entry's image, WorkDir + "g" + n + ".orbek"
///   OffX, OffY the entry's offsets in pixels, decimal, "0" for a new entry
///
/// Every list operation here keeps the four lists of equal length. The selection is the
/// captions list's item index (-1 for none). File numbers come from `GifCounter`, which only
/// goes up during a run, so a number is never used twice.
///
/// No files are touched here (see ProjectImages.h and ProjectCommands.h). User-interface thread.
class GifProject {
public:
    static constexpr int kMaxGlobalSize = 9999;
    static constexpr int kMaxOffset = 999;
    static constexpr int kDefaultFrameDelay = 500;

    /// `workDir` ends with "/" (empty: no working folder).
    explicit GifProject(QString workDir = {});

    const QString& workDir() const { return workDir_; }

    // The four lists.
    int count() const { return int(NumGif_.size()); }
    bool isEmpty() const { return NumGif_.isEmpty(); }
    const QStringList& captions() const { return captions_; }
    const QStringList& NumGif() const { return NumGif_; }
    const QStringList& OffX() const { return OffX_; }
    const QStringList& OffY() const { return OffY_; }
    int fileNumber(int position) const;
    int offsetX(int position) const;
    int offsetY(int position) const;

    /// The caption of position i: "Image " + (i + 1).
    static QString captionFor(int position);

    /// Appends an entry (file number, offsets 0, 0) and its caption.
    void appendEntry(int fileNumber);
    /// Appends a caption and inserts the entry at `position` (0 ... count): the entry that was
    /// there and those after it move one down, the captions stay in order.
    void insertEntry(int position, int fileNumber);
    /// Removes the entry at `position` and the last caption.
    void removeEntry(int position);
    /// Empties all four lists; `GifCounter` keeps its value.
    void clear();
    /// Swaps the entries (file number and offsets) at two positions; captions stay.
    void swapEntries(int a, int b);
    void setOffsets(int position, int x, int y);
    void setOffsetX(int position, int x);
    void setOffsetY(int position, int y);

    /// Move up / down of the entry at `position` (the selection, or 0 when none): swaps it with
    /// its neighbour and selects the neighbour's position. False (nothing changes) at the edge.
    bool moveUp(int position);
    bool moveDown(int position);

    /// The selected position, -1 for none.
    int selected() const { return selected_; }
    /// Selects a position; anything outside 0 ... count - 1 selects nothing.
    void setSelected(int position);
    /// The selected position, or 0 when none is selected (where most commands act).
    int selectedOrFirst() const { return selected_ >= 0 ? selected_ : 0; }
    bool hasSelection() const { return selected_ >= 0 && selected_ < count(); }

    /// The number for the next project image file: `GifCounter`, which then goes up by one.
    int takeFileNumber() { return GifCounter++; }

    // Settings of the whole animation.
    int globalWidth() const { return globalWidth_; }
    int globalHeight() const { return globalHeight_; }
    QSize globalSize() const { return {globalWidth_, globalHeight_}; }
    /// Sets the global size, each held within 0 ... 9999 as the up-down controls hold it.
    void setGlobalSize(int width, int height);
    /// Grows the global size to take in an image of `size` (each side only grows).
    void growGlobalSize(QSize size);

    /// `FrameDelay` from the delay text: the text read as a decimal integer, or 500.
    void setFrameDelayText(const QString& text);
    static int frameDelayFromText(const QString& text);

    /// The project image file of a file number: WorkDir + "g" + n + ".orbek".
    QString imagePath(int fileNumber) const;
    /// The project image file of the entry at `position`.
    QString entryImagePath(int position) const { return imagePath(fileNumber(position)); }

    /// Position k of the play order: entry k forward, entry count - 1 - k backward.
    int playPosition(int k) const;

    int GifCounter = 0;
    QColor background = Qt::white;
    int FrameDelay = kDefaultFrameDelay;
    ImagesOrder order = ImagesOrder::Forward;
    QString GifFileName;   ///< full path of the GIF file last imported
    QString GifSourceName; ///< its file-name part: the caption prefix of images sent to the strip

private:
    QString workDir_;
    QStringList captions_;
    QStringList NumGif_;
    QStringList OffX_;
    QStringList OffY_;
    int selected_ = -1;
    int globalWidth_ = 0;
    int globalHeight_ = 0;
};

/// Position numbers of sent and split images: 1 ... 99999 with leading zeros to six digits
/// ("000001", "099999"), larger numbers plainly ("100000").
QString sixDigitNumber(int m);

/// The main window's size after showing a composed image of `bitmap` size: it grows (never
/// shrinks) to bitmap height + 335 when the height is over 165 and that fits the screen
/// height, and to bitmap width + 260 when the width is over 540 and that fits the screen width.
QSize grownWindowSize(QSize window, QSize bitmap, QSize screen);

} // namespace fw::gif
