/*
 * Drives the modal file dialog of QtPrompts::saveGif from a zero-delay timer that fires once the
 * dialog's event loop runs. It checks that a bare name gets the default gif extension, that a name
 * with its own extension keeps it, and that the Smaller file box's start and end states pass
 * through the in-out bool.
 */
#include "platform/ui/QtPrompts.h"
#include "support/TestImages.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QTimer>

#include <gtest/gtest.h>

using namespace fw::test;

namespace {

/// Answers the next modal file dialog: ticks or clears "Smaller file", types `name`, accepts.
void answerNextDialog(bool tick, const QString& name, bool* sawBoxTicked)
{
    // Queued before saveGif is called, so it runs inside the dialog's own event loop; a failing
    // ASSERT here only returns from the lambda and does not end the test.
    QTimer::singleShot(0, [=] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto* box = dialog->findChild<QCheckBox*>(QStringLiteral("smallerFile"));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), QStringLiteral("Smaller file"));
        *sawBoxTicked = box->isChecked();
        box->setChecked(tick);
        dialog->selectFile(name);
        QMetaObject::invokeMethod(dialog, "accept");
    });
}

} // namespace

TEST(GifSaveDialog, AddsTheDefaultExtensionAndReturnsTheSmallerFileBox)
{
    TempDir dir;
    fw::ui::QtPrompts prompts;
    // sawTicked starts true, so the first check proves that the box was really read and found
    // cleared.
    bool smaller = false, sawTicked = true;
    answerNextDialog(true, dir.path(QStringLiteral("anim")), &sawTicked);
    fw::ui::FileChoice choice =
        prompts.saveGif(nullptr, QStringLiteral("Save GIF"), QString(), {QStringLiteral("GIF Image (*.gif)")},
                        QStringLiteral("gif"), smaller);
    EXPECT_FALSE(sawTicked) << "off by default";
    EXPECT_TRUE(smaller);
    EXPECT_EQ(choice.path, dir.path(QStringLiteral("anim.gif")));

    // A name with an extension of its own keeps it; the box starts as the caller says.
    answerNextDialog(false, dir.path(QStringLiteral("anim.png")), &sawTicked);
    choice = prompts.saveGif(nullptr, QStringLiteral("Save GIF"), QString(), {QStringLiteral("GIF Image (*.gif)")},
                             QStringLiteral("gif"), smaller);
    EXPECT_TRUE(sawTicked);
    EXPECT_FALSE(smaller);
    EXPECT_EQ(choice.path, dir.path(QStringLiteral("anim.png")));
}
