#include "support/DvdFixtures.h"

#include "support/ExternalTools.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPainter>

namespace fw::test {

namespace {

/// Bump when the recipe changes, so a stale cache is not reused.
const char kCacheVersion[] = "dvd-v1";

QString cacheDir()
{
    const QString dir = QStringLiteral(FW_TEST_BUILD_DIR "/media-fixtures/") + QLatin1String(kCacheVersion);
    QDir().mkpath(dir);
    return dir;
}

/// Outline drawn for a button: 6 pixels wide, just inside the button's rectangle.
QRect outlineRect(int number)
{
    return number == 1 ? QRect(QPoint(90, 140), QPoint(309, 259)) : QRect(QPoint(410, 140), QPoint(629, 259));
}

bool writeOutlines(const QString& path, const QColor& colour)
{
    QImage image(720, 480, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    for (int button = 1; button <= 2; ++button) {
        const QRect r = outlineRect(button);
        p.fillRect(r, colour);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(r.adjusted(6, 6, -6, -6), Qt::transparent);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    p.end();
    return image.save(path, "PNG");
}

bool writeText(const QString& path, const QByteArray& text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

QString barCodeFilter()
{
    QString f = QStringLiteral("drawbox=x=0:y=340:w=720:h=100:c=black:t=fill");
    for (int k = 0; k < 8; ++k)
        f += QStringLiteral(",drawbox=x=%1:y=360:w=60:h=60:c=white:t=fill:enable='bitand(n,%2)'").arg(40 + k * 80).arg(1 << k);
    return f;
}

bool run(const QString& dir, const QString& command, QString& error)
{
    const ToolResult r = runTool(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("cd '%1' && %2").arg(dir, command)}, 180000);
    if (!r.ok()) {
        error = QStringLiteral("%1 failed: %2 %3").arg(command.section(QLatin1Char(' '), 0, 0), r.out.right(400), r.err.right(800));
        return false;
    }
    return true;
}

bool makeTitle(const QString& dir, const QString& name, const QColor& colour, const char* aspect, QString& error)
{
    const QString cmd = QStringLiteral(
                            "ffmpeg -v error -y -f lavfi -i 'color=c=0x%1:s=720x480:r=30000/1001:d=2' "
                            "-f lavfi -i 'sine=frequency=440:sample_rate=48000:duration=2' -vf \"%2\" "
                            "-target ntsc-dvd -aspect %3 -g 12 -bf 2 -b:v 3000k -c:a ac3 -b:a 128k %4")
                            .arg(colour.name().mid(1), barCodeFilter(), QLatin1String(aspect), name);
    return run(dir, cmd, error);
}

const char kSpumuxXml[] = R"(<subpictures><stream><spu force="yes" start="00:00:00.00" image="image.png" highlight="highlight.png" select="select.png">
 <button name="1" x0="88" y0="138" x1="312" y1="262" left="2" right="2"/>
 <button name="2" x0="408" y0="138" x1="632" y1="262" left="1" right="1"/>
</spu></stream></subpictures>
)";

const char kDvdauthorXml[] = R"(<dvdauthor dest="DISC">
 <vmgm>
  <fpc>jump menu 1;</fpc>
  <menus>
   <video format="ntsc" aspect="4:3"/>
   <pgc entry="title">
    <pre>if (g0 eq 3) { g0=0; jump title 3; }</pre>
    <vob file="menu_sp.mpg" pause="inf"/>
    <button name="1">jump title 1;</button>
    <button name="2">jump title 2;</button>
   </pgc>
  </menus>
 </vmgm>
 <titleset>
  <titles>
   <video format="ntsc" aspect="4:3"/>
   <audio format="ac3" lang="en"/>
   <pgc><vob file="t1.mpg"/><post>call vmgm menu 1;</post></pgc>
   <pgc><vob file="t2.mpg"/><post>g0=3; call vmgm menu 1;</post></pgc>
  </titles>
 </titleset>
 <titleset>
  <titles>
   <video format="ntsc" aspect="16:9" widescreen="nopanscan"/>
   <audio format="ac3" lang="en"/>
   <pgc><vob file="t3.mpg"/><post>exit;</post></pgc>
  </titles>
 </titleset>
</dvdauthor>
)";

bool makeDisc(const QString& work, QString& error)
{
    QDir(work).removeRecursively();
    QDir().mkpath(work);
    if (!makeTitle(work, QStringLiteral("t1.mpg"), dvdTitleColour(1), "4:3", error)
        || !makeTitle(work, QStringLiteral("t2.mpg"), dvdTitleColour(2), "4:3", error)
        || !makeTitle(work, QStringLiteral("t3.mpg"), dvdTitleColour(3), "16:9", error))
        return false;
    const QString menu = QStringLiteral(
        "ffmpeg -v error -y -f lavfi -i 'color=c=0x202060:s=720x480:r=30000/1001:d=1' "
        "-vf 'drawbox=x=100:y=150:w=200:h=100:c=0xc03030:t=fill,drawbox=x=420:y=150:w=200:h=100:c=0x30a030:t=fill' "
        "-target ntsc-dvd -aspect 4:3 -an menu.mpg");
    if (!run(work, menu, error))
        return false;
    if (!writeOutlines(work + QStringLiteral("/image.png"), Qt::white) || !writeOutlines(work + QStringLiteral("/highlight.png"), Qt::yellow)
        || !writeOutlines(work + QStringLiteral("/select.png"), Qt::red) || !writeText(work + QStringLiteral("/spumux.xml"), kSpumuxXml)
        || !writeText(work + QStringLiteral("/dvdauthor.xml"), kDvdauthorXml)) {
        error = QStringLiteral("cannot write the menu's pictures in ") + work;
        return false;
    }
    return run(work, QStringLiteral("VIDEO_FORMAT=NTSC spumux spumux.xml < menu.mpg > menu_sp.mpg"), error)
        && run(work, QStringLiteral("VIDEO_FORMAT=NTSC dvdauthor -x dvdauthor.xml"), error);
}

} // namespace

QRect dvdMenuButton(int number)
{
    return number == 1 ? QRect(QPoint(88, 138), QPoint(312, 262)) : QRect(QPoint(408, 138), QPoint(632, 262));
}

QPoint dvdButtonOutline(int number) { return outlineRect(number).topLeft() + QPoint(100, 3); }

QColor dvdTitleColour(int title)
{
    switch (title) {
    case 1:
        return QColor(0xc0, 0x30, 0x30);
    case 2:
        return QColor(0x30, 0xa0, 0x30);
    default:
        return QColor(0x30, 0x30, 0xc0);
    }
}

QString dvdFixtureFolder(QString* error)
{
    const QString disc = cacheDir() + QStringLiteral("/disc");
    if (QFileInfo::exists(disc + QStringLiteral("/VIDEO_TS/VIDEO_TS.IFO")))
        return disc;
    // Built in a private folder and renamed into place, so test programs running side by side
    // never see half a disc.
    const QString work = cacheDir() + QStringLiteral("/work%1").arg(QCoreApplication::applicationPid());
    QString why;
    if (!makeDisc(work, why)) {
        QDir(work).removeRecursively();
        if (error)
            *error = why;
        return {};
    }
    if (!QDir().rename(work + QStringLiteral("/DISC"), disc) && !QFileInfo::exists(disc + QStringLiteral("/VIDEO_TS/VIDEO_TS.IFO"))) {
        if (error)
            *error = QStringLiteral("cannot move the disc into ") + disc;
        QDir(work).removeRecursively();
        return {};
    }
    QDir(work).removeRecursively();
    return disc;
}

QString dvdFixtureIso(QString* error)
{
    const QString iso = cacheDir() + QStringLiteral("/disc.iso");
    if (QFileInfo::exists(iso))
        return iso;
    const QString disc = dvdFixtureFolder(error);
    if (disc.isEmpty())
        return {};
    const QString part = iso + QStringLiteral(".part%1").arg(QCoreApplication::applicationPid());
    const ToolResult r = runTool(QStringLiteral("genisoimage"),
                                 {QStringLiteral("-quiet"), QStringLiteral("-dvd-video"), QStringLiteral("-V"), QStringLiteral("FRAMEWELL_TEST"),
                                  QStringLiteral("-o"), part, disc});
    if (!r.ok() || (!QFile::rename(part, iso) && !QFileInfo::exists(iso))) {
        QFile::remove(part);
        if (error)
            *error = QStringLiteral("genisoimage failed: ") + r.err;
        return {};
    }
    return iso;
}

bool copyDvdFixture(const QString& target, QString* error)
{
    const QString disc = dvdFixtureFolder(error);
    if (disc.isEmpty())
        return false;
    const QString from = disc + QStringLiteral("/VIDEO_TS");
    const QString to = target + QStringLiteral("/VIDEO_TS");
    QDir().mkpath(to);
    for (const QString& name : QDir(from).entryList(QDir::Files)) {
        QFile::remove(to + QLatin1Char('/') + name);
        if (!QFile::copy(from + QLatin1Char('/') + name, to + QLatin1Char('/') + name)) {
            if (error)
                *error = QStringLiteral("cannot copy ") + name;
            return false;
        }
    }
    return true;
}

int readDvdBarCode(const QImage& picture)
{
    if (picture.isNull())
        return -1;
    const double sx = picture.width() / 720.0, sy = picture.height() / 480.0;
    int value = 0;
    for (int k = 0; k < 8; ++k) {
        const QColor c = picture.pixelColor(int((70 + k * 80) * sx), int(390 * sy));
        const int level = (c.red() + c.green() + c.blue()) / 3;
        if (level > 180)
            value |= 1 << k;
        else if (level > 70)
            return -1;
    }
    return value;
}

} // namespace fw::test
