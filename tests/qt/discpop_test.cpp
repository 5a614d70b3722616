// discpop on Linux, in-process and offscreen, on the simulated computer: what Eject sends (the
// same as the Windows discpop's process tests expect), a drive plugged in after the start, the
// menu's texts in both languages, Exit, discpop's rows of the fault matrix, and the mark that
// lets one copy run.
#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QMenu>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>

#include <string>
#include <vector>

#include "command/trace.h"
#include "qt/discpop_drives.h"
#include "qt/discpop_tray.h"
#include "sim/sim.h"
#include "tests/fault_matrix.h"

namespace {

using vrx::sim::Computer;
using vrx::texts::Language;

const std::string kIdentityRead = "3C 02 F1 00 00 00 00 00 30 00 00 00  in 48  -> ";
const std::string kGood = "GOOD";
const std::string kPowerOn = "status 02 sense 6/29/00";  // unit attention: the drive was powered on
const std::string kEject = "1B 00 00 00 02 00 00 00 00 00 00 00  none 0  -> GOOD";

// A simulated computer with discpop's time-outs, and discpop's menu on it, searching the letters
// from D as discpop-sim does.
struct Simulated {
    explicit Simulated(const char* scenario, Language language = Language::English) {
        loaded = vrx::sim::LoadScenario(computer, scenario);
        computer.ExpectTimeout(0x3C, std::chrono::seconds(10));
        computer.ExpectTimeout(0x1B, std::chrono::seconds(15));
        tray = std::make_unique<discpop::Tray>(language, discpop::DrivePaths, computer);
    }
    // The first line of every entry of the trace that names a drive ("E: ...").
    std::vector<std::string> DriveLines() const {
        std::vector<std::string> lines;
        for (const vrx::TraceEntry& entry : computer.Trace()) {
            std::string text = vrx::FormatTraceEntry(entry);
            text = text.substr(0, text.find('\n'));
            if (text.size() > 2 && text[0] >= 'A' && text[0] <= 'Z' && text[1] == ':') lines.push_back(text);
        }
        return lines;
    }
    void Eject() const { tray->EjectAction().trigger(); }

    Computer computer;
    bool loaded = false;
    std::unique_ptr<discpop::Tray> tray;
};

QString Joined(const std::vector<std::string>& lines) {
    QString text;
    for (const std::string& line : lines) text += "\n  " + QString::fromStdString(line);
    return text;
}

#define EXPECT_LINES(got, expected) \
    QVERIFY2((got) == (expected), qPrintable("got:" + Joined(got) + "\nexpected:" + Joined(expected)))

// Whatever the case did, every request was well formed and no handle was left open.
void CheckRequests(const Computer& computer) {
    QVERIFY2(computer.Violations().empty(), computer.Violations().empty() ? "" : computer.Violations()[0].c_str());
    QCOMPARE(computer.OpenHandles(), 0);
}

// A lock file as a copy that is gone leaves it: a process id that runs, but not as discpop.
void LeaveStaleLock(const QString& folder) {
    QFile file(QDir(folder).filePath(QStringLiteral("discpop.lock")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("1\ndiscpop-that-crashed\n" + QSysInfo::machineHostName().toUtf8() + "\n");
}

// Puts the variables back as they were, set or not, when the test ends.
class EnvironmentKept {
public:
    EnvironmentKept(std::initializer_list<const char*> names) {
        for (const char* name : names) kept_.push_back({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
    }
    ~EnvironmentKept() {
        for (const Kept& k : kept_) k.set ? qputenv(k.name, k.value) : qunsetenv(k.name);
    }

private:
    struct Kept {
        const char* name;
        bool set;
        QByteArray value;
    };
    std::vector<Kept> kept_;
};

}  // namespace

class DiscpopTest : public QObject {
    Q_OBJECT

private slots:
    void ejectReadsTheIdentitiesFromDUpwardAndEjectsTheFirstSupported() {
        Simulated s("two");
        QVERIFY(s.loaded);
        // A drive answers its first command after power-on with a unit attention, and discpop
        // repeats nothing: the first Eject finds no supported drive, the second ejects E.
        s.Eject();
        s.Eject();
        const std::vector<std::string> expected = {
            "D: " + kIdentityRead + kGood, "E: " + kIdentityRead + kPowerOn, "G: " + kIdentityRead + kPowerOn,
            "D: " + kIdentityRead + kGood, "E: " + kIdentityRead + kGood,    "E: " + kEject,
        };
        EXPECT_LINES(s.DriveLines(), expected);
        QVERIFY(s.computer.Vrx('E')->TrayOpen());
        QVERIFY(!s.computer.Vrx('G')->TrayOpen());
        CheckRequests(s.computer);
    }

    void ejectWithoutASupportedDriveSendsNothingMoreAndShowsNothing() {
        Simulated s("none");
        s.Eject();
        EXPECT_LINES(s.DriveLines(), std::vector<std::string>{"D: " + kIdentityRead + kGood});
        for (QWidget* widget : QApplication::topLevelWidgets()) QVERIFY2(!widget->isVisible(), "a window was shown");
        CheckRequests(s.computer);
    }

    void aDrivePluggedInAfterTheStartIsFound() {
        Simulated s("none");
        s.Eject();
        s.computer.AttachVrx('F');
        s.Eject();  // its first answer after power-on is the unit attention
        s.Eject();
        const std::vector<std::string> expected = {
            "D: " + kIdentityRead + kGood,
            "D: " + kIdentityRead + kGood, "F: " + kIdentityRead + kPowerOn,
            "D: " + kIdentityRead + kGood, "F: " + kIdentityRead + kGood, "F: " + kEject,
        };
        EXPECT_LINES(s.DriveLines(), expected);
        // ...and one pulled out is no longer looked for.
        s.computer.Detach('F');
        s.computer.ClearTrace();
        s.Eject();
        EXPECT_LINES(s.DriveLines(), std::vector<std::string>{"D: " + kIdentityRead + kGood});
        CheckRequests(s.computer);
    }

    void theMenuHoldsEjectAndExitInTheSessionsLanguage_data() {
        QTest::addColumn<Language>("language");
        QTest::addColumn<QString>("eject");
        QTest::addColumn<QString>("exit");
        QTest::newRow("English") << Language::English << QStringLiteral("Eject") << QStringLiteral("Exit");
        QTest::newRow("Japanese") << Language::Japanese << QStringLiteral("取り出し") << QStringLiteral("終了");
    }
    void theMenuHoldsEjectAndExitInTheSessionsLanguage() {
        QFETCH(Language, language);
        QFETCH(QString, eject);
        QFETCH(QString, exit);
        Simulated s("two", language);
        const QList<QAction*> actions = s.tray->Menu().actions();
        QCOMPARE(actions.size(), 2);
        QCOMPARE(actions[0], &s.tray->EjectAction());
        QCOMPARE(actions[0]->text(), eject);
        QCOMPARE(actions[1]->text(), exit);
        QCOMPARE(s.tray->Icon().contextMenu(), &s.tray->Menu());
        QVERIFY(!s.tray->Icon().icon().isNull());
        QVERIFY(!s.tray->Icon().icon().pixmap(16, 16).isNull());
        QVERIFY(s.tray->Icon().toolTip().isEmpty());
        QVERIFY(s.DriveLines().empty());  // nothing is sent before Eject
    }

    void aClickOnTheIconItselfDoesNothing() {
        Simulated s("two");
        for (auto reason : {QSystemTrayIcon::Trigger, QSystemTrayIcon::DoubleClick, QSystemTrayIcon::MiddleClick})
            emit s.tray->Icon().activated(reason);
        QVERIFY(s.DriveLines().empty());
        QVERIFY(!s.tray->Menu().isVisible());
    }

    void exitRemovesTheIconAndEnds() {
        Simulated s("two");
        s.tray->Icon().show();
        QSignalSpy exited(s.tray.get(), &discpop::Tray::exitChosen);
        s.tray->ExitAction().trigger();
        QCOMPARE(exited.count(), 1);
        QVERIFY(!s.tray->Icon().isVisible());
        QVERIFY(s.DriveLines().empty());
    }

    // discpop's rows of the fault matrix (tests/fault_matrix.h), as the Windows discpop's
    // process tests run them: each Eject finished before the next, nothing shown, and a mark left
    // by a copy that crashed does not keep it from starting.
    void faultMatrix_data() {
        QTest::addColumn<int>("row");
        const std::vector<faults::Case> cases = faults::CasesFor(faults::Program::Discpop);
        for (std::size_t i = 0; i < cases.size(); ++i) QTest::newRow(cases[i].name) << static_cast<int>(i);
    }
    void faultMatrix() {
        QFETCH(int, row);
        const faults::Case c = faults::CasesFor(faults::Program::Discpop)[static_cast<std::size_t>(row)];
        const std::string action = c.action;
        if (action == "stale-atom") {
            QTemporaryDir folder;
            LeaveStaleLock(folder.path());
            QVERIFY2(discpop::LockInstance(folder.path()) != nullptr, "the mark of a copy that is gone is taken over");
        }
        Simulated s(c.scenario);
        QVERIFY(s.loaded);
        const int ejects = action == "eject" ? 1 : 2;
        for (int i = 0; i < ejects; ++i) s.Eject();
        const std::vector<std::string> lines = s.DriveLines();
        QVERIFY2(faults::CountSent(lines, "E: 1B 00 00 00 02") == c.drives, qPrintable(Joined(lines)));
        for (const faults::Sent& sent : c.sent)
            if (sent.text)
                QVERIFY2(faults::CountSent(lines, sent.text) == sent.times,
                         qPrintable(QStringLiteral("\"%1\" sent %2 times:").arg(sent.text).arg(sent.times) + Joined(lines)));
        for (QWidget* widget : QApplication::topLevelWidgets()) QVERIFY2(!widget->isVisible(), "a window was shown");
        QVERIFY(s.computer.Violations().empty());
        QCOMPARE(s.computer.OpenHandles(), 0);
    }

    void oneCopyRunsAtATime() {
        QTemporaryDir folder;
        std::unique_ptr<QLockFile> first = discpop::LockInstance(folder.path());
        QVERIFY2(first != nullptr, "the first copy takes the mark");
        QVERIFY2(discpop::LockInstance(folder.path()) == nullptr, "a second copy is refused while the first runs");
        // However long the first has run: its mark does not age.
        QFile mark(QDir(folder.path()).filePath(QStringLiteral("discpop.lock")));
        QVERIFY(mark.open(QIODevice::ReadWrite));
        QVERIFY(mark.setFileTime(QDateTime::currentDateTime().addDays(-2), QFileDevice::FileModificationTime));
        mark.close();
        QVERIFY2(discpop::LockInstance(folder.path()) == nullptr, "nor after the first has run two days");
        first.reset();
        QVERIFY2(discpop::LockInstance(folder.path()) != nullptr, "once the first has ended, a copy may start again");
    }

    void theMarkOfACopyThatIsGoneIsTakenOver() {
        QTemporaryDir folder;
        LeaveStaleLock(folder.path());
        std::unique_ptr<QLockFile> lock = discpop::LockInstance(folder.path());
        QVERIFY(lock != nullptr);
        QVERIFY2(discpop::LockInstance(folder.path()) == nullptr, "and then held against a second copy");
    }

    void theMarkIsInTheRuntimeFolderElseTheCacheFolder() {
        QTemporaryDir runtime, home;
        const EnvironmentKept kept{"XDG_RUNTIME_DIR", "XDG_CACHE_HOME"};
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
        QCOMPARE(discpop::InstanceFolder(), runtime.path());
        qputenv("XDG_RUNTIME_DIR", "relative/folder");  // not a folder a session gives: ignored
        qputenv("XDG_CACHE_HOME", home.filePath(QStringLiteral("cache")).toUtf8());
        QCOMPARE(discpop::InstanceFolder(), home.filePath(QStringLiteral("cache")));
        QVERIFY(QFileInfo(home.filePath(QStringLiteral("cache"))).isDir());
        qunsetenv("XDG_RUNTIME_DIR");
        QCOMPARE(discpop::InstanceFolder(), home.filePath(QStringLiteral("cache")));
    }
};

QTEST_MAIN(DiscpopTest)
#include "discpop_test.moc"
