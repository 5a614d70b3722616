#include "qt/discpanel/main_window.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "command/doctor.h"
#include "qt/discpanel/pages.h"
#include "resources/resource.h"
#include "shell/fixed_texts.h"

namespace vrx::qt {

namespace {

bool Japanese(const Texts& texts) { return texts.language() == texts::Language::Japanese; }

// The guide that could not be opened, and where it was looked for. The resource scripts have no
// such text (the Windows program's help file opens through the system), so both forms are here.
QString GuideNotOpened(const Texts& texts, const QString& path) {
    return (Japanese(texts) ? QStringLiteral("ヘルプを開けませんでした: %1") : QStringLiteral("The guide could not be opened: %1"))
        .arg(path);
}

// A node this user may not use: no sg node for it, or one this user may not open. The others
// that are not listed are drives of other kinds.
bool Unusable(const vrx::DoctorFacts& f) {
    return f.candidate.path.empty() || f.probe.openFailure == vrx::OpenFailure::AccessDenied;
}

}  // namespace

// ---- the person ------------------------------------------------------------------------

bool MessageBoxUser::Show(unsigned stringId, bool question) {
    QMessageBox box(question ? QMessageBox::Warning : QMessageBox::NoIcon, QString::fromLatin1(kProgramName),
                    texts_.string(stringId), question ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok,
                    &window_);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Ok);
    window_.holdScans(true);
    const int answer = box.exec();
    window_.holdScans(false);
    return answer == QMessageBox::Ok;
}

bool MessageBoxUser::Confirm(unsigned stringId) { return Show(stringId, true); }

void MessageBoxUser::Notice(unsigned stringId) { Show(stringId, false); }

// ---- the window ------------------------------------------------------------------------

MainWindow::MainWindow(const Texts& texts, PanelSystem system, DriveMonitor& monitor, QWidget* parent)
    : QWidget(parent), texts_(texts), system_(std::move(system)), user_(texts, *this) {
    setWindowTitle(texts.caption(IDD_DISCPANEL));
    setWindowIcon(QIcon::fromTheme(QStringLiteral("discpanel"), QIcon(QStringLiteral(":/discpanel.ico"))));

    driveBox_ = new QComboBox;
    driveBox_->setProperty(kResourceId, IDC_DRIVE_BOX);
    driveBox_->setAccessibleName(QString::fromLatin1(vrx::kModelIdentifier.data(),
                                                     static_cast<qsizetype>(vrx::kModelIdentifier.size())));
    driveBox_->setSizeAdjustPolicy(QComboBox::AdjustToContents);

    tabs_ = new QTabWidget;
    tabs_->setProperty(kResourceId, IDC_TABS);
    noDriveText_ = new QLabel;
    noDriveText_->setProperty(kResourceId, IDC_NO_DRIVE_TEXT);
    noDriveText_->setWordWrap(true);
    hintText_ = new QLabel;
    hintText_->setWordWrap(true);
    hintText_->setTextFormat(Qt::PlainText);
    hintText_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    noDrive_ = new QWidget;
    auto* noDriveLayout = new QVBoxLayout(noDrive_);
    noDriveLayout->addWidget(noDriveText_);
    noDriveLayout->addWidget(hintText_);
    noDriveLayout->addStretch();
    stack_ = new QStackedWidget;
    stack_->addWidget(tabs_);
    stack_->addWidget(noDrive_);

    // Help and About: on Windows in the window's system menu, which a Linux desktop keeps to
    // itself; here two buttons with the same texts, and F1 for Help.
    help_ = new QPushButton(QString::fromWCharArray(Japanese(texts) ? shell::kHelpTextJapanese : shell::kHelpText));
    about_ = new QPushButton(texts.string(IDS_ABOUTBOX));
    for (QPushButton* b : {help_, about_}) b->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(help_);
    buttons->addStretch();
    buttons->addWidget(about_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(driveBox_);
    layout->addWidget(stack_, 1);
    layout->addLayout(buttons);

    connect(help_, &QPushButton::clicked, this, &MainWindow::showHelp);
    connect(about_, &QPushButton::clicked, this, &MainWindow::showAbout);
    new QShortcut(QKeySequence::HelpContents, this, [this] { showHelp(); });
    // Escape closes the window, as it ends the Windows dialog.
    new QShortcut(QKeySequence(Qt::Key_Escape), this, [this] { close(); });
    connect(driveBox_, &QComboBox::currentIndexChanged, this, &MainWindow::driveChosen);
    connect(tabs_, &QTabWidget::currentChanged, this, &MainWindow::tabChosen);
    connect(&monitor, &DriveMonitor::drivesChanged, this, &MainWindow::drivesChanged);

    scan(false);
    if (!drives_.empty()) {
        createPages();
        refreshPages();
    }
}

MainWindow::~MainWindow() = default;

bool MainWindow::scan(bool keepSelection) {
    const std::string selected = keepSelection ? openPath_ : std::string();
    drives_.clear();
    QStringList hints;
    for (const vrx::Candidate& c : system_.candidates()) {
        const vrx::DoctorFacts facts = vrx::Examine(c, true, system_.accessHints);
        if (vrx::DoctorSupported(facts))
            drives_.push_back({c, facts.label});
        else if (Unusable(facts))
            hints << QString::fromStdString(vrx::PrintableText(c.name) + ": " + vrx::PrintableText(vrx::DoctorVerdict(facts)));
    }
    int index = drives_.empty() ? -1 : 0;
    for (std::size_t i = 0; i < drives_.size(); ++i)
        if (!selected.empty() && drives_[i].candidate.path == selected) index = static_cast<int>(i);
    {
        const QSignalBlocker quiet(driveBox_);
        driveBox_->clear();
        for (const Listed& d : drives_)
            driveBox_->addItem(QString::fromLatin1(d.label.data(), static_cast<qsizetype>(d.label.size())));
        driveBox_->setCurrentIndex(index);
    }
    // The scan's probes closed whatever was open: the selected drive is opened again.
    const std::string before = openPath_;
    if (index >= 0) {
        vrx::OpenCandidate(drives_[index].candidate);
        openPath_ = drives_[index].candidate.path;
    } else {
        vrx::OpenDrive(0);
        openPath_.clear();
    }
    noDriveText_->setText(texts_.string(IDS_NO_DRIVE));
    hintText_->setText(hints.join(QLatin1Char('\n')));
    hintText_->setVisible(!hints.isEmpty());
    stack_->setCurrentWidget(drives_.empty() || !setting_ ? noDrive_ : static_cast<QWidget*>(tabs_));
    return openPath_ != before;
}

void MainWindow::ScanDrives() { scan(false); }

void MainWindow::drivesChanged() {
    scanPending_ = true;
    scanWhenFree();
}

void MainWindow::scanWhenFree() {
    if (!scanPending_ || busy_ || holds_ > 0) return;
    scanPending_ = false;
    const bool otherDrive = scan(true);
    if (drives_.empty()) return;
    if (!setting_) {
        createPages();
        refreshPages();
    } else if (otherDrive) {
        refreshPages();
    }
}

void MainWindow::holdScans(bool hold) {
    holds_ += hold ? 1 : -1;
    // Once the action that held them has run to its end.
    if (holds_ == 0 && scanPending_) QTimer::singleShot(0, this, &MainWindow::scanWhenFree);
}

void MainWindow::SetBusy(bool busy) {
    driveBox_->setEnabled(!busy);
    // The tabs are held: the page shown stays until the action ends.
    tabs_->tabBar()->setEnabled(!busy);
    busy_ = busy;
    if (!busy && scanPending_) QTimer::singleShot(0, this, &MainWindow::scanWhenFree);
}

bool MainWindow::StatusTabShown() const { return status_ && stack_->currentWidget() == tabs_ && tabs_->currentIndex() == 1; }

void MainWindow::createPages() {
    setting_ = new SettingPage(texts_, user_);
    status_ = new StatusPage(texts_, *this);
    utility_ = new UtilityPage(texts_, *this, user_);
    QWidget* const pages[] = {setting_, status_, utility_};
    const QSignalBlocker quiet(tabs_);
    for (int i = 0; i < 3; ++i) tabs_->addTab(pages[i], QString::fromWCharArray(shell::kTabTexts[i]));
    tabs_->setCurrentIndex(0);
    shownTab_ = 0;
    stack_->setCurrentWidget(tabs_);
    // The keyboard's order is the eye's: the pages, made after the window's buttons, come
    // before them.
    QWidget* last = utility_;
    for (QWidget* next = last->nextInFocusChain(); utility_->isAncestorOf(next); next = next->nextInFocusChain())
        last = next;
    QWidget::setTabOrder(last, help_);
    QWidget::setTabOrder(help_, about_);
}

// What a drive change does on Windows: the Setting page, then the Status page, read the drive.
void MainWindow::refreshPages() {
    setting_->refreshFromDrive();
    status_->refreshFromDrive();
}

void MainWindow::driveChosen(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= drives_.size()) return;
    vrx::OpenCandidate(drives_[index].candidate);
    openPath_ = drives_[index].candidate.path;
    if (setting_) refreshPages();
}

void MainWindow::tabChosen(int index) {
    // The Setting page reads the drive as it hides and as it shows, as on Windows.
    if (shownTab_ == 0 || index == 0) setting_->refreshFromDrive();
    shownTab_ = index;
}

QUrl MainWindow::helpUrl() const {
    return QUrl::fromLocalFile(system_.helpFolder + (Japanese(texts_) ? QStringLiteral("/ja") : QStringLiteral("/en")) +
                               QStringLiteral("/index.html"));
}

void MainWindow::showHelp() {
    const QUrl url = helpUrl();
    if (QFileInfo::exists(url.toLocalFile()) && QDesktopServices::openUrl(url)) return;
    // The guide comes with discctl; without it (or a browser) the person is told where it should be.
    QMessageBox box(QMessageBox::Warning, QString::fromLatin1(kProgramName),
                    GuideNotOpened(texts_, url.toLocalFile()), QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void MainWindow::showAbout() {
    // The About box of the Windows template: the icon, the version and the copyright, OK.
    QDialog about(this);
    about.setWindowTitle(texts_.caption(IDD_ABOUTBOX));
    auto* icon = new QLabel;
    const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize);
    icon->setPixmap(windowIcon().pixmap(size, size));
    auto* version = new QLabel(texts_.control(IDD_ABOUTBOX, -1, 0));
    version->setTextFormat(Qt::PlainText);
    auto* copyright = new QLabel(texts_.control(IDD_ABOUTBOX, -1, 1));
    auto* ok = new QDialogButtonBox;
    ok->addButton(texts_.control(IDD_ABOUTBOX, 1), QDialogButtonBox::AcceptRole)->setDefault(true);
    connect(ok, &QDialogButtonBox::accepted, &about, &QDialog::accept);
    auto* grid = new QGridLayout(&about);
    grid->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
    grid->addWidget(version, 0, 1);
    grid->addWidget(copyright, 1, 1);
    grid->addWidget(ok, 2, 0, 1, 2);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    about.exec();
}

}  // namespace vrx::qt
