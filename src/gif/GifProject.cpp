/*
 * Implements the project's list and settings operations. Each list change touches all four
 * parallel lists so they keep equal length, and offsets and the global size are clamped as they
 * are stored. Two free helpers sit alongside: the six-digit position numbers and the rule by which
 * the main window grows.
 */
#include "GifProject.h"

#include <algorithm>

namespace fw::gif {

GifProject::GifProject(QString workDir) : workDir_(std::move(workDir)) {}

// The stored texts go through `toInt`, which gives 0 for text that is not a number.
int GifProject::fileNumber(int position) const { return NumGif_.at(position).toInt(); }
int GifProject::offsetX(int position) const { return OffX_.at(position).toInt(); }
int GifProject::offsetY(int position) const { return OffY_.at(position).toInt(); }

QString GifProject::captionFor(int position) { return QStringLiteral("Image ") + QString::number(position + 1); }

void GifProject::appendEntry(int fileNumber) { insertEntry(count(), fileNumber); }

void GifProject::insertEntry(int position, int fileNumber)
{
    // Out-of-range positions are held to the ends: -3 inserts at 0, and 9 with 4 entries appends.
    // The caption added is always the next "Image n", and the selection is not moved.
    position = std::clamp(position, 0, count());
    captions_.append(captionFor(captions_.size()));
    NumGif_.insert(position, QString::number(fileNumber));
    OffX_.insert(position, QStringLiteral("0"));
    OffY_.insert(position, QStringLiteral("0"));
}

void GifProject::removeEntry(int position)
{
    if (position < 0 || position >= count())
        return;
    // The last caption goes whatever the position, so the captions stay numbered 1 ... n.
    captions_.removeLast();
    NumGif_.removeAt(position);
    OffX_.removeAt(position);
    OffY_.removeAt(position);
    // Example: with 3 entries and 2 selected, removing any entry leaves 2 entries and selection 1;
    // removing the only entry gives -1.
    if (selected_ >= count())
        selected_ = count() - 1;
}

void GifProject::clear()
{
    captions_.clear();
    NumGif_.clear();
    OffX_.clear();
    OffY_.clear();
    selected_ = -1;
}

void GifProject::swapEntries(int a, int b)
{
    // Captions are not swapped, because they label positions rather than entries.
    NumGif_.swapItemsAt(a, b);
    OffX_.swapItemsAt(a, b);
    OffY_.swapItemsAt(a, b);
}

void GifProject::setOffsets(int position, int x, int y)
{
    setOffsetX(position, x);
    setOffsetY(position, y);
}

void GifProject::setOffsetX(int position, int x)
{
    if (position >= 0 && position < count())
        OffX_[position] = QString::number(std::clamp(x, -kMaxOffset, kMaxOffset));
}

void GifProject::setOffsetY(int position, int y)
{
    if (position >= 0 && position < count())
        OffY_[position] = QString::number(std::clamp(y, -kMaxOffset, kMaxOffset));
}

bool GifProject::moveUp(int position)
{
    if (position <= 0 || position >= count())
        return false;
    swapEntries(position, position - 1);
    // The selection follows the moved entry: moving up position 3 swaps positions 3 and 2 and
    // selects 2.
    selected_ = position - 1;
    return true;
}

bool GifProject::moveDown(int position)
{
    if (position < 0 || position >= count() - 1)
        return false;
    swapEntries(position, position + 1);
    selected_ = position + 1;
    return true;
}

void GifProject::setSelected(int position) { selected_ = position >= 0 && position < count() ? position : -1; }

void GifProject::setGlobalSize(int width, int height)
{
    globalWidth_ = std::clamp(width, 0, kMaxGlobalSize);
    globalHeight_ = std::clamp(height, 0, kMaxGlobalSize);
}

void GifProject::growGlobalSize(QSize size)
{
    // Each side is the larger of old and new, then clamped: 300 x 200 grown by 250 x 400 gives 300
    // x 400.
    setGlobalSize(std::max(globalWidth_, size.width()), std::max(globalHeight_, size.height()));
}

int GifProject::frameDelayFromText(const QString& text)
{
    bool ok = false;
    // Base-10 whole numbers only: "250" gives 250, while "", "abc" and "12.5" give 500.
    const int value = text.toInt(&ok, 10);
    return ok ? value : kDefaultFrameDelay;
}

void GifProject::setFrameDelayText(const QString& text) { FrameDelay = frameDelayFromText(text); }

QString GifProject::imagePath(int fileNumber) const
{
    return workDir_ + QStringLiteral("g") + QString::number(fileNumber) + QStringLiteral(".orbek");
}

// Backward with 5 entries maps k = 0 to entry 4 and k = 4 to entry 0.
int GifProject::playPosition(int k) const { return order == ImagesOrder::Forward ? k : count() - 1 - k; }

QString sixDigitNumber(int m)
{
    if (m >= 1 && m <= 99999)
        return QString::number(m).rightJustified(6, QLatin1Char('0'));
    return QString::number(m);
}

QSize grownWindowSize(QSize window, QSize bitmap, QSize screen)
{
    QSize grown = window;
    const int h = bitmap.height(), w = bitmap.width();
    // A side grows only when the picture exceeds its threshold, the grown size fits strictly
    // within the screen and the window is smaller than that size. A 700 x 200 picture in an 800 x
    // 500 window on a 1920 x 1080 screen gives 960 x 535.
    if (h > 165 && h + 335 < screen.height() && window.height() < h + 335)
        grown.setHeight(h + 335);
    if (w > 540 && w + 260 < screen.width() && window.width() < w + 260)
        grown.setWidth(w + 260);
    return grown;
}

} // namespace fw::gif
