#pragma once

#include <QString>

namespace fw::gif {

/// The name Save GIF proposes: the last imported GIF file (`GifFileName`) with its extension
/// replaced by ".gif"; just ".gif" before any import.
QString proposedGifName(const QString& gifFileName);

/// `path` with ".gif" added when its file name has no extension (the GIF dialog's default
/// extension). Only the file name counts, never a dotted folder.
QString withGifExtension(const QString& path);

/// The backup name of an AVI export target: its extension replaced by ".bak" (movie.avi ->
/// movie.bak; a name without an extension gets ".bak" added).
QString aviBackupPath(const QString& path);

/// Moves an existing export target aside when made (before the AVI export writes it), and back
/// when the export fails.
///
///   no file of that name        -> nothing to do, write
///   moved to NAME.bak           -> write; on failure the backup comes back
///   NAME.bak is taken (or the   -> the target stays; the caller asks before replacing it
///   folder refuses the rename)
///
/// The rename never replaces an existing backup (QFile::rename refuses a taken name).
class ExportBackup {
public:
    explicit ExportBackup(QString target);

    /// True when the target existed and could not be moved aside.
    bool needsReplaceQuestion() const { return existed_ && !moved_; }
    bool moved() const { return moved_; }
    const QString& backupPath() const { return backup_; }

    /// After a failed export (the partial file already removed): the backup takes the target's
    /// name again. False when that rename fails too.
    bool restore();

private:
    QString target_;
    QString backup_;
    bool existed_ = false;
    bool moved_ = false;
};

} // namespace fw::gif
