#include "AviExportFiles.h"

#include <QDir>
#include <QRegularExpression>

#include <algorithm>

namespace fw::tools {

const std::vector<ExportFileType>& exportFileTypes()
{
    static const std::vector<ExportFileType> types = [] {
        const char* table[][2] = {
            {"All graphics", "*.tif;*.tiff;*.gif;*.jpg;*.jpeg;*.jpe;*.pcx;*.bmp;*.dib;*.rle;*.ico;*.cur;*.png;*.wmf;*.emf"},
            {"TIF, TIFF", "*.tif;*.tiff"},
            {"GIF", "*.gif"},
            {"JPG, JPEG, JPE", "*.jpg;*.jpeg;*.jpe"},
            {"PCX", "*.pcx"},
            {"BMP, DIB, RLE", "*.bmp;*.dib;*.rle"},
            {"ICO", "*.ico"},
            {"CUR", "*.cur"},
            {"PNG", "*.png"},
            {"WMF", "*.wmf"},
            {"EMF", "*.emf"},
        };
        std::vector<ExportFileType> out;
        for (const auto& row : table)
            out.push_back({QString::fromLatin1(row[0]), maskPatterns(QString::fromLatin1(row[1]))});
        return out;
    }();
    return types;
}

QStringList maskPatterns(const QString& mask)
{
    QStringList patterns;
    for (const QString& p : mask.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (!p.trimmed().isEmpty())
            patterns << p.trimmed();
    return patterns;
}

namespace {

/// One expression for all the patterns, made once for a whole folder.
QRegularExpression maskExpression(const QStringList& patterns)
{
    QStringList parts;
    for (const QString& p : patterns)
        parts << QRegularExpression::wildcardToRegularExpression(p);
    return QRegularExpression(parts.isEmpty() ? QStringLiteral("(?!)") : parts.join(QLatin1Char('|')),
                              QRegularExpression::CaseInsensitiveOption);
}

} // namespace

bool matchesMask(const QString& name, const QStringList& patterns) { return maskExpression(patterns).match(name).hasMatch(); }

bool seriesNameLess(const QString& a, const QString& b)
{
    const int folded = QString::compare(a, b, Qt::CaseInsensitive);
    return folded != 0 ? folded < 0 : QString::compare(a, b, Qt::CaseSensitive) < 0;
}

QStringList listSeriesFiles(const QString& folder, const QStringList& patterns)
{
    QStringList names;
    const QDir dir(folder);
    const QRegularExpression mask = maskExpression(patterns);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted))
        if (mask.match(name).hasMatch())
            names << name;
    std::sort(names.begin(), names.end(), seriesNameLess);
    return names;
}

} // namespace fw::tools
