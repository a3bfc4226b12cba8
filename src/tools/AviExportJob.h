#pragma once

#include "platform/media/avi/AviCodecs.h"

#include <QColor>
#include <QSize>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <thread>

namespace fw::tools {

/// One AVI made from a series of image files.
struct AviExportRequest {
    QString folder;     ///< where the files are
    QStringList files;  ///< their names, in frame order
    QString target;     ///< the AVI file to write
    QSize frame;        ///< width and height chosen (the picture is cut there)
    QColor background = Qt::white;
    int framesPerSecond = 10;
    media::AviCodec codec = media::AviCodec::Msvc;
};

struct AviExportResult {
    bool ok = false;
    QString error;       ///< names the file and the reason
    int frames = 0;      ///< frames written
    int skipped = 0;     ///< listed files that had vanished
    QString backup;      ///< where an earlier target went (empty when there was none)
};

/// Writes the AVI: each listed file in turn is read, drawn at the top left of a canvas of the
/// frame size on the background (rounded up to what the codec takes, the extra strip in the
/// background colour) and appended as one frame of 1 ÷ rate seconds; a file that has vanished
/// is skipped. The file is written under a temporary name beside the target; after the last
/// frame an existing target becomes its ".bak" file (a ".bak" file already there is replaced:
/// ask first) and the new one takes its name. On any error the temporary file goes and the
/// folder is left as it was.
///
/// Threads: start() runs the work on a thread of its own (pictures are read one ahead while
/// the writer encodes on its threads); position() and finished() may be read from any
/// thread meanwhile; result() once finished() is true. run() does it all on the calling thread.
class AviExportJob {
public:
    explicit AviExportJob(AviExportRequest request);
    /// Waits for the work to end.
    ~AviExportJob();

    void start();
    bool finished() const { return finished_.load(); }
    /// Index of the file being done: the gauge's position.
    int position() const { return position_.load(); }
    const AviExportResult& result() const { return result_; }

    AviExportResult run();

private:
    AviExportResult work();

    AviExportRequest request_;
    AviExportResult result_;
    std::thread thread_;
    std::atomic<bool> finished_{false};
    std::atomic<int> position_{0};
};

} // namespace fw::tools
