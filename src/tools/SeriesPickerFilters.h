#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace fw::tools {

/// One entry of the image-series picker's file-type list: its text and the extensions it
/// accepts (lower case, with the dot).
struct SeriesFilter {
    QString text;
    QStringList extensions;
};

/// The 19 file types of the picker, in list order; entry 0, "Common Graphic Files", holds the
/// first extension of each type and no other (".jpeg" files show only under the JPEG type).
const QList<SeriesFilter>& seriesFilters();

/// The extension of a file name from its last dot, with the dot, lower-cased; empty when the
/// name has no dot.
QString lowerExtension(const QString& fileName);

/// True when the file-type entry `filter` lists the extension of `fileName`.
bool seriesFilterAccepts(int filter, const QString& fileName);

} // namespace fw::tools
