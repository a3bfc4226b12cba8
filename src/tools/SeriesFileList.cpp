/*
 * Serves one folder's readable files that pass the chosen file-type filter as a three-column
 * table. setFolder and setFilter store their value and call refill. refill reads the directory
 * again, sorts the entries and swaps them in under a model reset, so the rows change only through
 * these calls.
 */
#include "SeriesFileList.h"

#include "SeriesPickerFilters.h"

#include <QCollator>
#include <QDir>
#include <QLocale>

#include <algorithm>

namespace fw::tools {

SeriesFileList::SeriesFileList(QObject* parent) : QAbstractTableModel(parent) {}

void SeriesFileList::setFolder(const QString& folder)
{
    folder_ = folder;
    refill();
}

void SeriesFileList::setFilter(int filter)
{
    filter_ = filter;
    refill();
}

void SeriesFileList::refill()
{
    std::vector<File> files;
    // An empty folder string gives zero rows, and the model is still reset.
    if (!folder_.isEmpty()) {
        const QFileInfoList entries =
            QDir(folder_).entryInfoList(QDir::Files | QDir::NoDotAndDotDot | QDir::Readable, QDir::NoSort);
        // Room is reserved for every entry, even though the filter may drop some.
        files.reserve(std::size_t(entries.size()));
        for (const QFileInfo& info : entries)
            if (seriesFilterAccepts(filter_, info.fileName()))
                files.push_back({info.fileName(), info.size(), info.lastModified()});
    }
    // The "C" locale collates by code point and ignores numeric mode: fall back to English rules.
    QLocale locale = QLocale::system().collation();
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    QCollator collator(locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(files.begin(), files.end(), [&](const File& a, const File& b) {
        const int order = collator.compare(a.name, b.name);
        // Names that collate equal fall back to exact comparison: "IMG1.png" and "img1.png"
        // compare equal without case, then "IMG1.png" comes first because 'I' sorts below 'i'.
        return order != 0 ? order < 0 : a.name < b.name;
    });
    // The new rows are swapped in whole inside the reset, so a view never sees a half-built list.
    beginResetModel();
    files_ = std::move(files);
    endResetModel();
}

// at() throws for a row outside the list instead of reading past it.
QString SeriesFileList::filePath(int row) const { return QDir(folder_).filePath(files_.at(std::size_t(row)).name); }

int SeriesFileList::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

int SeriesFileList::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 3; }

QVariant SeriesFileList::data(const QModelIndex& index, int role) const
{
    // Rows past the end, which can come from an index taken before a refill, give an empty value.
    if (!index.isValid() || index.row() >= count())
        return {};
    const File& file = files_[std::size_t(index.row())];
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case 0:
            return file.name;
        case 1:
            // The size is shown in the locale's units with no decimals.
            return QLocale().formattedDataSize(file.size, 0);
        case 2:
            return QLocale().toString(file.modified, QLocale::ShortFormat);
        }
    }
    if (role == Qt::ToolTipRole)
        return filePath(index.row());
    if (role == Qt::TextAlignmentRole && index.column() == 1)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

} // namespace fw::tools
