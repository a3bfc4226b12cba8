/*
 * Checks saveStill, which builds the file name from the request's date and time texts, its folder
 * and the extension of the chosen format, asks through the prompts object before replacing a file
 * or making a folder, and returns Written, NotWritten or Failed. External tools read back each of
 * the ten formats; the other tests check each question, answer and error text the prompts receive.
 */
#include "camera/StillSaver.h"
#include "support/ExternalTools.h"
#include "support/ScriptedPrompts.h"
#include "support/TestImages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace fw::camera;
using namespace fw::test;

namespace {

// Fixed date and time texts give every save the same name, 05.07.24_13.02.03 plus an extension, so
// a second save of the same request meets the first file.
StillSave request(const QString& folder, int format = 0)
{
    StillSave r;
    r.folderText = folder;
    r.formatIndex = format;
    r.dateText = QStringLiteral("05.07.24");
    r.timeText = QStringLiteral("13.02.03");
    r.resolution = 300;
    return r;
}

} // namespace

TEST(StillSaver, WritesEachOfTheTenFormatsWithTheResolution)
{
    TempDir dir;
    ScriptedPrompts prompts;
    const QImage still = makeTestImage(64, 48);
    // ImageMagick's names for what each writer makes. Its policy here forbids PostScript and
    // PDF: Ghostscript and poppler read those two.
    const char* magick[] = {"BMP3", "JPEG", "GIF", "TIFF", "PCX", "PNG", "TGA", "WBMP", "PS", "PDF"};
    ASSERT_EQ(stillFormats().size(), 10u);
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(stillFormats()[std::size_t(i)].entry);
        QString path;
        // Each index picks a different format and so a different extension, so no save in this
        // loop meets an existing file.
        ASSERT_EQ(saveStill(still, request(dir.root(), i), prompts, nullptr, &path), SaveResult::Written);
        EXPECT_EQ(path, dir.root() + QStringLiteral("/05.07.24_13.02.03") + QString::fromLatin1(stillFormats()[std::size_t(i)].extension));
        // PostScript is checked by running it through Ghostscript's nullpage device; any message
        // on stderr fails.
        if (i == 8) {
            const ToolResult gs = runTool(QStringLiteral("gs"), {QStringLiteral("-q"), QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH"),
                                                                 QStringLiteral("-dSAFER"), QStringLiteral("-sDEVICE=nullpage"), path});
            EXPECT_TRUE(gs.ok() && gs.err.isEmpty()) << gs.err.toStdString();
            continue;
        }
        if (i == 9) {
            const ToolResult info = runTool(QStringLiteral("pdfinfo"), {path});
            // pdfinfo must report a one-page document.
            EXPECT_TRUE(info.ok() && info.out.contains(QLatin1String("Pages:           1"))) << info.err.toStdString();
            continue;
        }
        // WBMP is read with its format named explicitly; the others are recognised from the file.
        const IdentifyResult id = identify(path, i == 7 ? QStringLiteral("wbmp") : QString());
        ASSERT_TRUE(id.ok) << id.error.toStdString();
        EXPECT_EQ(id.format, QString::fromLatin1(magick[i]));
        EXPECT_EQ(QSize(id.width, id.height), QSize(64, 48));
        // Only these five formats are expected to carry the 300 dpi resolution.
        if (QStringList{"BMP", "JPG", "TIF", "PCX", "PNG"}.contains(QString::fromLatin1(stillFormats()[std::size_t(i)].entry)))
            EXPECT_NEAR(id.dpiX(), 300, 1);
    }
    // No save in the loop needed a question, an info or an error.
    EXPECT_TRUE(prompts.shown.isEmpty());
}

TEST(StillSaver, NamesQuestionsAndRefusals)
{
    TempDir dir;
    const QImage still = makeTestImage(16, 16);
    {
        ScriptedPrompts prompts;
        // An empty folder text writes nothing and only tells the user to choose a folder.
        EXPECT_EQ(saveStill(still, request(QString()), prompts, nullptr), SaveResult::NotWritten);
        EXPECT_EQ(prompts.texts(QStringLiteral("info")), QStringList{QStringLiteral("Choose an output directory.")});
    }
    {
        // With and without the trailing separator: the same name; the second save of the same
        // second asks, and No keeps the first file.
        ScriptedPrompts prompts;
        QString first, second;
        ASSERT_EQ(saveStill(still, request(dir.root()), prompts, nullptr, &first), SaveResult::Written);
        const QByteArray before = readAll(first);
        // With no Yes queued, the replace question is answered No, and the file keeps its first
        // contents.
        EXPECT_EQ(saveStill(makeTestImage(16, 16, 9), request(dir.root() + QLatin1Char('/')), prompts, nullptr, &second),
                  SaveResult::NotWritten);
        EXPECT_EQ(prompts.texts(QStringLiteral("confirm")),
                  QStringList{first + QStringLiteral(" already exists.\r\nDo you want to replace it?")});
        EXPECT_EQ(readAll(first), before);
        // The next confirm question is answered Yes.
        prompts.confirmAnswers.enqueue(true);
        ASSERT_EQ(saveStill(makeTestImage(16, 16, 9), request(dir.root() + QLatin1Char('/')), prompts, nullptr, &second),
                  SaveResult::Written);
        EXPECT_EQ(second, first);
        EXPECT_NE(readAll(first), before) << "replaced after Yes";
    }
    {
        // A missing folder: asked; No writes nothing; Yes creates that one folder.
        ScriptedPrompts prompts;
        // A folder that does not exist yet: the first save is refused, the second, with Yes
        // queued, makes it.
        const QString missing = dir.path(QStringLiteral("new"));
        EXPECT_EQ(saveStill(still, request(missing), prompts, nullptr), SaveResult::NotWritten);
        EXPECT_EQ(prompts.texts(QStringLiteral("confirm")),
                  QStringList{QStringLiteral("The folder:\r\n") + missing
                              + QStringLiteral("\r\ndoes not exist. Do you want the folder to be created?")});
        EXPECT_FALSE(QFileInfo::exists(missing));
        prompts.confirmAnswers.enqueue(true);
        EXPECT_EQ(saveStill(still, request(missing), prompts, nullptr), SaveResult::Written);
        // Format index 0 writes a .bmp file.
        EXPECT_TRUE(QFileInfo::exists(missing + QStringLiteral("/05.07.24_13.02.03.bmp")));
    }
}

TEST(StillSaver, AFolderOrFileThatCannotBeMadeIsAnErrorNamingIt)
{
    TempDir dir;
    const QImage still = makeTestImage(16, 16);
    ScriptedPrompts prompts;
    prompts.confirmAnswers.enqueue(true);
    // a/b needs two folders made, but saying Yes makes only one, so the save fails and the error
    // names the full path in quotes.
    const QString deep = dir.path(QStringLiteral("a/b")); // two levels: only one is made
    EXPECT_EQ(saveStill(still, request(deep), prompts, nullptr), SaveResult::Failed);
    ASSERT_EQ(prompts.texts(QStringLiteral("error")).size(), 1);
    EXPECT_TRUE(prompts.texts(QStringLiteral("error"))[0].startsWith(QStringLiteral("Cannot create the folder \"") + deep + QLatin1Char('"')))
        << prompts.texts(QStringLiteral("error"))[0].toStdString();

    // A folder where the file cannot be written (a directory already has the file's name).
    ScriptedPrompts again;
    again.confirmAnswers.enqueue(true);
    // A directory carrying the PNG file's exact name makes the write itself fail, after the folder
    // check has passed.
    ASSERT_TRUE(QDir().mkpath(dir.path(QStringLiteral("05.07.24_13.02.03.png"))));
    EXPECT_EQ(saveStill(still, request(dir.root(), 5), again, nullptr), SaveResult::Failed);
    ASSERT_EQ(again.texts(QStringLiteral("error")).size(), 1);
    EXPECT_TRUE(again.texts(QStringLiteral("error"))[0].startsWith(QStringLiteral("Cannot save \"") + dir.path(QStringLiteral("05.07.24_13.02.03.png"))))
        << again.texts(QStringLiteral("error"))[0].toStdString();
}
