/*
 * Implements the program's prompt interface with Qt message boxes and dialogs. Every message box
 * takes the application name as its title and shows its text with "\r\n" turned into "\n". Most
 * methods hold an ArrowWhileAsked for as long as the dialog is open. It pushes the arrow cursor
 * only when some override cursor is already set, and pops it on return. The file dialogs share
 * runFileDialog, which installs the name filters, preselects one, runs the dialog modally and
 * turns the outcome into a FileChoice. saveImage hands the caller's writer options to its dialog
 * and copies the dialog's options back only when the user accepts.
 */
#include "QtPrompts.h"

#include "platform/widgets/ImageOpenDialog.h"
#include "platform/widgets/ImageSaveDialog.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QMessageBox>

namespace fw::ui {

namespace {

// Used as the window title of every message box.
QString title() { return QApplication::applicationName(); }

// Messages hold "\r\n" line breaks in their text; show them as plain breaks.
QString shown(const QString& text)
{
    // The copy is needed because replace works in place and text is const; "a\r\nb" becomes
    // "a\nb", and a lone "\n" is left alone.
    QString t = text;
    return t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

/// The arrow while a prompt is up, over whatever override cursor a loop has set; the loop's
/// cursor comes back when the prompt closes.
class ArrowWhileAsked {
public:
    // Override cursors form a stack, so the destructor's restore pops only the arrow pushed here
    // and brings back the loop's cursor. active_ remembers whether anything was pushed; with no
    // override cursor set, nothing is pushed and nothing is popped.
    ArrowWhileAsked() : active_(QApplication::overrideCursor() != nullptr)
    {
        if (active_)
            QApplication::setOverrideCursor(Qt::ArrowCursor);
    }
    ~ArrowWhileAsked()
    {
        if (active_)
            QApplication::restoreOverrideCursor();
    }
    ArrowWhileAsked(const ArrowWhileAsked&) = delete;
    ArrowWhileAsked& operator=(const ArrowWhileAsked&) = delete;

private:
    bool active_;
};

// Shared by every file dialog here. A cancelled dialog, or an accepted one with no selected file,
// yields a default FileChoice: an empty path and filterIndex 0, so accepted() is false.
FileChoice runFileDialog(QFileDialog& dialog, const QStringList& filters, int selectedFilter)
{
    dialog.setNameFilters(filters);
    // An index out of range, such as -1 or 5 with three filters, leaves the filter the dialog
    // picked itself.
    if (selectedFilter >= 0 && selectedFilter < filters.size())
        dialog.selectNameFilter(filters[selectedFilter]);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    // filterIndex is -1 when the selected filter's text is not one of the filters passed in.
    return {dialog.selectedFiles().first(), int(filters.indexOf(dialog.selectedNameFilter()))};
}

} // namespace

void QtPrompts::warn(QWidget* parent, const QString& text)
{
    const ArrowWhileAsked arrow;
    QMessageBox::warning(parent, title(), shown(text));
}

void QtPrompts::warnYes(QWidget* parent, const QString& text)
{
    const ArrowWhileAsked arrow;
    QMessageBox::warning(parent, title(), shown(text), QMessageBox::Yes);
}

void QtPrompts::info(QWidget* parent, const QString& text)
{
    const ArrowWhileAsked arrow;
    QMessageBox::information(parent, title(), shown(text));
}

void QtPrompts::error(QWidget* parent, const QString& text)
{
    const ArrowWhileAsked arrow;
    QMessageBox::critical(parent, title(), shown(text));
}

bool QtPrompts::confirm(QWidget* parent, const QString& text)
{
    const ArrowWhileAsked arrow;
    // No is the default button, so Enter declines. Escape or closing the box returns something
    // other than Yes, which also gives false.
    return QMessageBox::question(parent, title(), shown(text), QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
           == QMessageBox::Yes;
}

FileChoice QtPrompts::openFile(QWidget* parent, const QString& caption, const QString& directory,
                               const QStringList& filters, int selectedFilter)
{
    const ArrowWhileAsked arrow;
    QFileDialog dialog(parent, caption, directory);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // ExistingFile lets the user choose exactly one file that already exists.
    dialog.setFileMode(QFileDialog::ExistingFile);
    return runFileDialog(dialog, filters, selectedFilter);
}

FileChoice QtPrompts::openImage(QWidget* parent, const QString& caption, const QString& directory,
                                const QStringList& filters, int selectedFilter)
{
    widgets::ImageOpenDialog dialog(parent, caption, directory);
    return runFileDialog(dialog, filters, selectedFilter);
}

FileChoice QtPrompts::saveFile(QWidget* parent, const QString& caption, const QString& proposedPath,
                               const QStringList& filters, int selectedFilter, const QString& defaultSuffix)
{
    const ArrowWhileAsked arrow;
    QFileDialog dialog(parent, caption);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // With an empty suffix, a name typed without an extension is returned as typed.
    dialog.setDefaultSuffix(defaultSuffix);
    dialog.selectFile(proposedPath);
    // Replacing is asked per file by the caller, not by the dialog.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    return runFileDialog(dialog, filters, selectedFilter);
}

FileChoice QtPrompts::saveImage(QWidget* parent, const QString& caption, const QString& proposedPath,
                                const QStringList& filters, int selectedFilter, const QImage& preview,
                                imaging::WriteOptions& options)
{
    const ArrowWhileAsked arrow;
    widgets::ImageSaveDialog dialog(parent, caption, preview, options);
    // The proposed path is preselected before the filters are installed by runFileDialog.
    dialog.selectFile(proposedPath);
    const FileChoice choice = runFileDialog(dialog, filters, selectedFilter);
    // The options are assigned back only when the dialog is accepted; on cancel this method leaves
    // the caller's options as they were passed in.
    if (choice.accepted())
        options = dialog.options();
    return choice;
}

QColor QtPrompts::chooseColor(QWidget* parent, const QColor& initial)
{
    const ArrowWhileAsked arrow;
    // QColorDialog::getColor returns an invalid colour on cancel, which is what the interface
    // promises.
    return QColorDialog::getColor(initial, parent);
}

QString QtPrompts::chooseFolder(QWidget* parent, const QString& caption, const QString& directory)
{
    const ArrowWhileAsked arrow;
    // getExistingDirectory returns an empty string on cancel.
    return QFileDialog::getExistingDirectory(parent, caption, directory);
}

} // namespace fw::ui
