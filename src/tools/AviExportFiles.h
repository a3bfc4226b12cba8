#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace fw::tools {

/// One entry of the AVI export's file-type list: its label and its name patterns.
struct ExportFileType {
    QString label;       ///< "All graphics", "TIF, TIFF", ...
    QStringList patterns; ///< "*.tif", "*.tiff", ...
};

/// The eleven file types the AVI export offers, in order; "All graphics" first.
const std::vector<ExportFileType>& exportFileTypes();

/// Splits a mask such as "*.tif;*.tiff" into its patterns.
QStringList maskPatterns(const QString& mask);

/// True when `name` matches one of the patterns ("*" any run, "?" one character), without
/// regard to case.
bool matchesMask(const QString& name, const QStringList& patterns);

/// The order of a series: names compared without regard to case (img10.png before
/// img2.png: as text, not by the numbers in them); names equal but for case by their exact text.
bool seriesNameLess(const QString& a, const QString& b);

/// The files of `folder` whose names match the patterns, in series order: every kind of file
/// (hidden, read-only and system files too), no folders. Names only, without the folder.
QStringList listSeriesFiles(const QString& folder, const QStringList& patterns);

} // namespace fw::tools
