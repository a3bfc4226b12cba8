/*
 * Checks that QtPrompts shows its boxes with the arrow cursor while a wait cursor is pushed, and
 * puts the wait cursor back afterwards. When no cursor is set, it pushes nothing. BoxWatcher
 * answers the next modal box from a zero-delay timer and records its text and any override cursor
 * while the box is up. The error case also shows that CRLF line ends reach the box as plain
 * newlines.
 */
#include "platform/ui/QtPrompts.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

using fw::ui::QtPrompts;

namespace {

/// Once the modal box is up: notes the cursor shape it is shown with and its text, then
/// presses `button`.
struct BoxWatcher {
    std::optional<Qt::CursorShape> cursor;
    QString text;

    void answerNextBox(QMessageBox::StandardButton button)
    {
        // The lambda captures this, so the watcher must outlive the box; each watcher is a local
        // declared before the prompt it answers.
        QTimer::singleShot(0, [this, button] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            text = box->text();
            // cursor stays empty when no override cursor is set while the box is up, which the
            // last case relies on.
            if (const QCursor* c = QApplication::overrideCursor())
                cursor = c->shape();
            box->button(button)->click();
        });
    }
};

} // namespace

TEST(QtPrompts, AMessageRaisedUnderTheHourglassIsShownWithTheArrowAndTheHourglassComesBack)
{
    QtPrompts prompts;
    QApplication::setOverrideCursor(Qt::WaitCursor); // a loop's hourglass

    BoxWatcher error;
    error.answerNextBox(QMessageBox::Ok);
    prompts.error(nullptr, QStringLiteral("The frame could not be stored:\r\nno space"));
    EXPECT_EQ(error.cursor, Qt::ArrowCursor);
    EXPECT_EQ(error.text, QStringLiteral("The frame could not be stored:\nno space"));
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor) << "back to the hourglass";

    BoxWatcher question;
    question.answerNextBox(QMessageBox::Yes);
    EXPECT_TRUE(prompts.confirm(nullptr, QStringLiteral("Replace it?")));
    EXPECT_EQ(question.cursor, Qt::ArrowCursor);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // This single restore pops the test's own hourglass, so an empty stack afterwards means the
    // prompts undid whatever they pushed.
    QApplication::restoreOverrideCursor();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "nothing left pushed";

    // Without a loop's cursor nothing is pushed.
    BoxWatcher plain;
    plain.answerNextBox(QMessageBox::No);
    EXPECT_FALSE(prompts.confirm(nullptr, QStringLiteral("Sure?")));
    EXPECT_FALSE(plain.cursor.has_value());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}
