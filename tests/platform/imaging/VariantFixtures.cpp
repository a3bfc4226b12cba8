/*
 * Builds image fixture files by running chains of external tools and keeps each result in a
 * versioned cache folder under the build folder. Each file is named by a 16-hex-digit SHA-1 prefix
 * of the source bytes, the output name and the steps. variantFile and variantFileFrom turn a
 * source into a key. runSteps then reuses a cached file, or runs the steps in a per-process work
 * folder and publishes the last output by renaming it. cachedBytes and publish write under a
 * temporary name first, so concurrent test programs see either a whole file or none.
 */
#include "VariantFixtures.h"

#include "support/ExternalTools.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdlib>

namespace fw::test {

namespace {

/// Bump when the way fixtures are made changes, so stale caches are not reused.
const char kCacheVersion[] = "v1";

QString cacheDir()
{
    // The folder is created on each call, so callers never make it themselves. The mkpath result
    // is not checked, so a failure shows up later as a failed write or copy.
    const QString dir = QStringLiteral(FW_TEST_BUILD_DIR "/image-fixtures/") + QLatin1String(kCacheVersion);
    QDir().mkpath(dir);
    return dir;
}

QString keyOf(const QByteArray& source, const QString& name, const QList<ToolStep>& steps)
{
    // The separators keep different recipes apart. Arguments are joined with the 0x1f character,
    // so steps {"a b"} and {"a", "b"} hash differently. Each step ends with a newline, so step
    // boundaries count too. Only the first 16 hex digits are kept.
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(source);
    hash.addData(name.toUtf8());
    for (const ToolStep& step : steps)
        hash.addData(step.join(QChar(0x1f)).toUtf8() + '\n');
    return QString::fromLatin1(hash.result().toHex().left(16));
}

/// Moves a finished file into place under its final name, so test programs running side by
/// side never see half a file.
bool publish(const QString& part, const QString& out)
{
    // QFile::rename does not overwrite an existing file. If another process already published
    // `out`, the rename fails and that process's copy is kept.
    if (QFile::rename(part, out))
        return true;
    QFile::remove(part);
    return QFileInfo::exists(out); // another program made it first
}

QString runSteps(const QString& name, const QString& input, const QString& key, const QList<ToolStep>& steps,
                 QString* error)
{
    // The key comes first, so outputs with the same name from different recipes never clash. An
    // existing file is returned without running anything.
    const QString out = cacheDir() + QLatin1Char('/') + key + QLatin1Char('-') + name;
    if (QFileInfo::exists(out))
        return out;
    // The work folder is named by process id and key, so two programs building the same fixture at
    // once never share intermediate files.
    const QString work = cacheDir() + QStringLiteral("/work-%1-%2").arg(QCoreApplication::applicationPid()).arg(key);
    QDir().mkpath(work);
    QString previous = input;
    const QString suffix = QFileInfo(name).suffix();
    for (int i = 0; i < steps.size(); ++i) {
        ToolStep step = steps[i];
        // An empty step is skipped but still uses up its index, so later targets keep numbers
        // matching their position.
        if (step.isEmpty())
            continue;
        // Every intermediate file keeps the final extension unless the step names its own.
        const QString target = work + QStringLiteral("/step%1.").arg(i) + suffix;
        // The check runs on the whole joined step, program name included, before the program is
        // taken off. Example: {"exiftool", "-overwrite_original", "%IN%"} has no %OUT%. The
        // previous file is copied to stepN and exiftool edits that copy, leaving the earlier file
        // intact.
        const bool inPlace = !step.join(QLatin1Char(' ')).contains(QLatin1String("%OUT%"));
        QString in = previous;
        if (inPlace) {
            // QFile::copy refuses to overwrite, so a leftover target is removed first.
            QFile::remove(target);
            if (!QFile::copy(previous, target)) {
                if (error)
                    *error = QStringLiteral("cannot copy ") + previous;
                return {};
            }
            in = target;
        }
        const QString program = step.takeFirst();
        for (QString& arg : step)
            arg.replace(QLatin1String("%IN%"), in).replace(QLatin1String("%OUT%"), target);
        const ToolResult r = runTool(program, step, 120000);
        // A tool that reports success but writes no target also counts as a failure.
        if (!r.ok() || !QFileInfo::exists(target)) {
            if (error)
                *error = QStringLiteral("%1 %2 failed: %3").arg(program, step.join(QLatin1Char(' ')), r.err);
            QDir(work).removeRecursively();
            return {};
        }
        previous = target;
    }
    const bool ok = publish(previous, out);
    QDir(work).removeRecursively();
    if (!ok && error)
        *error = QStringLiteral("cannot store ") + out;
    return ok ? out : QString();
}

QByteArray pngBytes(const QImage& image)
{
    // The result of save is not checked. A failed encode gives empty bytes, which still produce a
    // key.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

QString cachedBytes(const QString& name, const QByteArray& bytes)
{
    // There are no steps, so the key depends only on the bytes and the name, and identical content
    // is written once.
    const QString out = cacheDir() + QLatin1Char('/') + keyOf(bytes, name, {}) + QLatin1Char('-') + name;
    if (QFileInfo::exists(out))
        return out;
    // The process id in the temporary name keeps concurrent writers out of each other's file.
    const QString part = out + QStringLiteral(".part%1").arg(QCoreApplication::applicationPid());
    QFile file(part);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    file.close();
    return publish(part, out) ? out : QString();
}

QString variantFile(const QString& name, const QImage& source, const QList<ToolStep>& steps, QString* error)
{
    const QByteArray png = pngBytes(source);
    // The tools need a file, so the picture is stored as PNG. Its key comes from the encoded
    // bytes, so the same picture maps to the same cached file.
    const QString sourcePath = cachedBytes(QStringLiteral("source.png"), png);
    if (sourcePath.isEmpty()) {
        if (error)
            *error = QStringLiteral("cannot store the source picture");
        return {};
    }
    return runSteps(name, sourcePath, keyOf(png, name, steps), steps, error);
}

QString variantFileFrom(const QString& name, const QString& sourcePath, const QList<ToolStep>& steps, QString* error)
{
    QFile file(sourcePath);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot read ") + sourcePath;
        return {};
    }
    // The key comes from the file's content, not its path, so the same bytes at different paths
    // share one cached result.
    return runSteps(name, sourcePath, keyOf(file.readAll(), name, steps), steps, error);
}

QImage magickPixels(const QString& path, bool autoOrient, QString* error)
{
    // [0] selects the first image of a multi-image file, and PNG32 forces 8-bit RGBA output. The
    // arguments, -auto-orient included, enter the key, so oriented and unoriented decodings are
    // cached apart.
    QStringList args{QStringLiteral("%IN%[0]")};
    if (autoOrient)
        args << QStringLiteral("-auto-orient");
    args << QStringLiteral("-alpha") << QStringLiteral("on") << QStringLiteral("-depth") << QStringLiteral("8")
         << QStringLiteral("PNG32:%OUT%");
    // Example: path "x.tif" gives the cached name "x-magick.png".
    const QString png = variantFileFrom(QFileInfo(path).completeBaseName() + QStringLiteral("-magick.png"), path,
                                        {QStringList{QStringLiteral("convert")} + args}, error);
    return png.isEmpty() ? QImage() : QImage(png).convertToFormat(QImage::Format_ARGB32);
}

QImage pipePixels(const QString& path, const QString& command, QString* error)
{
    // runSteps substitutes %IN% inside every argument, including this -c string. %OUT% is present,
    // so the step writes a new file rather than editing a copy.
    const ToolStep step{QStringLiteral("sh"), QStringLiteral("-c"),
                        QStringLiteral("(%1) | pamtopng > %OUT%").arg(command)};
    const QString png = variantFileFrom(QFileInfo(path).completeBaseName() + QStringLiteral("-pipe.png"), path,
                                        {step}, error);
    return png.isEmpty() ? QImage() : QImage(png).convertToFormat(QImage::Format_ARGB32);
}

int maxChannelDifference(const QImage& a, const QImage& b, bool compareAlpha)
{
    // 256 exceeds any difference of two 0 to 255 values, so a size mismatch fails any threshold
    // check.
    if (a.size() != b.size())
        return 256;
    // Converting to ARGB32 gives images without alpha an alpha of 255, so they compare as opaque.
    const QImage ca = a.convertToFormat(QImage::Format_ARGB32), cb = b.convertToFormat(QImage::Format_ARGB32);
    int worst = 0;
    for (int y = 0; y < ca.height(); ++y) {
        const auto* ra = reinterpret_cast<const QRgb*>(ca.constScanLine(y));
        const auto* rb = reinterpret_cast<const QRgb*>(cb.constScanLine(y));
        for (int x = 0; x < ca.width(); ++x) {
            if (compareAlpha) {
                worst = std::max(worst, std::abs(qAlpha(ra[x]) - qAlpha(rb[x])));
                // Example: (alpha 0, red 255) against (alpha 0, red 0) adds nothing, but (alpha 1,
                // red 255) against (alpha 0, red 0) gives 255. Without compareAlpha, every pixel's
                // colour counts.
                if (qAlpha(ra[x]) == 0 && qAlpha(rb[x]) == 0)
                    continue; // writers may drop the colour of invisible pixels
            }
            worst = std::max({worst, std::abs(qRed(ra[x]) - qRed(rb[x])), std::abs(qGreen(ra[x]) - qGreen(rb[x])),
                              std::abs(qBlue(ra[x]) - qBlue(rb[x]))});
        }
    }
    return worst;
}

} // namespace fw::test
