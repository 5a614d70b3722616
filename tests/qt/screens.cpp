// Not a test: discpanel's Qt window on the simulated drive, in the states worth a look, in
// English and Japanese, in a light and a dark palette, saved as PNG files as the X server shows
// them: discpanel_qt_screens FOLDER (scripts/screens-qt runs it under Xvfb).
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include <cstdio>
#include <memory>

#include "command/candidates.h"
#include "command/storage.h"
#include "qt/discpanel/main_window.h"
#include "qt/discpanel/pages.h"
#include "resources/resource.h"
#include "sim/sim.h"

namespace {

using vrx::qt::MainWindow;
using vrx::texts::Language;

// Every role is given its colour for all colour groups at once, and the disabled group is then
// narrowed by hand.
QPalette DarkPalette() {
    QPalette p;
    const QColor window(0x2d, 0x2f, 0x33), base(0x1e, 0x20, 0x23), text(0xe6, 0xe6, 0xe6), disabled(0x80, 0x80, 0x80);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::Text, text);
    // 115 is a percentage: buttons are drawn 15% brighter than the window, so that they stand out
    // from it.
    p.setColor(QPalette::Button, window.lighter(115));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Highlight, QColor(0x3d, 0xae, 0xe9));
    p.setColor(QPalette::HighlightedText, Qt::black);
    // These must come last, since setColor without a group also writes the disabled group and
    // would overwrite the grey.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabled);
    return p;
}

// Gives the window at least 5 × 40 ms of real time with events running, so that it is mapped, laid
// out and painted before it is photographed.
void Settle() {
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        QTest::qWait(40);
    }
}

// The frame's position and size are read only after Settle, when the window is on the screen with
// whatever frame it got.
void Save(QWidget* window, const QString& path) {
    Settle();
    const QRect frame = window->frameGeometry();
    // Window id 0 stands for the whole screen, so the picture holds what is displayed in that
    // rectangle, the frame and anything lying on top included.
    const QPixmap shot = window->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    if (!shot.save(path)) std::fprintf(stderr, "screens: could not save %s\n", qPrintable(path));
    std::printf("%s\n", qPrintable(path));
}

// `tab` counts from 0. The click goes through the tab bar's own mouse handling, as a user's would,
// instead of setting the index.
void ShowTab(MainWindow& w, int tab) {
    QTabBar* bar = w.tabs()->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab).center());
}

// OK to every message box; a disc into `drive` while the first shows.
void RunPowerCheck(MainWindow& w, vrx::sim::Computer& computer, vrx::sim::VrxDrive& drive) {
    // click() below returns only when the button's handler has, and a message box runs its own
    // event loop inside it. So the answers have to come from a timer started beforehand; with
    // interval 0 it fires whenever that loop has nothing else to do.
    QTimer answerer;
    answerer.setInterval(0);
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            // The disc goes in before OK is pressed, so it is already there when the page's
            // handler carries on.
            drive.InsertDisc(computer.Now());
            box->button(QMessageBox::Ok)->click();
        }
    });
    answerer.start();
    qobject_cast<QPushButton*>(vrx::qt::ControlById(w.tabs()->widget(2), IDC_RUN))->click();
    answerer.stop();
    // 26 simulated seconds pass without waiting for them: each round moves the drive's clock by
    // one second and then lets the page count it.
    for (int i = 0; i < 26; ++i) {
        computer.Advance(std::chrono::milliseconds(1000));
        w.utilityPage()->countdownTick();
    }
}

// The force-eject question as it shows, its standard buttons in the locale's language; then
// Cancel.
void SaveQuestion(MainWindow& w, const QString& path) {
    // As in RunPowerCheck, the timer has to run before the click, which does not return until the
    // question is answered.
    QTimer shooter;
    shooter.setInterval(0);
    QObject::connect(&shooter, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // A box can already be the active modal widget before it is on the screen; the timer then
        // simply tries again.
        if (!box || !box->isVisible()) return;
        // Stopped before Save, because Save processes events and a timer still running would enter
        // this function again from within it.
        shooter.stop();
        Save(box, path);
        box->button(QMessageBox::Cancel)->click();
    });
    shooter.start();
    qobject_cast<QPushButton*>(vrx::qt::ControlById(w.tabs()->widget(2), IDC_FORCE_EJECT))->click();
}

// Takes five pictures for one language and palette, named like "ja-dark-setting.png". The palette
// and translator are in place before the first window is built.
void Shoot(const QString& folder, Language language, bool dark) {
    QApplication::setPalette(dark ? DarkPalette() : QApplication::style()->standardPalette());
    const QString prefix = folder + QStringLiteral("/%1-%2-").arg(language == Language::Japanese ? "ja" : "en", dark ? "dark" : "light");
    const vrx::qt::Texts texts(vrx::texts::kDiscpanelTexts, language);
    // Qt's own texts as the program has them in a locale of that language.
    const std::unique_ptr<QTranslator> translator(
        vrx::qt::InstallQtTranslations(language == Language::Japanese ? "ja_JP.UTF-8" : "en_US.UTF-8"));
    // Declared outside both blocks, so it serves both windows and outlives them.
    vrx::qt::DriveMonitor monitor;
    {
        // Destruction runs backwards: the window goes first, then the storage scope, then the
        // simulated computer both depend on.
        vrx::sim::Computer computer;
        vrx::StorageScope scope(computer);
        vrx::sim::VrxConfig config;
        config.powerTestValue = 4200;
        vrx::sim::VrxDrive& drive = computer.AttachVrx('E', config);
        drive.SetCurrent({2, 1, 0xFE, 0x01, true});
        computer.AttachVrx('G');
        MainWindow w(texts, {vrx::LetterCandidates, false, QString()}, monitor);
        w.move(20, 20);
        w.show();
        Save(&w, prefix + QStringLiteral("setting.png"));
        // Changed on the attached drive after the first picture, so the audio read that follows
        // runs with this error rate.
        drive.Config().errorRate = 0.032;
        drive.ReadAudio(60000);
        ShowTab(w, 1);
        // Called directly, so that the picture does not depend on when a timer would fire.
        w.statusPage()->tick();
        Save(&w, prefix + QStringLiteral("status.png"));
        ShowTab(w, 2);
        RunPowerCheck(w, computer, drive);
        Save(&w, prefix + QStringLiteral("utility.png"));
        SaveQuestion(w, prefix + QStringLiteral("question.png"));
    }
    {
        // A fresh computer whose only drive cannot be opened, for the window's state without a
        // usable drive.
        vrx::sim::Computer computer;
        vrx::StorageScope scope(computer);
        computer.AttachUnopenable('G');
        MainWindow w(texts, {vrx::LetterCandidates, false, QString()}, monitor);
        w.move(20, 20);
        w.show();
        Save(&w, prefix + QStringLiteral("no-drive.png"));
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    // Qt takes its own options out of argc and argv here, so the count below sees only what is
    // left.
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: discpanel_qt_screens FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    // One style for both palettes, so that the two differ only in their colours.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // Four runs of five pictures each make twenty files.
    for (Language language : {Language::English, Language::Japanese})
        for (bool dark : {false, true}) Shoot(folder, language, dark);
    return 0;
}
