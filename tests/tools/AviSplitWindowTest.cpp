// The splitter window: its rules on a scripted engine (timer, Pause, completion, questions),
// and one whole split on the real engine.
#include "tools/AviSplitWindow.h"

#include "tools/SplitRules.h"

#include "support/MediaFixtures.h"
#include "support/ScriptedPrompts.h"
#include "support/SplitChecks.h"
#include "support/TestImages.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>

using namespace fw::tools;
using namespace fw::test;
using fw::media::MediaTime;

namespace {

/// What the scripted engines do and what was asked of them; outlives the engines.
struct Script {
    SplitBuild build{SplitBuild::Built, true, {}};
    MediaTime duration = 0;
    MediaTime position = 0;
    QStringList calls;
    std::deque<SplitEvent> events;
    std::function<void()> notify;
    int live = 0; ///< engines not yet destroyed

    /// Queues an event as the worker would.
    void post(long code, const QString& reason = {})
    {
        events.push_back({code, reason});
        if (notify)
            notify();
    }
};

class ScriptedSplitEngine : public SplitEngine {
public:
    explicit ScriptedSplitEngine(Script& s) : s_(s) { ++s_.live; }
    ~ScriptedSplitEngine() override { --s_.live; }
    SplitBuild build(const SplitPaths& p) override
    {
        s_.calls << QStringLiteral("build ") + QFileInfo(p.source).fileName();
        return s_.build;
    }
    void run() override { s_.calls << QStringLiteral("run"); }
    void pause() override { s_.calls << QStringLiteral("pause"); }
    void stop() override { s_.calls << QStringLiteral("stop"); }
    bool takeEvent(SplitEvent& e) override
    {
        if (s_.events.empty())
            return false;
        e = s_.events.front();
        s_.events.pop_front();
        return true;
    }
    void setNotify(std::function<void()> n) override { s_.notify = std::move(n); }
    MediaTime position() const override { return s_.position; }
    MediaTime duration() const override { return s_.duration; }

private:
    Script& s_;
};

MediaTime seconds(double s) { return MediaTime(s * 10'000'000); }

void saveShot(QWidget& widget, const char* name)
{
    if (const QString dir = qEnvironmentVariable("FW_SCREENSHOT_DIR"); !dir.isEmpty()) {
        widget.show();
        QCoreApplication::processEvents();
        widget.grab().save(dir + QLatin1Char('/') + QLatin1String(name));
    }
}

struct Fixture {
    TempDir dir;
    ScriptedPrompts prompts;
    Script script;
    QString source;
    std::unique_ptr<AviSplitWindow> form;

    Fixture()
    {
        QString error;
        source = mediaFixture(QStringLiteral("clip.avi"), &error);
        EXPECT_FALSE(source.isEmpty()) << error.toStdString();
        form = std::make_unique<AviSplitWindow>(&prompts, nullptr, [this] { return std::make_unique<ScriptedSplitEngine>(script); });
        form->Edit1->setText(source);
        form->Edit2->setText(dir.path(QStringLiteral("video.avi")));
        form->Edit3->setText(dir.path(QStringLiteral("audio.mp3")));
    }
    void deliver() { QCoreApplication::processEvents(); }
};

} // namespace

TEST(AviSplitWindow, ShowsItsControlsAsDesigned)
{
    Fixture f;
    AviSplitWindow& w = *f.form;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Split AVI file into audio and video files"));
    EXPECT_EQ(w.size(), QSize(362, 307));
    EXPECT_EQ(w.Label5->text(), QStringLiteral("if \"Source.avi\" is DivX/mp3, then result will be\n- Video.avi (DivX)\n- Audio.mp3 (mp3)"));
    EXPECT_EQ(w.Button1->text(), QStringLiteral("Run"));
    EXPECT_EQ(w.Button5->text(), QStringLiteral("Pause"));
    EXPECT_EQ(w.Button6->text(), QStringLiteral("Close"));
    for (QPushButton* b : {w.Button2, w.Button3, w.Button4})
        EXPECT_EQ(b->text(), QStringLiteral("Open"));
    EXPECT_EQ(w.Label4->text(), QStringLiteral("Closed"));
    EXPECT_EQ(w.Timer1->interval(), 100);
    EXPECT_FALSE(w.Timer1->isActive());
    for (const char* caption : {"Source AVI file", "AVI Video output", "Audio output"}) {
        bool found = false;
        for (QLabel* l : w.findChildren<QLabel*>())
            found = found || l->text() == QLatin1String(caption);
        EXPECT_TRUE(found) << caption;
    }
}

TEST(AviSplitWindow, OpenButtonsFillThePathsWithTheirDialogs)
{
    Fixture f;
    for (const char* path : {"/x/in.avi", "/x/out.avi", "/x/out.mp3", ""})
        f.prompts.fileAnswers.enqueue({QString::fromLatin1(path), 0});
    f.form->Button2Click();
    f.form->Button3Click();
    f.form->Button4Click();
    f.form->Button4Click(); // cancelled: the path stays
    EXPECT_EQ(f.form->Edit1->text(), QStringLiteral("/x/in.avi"));
    EXPECT_EQ(f.form->Edit2->text(), QStringLiteral("/x/out.avi"));
    EXPECT_EQ(f.form->Edit3->text(), QStringLiteral("/x/out.mp3"));
    ASSERT_EQ(f.prompts.shown.size(), 4);
    EXPECT_EQ(f.prompts.shown[0].kind, QStringLiteral("openFile"));
    EXPECT_EQ(f.prompts.shown[0].filters, QStringList{QStringLiteral("AVI files (*.avi)")});
    EXPECT_EQ(f.prompts.shown[1].kind, QStringLiteral("saveFile"));
    EXPECT_EQ(f.prompts.shown[1].filters, QStringList{QStringLiteral("AVI files (*.avi)")});
    EXPECT_EQ(f.prompts.shown[1].defaultSuffix, QStringLiteral("avi"));
    EXPECT_EQ(f.prompts.shown[2].filters, QStringList{QStringLiteral("MP3 files (*.mp3)")});
    EXPECT_EQ(f.prompts.shown[2].defaultSuffix, QStringLiteral("mp3"));
    EXPECT_EQ(f.prompts.shown[3].proposed, QStringLiteral("/x/out.mp3"));
}

TEST(AviSplitWindow, TheBarFollowsThePositionAndOnlyTheEndEventCompletes)
{
    const struct {
        double length;
        int maximum;
    } cases[] = {{12.5, 12}, {13.5, 14}, {0.4, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        Fixture f;
        f.script.duration = seconds(c.length);
        f.form->Button1Click();
        EXPECT_EQ(f.script.calls, (QStringList{QStringLiteral("build clip.avi"), QStringLiteral("run")}));
        EXPECT_EQ(f.form->Label4->text(), QStringLiteral("Running..."));
        EXPECT_EQ(f.form->progress1->maximum(), c.maximum);
        EXPECT_TRUE(f.form->Timer1->isActive());

        // The rounded position meets the rounded length a second early: nothing ends.
        f.script.position = seconds(c.length - 1);
        f.form->Timer1Timer();
        EXPECT_EQ(f.form->progress1->value(), std::max(0, roundedSeconds(seconds(c.length - 1))));
        if (c.length == 12.5) {
            f.script.position = seconds(6.4);
            f.form->Timer1Timer();
            saveShot(*f.form, "split-running.png");
        }
        f.script.position = f.script.duration;
        f.form->Timer1Timer();
        EXPECT_EQ(f.form->progress1->value(), roundedSeconds(f.script.duration));
        EXPECT_EQ(f.form->Label4->text(), QStringLiteral("Running..."));
        EXPECT_EQ(f.script.live, 1);

        f.script.post(SplitEvent::kComplete);
        f.deliver();
        EXPECT_EQ(f.form->Label4->text(), QStringLiteral("Completed"));
        EXPECT_EQ(f.form->progress1->value(), 0);
        EXPECT_FALSE(f.form->Timer1->isActive());
        EXPECT_EQ(f.script.calls.last(), QStringLiteral("stop"));
        EXPECT_EQ(f.script.live, 0);
        EXPECT_TRUE(f.prompts.shown.isEmpty());
    }
}

TEST(AviSplitWindow, FailuresAndEarlyEndsAreReportedAndNeverCompleted)
{
    {
        Fixture f;
        f.script.duration = seconds(4);
        f.form->Button1Click();
        f.script.post(SplitEvent::kErrorAbort, QStringLiteral("Cannot write /x/a.wav: No space left on device"));
        f.deliver();
        EXPECT_EQ(f.form->Label4->text(), QStringLiteral("Failed"));
        EXPECT_EQ(f.prompts.texts(QStringLiteral("error")), QStringList{QStringLiteral("Cannot write /x/a.wav: No space left on device")});
        EXPECT_FALSE(f.form->Timer1->isActive());
        EXPECT_EQ(f.script.live, 0);
    }
    {
        Fixture f;
        f.script.duration = seconds(4);
        f.form->Button1Click();
        f.script.post(SplitEvent::kComplete, QStringLiteral("clip.avi ends early: it was split up to 2.4 s of 4.0 s."));
        f.deliver();
        EXPECT_EQ(f.form->Label4->text(), QStringLiteral("Completed"));
        EXPECT_EQ(f.prompts.texts(QStringLiteral("warn")), QStringList{QStringLiteral("clip.avi ends early: it was split up to 2.4 s of 4.0 s.")});
    }
    {
        // Without video: the message, the run ends at once, nothing runs.
        Fixture f;
        f.script.build = {SplitBuild::NoVideo, false, {}};
        f.form->Button1Click();
        EXPECT_EQ(f.prompts.texts(QStringLiteral("warn")), QStringList{QStringLiteral("Video pin not found")});
        EXPECT_EQ(f.form->Label4->text(), QStringLiteral("Closed"));
        EXPECT_FALSE(f.script.calls.contains(QStringLiteral("run")));
        EXPECT_FALSE(f.form->Timer1->isActive());
        EXPECT_EQ(f.script.live, 0);
    }
    {
        Fixture f;
        f.script.build = {SplitBuild::Failed, false, QStringLiteral("Cannot read x.avi: Invalid data found when processing input")};
        f.form->Button1Click();
        EXPECT_EQ(f.prompts.texts(QStringLiteral("error")), QStringList{QStringLiteral("Cannot read x.avi: Invalid data found when processing input")});
        EXPECT_EQ(f.form->Label4->text(), QStringLiteral("Failed"));
        EXPECT_FALSE(f.script.calls.contains(QStringLiteral("run")));
    }
    {
        // Sound without a usable format block: the message, and the video still runs.
        Fixture f;
        f.script.build = {SplitBuild::Built, false, {}};
        f.script.duration = seconds(4);
        f.form->Button1Click();
        EXPECT_EQ(f.prompts.texts(QStringLiteral("warn")), QStringList{QStringLiteral("Audio pin not found")});
        EXPECT_EQ(f.form->Label4->text(), QStringLiteral("Running..."));
        EXPECT_TRUE(f.script.calls.contains(QStringLiteral("run")));
    }
}

TEST(AviSplitWindow, PauseHasNoResumeAndRunStartsAgainAfterAskingTwice)
{
    Fixture f;
    f.script.duration = seconds(4);
    f.form->Button1Click();
    f.form->Button5Click();
    EXPECT_EQ(f.script.calls.last(), QStringLiteral("pause"));
    EXPECT_EQ(f.form->Label4->text(), QStringLiteral("Running...")); // paused has no label of its own
    // The files a real split would have begun.
    ASSERT_TRUE(writeAll(f.form->Edit2->text(), "v"));
    ASSERT_TRUE(writeAll(f.form->Edit3->text(), "a"));
    f.prompts.confirmAnswers << true << true;
    f.script.calls.clear();
    f.form->Button1Click();
    EXPECT_EQ(f.prompts.texts(QStringLiteral("confirm")),
              (QStringList{f.form->Edit2->text() + QStringLiteral(" already exists.\r\nDo you want to replace it?"),
                           f.form->Edit3->text() + QStringLiteral(" already exists.\r\nDo you want to replace it?")}));
    // The paused split is stopped (its files finished) before the new one is built.
    EXPECT_EQ(f.script.calls, (QStringList{QStringLiteral("stop"), QStringLiteral("build clip.avi"), QStringLiteral("run")}));
    EXPECT_EQ(f.script.live, 1);

    // No to either question: nothing happens to the split in progress.
    for (const QList<bool>& answers : {QList<bool>{false}, QList<bool>{true, false}}) {
        f.prompts.confirmAnswers.clear();
        for (bool answer : answers)
            f.prompts.confirmAnswers.enqueue(answer);
        f.script.calls.clear();
        f.form->Button1Click();
        EXPECT_TRUE(f.script.calls.isEmpty());
        EXPECT_EQ(f.script.live, 1);
        EXPECT_EQ(readAll(f.form->Edit2->text()), "v");
    }
}

TEST(AviSplitWindow, BadPathsAreRefusedBeforeAnythingStarts)
{
    Fixture f;
    f.form->Edit2->setText(f.source);
    f.form->Button1Click();
    EXPECT_EQ(f.prompts.texts(QStringLiteral("warn")), QStringList{QStringLiteral("The video output cannot be the source file.")});
    f.form->Edit1->setText(f.dir.path(QStringLiteral("gone.avi")));
    f.form->Button1Click();
    EXPECT_EQ(f.prompts.texts(QStringLiteral("warn")).last(),
              QStringLiteral("The source file %1 does not exist.").arg(f.dir.path(QStringLiteral("gone.avi"))));
    EXPECT_TRUE(f.script.calls.isEmpty());
    EXPECT_EQ(f.form->Label4->text(), QStringLiteral("Closed"));
}

TEST(AviSplitWindow, CloseAndDestructionStopTheSplit)
{
    {
        Fixture f;
        f.script.duration = seconds(4);
        f.form->show();
        f.form->Button1Click();
        f.form->Button6Click();
        EXPECT_EQ(f.script.calls.last(), QStringLiteral("stop"));
        EXPECT_EQ(f.script.live, 0);
        EXPECT_FALSE(f.form->isVisible());
        EXPECT_FALSE(f.form->Timer1->isActive());
    }
    {
        Fixture f;
        f.script.duration = seconds(4);
        f.form->Button1Click();
        f.form->Button5Click();
        f.form.reset();
        EXPECT_EQ(f.script.calls.last(), QStringLiteral("stop"));
        EXPECT_EQ(f.script.live, 0);
    }
}

TEST(AviSplitWindow, AWholeSplitOnTheRealEngineEndsAtTheRealEnd)
{
    // 12.5 s: as first designed, the bar meeting its rounded length would end it at 11.5 s.
    TempDir dir;
    ScriptedPrompts prompts;
    QString error;
    const QString source = mediaFixture(QStringLiteral("long.avi"), &error);
    ASSERT_FALSE(source.isEmpty()) << error.toStdString();
    AviSplitWindow form(&prompts);
    form.Edit1->setText(source);
    form.Edit2->setText(dir.path(QStringLiteral("v.avi")));
    form.Edit3->setText(dir.path(QStringLiteral("a.wav")));
    form.Button1Click();
    EXPECT_EQ(form.progress1->maximum(), 12);
    const QDeadlineTimer deadline(120000);
    while (form.Label4->text() == QLatin1String("Running...") && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_EQ(form.Label4->text(), QStringLiteral("Completed"));
    saveShot(form, "split-completed.png");
    EXPECT_TRUE(prompts.shown.isEmpty()) << prompts.shown.value(0).text.toStdString();
    expectSameVideo(source, form.Edit2->text());
    expectWavHoldsFirstAudio(source, form.Edit3->text(), 1, QStringLiteral("pcm_u8"));
}
