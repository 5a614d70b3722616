/*
 * Builds the controls of three settings pages and a drawn error bar, and passes values between
 * them and the pages:: functions, which decide what to do. A refresh reads the open drive and
 * writes the controls. On the setting page a click takes the opposite way: the controls are
 * gathered, applied, and then read back from the drive. The handlers listen to clicked, which Qt
 * does not emit for setChecked, so a refresh cannot set off another apply. Two timers drive the
 * rest, one polling the counters and one counting down the power check. Text colours are worked
 * out again whenever the palette changes.
 */
#include "qt/discpanel/pages.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "command/commands.h"
#include "qt/discpanel/legible.h"
#include "resources/resource.h"

namespace vrx::qt {

namespace {

// Returns the pointer in its own type, so a control can be created, tagged and stored in one
// expression.
template <typename W>
W* Tagged(W* widget, int id) {
    widget->setProperty(kResourceId, id);
    return widget;
}

// A tooltip that wraps: Qt wraps a tip only when it is rich text, and some of the tips are long.
QString WrappingTip(const QString& text) {
    // Escaping comes before the line breaks go in, or the br tags would be escaped as well and
    // shown as text. For example, a tip of a<b, a newline and c keeps its < as a visible character
    // and breaks before c.
    return QLatin1String("<qt>") + text.toHtmlEscaped().replace(QLatin1Char('\n'), QLatin1String("<br>")) +
           QLatin1String("</qt>");
}

// The radio buttons of a group sit under its ON box, indented as in the Windows template.
QVBoxLayout* Indented(QVBoxLayout* outer, const QWidget* page) {
    // The inner layout has no parent until addLayout hands it to the outer one, which then owns
    // it. The margin follows the style's check box: an indicator 16 pixels wide gives 22.
    auto* inner = new QVBoxLayout;
    inner->setContentsMargins(page->style()->pixelMetric(QStyle::PM_IndicatorWidth) + 6, 0, 0, 0);
    outer->addLayout(inner);
    return inner;
}

QColor PageBackground(const QWidget* w) { return w->palette().color(QPalette::Window); }

// A colour of its own for the text, or (nullopt) the page's.
void SetTextColour(QWidget* w, const std::optional<QColor>& colour) {
    if (!colour) {
        // An empty palette drops what was set on this widget, so it inherits its parent's colours
        // again and follows later theme changes.
        w->setPalette(QPalette());
        return;
    }
    QPalette palette = w->palette();
    // Without a colour group, setColor sets the role for the active, inactive and disabled groups
    // alike.
    palette.setColor(QPalette::WindowText, *colour);
    w->setPalette(palette);
}

}  // namespace

// Searches the descendants at any depth but not the root itself, and returns the first match. A
// widget without the property reads as 0, so 0 is of no use as an id to look for.
QWidget* ControlById(QWidget* root, int id) {
    for (QWidget* w : root->findChildren<QWidget*>())
        if (w->property(kResourceId).toInt() == id) return w;
    return nullptr;
}

// ---- Error indicator -------------------------------------------------------------------

ErrorIndicator::ErrorIndicator(QWidget* parent) : QWidget(parent) {
    // Fixed in both directions, so a layout gives the bar its sizeHint and does not stretch it;
    // the cell geometry follows from that size.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The Tab key reaches the bar, which lets a screen reader come to its name and description; a
    // mouse click does not move the focus here.
    setFocusPolicy(Qt::TabFocus);
}

// Stores the grade and asks for a repaint, which Qt does later from the event loop; several calls
// before that end in one repaint with the last grade.
void ErrorIndicator::setGrade(vrx::QualityGrade grade) {
    grade_ = grade;
    update();
}

QSize ErrorIndicator::sizeHint() const {
    // The Windows control's proportions (91 x 11 dialog units), from the font's height: eight
    // cells of a little more than a line's height each.
    const int line = fontMetrics().height();
    // With a font height of 16 this gives 8 * 18 + 2 = 146 by 20 pixels.
    return {8 * (line + 2) + 2, line + 4};
}

// Paints from back to front: the grey ground with its outline, all cells unlit, then the lit cells
// over them. The geometry is computed from the current size at each paint, so nothing has to be
// kept in step on a resize.
void ErrorIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const auto colour = [](std::uint32_t c) { return FromColorRef(c); };
    // Channels are 16 bits wide here and 8 bits in QColor, so the high byte is taken: 0xFF00
    // becomes 255.
    const auto rgb16 = [](const pages::Rgb16& c) { return QColor(c.red >> 8, c.green >> 8, c.blue >> 8); };
    // GDI's Rectangle(left, top, right, bottom) covers right - left by bottom - top pixels,
    // outline included; QPainter's outline of a rectangle lies one pixel further.
    const auto rectangle = [&](int left, int top, int right, int bottom) {
        // A rectangle from 0, 0 to 10, 5 is passed on as 9 by 4; the one-pixel outline brings it
        // back to 10 by 5 pixels covered.
        painter.drawRect(left, top, right - left - 1, bottom - top - 1);
    };
    painter.setPen(Qt::black);
    painter.setBrush(QColor(112, 112, 112));
    rectangle(0, 0, width(), height());

    const auto cells = pages::IndicatorCells(width(), height());
    // The black pen and grey brush set above are still in force, so an unlit cell shows as an
    // outline on the ground.
    for (const pages::IndicatorCell& c : cells) rectangle(c.left, c.top, c.right, c.bottom);

    const pages::IndicatorBand band = pages::BandOf(grade_);
    // Pen and brush take the same colour, so a lit cell loses the black outline it was given as an
    // unlit one.
    painter.setPen(colour(band.colour));
    painter.setBrush(colour(band.colour));
    // Lights cells from the first one on. The count is used as an index into the cells, so
    // LitCells must not exceed the number that IndicatorCells returns.
    for (int i = 0; i < pages::LitCells(grade_); ++i) {
        const pages::IndicatorCell& c = cells[i];
        rectangle(c.left, c.top, c.right, c.bottom);
        // The gloss: from the edge colour at the top and bottom to the middle colour at `middle`.
        QLinearGradient upper(0, c.top, 0, c.middle), lower(0, c.middle, 0, c.bottom);
        upper.setColorAt(0, rgb16(band.edge));
        upper.setColorAt(1, rgb16(band.middle));
        lower.setColorAt(0, rgb16(band.middle));
        lower.setColorAt(1, rgb16(band.edge));
        // fillRect draws no outline, so plain differences are right here, without the correction
        // made in the rectangle helper. The two halves meet at the middle line with no gap or
        // overlap.
        painter.fillRect(QRect(c.left, c.top, c.right - c.left, c.middle - c.top), upper);
        painter.fillRect(QRect(c.left, c.middle, c.right - c.left, c.bottom - c.middle), lower);
    }
}

// ---- Setting page ----------------------------------------------------------------------

SettingPage::SettingPage(const Texts& texts, pages::PageUser& user, QWidget* parent) : QWidget(parent), user_(user) {
    // Makes a box with no parent; adding it to a layout installed on a group box or the page gives
    // it one, and with it an owner. A tip of 0 means no tooltip.
    const auto check = [&](int id, const QString& text, unsigned tip = 0) {
        auto* box = Tagged(new QCheckBox(text), id);
        if (tip) box->setToolTip(WrappingTip(texts.string(tip)));
        return box;
    };
    const auto radio = [&](int id, unsigned text, unsigned tip) {
        auto* button = Tagged(new QRadioButton(texts.string(text)), id);
        button->setToolTip(WrappingTip(texts.string(tip)));
        return button;
    };
    quietOn_ = check(IDC_QUIET_ON, texts.control(IDD_SETTING, IDC_QUIET_ON), IDS_TIP_QUIET_ON);
    persistentQuiet_ = radio(IDC_PERSISTENT_QUIET, IDS_PERSISTENT_QUIET, IDS_TIP_PERSISTENT_QUIET);
    quiet_ = radio(IDC_QUIET, IDS_QUIET, IDS_TIP_QUIET);
    performance_ = radio(IDC_PERFORMANCE, IDS_PERFORMANCE, IDS_TIP_PERFORMANCE);
    exactRipOn_ = check(IDC_EXACTRIP_ON, texts.control(IDD_SETTING, IDC_EXACTRIP_ON), IDS_TIP_EXACTRIP_ON);
    perfect_ = radio(IDC_PERFECT, IDS_PERFECT, IDS_TIP_PERFECT);
    master_ = radio(IDC_MASTER, IDS_MASTER, IDS_TIP_MASTER);
    realTime_ = check(IDC_REAL_TIME, texts.control(IDD_SETTING, IDC_REAL_TIME), IDS_TIP_REAL_TIME);
    save_ = check(IDC_SAVE, texts.string(IDS_SAVE));
    ejectAtPowerOn_ = check(IDC_EJECT_AT_POWER_ON, texts.string(IDS_EJECT_AT_POWER_ON));

    // The groups make the radios exclusive and, unlike Qt's automatic exclusivity among siblings,
    // give setTicks one place to suspend it. They do not own the buttons.
    quietModes_ = new QButtonGroup(this);
    for (QRadioButton* b : {persistentQuiet_, quiet_, performance_}) quietModes_->addButton(b);
    exactRipModes_ = new QButtonGroup(this);
    for (QRadioButton* b : {perfect_, master_}) exactRipModes_->addButton(b);

    auto* quietGroup = Tagged(new QGroupBox(texts.string(IDS_QUIET_GROUP)), IDC_QUIET_GROUP);
    auto* quietLayout = new QVBoxLayout(quietGroup);
    quietLayout->addWidget(quietOn_);
    QVBoxLayout* modes = Indented(quietLayout, this);
    for (QRadioButton* b : {persistentQuiet_, quiet_, performance_}) modes->addWidget(b);

    auto* exactRipGroup = Tagged(new QGroupBox(texts.control(IDD_SETTING, IDC_EXACTRIP_GROUP)), IDC_EXACTRIP_GROUP);
    auto* exactRipLayout = new QVBoxLayout(exactRipGroup);
    exactRipLayout->addWidget(exactRipOn_);
    QVBoxLayout* levels = Indented(exactRipLayout, this);
    // The list's type is spelled out because it mixes radio buttons with a check box. The
    // real-time box shares the indent but is in no button group, so it can be ticked alongside
    // either radio.
    for (QWidget* w : std::initializer_list<QWidget*>{perfect_, master_, realTime_}) levels->addWidget(w);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(quietGroup);
    layout->addWidget(exactRipGroup);
    layout->addWidget(save_);
    layout->addWidget(ejectAtPowerOn_);
    layout->addStretch();

    // A click, by mouse or keyboard, after the box or radio has taken its new state (BN_CLICKED).
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{
             quietOn_, persistentQuiet_, quiet_, performance_, save_, exactRipOn_, perfect_, master_, realTime_,
             ejectAtPowerOn_})
        connect(b, &QAbstractButton::clicked, this, [this, b] { clicked(b); });
}

// Sets the radios of one group to exactly the given ticks, including none at all.
void SettingPage::setTicks(QButtonGroup* group, std::initializer_list<std::pair<QAbstractButton*, bool>> ticks) {
    // An exclusive group keeps one radio ticked; the drive may report a mode with none.
    group->setExclusive(false);
    // In an exclusive group Qt ignores the unticking of the ticked radio. If performance was
    // ticked and the drive now reports no mode, it would stay ticked.
    for (const auto& [button, ticked] : ticks) button->setChecked(ticked);
    // Turning exclusivity back on ticks nothing by itself, so an empty group stays empty until a
    // radio is clicked.
    group->setExclusive(true);
}

// Takes one reading and sets the controls from it. The save box is left out: its tick is the
// user's choice and survives both a refresh and a change of drive.
void SettingPage::refreshFromDrive() {
    const pages::SettingView view = pages::ReadSettingView();
    quietOn_->setEnabled(true);
    setTicks(quietModes_, {{performance_, view.quiet.ticks.performance},
                           {quiet_, view.quiet.ticks.quiet},
                           {persistentQuiet_, view.quiet.ticks.persistent}});
    quietOn_->setChecked(view.quiet.ticks.on);
    for (QRadioButton* b : {persistentQuiet_, quiet_, performance_}) b->setEnabled(view.quiet.radiosEnabled);

    exactRipOn_->setChecked(view.exactRip.ticks.on);
    setTicks(exactRipModes_, {{perfect_, view.exactRip.ticks.perfect}, {master_, view.exactRip.ticks.master}});
    perfect_->setEnabled(view.exactRip.enabled);
    master_->setEnabled(view.exactRip.enabled);

    realTime_->setVisible(view.realTimeShown);
    realTime_->setEnabled(view.realTimeEnabled);
    // Without a value the box keeps the tick it had, even though it may be hidden or disabled.
    if (view.realTimeTicked) realTime_->setChecked(*view.realTimeTicked);
    ejectAtPowerOn_->setChecked(view.ejectAtPowerOn);

    // Taken from the controls after they are set, not from the view, so a real-time tick that was
    // left alone above is remembered too. The next click hands these over as the state before it.
    rememberedQuietOn_ = quietOn_->isChecked();
    rememberedRealTime_ = realTime_->isChecked();
}

// Which button was clicked does not matter: the state of the whole page is sent, along with the
// remembered values, which let a change be told from an unchanged box.
void SettingPage::clicked(QAbstractButton*) {
    pages::SettingClick click;
    click.save = save_->isChecked();
    click.quiet = {quietOn_->isChecked(), persistentQuiet_->isChecked(), quiet_->isChecked(), performance_->isChecked()};
    click.exactRip = {exactRipOn_->isChecked(), perfect_->isChecked(), master_->isChecked()};
    click.realTime = realTime_->isChecked();
    click.ejectAtPowerOn = ejectAtPowerOn_->isChecked();
    click.rememberedQuietOn = rememberedQuietOn_;
    click.rememberedRealTime = rememberedRealTime_;
    // The refresh must come last, since it overwrites the remembered values that the click has to
    // carry. It also puts the controls back to what the drive reports if the change was not made.
    pages::ApplySettingClick(click, user_);
    refreshFromDrive();
}

// ---- Status page -----------------------------------------------------------------------

StatusPage::StatusPage(const Texts& texts, PageHost& host, QWidget* parent)
    : QWidget(parent), texts_(texts), host_(host), timer_(new QTimer(this)) {
    heading_ = Tagged(new QLabel, IDC_HEADING);
    heading_->setWordWrap(true);
    indicator_ = Tagged(new ErrorIndicator, IDC_INDICATOR);
    indicator_->setToolTip(WrappingTip(texts.string(IDS_TIP_INDICATOR)));
    indicator_->setAccessibleName(texts.string(IDS_ERROR_INDICATOR));
    gradeText_ = Tagged(new QLabel, IDC_GRADE_TEXT);
    gradeText_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    sectorCaption_ = Tagged(new QLabel(texts.string(IDS_SECTOR_CAPTION)), IDC_SECTOR_CAPTION);
    timeCaption_ = Tagged(new QLabel(texts.string(IDS_TIME_CAPTION)), IDC_TIME_CAPTION);
    const auto field = [&](int id, unsigned tip) {
        auto* edit = Tagged(new QLineEdit, id);
        edit->setReadOnly(true);
        edit->setAlignment(Qt::AlignRight);
        edit->setToolTip(WrappingTip(texts.string(tip)));
        // Room for the largest count the drive can report.
        edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QLatin1String("4294967295")) + 12);
        return edit;
    };
    sectorCount_ = field(IDC_SECTOR_COUNT, IDS_TIP_SECTOR_COUNT);
    timeCode_ = field(IDC_TIME_CODE, IDS_TIP_TIME_CODE);
    sectorCaption_->setBuddy(sectorCount_);
    timeCaption_->setBuddy(timeCode_);
    clear_ = Tagged(new QPushButton(texts.control(IDD_STATUS, IDC_CLEAR)), IDC_CLEAR);
    clear_->setToolTip(WrappingTip(texts.string(IDS_TIP_CLEAR)));

    auto* group = new QGroupBox(texts.control(IDD_STATUS, -1));
    auto* grid = new QGridLayout(group);
    // The heading spans two rows, beside both the bar and the grade text; column 0 takes the spare
    // width, which keeps the values at the right edge.
    grid->addWidget(heading_, 0, 0, 2, 1, Qt::AlignLeft | Qt::AlignTop);
    grid->addWidget(indicator_, 0, 1, Qt::AlignRight);
    grid->addWidget(gradeText_, 1, 1);
    grid->addWidget(sectorCaption_, 2, 0);
    grid->addWidget(sectorCount_, 2, 1);
    grid->addWidget(timeCaption_, 3, 0);
    grid->addWidget(timeCode_, 3, 1);
    grid->addWidget(clear_, 4, 1, Qt::AlignRight);
    grid->setColumnStretch(0, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addStretch();

    // The fields are not touched here; the next tick that reads the drive brings them up to date.
    connect(clear_, &QPushButton::clicked, this, [] { pages::ClearCounters(); });
    // The page's timer runs for its whole life and works only while its tab is shown.
    connect(timer_, &QTimer::timeout, this, &StatusPage::tick);
    // The first timeout comes a second after the page is made, so the count fields start out
    // empty.
    timer_->start(1000);
}

// The heading stays visible in both cases and changes its text instead, so a drive without support
// still gets an explanation in place of the counters.
void StatusPage::refreshFromDrive() {
    const bool supported = pages::ReadRealTimeSupport();
    for (QWidget* w : std::initializer_list<QWidget*>{sectorCaption_, timeCaption_, indicator_, gradeText_, sectorCount_,
                                                       timeCode_, clear_})
        w->setVisible(supported);
    heading_->setText(texts_.string(supported ? IDS_ERROR_INDICATOR : IDS_NO_REAL_TIME));
}

void StatusPage::tick() {
    // Returns before the drive is read, so a hidden page sends it no commands.
    if (!host_.StatusTabShown()) return;
    const std::optional<pages::StatusReading> reading = pages::ReadStatus();
    // A failed reading leaves the last values on show rather than blanking them.
    if (!reading) return;
    indicator_->setGrade(reading->grade);
    gradeText_->setText(texts_.string(reading->gradeWordId));
    // The bar is only painted, so its grade is also given in words for assistive software.
    indicator_->setAccessibleDescription(gradeText_->text());
    sectorCount_->setText(QString::fromStdString(reading->sectorCount));
    timeCode_->setText(QString::fromStdString(reading->timeCode));
    // Must follow setGrade, because the colour is chosen from the grade the indicator holds.
    colourGrade();
}

// A grade that is not to be red passes an empty colour, which returns the text to the page's own
// and clears a red left from an earlier tick.
void StatusPage::colourGrade() {
    std::optional<QColor> colour;
    if (pages::GradeInRed(indicator_->grade())) colour = LegibleOn(QColor(255, 0, 0), PageBackground(this));
    SetTextColour(gradeText_, colour);
}

void StatusPage::changeEvent(QEvent* event) {
    // The red was fitted to the old background, so it is fitted anew. Setting the label's palette
    // sends its event to the label and not to this page, so this does not call itself.
    if (event->type() == QEvent::PaletteChange) colourGrade();
    QWidget::changeEvent(event);
}

// ---- Utility page ----------------------------------------------------------------------

UtilityPage::UtilityPage(const Texts& texts, PageHost& host, pages::PageUser& user, QWidget* parent)
    : QWidget(parent), texts_(texts), host_(host), user_(user), countdown_(new QTimer(this)) {
    const auto button = [&](int id, unsigned text, unsigned tip = 0) {
        auto* b = Tagged(new QPushButton(texts.string(text)), id);
        if (tip) b->setToolTip(WrappingTip(texts.string(tip)));
        return b;
    };
    run_ = button(IDC_RUN, IDS_RUN, IDS_TIP_RUN);
    eject_ = button(IDC_EJECT, IDS_EJECT);
    forceEject_ = button(IDC_FORCE_EJECT, IDS_FORCE_EJECT, IDS_TIP_FORCE_EJECT);
    defaults_ = button(IDC_DEFAULTS, IDS_DEFAULTS, IDS_TIP_DEFAULTS);
    result_ = Tagged(new QLabel, IDC_RESULT_TEXT);
    result_->setWordWrap(true);
    // As the templates have it: right-aligned in English, left-aligned in Japanese.
    result_->setAlignment((texts.language() == texts::Language::Japanese ? Qt::AlignLeft : Qt::AlignRight) |
                          Qt::AlignVCenter);

    auto* power = Tagged(new QGroupBox(texts.string(IDS_POWER_GROUP)), IDC_POWER_GROUP);
    auto* powerLayout = new QHBoxLayout(power);
    powerLayout->addWidget(run_);
    powerLayout->addWidget(result_, 1);
    auto* ejectGroup = Tagged(new QGroupBox(texts.string(IDS_EJECT_GROUP)), IDC_EJECT_GROUP);
    auto* ejectLayout = new QHBoxLayout(ejectGroup);
    ejectLayout->addWidget(eject_);
    ejectLayout->addWidget(forceEject_);
    ejectLayout->addStretch();
    auto* defaultsRow = new QHBoxLayout;
    defaultsRow->addStretch();
    defaultsRow->addWidget(defaults_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(power);
    layout->addWidget(ejectGroup);
    layout->addStretch();
    layout->addLayout(defaultsRow);

    // Set once here; start() without an argument uses this interval for each check.
    countdown_->setInterval(static_cast<int>(vrx::kCountdownTick.count()));
    connect(countdown_, &QTimer::timeout, this, &UtilityPage::countdownTick);
    connect(run_, &QPushButton::clicked, this, &UtilityPage::runPowerCheck);
    connect(eject_, &QPushButton::clicked, this, [] { pages::EjectDisc(); });
    connect(forceEject_, &QPushButton::clicked, this, [this] { pages::ForceEjectDisc(user_); });
    connect(defaults_, &QPushButton::clicked, this, [this] { pages::RestoreDefaults(user_); });
}

// Clears the previous verdict and locks all four buttons, so no other action can be started from
// this page during a check. Each call needs a matching leaveBusy, or the buttons and the host stay
// locked.
void UtilityPage::enterBusy() {
    result_->setText(QString());
    for (QPushButton* b : {run_, forceEject_, eject_, defaults_}) b->setEnabled(false);
    host_.SetBusy(true);
}

void UtilityPage::leaveBusy() {
    for (QPushButton* b : {run_, forceEject_, eject_, defaults_}) b->setEnabled(true);
    host_.SetBusy(false);
}

// The page is made busy before Start, which is given the user to ask and may refuse; the refusal
// path has to undo it. Once the check has started, countdownTick ends the busy state.
void UtilityPage::runPowerCheck() {
    enterBusy();
    if (!check_.Start(user_)) {
        leaveBusy();
        return;
    }
    // Drops the colour of the last verdict, so the countdown appears in the page's own colour.
    resultColour_.reset();
    colourResult();
    countdown_->start();
}

void UtilityPage::countdownTick() {
    // Ignores a tick that arrives while no check is counting, since this method can also be called
    // from outside the timer.
    if (!check_.Counting()) return;
    const pages::PowerCheck::Tick tick = check_.NextTick();
    // Without a result the check is still counting, and the seconds left go into the text; with
    // one, the steps below finish the check.
    if (!tick.result) {
        result_->setText(texts_.string(IDS_COUNTDOWN, tick.secondsLeft));
        return;
    }
    // Stopped first, so no further tick is delivered while the steps below run.
    countdown_->stop();
    // Refers into the local tick, which stays alive until the method returns, so the verdict
    // remains usable after the scan below.
    const std::optional<pages::VerdictDisplay>& verdict = tick.result->verdict;
    // With no verdict the colour stays empty, as runPowerCheck left it, and the text is blank.
    if (verdict) resultColour_ = verdict->colour;
    colourResult();
    // The scan runs while the page is still busy, and the verdict is written after it, so the text
    // is in place when the buttons come back.
    if (tick.result->driveGone) host_.ScanDrives();
    result_->setText(verdict ? texts_.string(verdict->stringId) : QString());
    leaveBusy();
}

// Fits the verdict's stored colour to the current background. The stored value itself is not
// changed, so repeated theme changes start from the same colour each time.
void UtilityPage::colourResult() {
    std::optional<QColor> colour;
    if (resultColour_) colour = LegibleOn(FromColorRef(*resultColour_), PageBackground(this));
    SetTextColour(result_, colour);
}

void UtilityPage::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) colourResult();
    QWidget::changeEvent(event);
}

}  // namespace vrx::qt
