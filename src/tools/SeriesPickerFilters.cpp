/*
 * Builds the picker's fixed file-type table once and matches file names against it by extension.
 * dotted turns bare names into the ".ext" form the table stores, lowerExtension cuts a name at its
 * last dot and lower-cases that part, and seriesFilterAccepts combines the two. A match is
 * therefore a case-insensitive exact comparison with one entry's list.
 */
#include "SeriesPickerFilters.h"

namespace fw::tools {

namespace {

// Prefixes each name with a dot, e.g. {"tif", "gif"} becomes {".tif", ".gif"}, so entries compare
// directly with lowerExtension's result, which keeps the dot.
QStringList dotted(std::initializer_list<const char*> names)
{
    QStringList list;
    for (const char* name : names)
        list << QLatin1Char('.') + QString::fromLatin1(name);
    return list;
}

} // namespace

const QList<SeriesFilter>& seriesFilters()
{
    // A function-local static is built on the first call, with initialisation the language makes
    // thread-safe, and the returned reference stays valid for the rest of the run. The order here
    // is the index order that seriesFilterAccepts takes.
    static const QList<SeriesFilter> filters = {
        {QStringLiteral("Common Graphic Files"),
         dotted({"tif", "gif", "jpg", "pcx", "bmp", "ico", "cur", "png", "wmf", "emf", "tga", "pxm", "wbmp", "jp2", "j2k",
                 "dcx", "crw", "psd"})},
        {QStringLiteral("TIFF Bitmap (TIF;TIFF;FAX;G3N;G3F)"), dotted({"tif", "tiff", "fax", "g3n", "g3f"})},
        {QStringLiteral("CompuServe Bitmap (GIF)"), dotted({"gif"})},
        {QStringLiteral("JPEG Bitmap (JPG;JPEG;JPE)"), dotted({"jpg", "jpeg", "jpe"})},
        {QStringLiteral("PaintBrush (PCX)"), dotted({"pcx"})},
        {QStringLiteral("Windows Bitmap (BMP;DIB;RLE)"), dotted({"bmp", "dib", "rle"})},
        {QStringLiteral("Windows Icon (ICO)"), dotted({"ico"})},
        {QStringLiteral("Windows Cursor (CUR)"), dotted({"cur"})},
        {QStringLiteral("Portable Network Graphics (PNG)"), dotted({"png"})},
        {QStringLiteral("Windows Metafile (WMF)"), dotted({"wmf"})},
        {QStringLiteral("Enhanced Windows Metafile (EMF)"), dotted({"emf"})},
        {QStringLiteral("Targa Bitmap (TGA;TARGA;VDA;ICB;VST;PIX)"), dotted({"tga", "targa", "vda", "icb", "vst", "pix"})},
        {QStringLiteral("Portable Pixmap, GrayMap, BitMap (PXM;PPM;PGM;PBM)"), dotted({"pxm", "ppm", "pgm", "pbm"})},
        {QStringLiteral("Wireless Bitmap (WBMP)"), dotted({"wbmp"})},
        {QStringLiteral("JPEG2000 (JP2)"), dotted({"jp2"})},
        {QStringLiteral("JPEG2000 Code Stream (J2K;JPC;J2C)"), dotted({"j2k", "jpc", "j2c"})},
        {QStringLiteral("Multipage PCX (DCX)"), dotted({"dcx"})},
        {QStringLiteral("Camera RAW"),
         dotted({"crw", "cr2", "nef", "raw", "pef", "raf", "x3f", "bay", "orf", "srf", "mrw", "dcr"})},
        {QStringLiteral("Photoshop PSD (PSD)"), dotted({"psd"})},
    };
    return filters;
}

QString lowerExtension(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // Only the last dot counts: "photo.tar.JPG" gives ".jpg". A name like ".png" gives ".png", and
    // "a." gives ".", which matches no entry.
    return dot < 0 ? QString() : fileName.mid(dot).toLower();
}

bool seriesFilterAccepts(int filter, const QString& fileName)
{
    const QList<SeriesFilter>& filters = seriesFilters();
    // An index outside the table, such as -1, accepts nothing.
    if (filter < 0 || filter >= filters.size())
        return false;
    const QString extension = lowerExtension(fileName);
    // QStringList::contains compares case-sensitively here, which is why both the table and the
    // extension are lower case.
    return !extension.isEmpty() && filters.at(filter).extensions.contains(extension);
}

} // namespace fw::tools
