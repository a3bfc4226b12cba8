#include "ExportFiles.h"

#include <QFile>
#include <QFileInfo>

namespace fw::gif {

namespace {

/// `path` without the extension of its file name (the last dot of the name, not of a folder).
QString withoutExtension(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return dot > slash ? path.left(dot) : path;
}

} // namespace

QString proposedGifName(const QString& gifFileName) { return withoutExtension(gifFileName) + QStringLiteral(".gif"); }

QString withGifExtension(const QString& path)
{
    return withoutExtension(path) == path ? path + QStringLiteral(".gif") : path;
}

QString aviBackupPath(const QString& path) { return withoutExtension(path) + QStringLiteral(".bak"); }

ExportBackup::ExportBackup(QString target) : target_(std::move(target)), backup_(aviBackupPath(target_))
{
    existed_ = QFileInfo::exists(target_);
    if (existed_ && backup_ != target_)
        moved_ = QFile::rename(target_, backup_);
}

bool ExportBackup::restore()
{
    if (!moved_)
        return true;
    QFile::remove(target_);
    moved_ = !QFile::rename(backup_, target_);
    return !moved_;
}

} // namespace fw::gif
