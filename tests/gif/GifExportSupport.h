#pragma once

// Helpers shared by the GIF animator's export and import tests.

#include "gif/GifProject.h"
#include "gif/ProjectImages.h"
#include "support/ExternalTools.h"
#include "support/TestImages.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

#include <vector>

namespace fw::test {

inline QImage flatImage(int w, int h, QRgb colour)
{
    QImage image(w, h, QImage::Format_BGR888);
    image.fill(QColor(colour)); // fill(uint) would take the value as a raw 24-bit pixel
    return image;
}

/// A project on a temporary working folder.
struct ExportFixture {
    TempDir dir;
    QString work = dir.path(QStringLiteral("work/"));
    gif::GifProject project{work};

    ExportFixture() { QDir().mkpath(work); }

    /// Appends an entry holding `image`, at offsets (x, y).
    void add(const QImage& image, int x = 0, int y = 0)
    {
        QString error;
        const std::optional<int> n = gif::writeNewProjectImage(project, image, &error);
        ASSERT_TRUE(n) << error.toStdString();
        project.appendEntry(*n);
        project.setOffsets(project.count() - 1, x, y);
    }
};

} // namespace fw::test
