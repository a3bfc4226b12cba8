#pragma once

#include "Bytes.h"
#include "ImageFormat.h"
#include "LoadedImage.h"
#include "WriteOptions.h"

#include <QImage>
#include <QString>

namespace fw::imaging {

/// Reads an image file. The format is found from the content first (a BMP named .orbek reads
/// as BMP) and from the extension for formats without a signature.
/// Throws ImageError "NAME: problem" when the file cannot be read.
LoadedImage readImageFile(const QString& path);

/// Reads an image held in memory; `name` only labels errors.
LoadedImage readImageData(ByteView data, const QString& name, ImageFormat hint = ImageFormat::Unknown);

/// Writes `image` in the format that the extension of `path` names (case-insensitive).
/// The file is replaced atomically: on any failure the old file (if any) stays as it was.
/// Throws ImageError "NAME: problem" on an unknown extension, an encoder error or an I/O error.
void writeImageFile(const QString& path, const QImage& image, const WriteOptions& options = {});

/// Writes `image` in the given format whatever the file is called (frame files are BMP
/// under their own extension). For PNM with no kind chosen, a .pbm name still gets a bitmap
/// (P4) and .pgm a greymap (P5).
void writeImageFile(const QString& path, const QImage& image, ImageFormat format,
                    const WriteOptions& options = {});

/// Flushes to the disk everything written so far on the file system that holds `folder`, in
/// one syncfs call: the end of a batch of files written with WriteOptions::durable off (a
/// range save, Save frames, the GIF split, the command line's grab), instead of one flush per file.
/// Returns false, with `error` set when given, when the folder cannot be opened or the flush
/// fails.
bool flushBatch(const QString& folder, QString* error = nullptr);

/// Encodes into memory.
ByteBuffer encodeImage(const QImage& image, ImageFormat format, const WriteOptions& options = {});

/// The format the extension of `path` names, or Unknown.
ImageFormat formatForPath(const QString& path);

/// Human name of a format ("JPEG"), or "unknown".
QString formatName(ImageFormat format);

/// True when the format can be written / read.
bool canWrite(ImageFormat format);
bool canRead(ImageFormat format);

} // namespace fw::imaging
