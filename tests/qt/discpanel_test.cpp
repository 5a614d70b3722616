// discpanel's Qt window offscreen on the simulated drive: the clicks of the table both front
// ends are held to, what the pages show, the Status page's tick, the bus-power check on a
// clock the test turns, the questions answered by the test, drives that come and go from a
// fake source of events, and every text whole in both languages.
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include <functional>
#include <memory>
#include <optional>

#include "command/candidates.h"
#include "command/storage.h"
#include "qt/discpanel/legible.h"
#include "qt/discpanel/main_window.h"
#include "qt/discpanel/pages.h"
#include "tests/page_cases.h"

namespace vrx::qt {
namespace {

using std::chrono::milliseconds;
using texts::Language;

constexpr vrx::sim::DriveSettingsState kFactory{2, 0, 0, 0, false};
constexpr char kReadState[] = "E 3C 01 F4 00 00 00 00 01 00 00 00 00";
constexpr char kReadCounters[] = "E 3C 02 F5 00 00 00 00 00 20 00 00 00";

const char* Name(Language language) { return language == Language::Japanese ? "ja" : "en"; }

// What a message box showed, and the answer it got.
struct BoxSeen {
    QString title, text, okText, cancelText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool ok = false, cancel = false;
};

// Runs `action`; every message box that opens meanwhile is recorded, handed to `onBox` (the
// person does something while it shows), and answered from `answers` in order (true OK, false
// Cancel; OK once they run out). A box is answered from inside its own event loop, so the
// action runs exactly as the person's click would.
std::vector<BoxSeen> Answering(std::vector<bool> answers, const std::function<void()>& action,
                               const std::function<void(const BoxSeen&)>& onBox = {}) {
    std::vector<BoxSeen> seen;
    QTimer answerer;
    answerer.setInterval(0);
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        QAbstractButton* okButton = box->button(QMessageBox::Ok);
        QAbstractButton* cancelButton = box->button(QMessageBox::Cancel);
        BoxSeen s{box->windowTitle(), box->text(), okButton ? okButton->text() : QString(),
                  cancelButton ? cancelButton->text() : QString(), box->icon(), okButton != nullptr, cancelButton != nullptr};
        seen.push_back(s);
        if (onBox) onBox(s);
        const bool ok = answers.empty() || answers.front();
        if (!answers.empty()) answers.erase(answers.begin());
        box->button(ok || !s.cancel ? QMessageBox::Ok : QMessageBox::Cancel)->click();
    });
    answerer.start();
    action();
    answerer.stop();
    return seen;
}

// A window on a simulated computer of its own.
struct Panel {
    explicit Panel(Language language = Language::English) : texts(texts::kDiscpanelTexts, language) {}
    ~Panel() {
        window.reset();
        scope.reset();
        for (const std::string& v : computer.Violations()) qWarning("malformed request: %s", v.c_str());
    }

    vrx::sim::VrxDrive& Attach(char letter, vrx::sim::DriveSettingsState settings = kFactory,
                               vrx::sim::VrxConfig config = {}) {
        vrx::sim::VrxDrive& drive = computer.AttachVrx(letter, std::move(config));
        drive.SetCurrent(settings);
        return drive;
    }
    void Start() {
        window = std::make_unique<MainWindow>(texts, PanelSystem{vrx::LetterCandidates, false, helpFolder}, monitor);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    // Clicks a tab as the person does.
    void ShowTab(int index) {
        QTabBar* bar = window->tabs()->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    }
    QWidget* Page(int tab) const { return window->tabs()->widget(tab); }
    template <typename W = QAbstractButton>
    W* Control(int tab, int id) const {
        return qobject_cast<W*>(ControlById(Page(tab), id));
    }
    std::vector<std::string> Sent() const { return page_cases::Lines(computer); }
    // A plug or an unplug, as udev tells it.
    void Plugged() { emit monitor.drivesChanged(); }

    vrx::sim::Computer computer;
    std::optional<vrx::StorageScope> scope{std::in_place, computer};
    DriveMonitor monitor;
    Texts texts;
    QString helpFolder = QStringLiteral("/nonexistent/help");
    std::unique_ptr<MainWindow> window;
};

std::vector<std::string> Repeat(const char* line, int n) { return std::vector<std::string>(n, line); }

}  // namespace

class DiscpanelTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void clicksOfTheSharedTable_data();
    void clicksOfTheSharedTable();
    void settingShowsWhatTheDriveReports();
    void tabSwitchesSendOnlyTheirReads();
    void driveBoxOpensTheChosenDrive();
    void statusTicksWhileItsTabIsShown();
    void statusGradesAndClear();
    void statusWithoutRealTime();
    void powerCheckFromClickToVerdict();
    void powerCheckWithoutADisc();
    void powerCheckDriveGone();
    void drivesThatComeAndGo();
    void hotPlugWaitsForTheActionInHand();
    void udevEventsThatListTheDrivesAgain();
    void noDriveSaysWhyInBothLanguages();
    void helpAndAbout();
    void standardButtonsInTheLocalesLanguage();
    void legibleColours();
    void accessibleNames();
    void keyboardOrder();
    void textFit_data();
    void textFit();
    void noDisplay();
};

void DiscpanelTest::initTestCase() {
    // The offscreen platform cannot pass a window's size hints to a window manager it does not
    // have, and says so for every window.
    static const QtMessageHandler previous = qInstallMessageHandler(nullptr);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (!message.contains(QLatin1String("does not support propagateSizeHints"))) previous(type, context, message);
    });
}

// ---- the table of clicks ---------------------------------------------------------------

void DiscpanelTest::clicksOfTheSharedTable_data() {
    QTest::addColumn<int>("row");
    const auto& clicks = page_cases::Clicks();
    for (int i = 0; i < static_cast<int>(clicks.size()); ++i) QTest::newRow(clicks[i].name) << i;
}

void DiscpanelTest::clicksOfTheSharedTable() {
    QFETCH(int, row);
    const page_cases::Click& c = page_cases::Clicks()[row];
    Panel p;
    p.Attach('E', c.drive);
    p.Start();
    p.ShowTab(static_cast<int>(c.tab));
    QAbstractButton* control = p.Control(static_cast<int>(c.tab), c.control);
    QVERIFY(control);
    QVERIFY(control->isEnabled());
    p.computer.ClearTrace();
    const auto boxes = Answering(c.answers, [&] { control->click(); });
    QCOMPARE(boxes.size(), c.questions.size());
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        QCOMPARE(boxes[i].text, p.texts.string(c.questions[i]));
        QCOMPARE(boxes[i].title, QStringLiteral("discpanel"));
        QVERIFY(boxes[i].ok && boxes[i].cancel);
        QCOMPARE(boxes[i].icon, QMessageBox::Warning);
    }
    QCOMPARE(p.Sent(), c.sent);
}

// ---- Setting page ----------------------------------------------------------------------

void DiscpanelTest::settingShowsWhatTheDriveReports() {
    struct Case {
        const char* name;
        vrx::sim::DriveSettingsState drive;
        bool realTimeSupport;
        std::vector<int> ticked, enabled, disabled;
        bool realTimeShown;
    } cases[] = {
        {"persistent, Master, real time", {3, 1, 0x08, 0x40, true}, true,
         {IDC_QUIET_ON, IDC_PERSISTENT_QUIET, IDC_EXACTRIP_ON, IDC_MASTER, IDC_REAL_TIME},
         {IDC_PERFORMANCE, IDC_PERFECT, IDC_REAL_TIME}, {}, true},
        // Off leaves every radio of the group unticked, which an exclusive group of Qt's refuses;
        // with ExactRip off the real-time box is not read and keeps its tick, as on Windows.
        {"all off", {0, 0, 0, 0, false}, true, {IDC_REAL_TIME}, {IDC_QUIET_ON, IDC_EXACTRIP_ON},
         {IDC_PERSISTENT_QUIET, IDC_QUIET, IDC_PERFORMANCE, IDC_PERFECT, IDC_MASTER, IDC_REAL_TIME}, true},
        {"without real time", {2, 1, 0xFE, 0x01, false}, false, {IDC_QUIET_ON, IDC_QUIET, IDC_EXACTRIP_ON, IDC_PERFECT},
         {IDC_QUIET, IDC_MASTER}, {}, false},
    };
    // One window, the drive changing under it: each refresh undoes what the one before showed.
    Panel p;
    vrx::sim::VrxDrive& drive = p.Attach('E');
    p.Start();
    for (const Case& c : cases) {
        drive.SetCurrent(c.drive);
        drive.Config().realTimeSupport = c.realTimeSupport;
        p.ShowTab(2);
        p.ShowTab(0);
        for (int id : {IDC_QUIET_ON, IDC_PERSISTENT_QUIET, IDC_QUIET, IDC_PERFORMANCE, IDC_EXACTRIP_ON, IDC_PERFECT,
                       IDC_MASTER, IDC_REAL_TIME, IDC_SAVE, IDC_EJECT_AT_POWER_ON}) {
            const bool ticked = std::find(c.ticked.begin(), c.ticked.end(), id) != c.ticked.end();
            QVERIFY2(p.Control(0, id)->isChecked() == ticked, qPrintable(QStringLiteral("%1: %2").arg(c.name).arg(id)));
        }
        for (int id : c.enabled) QVERIFY2(p.Control(0, id)->isEnabled(), qPrintable(QStringLiteral("%1: %2").arg(c.name).arg(id)));
        for (int id : c.disabled) QVERIFY2(!p.Control(0, id)->isEnabled(), qPrintable(QStringLiteral("%1: %2").arg(c.name).arg(id)));
        QCOMPARE(p.Control(0, IDC_REAL_TIME)->isVisible(), c.realTimeShown);
    }
}

void DiscpanelTest::tabSwitchesSendOnlyTheirReads() {
    Panel p;
    p.Attach('E');
    p.Start();
    const auto fourReads = Repeat(kReadState, 4);
    struct Step {
        int tab;
        std::vector<std::string> sent;
    } steps[] = {
        {1, fourReads},  // the Setting page re-reads as it hides
        {2, {}},
        {0, fourReads},  // and as it shows
        {2, fourReads},
        {1, {}},
    };
    for (const Step& s : steps) {
        p.computer.ClearTrace();
        p.ShowTab(s.tab);
        QCOMPARE(p.window->tabs()->currentIndex(), s.tab);
        QCOMPARE(p.Sent(), s.sent);
    }
}

void DiscpanelTest::driveBoxOpensTheChosenDrive() {
    Panel p;
    p.Attach('E');
    p.Attach('G', {0, 0, 0, 0, false});
    p.Start();
    QCOMPARE(p.window->driveBox()->count(), 2);
    QVERIFY(p.Control(0, IDC_QUIET_ON)->isChecked());
    p.computer.ClearTrace();
    p.window->driveBox()->setCurrentIndex(1);
    // The Setting page, then the Status page, read the drive chosen.
    std::vector<std::string> expected = Repeat("G 3C 01 F4 00 00 00 00 01 00 00 00 00", 5);
    QCOMPARE(p.Sent(), expected);
    QVERIFY(!p.Control(0, IDC_QUIET_ON)->isChecked());
}

// ---- Status page -----------------------------------------------------------------------

void DiscpanelTest::statusTicksWhileItsTabIsShown() {
    Panel p;
    vrx::sim::VrxDrive& drive = p.Attach('E');
    p.Start();
    drive.ReadAudio(100000);
    StatusPage* status = p.window->statusPage();
    QVERIFY(status->timer()->isActive());
    QCOMPARE(status->timer()->interval(), 1000);
    p.computer.ClearTrace();
    status->tick();
    QVERIFY2(p.Sent().empty(), "Setting tab shown");
    QCOMPARE(p.Control<QLabel>(1, IDC_GRADE_TEXT)->text(), QString());

    p.ShowTab(1);
    p.computer.ClearTrace();
    status->tick();
    QCOMPARE(p.Sent(), (std::vector<std::string>{kReadState, kReadCounters}));
    QCOMPARE(p.Control<QLineEdit>(1, IDC_SECTOR_COUNT)->text(), QStringLiteral("100000"));
    QCOMPARE(p.Control<QLineEdit>(1, IDC_TIME_CODE)->text(), QStringLiteral("22:13:25"));
    QCOMPARE(p.Control<QLabel>(1, IDC_GRADE_TEXT)->text(), QStringLiteral("Perfect"));

    p.ShowTab(2);
    p.computer.ClearTrace();
    status->tick();
    QVERIFY2(p.Sent().empty(), "Utility tab shown");
}

void DiscpanelTest::statusGradesAndClear() {
    Panel p;
    vrx::sim::VrxDrive& drive = p.Attach('E');
    p.Start();
    p.ShowTab(1);
    StatusPage* status = p.window->statusPage();
    QLabel* word = p.Control<QLabel>(1, IDC_GRADE_TEXT);
    const QColor pageText = status->palette().color(QPalette::WindowText);
    struct Case {
        double rate;
        std::uint32_t sectors;
        int grade;
        const char* word;
    } cases[] = {{0.00012, 100000, 1, "Better"}, {0.00013, 100000, 2, "Good"}, {0.0004, 100000, 3, "Not Good"},
                 {0.031878, 1000000, 8, "Fatal"}};
    for (const Case& c : cases) {
        vrx::ClearErrorCounters();
        drive.Config().errorRate = c.rate;
        drive.ReadAudio(c.sectors);
        status->tick();
        QCOMPARE(int(status->indicator()->grade()), c.grade);
        QCOMPARE(word->text(), QString::fromLatin1(c.word));
        // "Fatal" in red, every other word in the page's colour.
        const QColor shown = word->palette().color(QPalette::WindowText);
        if (c.grade == 8) {
            QVERIFY(shown.red() > 2 * shown.green() && shown.red() > 2 * shown.blue());
            QVERIFY(ContrastRatio(shown, status->palette().color(QPalette::Window)) >= 4.5);
        } else {
            QCOMPARE(shown, pageText);
        }
    }
    p.computer.ClearTrace();
    p.Control(1, IDC_CLEAR)->click();
    QCOMPARE(p.Sent(), (std::vector<std::string>{"E 3B 02 F5 00 00 00 00 00 00 00 00 00"}));
    status->tick();
    QCOMPARE(int(status->indicator()->grade()), 0);
    QCOMPARE(word->text(), QStringLiteral("Perfect"));
    QCOMPARE(p.Control<QLineEdit>(1, IDC_SECTOR_COUNT)->text(), QStringLiteral("0"));
    QCOMPARE(p.Control<QLineEdit>(1, IDC_TIME_CODE)->text(), QStringLiteral("00:00:00"));
    QCOMPARE(word->palette().color(QPalette::WindowText), pageText);
}

void DiscpanelTest::statusWithoutRealTime() {
    Panel p;
    vrx::sim::VrxConfig config;
    config.realTimeSupport = false;
    p.Attach('E', kFactory, config);
    p.Start();
    p.ShowTab(1);
    for (int id : {IDC_SECTOR_CAPTION, IDC_TIME_CAPTION, IDC_INDICATOR, IDC_GRADE_TEXT, IDC_SECTOR_COUNT, IDC_TIME_CODE, IDC_CLEAR})
        QVERIFY2(!ControlById(p.Page(1), id)->isVisible(), qPrintable(QString::number(id)));
    QCOMPARE(p.Control<QLabel>(1, IDC_HEADING)->text(), p.texts.string(IDS_NO_REAL_TIME));
    p.computer.ClearTrace();
    p.window->statusPage()->tick();
    QCOMPARE(p.Sent(), (std::vector<std::string>{kReadState}));
}

// ---- Utility page: the bus-power check -------------------------------------------------

namespace {

// Run clicked as the person does; OK to every box; a disc goes in while the prompt shows
// when `insertInto` is given.
std::vector<BoxSeen> RunPowerCheck(Panel& p, vrx::sim::VrxDrive* insertInto) {
    p.ShowTab(2);
    return Answering({}, [&] { p.Control(2, IDC_RUN)->click(); },
                     [&](const BoxSeen& box) {
                         if (insertInto && box.text == p.texts.string(IDS_INSERT_DISC)) insertInto->InsertDisc(p.computer.Now());
                     });
}

void ExpectBusy(Panel& p, bool busy) {
    for (int id : {IDC_RUN, IDC_FORCE_EJECT, IDC_EJECT, IDC_DEFAULTS})
        QVERIFY2(p.Control(2, id)->isEnabled() == !busy, qPrintable(QString::number(id)));
    QCOMPARE(p.window->driveBox()->isEnabled(), !busy);
    QCOMPARE(p.window->tabs()->tabBar()->isEnabled(), !busy);
    QCOMPARE(p.window->busy(), busy);
}

// The countdown's ticks, a simulated second apart: the test is the clock.
void Ticks(Panel& p, int n) {
    for (int i = 0; i < n; ++i) {
        p.computer.Advance(milliseconds(1000));
        p.window->utilityPage()->countdownTick();
    }
}

}  // namespace

void DiscpanelTest::powerCheckFromClickToVerdict() {
    struct Case {
        const char* name;
        std::uint32_t value;
        unsigned verdict;
        std::uint32_t colour;
    } cases[] = {{"enough", 4401, IDS_POWER_ENOUGH, 0x008000}, {"slightly not enough", 4400, IDS_POWER_SLIGHTLY_NOT_ENOUGH, 0x0082FF}};
    Panel p;
    vrx::sim::VrxDrive& drive = p.Attach('E');
    p.Start();
    UtilityPage* utility = p.window->utilityPage();
    QLabel* result = p.Control<QLabel>(2, IDC_RESULT_TEXT);
    for (const Case& c : cases) {
        drive.Config().powerTestValue = c.value;
        p.ShowTab(2);
        p.computer.ClearTrace();
        const auto boxes = RunPowerCheck(p, &drive);
        QCOMPARE(boxes.size(), std::size_t(1));
        QCOMPARE(boxes[0].text, p.texts.string(IDS_INSERT_DISC));
        QVERIFY(boxes[0].ok && !boxes[0].cancel);
        ExpectBusy(p, true);
        QVERIFY(p.computer.MediaNotificationOff('E'));
        QVERIFY(utility->counting());
        QVERIFY(utility->countdownTimer()->isActive());
        QCOMPARE(utility->countdownTimer()->interval(), 1000);
        QVERIFY2(!utility->resultColour(), "the countdown is in the page's colour");
        QCOMPARE(result->text(), QString());
        // A tab click during the check leaves the Utility page shown.
        p.ShowTab(0);
        QCOMPARE(p.window->tabs()->currentIndex(), 2);

        for (int seconds = 24; seconds >= 0; --seconds) {
            Ticks(p, 1);
            QCOMPARE(result->text(), p.texts.string(IDS_COUNTDOWN, seconds));
        }
        Ticks(p, 1);
        QCOMPARE(result->text(), p.texts.string(c.verdict));
        QCOMPARE(utility->resultColour(), std::optional<std::uint32_t>(c.colour));
        QVERIFY(ContrastRatio(result->palette().color(QPalette::WindowText), utility->palette().color(QPalette::Window)) >= 4.5);
        QVERIFY(!utility->countdownTimer()->isActive());
        ExpectBusy(p, false);
        QVERIFY(!p.computer.MediaNotificationOff('E'));
        // A tick after the end changes nothing and sends nothing.
        p.computer.ClearTrace();
        Ticks(p, 1);
        QVERIFY(p.Sent().empty());
        QCOMPARE(result->text(), p.texts.string(c.verdict));
    }
}

void DiscpanelTest::powerCheckWithoutADisc() {
    Panel p;
    vrx::sim::VrxDrive& drive = p.Attach('E');
    p.Start();
    QVERIFY(drive.DiscInTray());
    const auto boxes = RunPowerCheck(p, nullptr);
    QCOMPARE(boxes.size(), std::size_t(2));
    QCOMPARE(boxes[0].text, p.texts.string(IDS_INSERT_DISC));
    QCOMPARE(boxes[1].text, p.texts.string(IDS_NO_DISC));
    QVERIFY(boxes[1].ok && !boxes[1].cancel);
    QVERIFY2(drive.TrayOpen(), "the disc that was in was ejected before the prompt");
    QVERIFY(!p.window->utilityPage()->counting());
    QVERIFY(!p.window->utilityPage()->countdownTimer()->isActive());
    QVERIFY(!drive.PowerTestRunning());
    ExpectBusy(p, false);
    QVERIFY(!p.computer.MediaNotificationOff('E'));
}

void DiscpanelTest::powerCheckDriveGone() {
    Panel p;
    vrx::sim::VrxConfig config;
    config.dropsOffInPowerTest = true;
    vrx::sim::VrxDrive& drive = p.Attach('E', kFactory, config);
    p.Start();
    RunPowerCheck(p, &drive);
    Ticks(p, 26);
    QCOMPARE(p.Control<QLabel>(2, IDC_RESULT_TEXT)->text(), p.texts.string(IDS_POWER_NOT_ENOUGH));
    QCOMPARE(p.window->utilityPage()->resultColour(), std::optional<std::uint32_t>(0x0000FF));
    ExpectBusy(p, false);
    // The drives were listed again: none is left, and the window says so.
    QCOMPARE(p.window->driveBox()->count(), 0);
    QVERIFY(p.window->noDriveText()->isVisible());
    QVERIFY(!p.window->tabs()->isVisible());
}

// ---- drives that come and go -----------------------------------------------------------

void DiscpanelTest::drivesThatComeAndGo() {
    Panel p;
    p.Start();
    QCOMPARE(p.window->driveBox()->count(), 0);
    QVERIFY(p.window->noDriveText()->isVisible());
    QCOMPARE(p.window->noDriveText()->text(), p.texts.string(IDS_NO_DRIVE));
    QVERIFY(!p.window->settingPage());

    // A drive plugged in after the start appears, with its settings.
    p.Attach('F', {3, 0, 0, 0, false});
    p.Plugged();
    QCOMPARE(p.window->driveBox()->count(), 1);
    QVERIFY(p.window->tabs()->isVisible());
    QVERIFY(!p.window->noDriveText()->isVisible());
    QVERIFY(p.Control(0, IDC_PERSISTENT_QUIET)->isChecked());
    QCOMPARE(vrx::CurrentDriveTarget().letter, 'F');

    // Another one listed before it: the drive chosen stays chosen and open.
    p.Attach('E');
    p.computer.ClearTrace();
    p.Plugged();
    QCOMPARE(p.window->driveBox()->count(), 2);
    QCOMPARE(p.window->driveBox()->currentIndex(), 1);
    QVERIFY(p.window->driveBox()->currentText().startsWith(QStringLiteral("F : ")));
    QCOMPARE(vrx::CurrentDriveTarget().letter, 'F');
    QVERIFY(p.Control(0, IDC_PERSISTENT_QUIET)->isChecked());
    for (const std::string& line : p.Sent())
        QVERIFY2(line.rfind("F 3C 01 F4", 0) != 0, "the pages are not read again for the same drive");

    // The chosen one pulled out: the other is chosen, opened and shown.
    p.computer.Detach('F');
    p.computer.ClearTrace();
    p.Plugged();
    QCOMPARE(p.window->driveBox()->count(), 1);
    QVERIFY(p.window->driveBox()->currentText().startsWith(QStringLiteral("E : ")));
    QCOMPARE(vrx::CurrentDriveTarget().letter, 'E');
    QVERIFY(p.Control(0, IDC_QUIET)->isChecked());
    const auto sent = p.Sent();
    QCOMPARE(std::count(sent.begin(), sent.end(), std::string(kReadState)), 5L);  // Setting's four, Status's one

    // The last one pulled out: the window says so again.
    p.computer.Detach('E');
    p.Plugged();
    QCOMPARE(p.window->driveBox()->count(), 0);
    QVERIFY(p.window->noDriveText()->isVisible());
    QCOMPARE(vrx::CurrentDriveTarget().letter, '\0');
    p.computer.ClearTrace();
    p.window->statusPage()->tick();
    QVERIFY2(p.Sent().empty(), "no Status page shown, nothing read");
}

void DiscpanelTest::hotPlugWaitsForTheActionInHand() {
    Panel p;
    vrx::sim::VrxDrive& drive = p.Attach('E');
    p.Start();
    // A drive plugged in while a question is open is listed once it is answered and the
    // click has sent what it sends: the click's commands still go to the drive it was made on.
    p.ShowTab(2);
    p.Attach('D');
    p.computer.ClearTrace();
    Answering({true}, [&] { p.Control(2, IDC_FORCE_EJECT)->click(); }, [&](const BoxSeen&) { p.Plugged(); });
    QCOMPARE(p.Sent(), (std::vector<std::string>{"E 3B 02 E6 02 00 00 00 00 00 00 00 00"}));
    QCOMPARE(p.window->driveBox()->count(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(p.window->driveBox()->count(), 2, 5000);
    QCOMPARE(vrx::CurrentDriveTarget().letter, 'E');

    // During the bus-power check the drives are listed after its end.
    RunPowerCheck(p, &drive);
    p.computer.Detach('D');
    p.Plugged();
    QCoreApplication::processEvents();
    QCOMPARE(p.window->driveBox()->count(), 2);
    QCOMPARE(vrx::CurrentDriveTarget().letter, 'E');
    Ticks(p, 26);
    QCOMPARE(p.Control<QLabel>(2, IDC_RESULT_TEXT)->text(), p.texts.string(IDS_POWER_ENOUGH));
    QTRY_COMPARE_WITH_TIMEOUT(p.window->driveBox()->count(), 1, 5000);
    QCOMPARE(vrx::CurrentDriveTarget().letter, 'E');
}

// The events the udev monitor hands on: those of the drives' SCSI generic nodes, a "change"
// among them (udev applying its rules again, which may give this user a drive listed as one it
// may not open), and nothing of the block devices, whose "change" is a disc put in or taken out.
void DiscpanelTest::udevEventsThatListTheDrivesAgain() {
    struct Case {
        const char* subsystem;
        const char* action;
        bool scan;
    } cases[] = {
        {"scsi_generic", "add", true},  {"scsi_generic", "remove", true}, {"scsi_generic", "change", true},
        {"scsi_generic", "bind", false}, {"scsi_generic", "", false},     {"scsi_generic", "changed", false},
        {"block", "add", false},         {"block", "remove", false},      {"block", "change", false},
        {"scsi", "change", false},       {"", "change", false},
    };
    for (const Case& c : cases)
        QVERIFY2(ChangesDriveList(c.subsystem, c.action) == c.scan, qPrintable(QStringLiteral("%1 %2").arg(c.subsystem, c.action)));
}

void DiscpanelTest::noDriveSaysWhyInBothLanguages() {
    for (Language language : {Language::English, Language::Japanese}) {
        Panel p(language);
        p.computer.AttachOtherOptical('D');
        p.computer.AttachUnopenable('G');
        p.Start();
        QCOMPARE(p.window->driveBox()->count(), 0);
        QCOMPARE(p.window->noDriveText()->text(), p.texts.string(IDS_NO_DRIVE));
        QVERIFY(p.window->noDriveText()->isVisible());
        // The drive this user may not open is named, with doctor's verdict; the other drive is not.
        QVERIFY(p.window->hintText()->isVisible());
        QCOMPARE(p.window->hintText()->text(), QStringLiteral("G: permission denied on \\\\.\\G:"));
    }
    Panel p;
    p.Attach('E');
    p.Start();
    QVERIFY(!p.window->hintText()->isVisible());
}

// ---- Help, About -----------------------------------------------------------------------

namespace {
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};
}  // namespace

void DiscpanelTest::helpAndAbout() {
    UrlCatcher browser;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &browser, "open");
    const auto unset = qScopeGuard([] { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); });
    const QString guide = QStringLiteral(VRX_SOURCE_DIR "/help/en/index.html");
    QVERIFY(QFileInfo::exists(guide));
    for (Language language : {Language::English, Language::Japanese}) {
        Panel p(language);
        p.helpFolder = QDir::cleanPath(QFileInfo(guide).absolutePath() + QStringLiteral("/.."));
        p.Attach('E');
        p.Start();
        QCOMPARE(p.window->helpButton()->text(), language == Language::Japanese ? QStringLiteral("ヘルプの表示") : QStringLiteral("HELP"));
        browser.opened.clear();
        p.computer.ClearTrace();
        QTest::keyClick(p.window.get(), Qt::Key_F1);
        QCOMPARE(browser.opened.size(), 1);
        QCOMPARE(browser.opened[0], QUrl::fromLocalFile(p.helpFolder + (language == Language::Japanese ? "/ja" : "/en") + "/index.html"));
        QVERIFY(QFileInfo::exists(browser.opened[0].toLocalFile()));
        QVERIFY2(p.Sent().empty(), "Help sends nothing to the drive");

        // About by its mnemonic, Alt+A, as the Windows menu item has it.
        QString title, version, copyright;
        // The mnemonic clicks its button a moment later, as a click shows on screen.
        QTimer answerer;
        answerer.setInterval(0);
        QObject::connect(&answerer, &QTimer::timeout, [&] {
            auto* about = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!about || !about->isVisible()) return;
            title = about->windowTitle();
            const auto labels = about->findChildren<QLabel*>();
            for (QLabel* l : labels) {
                if (l->text().contains(QStringLiteral("Version"))) version = l->text();
                if (l->text().contains(QStringLiteral("Copyright"))) copyright = l->text();
            }
            about->accept();
        });
        answerer.start();
        QTest::keyClick(p.window.get(), Qt::Key_A, Qt::AltModifier);
        QTRY_VERIFY_WITH_TIMEOUT(!title.isEmpty(), 5000);
        answerer.stop();
        QCOMPARE(title, p.texts.caption(IDD_ABOUTBOX));
        QCOMPARE(version, QStringLiteral("Talvoren Disc Panel, Version 1, 0, 0, 6"));
        QCOMPARE(copyright, QStringLiteral("Copyright (C) 2026 Talvoren"));
    }
    // A guide that is not there is said, in the window's language, with where it was looked for.
    struct Missing {
        Language language;
        const char* says;
    } missing[] = {
        {Language::English, "The guide could not be opened: /nonexistent/help/en/index.html"},
        {Language::Japanese, "ヘルプを開けませんでした: /nonexistent/help/ja/index.html"},
    };
    for (const Missing& m : missing) {
        Panel p(m.language);
        p.Start();
        browser.opened.clear();
        const auto boxes = Answering({}, [&] { p.window->helpButton()->click(); });
        QCOMPARE(boxes.size(), std::size_t(1));
        QCOMPARE(boxes[0].text, QString::fromUtf8(m.says));
        QVERIFY(browser.opened.isEmpty());
    }
}

// A message box's standard buttons in the locale's language, as Windows shows them in the
// system's, whatever the window's own language: Qt's translations, installed for the locale as
// the programs install them at their start (Qt's English without them).
void DiscpanelTest::standardButtonsInTheLocalesLanguage() {
    struct Case {
        const char* locale;
        Language language;
        bool translated;
        const char *ok, *cancel;
    } cases[] = {
        {"ja_JP.UTF-8", Language::Japanese, true, "OK", "キャンセル"},
        {"de_DE.UTF-8", Language::English, true, "OK", "Abbrechen"},
        {"C", Language::English, false, "OK", "Cancel"},
        {nullptr, Language::English, false, "OK", "Cancel"},
    };
    for (const Case& c : cases) {
        const QString which = QString::fromLatin1(c.locale ? c.locale : "no locale");
        QTranslator* const translator = InstallQtTranslations(c.locale);
        const auto remove = qScopeGuard([translator] {
            if (translator) QCoreApplication::removeTranslator(translator);
            delete translator;
        });
        QVERIFY2((translator != nullptr) == c.translated, qPrintable(which + ": Qt's translations (qt6-translations-l10n)"));
        Panel p(c.language);
        p.Attach('E');
        p.Start();
        p.ShowTab(2);
        p.computer.ClearTrace();
        const auto boxes = Answering({false}, [&] { p.Control(2, IDC_FORCE_EJECT)->click(); });
        QCOMPARE(boxes.size(), std::size_t(1));
        QCOMPARE(boxes[0].text, p.texts.string(IDS_CONFIRM_FORCE_EJECT));
        // (The "&" of a mnemonic aside.)
        const QString ok = QString(boxes[0].okText).remove(QLatin1Char('&'));
        const QString cancel = QString(boxes[0].cancelText).remove(QLatin1Char('&'));
        QVERIFY2(ok == QString::fromUtf8(c.ok), qPrintable(which + ": " + ok));
        QVERIFY2(cancel == QString::fromUtf8(c.cancel), qPrintable(which + ": " + cancel));
        QVERIFY2(p.Sent().empty(), "Cancel sends nothing");
    }
}

// ---- look ------------------------------------------------------------------------------

void DiscpanelTest::legibleColours() {
    const QColor light(0xef, 0xf0, 0xf1), white(Qt::white), dark(0x2a, 0x2e, 0x32), black(0x12, 0x12, 0x12);
    for (std::uint32_t colour : {0x008000u, 0x0082FFu, 0x0000FFu}) {
        const QColor c = FromColorRef(colour);
        for (const QColor& background : {light, white, dark, black}) {
            const QColor shown = LegibleOn(c, background);
            QVERIFY2(ContrastRatio(shown, background) >= 4.5, qPrintable(c.name() + " on " + background.name() + ": " + shown.name()));
            // Still the colour it stands for: its strongest channel stays the strongest.
            const auto strongest = [](const QColor& q) {
                return q.red() >= q.green() && q.red() >= q.blue() ? 0 : q.green() >= q.blue() ? 1 : 2;
            };
            QCOMPARE(strongest(shown), strongest(c));
        }
    }
    QCOMPARE(LegibleOn(FromColorRef(0x008000), white), FromColorRef(0x008000));  // already legible: as it is
    QCOMPARE(FromColorRef(0x0082FF), QColor(255, 130, 0));
}

void DiscpanelTest::accessibleNames() {
    Panel p;
    p.Attach('E');
    p.Start();
    for (int tab = 0; tab < 3; ++tab) {
        p.ShowTab(tab);
        for (QWidget* w : p.window->findChildren<QWidget*>()) {
            // The tab widget hands its focus to its bar, whose tabs are named by their texts.
            if (!w->isVisible() || w->focusPolicy() == Qt::NoFocus || qobject_cast<QTabBar*>(w) ||
                qobject_cast<QTabWidget*>(w))
                continue;
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
            QVERIFY(a);
            QVERIFY2(!a->text(QAccessible::Name).isEmpty(), qPrintable(QString::fromLatin1(w->metaObject()->className()) + " " +
                                                                       w->property(kResourceId).toString()));
        }
    }
}

// Tab goes through the window as the eye reads it: the drive box, the tabs, the page shown,
// then Help and About, and round again.
void DiscpanelTest::keyboardOrder() {
    Panel p;
    p.Attach('E');
    p.Start();
    p.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(p.window.get()));
    p.window->driveBox()->setFocus();
    std::vector<QWidget*> visited;
    for (int i = 0; i < 30 && (visited.empty() || QApplication::focusWidget() != visited.front()); ++i) {
        visited.push_back(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(p.window->driveBox()));
    const auto at = [&](QWidget* w) { return std::find(visited.begin(), visited.end(), w) - visited.begin(); };
    QCOMPARE(at(p.window->driveBox()), 0L);
    QCOMPARE(at(p.window->tabs()->tabBar()), 1L);
    long previous = 1;
    for (int id : {IDC_QUIET_ON, IDC_EXACTRIP_ON, IDC_SAVE, IDC_EJECT_AT_POWER_ON}) {
        const long here = at(ControlById(p.Page(0), id));
        QVERIFY2(here > previous && here < static_cast<long>(visited.size()), qPrintable(QString::number(id)));
        previous = here;
    }
    QCOMPARE(at(p.window->helpButton()), previous + 1);
    QCOMPARE(at(p.window->aboutButton()), previous + 2);
    QCOMPARE(static_cast<long>(visited.size()), previous + 3);
}

// Every text whole: each label, button, box and tab at least as large as its text asks, in
// both languages, at the desktop's font size and at twice that (and, run again with
// QT_SCALE_FACTOR=2, at 200 %).
void DiscpanelTest::textFit_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<double>("fontScale");
    for (Language language : {Language::English, Language::Japanese})
        for (double scale : {1.0, 2.0})
            QTest::addRow("%s at %g x the font", Name(language), scale) << int(language) << scale;
}

namespace {

void ExpectWhole(QWidget* root, const QString& where) {
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisible()) continue;
        const QString what = where + " " + QString::fromLatin1(w->metaObject()->className()) + " " +
                             w->property(kResourceId).toString();
        if (auto* label = qobject_cast<QLabel*>(w)) {
            if (label->text().isEmpty()) continue;
            const QSize hint = label->sizeHint();
            if (label->wordWrap()) {
                QVERIFY2(label->height() >= label->heightForWidth(label->width()), qPrintable(what + " " + label->text()));
                // A single word never breaks: the longest one fits the width.
                const QFontMetrics fm(label->font());
                for (const QString& word : label->text().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
                    if (word.size() < 24)  // a Japanese sentence is one "word": it wraps by characters
                        QVERIFY2(fm.horizontalAdvance(word) <= label->contentsRect().width(), qPrintable(what + " " + word));
            } else {
                QVERIFY2(label->width() >= hint.width() && label->height() >= hint.height(), qPrintable(what + " " + label->text()));
            }
        } else if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QLineEdit*>(w) ||
                   qobject_cast<QGroupBox*>(w)) {
            // A button's or box's text needs its size hint; a line edit and a group box (its
            // title; what it holds is checked on its own) their minimum.
            const bool minimumOnly = qobject_cast<QLineEdit*>(w) || qobject_cast<QGroupBox*>(w);
            const QSize hint = minimumOnly ? w->minimumSizeHint() : w->sizeHint();
            QVERIFY2(w->width() >= hint.width() && w->height() >= hint.height(),
                     qPrintable(what + QStringLiteral(" %1x%2 < %3x%4").arg(w->width()).arg(w->height()).arg(hint.width()).arg(hint.height())));
        } else if (auto* bar = qobject_cast<QTabBar*>(w)) {
            for (int i = 0; i < bar->count(); ++i)
                QVERIFY2(bar->tabRect(i).width() >= bar->fontMetrics().horizontalAdvance(bar->tabText(i).trimmed()),
                         qPrintable(what + " " + bar->tabText(i)));
        }
    }
}

}  // namespace

void DiscpanelTest::textFit() {
    QFETCH(int, language);
    QFETCH(double, fontScale);
    const QFont font = QApplication::font();
    QFont bigger = font;
    bigger.setPointSizeF(font.pointSizeF() * fontScale);
    QApplication::setFont(bigger);
    {
        Panel p(static_cast<Language>(language));
        vrx::sim::VrxDrive& drive = p.Attach('E', {2, 1, 0xFE, 0x01, true});
        p.Start();
        for (int tab = 0; tab < 3; ++tab) {
            p.ShowTab(tab);
            QCoreApplication::processEvents();
            ExpectWhole(p.window.get(), QStringLiteral("tab %1").arg(tab));
        }
        // The texts that only the drive's answers bring: every grade word, as the Status page
        // reads it while its tab is shown ("Not Good" the longest in English)...
        p.ShowTab(1);
        StatusPage* status = p.window->statusPage();
        struct Grade {
            double rate;
            std::uint32_t sectors;
            unsigned word;
        } grades[] = {{0, 100000, IDS_GRADE_PERFECT},     {0.00012, 100000, IDS_GRADE_BETTER},
                      {0.00013, 100000, IDS_GRADE_GOOD},  {0.0004, 100000, IDS_GRADE_NOT_GOOD},
                      {0.003, 100000, IDS_GRADE_BAD},     {0.031878, 1000000, IDS_GRADE_FATAL}};
        for (const Grade& g : grades) {
            vrx::ClearErrorCounters();
            drive.Config().errorRate = g.rate;
            drive.ReadAudio(g.sectors);
            status->tick();
            QCOMPARE(p.Control<QLabel>(1, IDC_GRADE_TEXT)->text(), p.texts.string(g.word));
            QCoreApplication::processEvents();
            ExpectWhole(p.window.get(), QStringLiteral("grade word %1").arg(g.word));
        }
        // ...the bus-power check's countdown, with its two digits, and its verdicts.
        RunPowerCheck(p, &drive);
        Ticks(p, 1);
        auto* result = p.Control<QLabel>(2, IDC_RESULT_TEXT);
        QCOMPARE(result->text(), p.texts.string(IDS_COUNTDOWN, 24));
        QCoreApplication::processEvents();
        ExpectWhole(p.window.get(), QStringLiteral("countdown"));
        Ticks(p, 25);
        QVERIFY(!p.window->utilityPage()->counting());
        for (unsigned id : {IDS_POWER_SLIGHTLY_NOT_ENOUGH, IDS_POWER_NOT_ENOUGH, IDS_POWER_ENOUGH}) {
            result->setText(p.texts.string(id));
            QCoreApplication::processEvents();
            ExpectWhole(p.window.get(), QStringLiteral("verdict %1").arg(id));
        }
    }
    {
        // Without real time the heading says so in two lines (Japanese).
        Panel p(static_cast<Language>(language));
        vrx::sim::VrxConfig config;
        config.realTimeSupport = false;
        p.Attach('E', kFactory, config);
        p.Start();
        p.ShowTab(1);
        QCoreApplication::processEvents();
        ExpectWhole(p.window.get(), QStringLiteral("no real time"));
    }
    {
        Panel p(static_cast<Language>(language));
        p.computer.AttachUnopenable('G');
        p.Start();
        QCoreApplication::processEvents();
        ExpectWhole(p.window.get(), QStringLiteral("no drive"));
    }
    QApplication::setFont(font);
}

// Without a display the program says so and fails; it never stays or exits 0 in silence.
void DiscpanelTest::noDisplay() {
    struct Case {
        const char* name;
        const char* display;  // nullptr: not set
        const char* says;
    } cases[] = {
        {"no display at all", nullptr, "discpanel: no display to show the window on"},
        {"a display that is not there", ":65123", "discpanel: cannot open its window"},
    };
    for (const Case& c : cases) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(QString::fromLatin1(name));
        if (c.display) env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(c.display));
        env.insert(QStringLiteral("DISCPANEL_SIM"), QStringLiteral("one"));
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(VRX_DISCPANEL_SIM), {});
        QVERIFY2(program.waitForFinished(60000), c.name);
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QVERIFY2(program.exitCode() != 0, c.name);
        QVERIFY2(program.readAllStandardError().contains(c.says), c.name);
    }
}

}  // namespace vrx::qt

QTEST_MAIN(vrx::qt::DiscpanelTest)
#include "discpanel_test.moc"
