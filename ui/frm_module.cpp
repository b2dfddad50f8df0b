/*
 * Builds the module window: a fixed layout in design pixels scaled by the screen's DPI, with every
 * control given the object name the tests and findChild look it up by. Each button click goes
 * through handle, which wraps it in a WorkScope and turns the controls' current state into a
 * request for Workflows; the workflows then report back through the window they were given. The
 * window and the workflows share SharedState, whose ProcessRunning, ModuleFound and StopRequested
 * flags FormCreate resets and closeEvent sets. A close while a WorkScope is open is ignored and
 * remembered, and closeIfAskedAndIdle carries it out once the last scope ends.
 */
#include "frm_module.h"

#include "baud_rate_modes.h"
#include "live_io.h"
#include "module_identity.h"
#include "module_mode.h"
#include "module_scan.h"
#include "pictures.h"
#include "shape_widget.h"
#include "stored_place.h"
#include "window_fonts.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QToolButton>

#include <exception>

namespace {

const QColor ActiveCaptionColour(10, 36, 106);
const QColor FooterPurple(128, 0, 128);

// List items 20 pixels high, whatever the font.
class ItemHeightDelegate : public QStyledItemDelegate
{
public:
    // Keeps the style's width and replaces only the height.
    ItemHeightDelegate(int height, QObject *parent) : QStyledItemDelegate(parent), m_height(height)
    {}
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), m_height};
    }

private:
    int m_height;
};

// Text roles get one colour and background roles the other; autoFill makes the widget paint that
// background.
void setColours(QWidget *widget, const QColor &text, const QColor &background)
{
    QPalette palette = widget->palette();
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(role, text);
    for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button})
        palette.setColor(role, background);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

} // namespace

TfrmModule::TfrmModule(SharedState &state, const MessageTable &messages,
                       const StoredSettings &settings, Workflows &workflows, QWidget *parent)
    : QWidget(parent), m_state(state), m_messages(messages), m_settings(settings),
      m_workflows(workflows)
{
    setObjectName(QStringLiteral("frmModule"));
    // No maximise button and no close command: the Exit button closes the window.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint);
    // Logical DPI over 96: 120 dpi gives 1.25, making the 560 by 425 window 700 by 531; with no
    // screen the scale is 1.
    m_scale = (screen() ? screen()->logicalDotsPerInchX() : 96.0) / 96.0;
    setFixedSize(scaled(560), scaled(425));
    setFont(WindowFont(scaled(16), true));
    // The English caption until the window is shown in its language.
    setWindowTitle(m_messages.text(MessageRow::Caption, 0));
    setWindowIcon(PictureIcon(Picture::WindowIcon));
    if (screen())
        move(screen()->availableGeometry().center() - rect().center());

    // Controls must exist before tab order and connections use their pointers, and FormCreate
    // picks cmbBaudRate's index only once the list is filled.
    createControls();
    setTabOrder();
    connectHandlers();
    FormCreate();
}

TfrmModule::~TfrmModule()
{
    setHourglass(false);
}

int TfrmModule::scaled(int pixels) const
{
    // Rounds to whole pixels: 33 at 1.25 gives 41.25, so 41.
    return qRound(pixels * m_scale);
}

void TfrmModule::createControls()
{
    auto place = [this](QWidget *widget, const char *name, int left, int top, int width,
                        int height) {
        // QLatin1String copies the name at once, so a name from qPrintable, whose buffer lasts
        // only to the end of the caller's statement, is kept.
        widget->setObjectName(QLatin1String(name));
        widget->setGeometry(scaled(left), scaled(top), scaled(width), scaled(height));
    };
    auto panel = [&](QWidget *parent, const char *name, QRect r, const QString &caption) {
        auto *label = new QLabel(caption, parent);
        place(label, name, r.x(), r.y(), r.width(), r.height());
        label->setAlignment(Qt::AlignCenter);
        label->setFrameStyle(QFrame::Panel | QFrame::Raised);
        label->setLineWidth(1);
        // The characters as they came, the module's among them: never markup.
        label->setTextFormat(Qt::PlainText);
        return label;
    };
    auto button = [&](QWidget *parent, const char *name, QRect r, const QString &caption,
                      Picture picture, QSize pictureSize) {
        auto *b = new QPushButton(caption, parent);
        place(b, name, r.x(), r.y(), r.width(), r.height());
        b->setIcon(PictureIcon(picture));
        b->setIconSize(pictureSize * m_scale);
        b->setAutoDefault(false);
        return b;
    };
    const QFont small = WindowFont(scaled(11), false);
    const QFont label = WindowFont(scaled(13), false);
    const QColor highlight = palette().color(QPalette::Highlight);

    pnMsg = panel(this, "pnMsg", {8, 4, 345, 40}, QStringLiteral("Start Scan Module"));
    pnMsg->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setColours(pnMsg, Qt::white, ActiveCaptionColour);
    // A child of pnMsg, so its position is inside the message panel; red until a scan changes it.
    shComm = new TShape(pnMsg);
    place(shComm, "shComm", 310, 8, 23, 20);
    shComm->setBrushColor(Qt::red);

    pnSerial = panel(this, "pnSerial", {8, 48, 169, 28}, QString());
    pnVersion = panel(this, "pnVersion", {184, 48, 169, 28}, QString());
    for (QLabel *p : {pnSerial, pnVersion})
        setColours(p, Qt::yellow, highlight);

    btnScan = button(this, "btnScan", {8, 78, 345, 33}, QStringLiteral("&Scan Module"),
                     Picture::Scan, {16, 16});

    lblID = new QLabel(QStringLiteral("ID :"), this);
    place(lblID, "lblID", 8, 125, 49, 22);
    pnID = panel(this, "pnID", {64, 122, 33, 25}, QString());
    setColours(pnID, Qt::yellow, highlight);
    m_factPanels = {{Fact::SerialNo, pnSerial}, {Fact::Version, pnVersion}, {Fact::Id, pnID}};
    blankFactPanels(true);
    sbID = new QScrollBar(Qt::Horizontal, this);
    place(sbID, "sbID", 104, 123, 249, 23);
    // 1 to 99, the two digits sbIDChange writes.
    sbID->setRange(1, 99);
    sbID->setValue(1);
    sbID->setSingleStep(1);
    sbID->setPageStep(10);
    sbID->setFocusPolicy(Qt::StrongFocus);
    btnID = button(this, "btnID", {8, 150, 345, 33}, QStringLiteral("Set Module &ID"), Picture::Id,
                   {16, 16});

    lblBaudRate = new QLabel(QStringLiteral("Baud Rate :"), this);
    place(lblBaudRate, "lblBaudRate", 8, 197, 153, 22);
    for (QLabel *l : {lblID, lblBaudRate}) {
        l->setFont(label);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    cmbBaudRate = new QComboBox(this);
    place(cmbBaudRate, "cmbBaudRate", 168, 192, 161, 28);
    cmbBaudRate->addItems(BaudRateModes());
    // A screen reader names the scroll bar and the list by these labels.
    lblID->setBuddy(sbID);
    lblBaudRate->setBuddy(cmbBaudRate);
    // Checked by default, so btnScanClick asks a new window's first scan for a locked search.
    chkLock = new QCheckBox(QStringLiteral("chkLock"), this);
    place(chkLock, "chkLock", 336, 196, 17, 17);
    chkLock->setChecked(true);
    btnBaudRate =
        button(this, "btnBaudRate", {8, 222, 345, 33},
               QStringLiteral("Set Module &Baud Rate (Reset)"), Picture::BaudRate, {16, 16});

    cmbMode = new QComboBox(this);
    place(cmbMode, "cmbMode", 8, 268, 137, 28);
    cmbMode->addItems({QStringLiteral("Hold(default)"), QStringLiteral("Normal")});
    for (QComboBox *c : {cmbBaudRate, cmbMode}) {
        setColours(c, Qt::yellow, highlight);
        c->setItemDelegate(new ItemHeightDelegate(scaled(20), c));
    }

    gbNONC = new QGroupBox(QStringLiteral("DI NO/NC"), this);
    place(gbNONC, "gbNONC", 152, 262, 201, 33);
    gbNONC->setFont(small);
    for (int i = 0; i < 4; ++i) {
        const QString name = QStringLiteral("DI%1").arg(i + 1);
        // Inside the group, at x = 8, 56, 104, 152.
        chkDI[i] = new QCheckBox(name, gbNONC);
        place(chkDI[i], qPrintable(QStringLiteral("chk") + name), 8 + 48 * i, 12, 41, 17);
        chkDI[i]->setFont(small);
    }
    btnMode = button(this, "btnMode", {8, 298, 345, 33}, QStringLiteral("Set Module &Mode"),
                     Picture::Mode, {16, 16});

    for (int i = 0; i < 4; ++i) {
        const QString n = QString::number(i + 1);
        // Per input: lamp and label at 40 pixel steps, output box at 48.
        shDI[i] = new TShape(this);
        place(shDI[i], qPrintable(QStringLiteral("shDI") + n), 2 + 40 * i, 344, 23, 15);
        lblDI[i] = new QLabel(QStringLiteral("DI") + n, this);
        place(lblDI[i], qPrintable(QStringLiteral("lblDI") + n), 24 + 40 * i, 346, 25, 17);
        lblDI[i]->setFont(small);
        chkDO[i] = new QCheckBox(QStringLiteral("DO") + n, this);
        place(chkDO[i], qPrintable(QStringLiteral("chkDO") + n), 168 + 48 * i, 344, 49, 17);
        chkDO[i]->setFont(small);
    }

    btnProcess = button(this, "btnProcess", {8, 368, 305, 33}, QStringLiteral("&Process DIDO"),
                        Picture::Process, {32, 20});
    btnAll = button(this, "btnAll", {320, 368, 33, 33}, QString(), Picture::All, {16, 16});

    gbDefault = new QGroupBox(QStringLiteral("Factory Setting"), this);
    place(gbDefault, "gbDefault", 360, 4, 193, 325);
    pcDefault = new QTabWidget(gbDefault);
    place(pcDefault, "pcDefault", 6, 26, 182, 294);
    pcDefault->setFont(WindowFont(scaled(16), false));
    pcDefault->setDocumentMode(true);
    // No parent here; addTab gives it pcDefault.
    tsDefault = new QWidget;
    tsDefault->setObjectName(QStringLiteral("tsDefault"));
    pcDefault->addTab(tsDefault, QStringLiteral("Default"));
    btnFactory = new QToolButton(tsDefault);
    place(btnFactory, "btnFactory", 4, 6, 165, 243);
    btnFactory->setText(QStringLiteral("(Factory &Default)"));
    btnFactory->setFont(WindowFont(scaled(16), true));
    btnFactory->setIcon(PictureIcon(Picture::Factory));
    btnFactory->setIconSize(QSize(100, 50) * m_scale);
    btnFactory->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);

    btnEng = new QPushButton(QStringLiteral("English"), this);
    place(btnEng, "btnEng", 359, 336, 62, 24);
    btnEng->setFont(label);
    setColours(btnEng, Qt::red, palette().color(QPalette::Button));
    // setColours turned autoFill on; off again so only the red text changes.
    btnEng->setAutoFillBackground(false);
    btnGB = button(this, "btnGB", {426, 336, 62, 24}, QString(), Picture::ChineseGB, {34, 16});
    btnBIG5 =
        button(this, "btnBIG5", {492, 336, 62, 24}, QString(), Picture::ChineseBIG5, {34, 16});
    for (QPushButton *b : {btnEng, btnGB, btnBIG5})
        b->setAutoDefault(false);
    btnGB->setFont(small);
    btnBIG5->setFont(small);

    btnExit = new QPushButton(QStringLiteral("&Exit"), this);
    place(btnExit, "btnExit", 360, 368, 193, 33);
    btnExit->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    btnExit->setAutoDefault(false);

    pnVANTREL = panel(this, "pnVANTREL", {0, 405, 561, 21},
                      QStringLiteral("VANTREL Technology Corp.   ") + MakersWebAddress);
    pnVANTREL->setFont(small);
    setColours(pnVANTREL, Qt::white, FooterPurple);

    // Ticks every 200 ms into tmrBusyTimer once started.
    tmrBusy = new TTimer(this);
    tmrBusy->setObjectName(QStringLiteral("tmrBusy"));
    tmrBusy->setInterval(200);
}

void TfrmModule::setTabOrder()
{
    const QList<QWidget *> order{btnScan,  sbID,       btnID,    cmbBaudRate, btnBaudRate, cmbMode,
                                 btnMode,  btnProcess, btnExit,  pcDefault,   btnFactory,  btnEng,
                                 btnGB,    btnBIG5,    chkDO[0], chkDO[1],    chkDO[3],    chkDO[2],
                                 chkDI[0], chkDI[1],   chkDI[2], chkDI[3],    chkLock,     btnAll};
    // Links each adjacent pair, so Tab follows the list from btnScan to btnAll.
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void TfrmModule::connectHandlers()
{
    const std::pair<QAbstractButton *, void (TfrmModule::*)()> clicks[] = {
        {btnScan, &TfrmModule::btnScanClick},
        {btnID, &TfrmModule::btnIDClick},
        {btnBaudRate, &TfrmModule::btnBaudRateClick},
        {btnMode, &TfrmModule::btnModeClick},
        {btnFactory, &TfrmModule::btnFactoryClick},
        {btnProcess, &TfrmModule::btnProcessClick},
        {btnAll, &TfrmModule::btnAllClick},
        {btnEng, &TfrmModule::btnEngClick},
        {btnGB, &TfrmModule::btnGBClick},
        {btnBIG5, &TfrmModule::btnBIG5Click},
    };
    for (const auto &[control, handler] : clicks)
        connect(control, &QAbstractButton::clicked, this, [this, h = handler] { handle(h); });
    // Not work of its own: a close from Exit is carried out at once.
    connect(btnExit, &QAbstractButton::clicked, this, &TfrmModule::btnExitClick);
    connect(sbID, &QScrollBar::valueChanged, this, &TfrmModule::sbIDChange);
    connect(tmrBusy, &QTimer::timeout, this, &TfrmModule::tmrBusyTimer);
}

void TfrmModule::handle(void (TfrmModule::*handler)())
{
    // The scope spans the whole handler, a live loop included; its destructor, run after the
    // catch, may close the window.
    WorkScope work(*this);
    try {
        (this->*handler)();
    } catch (const std::exception &e) {
        // The exception's text goes to a message box, and the handler's work ends there.
        QMessageBox::critical(this, QApplication::applicationName(),
                              QString::fromLocal8Bit(e.what()));
    }
}

void TfrmModule::FormCreate()
{
    // Loads the stored settings, then clears both flags whatever was loaded, then shows the
    // remembered setting in the list.
    m_settings.LoadSettings(m_state);
    m_state.ProcessRunning = false;
    m_state.ModuleFound = false;
    cmbBaudRate->setCurrentIndex(ListIndexOfRememberedSetting(m_state));
    cmbMode->setCurrentIndex(0);
}

void TfrmModule::sbIDChange()
{
    // Two digits: 7 shows as "07".
    pnID->setText(QString::asprintf("%02d", sbID->value()));
}

void TfrmModule::btnExitClick()
{
    close();
}

ModulePlace TfrmModule::rememberedPlace() const
{
    return RememberedPlace(m_state);
}

// Each click turns the controls into the workflow's request as they are now; the workflow
// reads nothing back from them but the output boxes, which the live loop reads for every
// cycle.

void TfrmModule::btnScanClick()
{
    // The lock box's state is read now; the search limits are the defaults.
    m_workflows.run(ScanModule, *this, ScanRequest{chkLock->isChecked(), ScanLimits{}});
}

void TfrmModule::btnIDClick()
{
    m_workflows.run(SetModuleId, *this, IdRequest{rememberedPlace(), pnID->text()});
}

void TfrmModule::btnBaudRateClick()
{
    m_workflows.run(SetModuleBaudRate, *this,
                    SettingRequest{rememberedPlace(), cmbBaudRate->currentIndex()});
}

void TfrmModule::btnModeClick()
{
    FourFlags polarity{};
    // DI1 to DI4 become the four flags in order.
    for (int i = 0; i < 4; ++i)
        polarity[i] = chkDI[i]->isChecked();
    // Index 0 is "Hold(default)", any other index Normal.
    const OutputMode mode = cmbMode->currentIndex() == 0 ? OutputMode::Hold : OutputMode::Normal;
    m_workflows.run(SetModuleMode, *this, ModeRequest{rememberedPlace(), mode, polarity});
}

void TfrmModule::btnFactoryClick()
{
    m_workflows.run(SetFactoryDefault, *this, FactoryRequest{rememberedPlace()});
}

void TfrmModule::btnProcessClick()
{
    m_workflows.run(ProcessModule, *this, LiveRequest{rememberedPlace()});
}

void TfrmModule::btnAllClick()
{
    m_workflows.allOutputs(*this);
}

void TfrmModule::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Restoring a minimised window is a show as well; only a real one relabels.
    if (!event->spontaneous())
        FormShow();
}

void TfrmModule::keyPressEvent(QKeyEvent *event)
{
    // Enter starts a scan unless a button has the focus, which then takes it itself.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        QWidget *focused = focusWidget();
        if (qobject_cast<QPushButton *>(focused) || qobject_cast<QToolButton *>(focused))
            static_cast<QAbstractButton *>(focused)->click();
        else
            btnScan->click();
        return;
    }
    // Other keys are handled as usual.
    QWidget::keyPressEvent(event);
}

void TfrmModule::closeEvent(QCloseEvent *event)
{
    // With no work in hand the close goes through at once.
    if (!isWorking()) {
        event->accept();
        return;
    }
    // A close from outside while work is in hand: the live loop is asked to end, a scan
    // to stop at its next exchange, a setting operation to finish (it is short and
    // must not leave the module half set); the window closes once the port is closed.
    m_closeRequested = true;
    // The loop is ended both through the shared flag and through the workflows, StopRequested
    // stops a scan at its next exchange, and ignoring keeps the window until closeIfAskedAndIdle.
    m_state.ProcessRunning = false;
    m_workflows.stopLiveLoop();
    m_state.StopRequested = true;
    event->ignore();
}

TfrmModule::WorkScope::WorkScope(TfrmModule &window) : m_window(window)
{
    // Nests: a handler run during another adds one more.
    ++m_window.m_workDepth;
}

TfrmModule::WorkScope::~WorkScope()
{
    --m_window.m_workDepth;
    // Only when the depth falls back to idle does a remembered close go ahead.
    m_window.closeIfAskedAndIdle();
}

void TfrmModule::closeIfAskedAndIdle()
{
    if (m_closeRequested && !isWorking()) {
        // Cleared first, so the posted close passes closeEvent once and work started later is not
        // stopped at once.
        m_closeRequested = false;
        m_state.StopRequested = false;
        // After the handler has returned, so that nothing of it outlives the window.
        QTimer::singleShot(0, this, &QWidget::close);
    }
}
