#include "AviExportJob.h"

#include "AviExportFrames.h"
#include "platform/imaging/ImageError.h"
#include "platform/imaging/ImageFile.h"
#include "platform/media/avi/AviWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <chrono>
#include <deque>
#include <future>
#include <optional>

namespace fw::tools {

namespace {

/// Pictures read ahead of the one being appended.
constexpr size_t kReadAhead = 2;
/// How often the frames written are looked at while the encoders finish.
constexpr int kFollowMs = 10;
/// After this long without a frame written, the wait for the encoders goes to close().
constexpr int kStallMs = 2000;

QString shown(const QString& path) { return QDir::toNativeSeparators(path); }

/// A name beside the target that no file has yet.
QString temporaryPathFor(const QString& target)
{
    const QFileInfo info(target);
    for (int n = 0;; ++n) {
        const QString candidate = info.dir().filePath(
            QStringLiteral(".%1.%2-%3.part").arg(info.fileName()).arg(QCoreApplication::applicationPid()).arg(n));
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

/// A picture read, or why not; nothing when the file had vanished.
struct ReadPicture {
    std::optional<QImage> image;
    QString error;
};

ReadPicture readPicture(const QString& path)
{
    if (!QFileInfo::exists(path))
        return {};
    try {
        return {imaging::readImageFile(path).image, {}};
    } catch (const imaging::ImageError& e) {
        return {std::nullopt, QString::fromUtf8(e.what())};
    }
}

} // namespace

AviExportJob::AviExportJob(AviExportRequest request) : request_(std::move(request)) {}

AviExportJob::~AviExportJob()
{
    if (thread_.joinable())
        thread_.join();
}

void AviExportJob::start()
{
    thread_ = std::thread([this] {
        result_ = work();
        finished_.store(true);
    });
}

AviExportResult AviExportJob::run()
{
    result_ = work();
    finished_.store(true);
    return result_;
}

AviExportResult AviExportJob::work()
{
    AviExportResult result;
    const AviExportRequest& r = request_;
    const QString temporary = temporaryPathFor(r.target);
    const media::AviCodecInfo codec = media::aviCodecInfo(r.codec);
    const QSize encoded = encodedFrameSize(r.frame, codec.sizeMultiple);

    media::AviWriter writer;
    media::AviWriterSettings settings;
    settings.framesPerSecond = r.framesPerSecond;
    settings.codec = r.codec;
    settings.frameSize = encoded;
    // The writer's messages name the file it writes; the user knows the target's name.
    auto fail = [&](const QString& error) {
        writer.discard();
        QFile::remove(temporary);
        result.error = QString(error).replace(shown(temporary), shown(r.target));
        return result;
    };
    if (!writer.create(temporary, settings))
        return fail(writer.lastError());

    std::deque<std::future<ReadPicture>> ahead;
    int next = 0;
    auto readAhead = [&] {
        while (ahead.size() < kReadAhead && next < r.files.size()) {
            const QString path = QDir(r.folder).filePath(r.files[next++]);
            ahead.push_back(std::async(std::launch::async, readPicture, path));
        }
    };
    // The gauge follows the frames written: frame k came from file fileOfFrame[k].
    std::vector<int> fileOfFrame;
    auto follow = [&] {
        const std::int64_t written = std::min<std::int64_t>(writer.framesWritten(), std::int64_t(fileOfFrame.size()));
        if (written > 0)
            position_.store(fileOfFrame[size_t(written - 1)]);
    };
    for (int i = 0; i < r.files.size(); ++i) {
        readAhead();
        ReadPicture picture = ahead.front().get();
        ahead.pop_front();
        readAhead();
        if (!picture.error.isEmpty()) {
            for (auto& f : ahead)
                f.wait();
            return fail(QStringLiteral("Cannot read %1").arg(picture.error));
        }
        if (!picture.image) {
            ++result.skipped; // vanished before its turn
            continue;
        }
        if (!writer.appendFrame(composeFrame(*picture.image, r.frame, encoded, r.background))) {
            for (auto& f : ahead)
                f.wait();
            return fail(writer.lastError());
        }
        ++result.frames;
        fileOfFrame.push_back(i);
        follow();
    }
    // While the encoders finish, the gauge goes on following them. A failed encoder leaves
    // frames pending for ever (the writer tells its failure only at the next call), so when
    // nothing has moved for a while close() takes over: it waits, or says what failed.
    auto lastMove = std::chrono::steady_clock::now();
    std::int64_t lastWritten = -1;
    int lastPending = -1;
    while (writer.pendingFrames() > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kFollowMs));
        follow();
        const std::int64_t written = writer.framesWritten();
        const int pending = writer.pendingFrames();
        const auto now = std::chrono::steady_clock::now();
        if (written != lastWritten || pending != lastPending) {
            lastWritten = written;
            lastPending = pending;
            lastMove = now;
        } else if (now - lastMove > std::chrono::milliseconds(kStallMs)) {
            break;
        }
    }
    if (!writer.close())
        return fail(writer.lastError());
    position_.store(std::max(0, int(r.files.size()) - 1));

    // The new file takes the target's name; an earlier one becomes its ".bak" file.
    if (QFileInfo::exists(r.target)) {
        result.backup = backupPath(r.target);
        if (QFileInfo::exists(result.backup) && !QFile::remove(result.backup))
            return fail(QStringLiteral("Cannot replace %1").arg(shown(result.backup)));
        if (QFileInfo::exists(r.target) && !QFile::rename(r.target, result.backup))
            return fail(QStringLiteral("Cannot rename %1 to %2").arg(shown(r.target), shown(result.backup)));
    }
    if (!QFile::rename(temporary, r.target)) {
        if (!result.backup.isEmpty())
            QFile::rename(result.backup, r.target);
        return fail(QStringLiteral("Cannot write %1").arg(shown(r.target)));
    }
    result.ok = true;
    return result;
}

} // namespace fw::tools
