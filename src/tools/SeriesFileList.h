#pragma once

#include <QAbstractTableModel>
#include <QDateTime>
#include <QString>

#include <vector>

namespace fw::tools {

/// The image-series picker's file list: the files (never folders) of one folder whose
/// extension the chosen file type accepts, in the order people expect of names: numbers by
/// value and letters without regard to case, so img2 comes before img10 (ties by the exact
/// name, so the order is always the same). Filled when asked (refill), never by watching.
///
/// Columns: name, size, date modified. User-interface thread.
class SeriesFileList : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit SeriesFileList(QObject* parent = nullptr);

    /// The folder to list; refills.
    void setFolder(const QString& folder);
    const QString& folder() const { return folder_; }
    /// The file-type entry (see seriesFilters()); refills.
    void setFilter(int filter);
    int filter() const { return filter_; }
    /// Reads the folder again.
    void refill();

    int count() const { return int(files_.size()); }
    /// Full path of row `row`.
    QString filePath(int row) const;
    QString fileName(int row) const { return files_.at(std::size_t(row)).name; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    struct File {
        QString name;
        qint64 size = 0;
        QDateTime modified;
    };

    QString folder_;
    int filter_ = 0;
    std::vector<File> files_;
};

} // namespace fw::tools
