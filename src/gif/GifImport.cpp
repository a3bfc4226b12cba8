/*
 * Imports the frames of a GIF file into a project, one at a time. `importGifFile` opens a frame
 * reader, creates a compositor at the first frame and draws each frame onto the logical screen.
 * `compactFrame` turns the result into an 8-bit palette picture when it has at most 256 colours,
 * and the result is written as a new project image and appended as an entry. After the loop, a
 * reader error, the clipped, empty or outside frames (named by `adjustmentsNote`) and an early end
 * become errors or warnings, and the last frame's delay may set `FrameDelay`.
 */
#include "GifImport.h"

#include "FrameDelayRules.h"
#include "GifProject.h"
#include "ProjectImages.h"

#include "platform/imaging/gif/GifFrameReader.h"
#include "platform/imaging/palette/PaletteSearch.h"

#include <QDir>
#include <QFileInfo>

#include <memory>

namespace fw::gif {

namespace {

/// The shown frame (BGR888) as a palette picture when it has at most 256 colours, as GIF
/// frames mostly do: a third of the bytes to store, read and write again, the same pixels.
/// Otherwise the frame itself.
QImage compactFrame(const QImage& shown)
{
    imaging::SmallColourTable table;
    QImage indexed(shown.size(), QImage::Format_Indexed8);
    if (indexed.isNull())
        return shown;
    for (int y = 0; y < shown.height(); ++y) {
        const uchar* src = shown.constScanLine(y);
        uchar* dst = indexed.scanLine(y);
        // `src` moves 3 bytes per pixel, the BGR888 layout the shown frame comes in.
        for (int x = 0; x < shown.width(); ++x, src += 3) {
            // `findOrAdd` is capped at 256 entries; a negative index returns the frame as it is,
            // leaving the palette picture unused.
            const int i = table.findOrAdd(imaging::packBgr(src), 256);
            if (i < 0)
                return shown;
            dst[x] = uchar(i);
        }
    }
    QList<QRgb> colours(table.count());
    for (int i = 0; i < table.count(); ++i)
        colours[i] = 0xff000000u | table.colour(i);
    indexed.setColorTable(colours);
    return indexed;
}

/// "frame 4", "frames 2 and 7", "frames 1, 2, 3, 4, 5, 6, 7, 8 and 31 more".
QString frameList(const std::vector<int>& numbers)
{
    constexpr std::size_t kNamed = 8;
    // At most eight numbers are named: ten numbers list the first eight and end with "and 2 more".
    if (numbers.size() == 1)
        return QStringLiteral("frame %1").arg(numbers.front());
    QStringList named;
    for (std::size_t i = 0; i < std::min(numbers.size(), kNamed); ++i)
        named << QString::number(numbers[i]);
    if (numbers.size() > kNamed)
        return QStringLiteral("frames %1 and %2 more").arg(named.join(QStringLiteral(", "))).arg(numbers.size() - kNamed);
    const QString last = named.takeLast();
    return QStringLiteral("frames %1 and %2").arg(named.join(QStringLiteral(", ")), last);
}

/// One sentence naming the frames shown other than stored, or an empty text when there are none.
QString adjustmentsNote(const QString& path, const imaging::GifAdjustments& a)
{
    QStringList parts;
    // A kind of adjustment is mentioned only when it has frames, with the singular or plural
    // wording to match their count.
    auto add = [&](const std::vector<int>& numbers, const char* one, const char* many) {
        if (!numbers.empty())
            parts << frameList(numbers) + QLatin1Char(' ') + QLatin1String(numbers.size() == 1 ? one : many);
    };
    add(a.clipped, "reaches past the logical screen and was clipped to it",
        "reach past the logical screen and were clipped to it");
    add(a.empty, "has no pixels and was skipped", "have no pixels and were skipped");
    add(a.outside, "lies outside the logical screen and was skipped", "lie outside the logical screen and were skipped");
    if (parts.isEmpty())
        return {};
    return QStringLiteral("%1: %2.").arg(QDir::toNativeSeparators(path), parts.join(QStringLiteral("; ")));
}

} // namespace

CommandResult importGifFile(GifProject& project, const QString& path, const LoopHooks& hooks)
{
    CommandResult result;
    // A missing file returns an empty result: no entry and no error.
    if (!QFileInfo::exists(path))
        return result;
    imaging::GifFrameReader reader;
    // Frames larger than the logical screen come in whole: the global size grows to them.
    reader.setGrowScreen(true);
    if (!reader.open(path)) {
        result.errors << reader.error();
        return result;
    }
    project.GifFileName = path;
    project.GifSourceName = QFileInfo(path).fileName();

    std::unique_ptr<imaging::GifCompositor> compositor;
    imaging::GifFrame frame;
    int last = -1;
    // Stopping is checked before each frame is read, so a stop keeps the frames already added.
    while (!hooks.stepAndCheck() && reader.next(frame)) {
        // Created at the first frame with the reader's screen size at that point; the project's
        // background fills what no frame covers.
        if (!compositor)
            compositor = std::make_unique<imaging::GifCompositor>(reader.screenSize(), project.background);
        const QImage& shown = compositor->draw(frame);
        QString error;
        const std::optional<int> number = writeNewProjectImage(project, compactFrame(shown), &error);
        // A failed write ends the import with its error, and the entries added before it stay.
        if (!number) {
            result.errors << error;
            break;
        }
        project.appendEntry(*number);
        project.growGlobalSize(shown.size());
        // Only the last frame's delay is kept; it is used once the loop ends.
        last = frame.delayCentiseconds;
        ++result.added;
        hooks.report(result.added);
    }
    // A reader error returns at once: entries already added stay, but no warnings are added and
    // `FrameDelay` is left as it was.
    if (!reader.error().isEmpty()) {
        result.errors << reader.error();
        return result;
    }
    if (const QString note = adjustmentsNote(path, reader.adjustments()); !note.isEmpty())
        result.warnings << note;
    if (reader.truncated())
        result.warnings << QStringLiteral("%1 ends early: its %2 complete frames were imported.")
                               .arg(QDir::toNativeSeparators(path))
                               .arg(result.added);
    // `importedFrameDelay` gives no value for some delays, and those leave `FrameDelay` unchanged.
    if (result.added > 0)
        if (const std::optional<int> delay = importedFrameDelay(last))
            project.FrameDelay = *delay;
    return result;
}

} // namespace fw::gif
