/*
 * Builds the date/time stamp text and paints it in white at the top-left corner of an image. The
 * font is unantialiased 11-pixel DejaVu Sans, and stampFont registers that family with Qt once per
 * process before creating it.
 */
#include "DateStamp.h"

#include <QFile>
#include <QFontDatabase>
#include <QPainter>

#include <mutex>

namespace fw::camera {

namespace {

const QString kFamily = QStringLiteral("DejaVu Sans");

/// Makes sure the family is known to Qt: a font configuration that does not list it (a
/// minimal container) still has the file from fonts-dejavu-core.
void registerFamily()
{
    static std::once_flag once;
    // call_once runs the lookup and file registration a single time, even across threads; if
    // neither file loads, later calls do not retry.
    std::call_once(once, [] {
        if (QFontDatabase::families().contains(kFamily))
            return;
        for (const char* path : {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "/usr/share/fonts/dejavu/DejaVuSans.ttf"})
            if (QFile::exists(QString::fromLatin1(path)) && QFontDatabase::addApplicationFont(QString::fromLatin1(path)) >= 0)
                return;
    });
}

} // namespace

// For example, "05.07.24" and "13.02.03" with both flags give "05.07.24 13.02.03". With neither
// flag it returns an empty text, which drawStamp skips.
QString stampText(const QString& dateText, const QString& timeText, bool addDate, bool addTime)
{
    if (addDate && addTime)
        return dateText + QLatin1Char(' ') + timeText;
    if (addDate)
        return dateText;
    if (addTime)
        return timeText;
    return {};
}

QFont stampFont()
{
    registerFamily();
    QFont font(kFamily);
    font.setPixelSize(11);
    // Strokes are drawn without blended edge pixels.
    font.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::NoSubpixelAntialias));
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

void drawStamp(QImage& image, const QString& text)
{
    // Returns before a painter is opened on the image.
    if (image.isNull() || text.isEmpty())
        return;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setFont(stampFont());
    painter.setPen(QColor(255, 255, 255));
    painter.drawText(QRect(0, 0, image.width(), image.height()), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
}

} // namespace fw::camera
