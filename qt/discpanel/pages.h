// The three pages and the error indicator, on Qt widgets. They only move values between their
// controls and the pages' decisions (pages/page_logic.h, pages/page_flows.h); the person is asked
// through pages::PageUser and the window that holds them is reached through PageHost.
#pragma once

#include <QWidget>

#include <cstdint>
#include <optional>

#include "command/quality.h"
#include "pages/page_flows.h"
#include "pages/page_host.h"
#include "qt/qt_text.h"

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimer;

namespace vrx::qt {

// The property that names a control by its id in resources/resource.h, as the Windows dialogs
// know it; tests find the controls by it.
inline constexpr char kResourceId[] = "resourceId";
// The control of that id under `root`, or null.
QWidget* ControlById(QWidget* root, int id);

// The error indicator: a grade from 0 to 8 as a bar of eight cells, drawn by the same geometry
// as on Windows (pages::IndicatorCells, BandOf, LitCells).
class ErrorIndicator final : public QWidget {
    Q_OBJECT
public:
    explicit ErrorIndicator(QWidget* parent = nullptr);

    vrx::QualityGrade grade() const { return grade_; }
    void setGrade(vrx::QualityGrade grade);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    vrx::QualityGrade grade_ = 0;
};

// The Setting page: every click applies the whole page to the drive and reads it back.
class SettingPage final : public QWidget {
    Q_OBJECT
public:
    SettingPage(const Texts& texts, pages::PageUser& user, QWidget* parent = nullptr);

    // Reads the drive open now and sets every control from it.
    void refreshFromDrive();

private:
    void clicked(QAbstractButton* button);
    void setTicks(QButtonGroup* group, std::initializer_list<std::pair<QAbstractButton*, bool>> ticks);

    pages::PageUser& user_;
    QCheckBox *quietOn_, *save_, *exactRipOn_, *realTime_, *ejectAtPowerOn_;
    QRadioButton *persistentQuiet_, *quiet_, *performance_, *perfect_, *master_;
    QButtonGroup *quietModes_, *exactRipModes_;
    bool rememberedQuietOn_ = false, rememberedRealTime_ = false;
};

// The Status page: the drive's read-error counters, live while the Status tab is shown.
class StatusPage final : public QWidget {
    Q_OBJECT
public:
    StatusPage(const Texts& texts, PageHost& host, QWidget* parent = nullptr);

    // Shows the counters, or that the drive has no real-time ExactRip, for the drive open now.
    void refreshFromDrive();
    // One tick of the page's timer (every second, for the page's life): while the host shows
    // the Status tab, reads the drive and shows what it counted.
    void tick();

    QTimer* timer() const { return timer_; }
    ErrorIndicator* indicator() const { return indicator_; }

private:
    void colourGrade();

    const Texts& texts_;
    PageHost& host_;
    QTimer* timer_;
    QLabel *heading_, *gradeText_, *sectorCaption_, *timeCaption_;
    ErrorIndicator* indicator_;
    QLineEdit *sectorCount_, *timeCode_;
    QPushButton* clear_;

protected:
    void changeEvent(QEvent* event) override;
};

// The Utility page: the bus-power check, eject, forced eject and factory defaults.
class UtilityPage final : public QWidget {
    Q_OBJECT
public:
    UtilityPage(const Texts& texts, PageHost& host, pages::PageUser& user, QWidget* parent = nullptr);

    // One tick of the bus-power check's countdown; its timer runs only while it counts.
    void countdownTick();
    QTimer* countdownTimer() const { return countdown_; }
    bool counting() const { return check_.Counting(); }
    // The verdict's colour as pages::DisplayOf gives it; nullopt while the text is in the
    // page's own colour (before the first verdict, and during the countdown).
    std::optional<std::uint32_t> resultColour() const { return resultColour_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void runPowerCheck();
    void enterBusy();
    void leaveBusy();
    void colourResult();

    const Texts& texts_;
    PageHost& host_;
    pages::PageUser& user_;
    pages::PowerCheck check_;
    QTimer* countdown_;
    QLabel* result_;
    QPushButton *run_, *eject_, *forceEject_, *defaults_;
    std::optional<std::uint32_t> resultColour_;
};

}  // namespace vrx::qt
