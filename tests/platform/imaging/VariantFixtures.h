#pragma once

// Image files in the variants real programs write, made on first use by the tools that write
// them (ImageMagick, libtiff's tiffcp and tiffset, exiftool, netpbm) and kept in a cache folder
// under the build folder, keyed by their recipe and source picture, so every run and every
// test program shares one set. Reference decodings by independent readers are cached the same way.

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

namespace fw::test {

/// One program run. In the arguments "%IN%" stands for the previous step's file (the source
/// for the first step) and "%OUT%" for the file this step writes. A step without "%OUT%"
/// changes its input in place (tiffset, exiftool): it works on a copy, which becomes its output.
/// Program "sh" runs its "-c" command through the shell, for tools that write to stdout.
using ToolStep = QStringList;

/// The cached file `name` (its extension matters to the tools) made from `source` by `steps`,
/// or an empty string with the reason in `error`.
QString variantFile(const QString& name, const QImage& source, const QList<ToolStep>& steps,
                    QString* error = nullptr);

/// The same, from an existing file instead of a picture.
QString variantFileFrom(const QString& name, const QString& sourcePath, const QList<ToolStep>& steps,
                        QString* error = nullptr);

/// A file whose bytes the test makes itself (wrapping a tool's output in a crafted header):
/// written once into the cache under a name unique to its content.
QString cachedBytes(const QString& name, const QByteArray& bytes);

/// ImageMagick's decoding of the first image of `path` as 8-bit RGBA (upright when
/// `autoOrient`), or a null image with the reason in `error`.
QImage magickPixels(const QString& path, bool autoOrient = true, QString* error = nullptr);

/// A netpbm (or other stdout) decoder's pixels: `command` is a shell pipeline reading "%IN%"
/// and writing a PNM or PAM to its standard output ("tifftopnm %IN%"); null on failure.
QImage pipePixels(const QString& path, const QString& command, QString* error = nullptr);

/// Largest difference of any R, G, B (and A where both have alpha) value; 256 for other sizes.
int maxChannelDifference(const QImage& a, const QImage& b, bool compareAlpha);

} // namespace fw::test
