/*
 * A test double for the prompt interface. Each call appends a Shown record to `shown`, then takes
 * its answer from the matching queue. When that queue is empty, it falls back to No, a cancelled
 * dialog, an invalid colour or an empty folder. Most calls record through opened(), which also
 * runs the whileOpen hook once per prompt; saveGif appends directly and so never runs the hook.
 * saveGif and saveImage can also change the caller's `smaller` flag or write options, but only
 * when a file answer is queued.
 */
#include "support/ScriptedPrompts.h"

namespace fw::test {

QStringList ScriptedPrompts::texts(const QString& kind) const
{
    QStringList out;
    // A linear scan keeps the order in which prompts were shown; a kind never shown gives an empty
    // list.
    for (const Shown& s : shown)
        if (s.kind == kind)
            out << s.text;
    return out;
}

void ScriptedPrompts::opened(const Shown& prompt)
{
    // The prompt is recorded before the hook runs, so the action already finds it at the end of
    // `shown`.
    shown.append(prompt);
    // Not re-entered by prompts the action itself causes; a copy runs, so the action may
    // replace or clear whileOpen.
    if (whileOpen && !inWhileOpen_) {
        inWhileOpen_ = true;
        const auto action = whileOpen;
        action(prompt);
        inWhileOpen_ = false;
    }
}

bool ScriptedPrompts::confirm(QWidget*, const QString& text)
{
    record(QStringLiteral("confirm"), text);
    // An empty queue answers false, so an unscripted question reads as No.
    return confirmAnswers.isEmpty() ? false : confirmAnswers.dequeue();
}

ui::FileChoice ScriptedPrompts::openFile(QWidget*, const QString& title, const QString& directory,
                                         const QStringList& filters, int selectedFilter)
{
    opened({QStringLiteral("openFile"), title, filters, directory, selectedFilter, {}});
    // openFile, saveFile, saveGif and saveImage all dequeue from the one fileAnswers queue.
    // Answers are therefore used in the order the dialogs open, whatever their kind; a default
    // FileChoice is returned when none is left.
    return fileAnswers.isEmpty() ? ui::FileChoice{} : fileAnswers.dequeue();
}

ui::FileChoice ScriptedPrompts::saveFile(QWidget*, const QString& title, const QString& proposedPath,
                                         const QStringList& filters, int selectedFilter, const QString& defaultSuffix)
{
    opened({QStringLiteral("saveFile"), title, filters, proposedPath, selectedFilter, defaultSuffix});
    return fileAnswers.isEmpty() ? ui::FileChoice{} : fileAnswers.dequeue();
}

ui::FileChoice ScriptedPrompts::saveGif(QWidget*, const QString& title, const QString& proposedPath,
                                        const QStringList& filters, const QString& defaultSuffix, bool& smaller)
{
    shown.append({QStringLiteral("saveGif"), title, filters, proposedPath, 0, defaultSuffix});
    // The caller's value is copied before it can be changed, so this holds the box's state when
    // the dialog opened.
    smallerFileShown = smaller;
    lastDefaultSuffix = defaultSuffix;
    if (fileAnswers.isEmpty())
        return {};
    // Only a dialog with a queued answer can change `smaller`; a cancelled one leaves the caller's
    // value as it was.
    if (smallerFileAnswer)
        smaller = *smallerFileAnswer;
    return fileAnswers.dequeue();
}

ui::FileChoice ScriptedPrompts::saveImage(QWidget*, const QString& title, const QString& proposedPath,
                                          const QStringList& filters, int selectedFilter, const QImage& preview,
                                          imaging::WriteOptions& options)
{
    opened({QStringLiteral("saveImage"), title, filters, proposedPath, selectedFilter, {}});
    // The preview is kept even when the dialog is then cancelled.
    lastSavePreview = preview;
    if (fileAnswers.isEmpty())
        return {};
    // Options are edited only when a file answer is queued, so a cancelled save leaves `options`
    // exactly as passed in.
    if (editSaveOptions)
        editSaveOptions(options);
    return fileAnswers.dequeue();
}

QColor ScriptedPrompts::chooseColor(QWidget*, const QColor&)
{
    // The initial colour is neither recorded nor returned; an empty queue yields an invalid
    // QColor.
    record(QStringLiteral("color"), QString());
    return colorAnswers.isEmpty() ? QColor() : colorAnswers.dequeue();
}

QString ScriptedPrompts::chooseFolder(QWidget*, const QString& title, const QString& directory)
{
    opened({QStringLiteral("folder"), title, {}, directory, 0, {}});
    // An empty string is returned when no folder is queued.
    return folderAnswers.isEmpty() ? QString() : folderAnswers.dequeue();
}

} // namespace fw::test
