// discpanel's window on Linux: the drive box, the Setting, Status and Utility pages (or, with no
// drive, the no-drive text and what keeps a drive from being used), Help and About. It lists
// the drives again whenever one comes or goes, and is the pages' host.
#pragma once

#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "command/candidates.h"
#include "pages/page_flows.h"
#include "pages/page_host.h"
#include "qt/drive_monitor.h"
#include "qt/qt_text.h"

class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTabWidget;

namespace vrx::qt {

class SettingPage;
class StatusPage;
class UtilityPage;

// The program's name, as the caption of its message boxes.
inline constexpr char kProgramName[] = "discpanel";

// What the window works on.
struct PanelSystem {
    // The devices a scan looks at, in the order the drive box lists the supported ones.
    std::function<std::vector<vrx::Candidate>()> candidates;
    // Whether a node this user may not open gets discctl doctor's hint: what the system allows
    // says nothing about the simulated drive.
    bool accessHints = true;
    // The installed guide, with a folder per language (en, ja) holding index.html.
    QString helpFolder;
};

class MainWindow;

// The person at the screen as the pages ask them: message boxes owned by the window, with the
// program's name as caption; a question has OK and Cancel and the warning icon (Windows'
// exclamation), a notice OK alone.
class MessageBoxUser final : public pages::PageUser {
public:
    MessageBoxUser(const Texts& texts, MainWindow& window) : texts_(texts), window_(window) {}
    bool Confirm(unsigned stringId) override;
    void Notice(unsigned stringId) override;

private:
    bool Show(unsigned stringId, bool question);

    const Texts& texts_;
    MainWindow& window_;
};

class MainWindow final : public QWidget, public PageHost {
    Q_OBJECT
public:
    // Lists the drives and opens the first; the pages are made once a drive is listed.
    MainWindow(const Texts& texts, PanelSystem system, DriveMonitor& monitor, QWidget* parent = nullptr);
    ~MainWindow() override;

    // PageHost. ScanDrives lists the drives anew, selects the first and opens it, and leaves
    // the pages as they are, as on Windows.
    void SetBusy(bool busy) override;
    void ScanDrives() override;
    bool StatusTabShown() const override;

    bool busy() const { return busy_; }
    QComboBox* driveBox() const { return driveBox_; }
    QTabWidget* tabs() const { return tabs_; }
    // Shown in the pages' place while no drive is listed: string 155, then a line for each
    // optical drive that this user may not use, with what to do about it.
    QLabel* noDriveText() const { return noDriveText_; }
    QLabel* hintText() const { return hintText_; }
    // Null until a drive was listed.
    SettingPage* settingPage() const { return setting_; }
    StatusPage* statusPage() const { return status_; }
    UtilityPage* utilityPage() const { return utility_; }
    QPushButton* helpButton() const { return help_; }
    QPushButton* aboutButton() const { return about_; }

    // The guide for the user's language.
    QUrl helpUrl() const;
    void showHelp();
    void showAbout();

    // While a message box is open or the page is busy, drives that come or go are listed only
    // afterwards: a scan opens every drive in turn and would take the drive from under the
    // action that asked.
    void holdScans(bool hold);

private:
    struct Listed {
        vrx::Candidate candidate;
        std::string label;
    };
    // Lists the drives, selects the one that was selected when `keepSelection` and it is still
    // listed (else the first), and opens it. True when that is another drive than before.
    bool scan(bool keepSelection);
    void drivesChanged();
    void scanWhenFree();
    void driveChosen(int index);
    void tabChosen(int index);
    void createPages();
    void refreshPages();

    const Texts& texts_;
    PanelSystem system_;
    MessageBoxUser user_;
    std::vector<Listed> drives_;
    std::string openPath_;  // the drive open now, "" for none
    bool busy_ = false;
    int holds_ = 0;
    bool scanPending_ = false;
    int shownTab_ = 0;

    QComboBox* driveBox_;
    QStackedWidget* stack_;
    QTabWidget* tabs_;
    QWidget* noDrive_;
    QLabel *noDriveText_, *hintText_;
    QPushButton *help_, *about_;
    SettingPage* setting_ = nullptr;
    StatusPage* status_ = nullptr;
    UtilityPage* utility_ = nullptr;
};

}  // namespace vrx::qt
