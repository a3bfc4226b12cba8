// The image-series picker with a folder of pictures, a fitted preview and chosen files. With
// FW_SCREENSHOT_DIR set, saves a picture of it to look at.
#include "platform/imaging/ImageFile.h"
#include "support/ExternalTools.h"
#include "support/ScriptedPrompts.h"
#include "support/TestImages.h"
#include "tools/SeriesFileList.h"
#include "tools/SeriesPicker.h"

#include <QCheckBox>
#include <QListWidget>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace fw::test;

TEST(SeriesPickerScreenshot, ThePickerWithAPreviewAndChosenFiles)
{
    TempDir pictures;
    const QString pattern = pictures.path(QStringLiteral("shot%d.png"));
    const ToolResult made = runTool(QStringLiteral("ffmpeg"), {"-v", "error", "-f", "lavfi", "-i",
                                                               "testsrc2=size=320x180:rate=2", "-frames:v", "12", "-y", pattern});
    ASSERT_TRUE(made.ok()) << made.err.toStdString();
    ScriptedPrompts prompts;
    fw::tools::SeriesPicker picker(&prompts, pictures.root());
    picker.show();
    picker.ShellListView1->selectionModel()->select(picker.files().index(1, 0),
                                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
    picker.ShellListView1->selectionModel()->select(picker.files().index(2, 0),
                                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
    picker.AddToList();
    picker.ShellListView1->selectionModel()->select(picker.files().index(4, 0),
                                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
    picker.CheckBox15->setChecked(true);
    picker.ShellListView1Click();
    picker.Timer1Timer();
    // The folder tree reads folders in the background and then brings the chosen one into view.
    QTreeView& tree = *picker.ShellTreeView1;
    EXPECT_TRUE(QTest::qWaitFor([&] { return tree.viewport()->rect().contains(tree.visualRect(tree.currentIndex())); }, 5000));
    QTest::qWait(50);
    EXPECT_EQ(picker.paths().size(), 2);
    EXPECT_TRUE(picker.previewFitted());
    if (const QString dir = qEnvironmentVariable("FW_SCREENSHOT_DIR"); !dir.isEmpty())
        picker.grab().save(dir + QStringLiteral("/series-picker.png"));
}
