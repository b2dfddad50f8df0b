// The workflows through the real window, offscreen, against a simulated module.

#include "frm_module.h"
#include "shape_widget.h"
#include "program_run.h"
#include "simulated_ports.h"

#include <QCheckBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <unistd.h>

namespace {

// The window on simulated ports, with a tone that only counts.
class Station
{
public:
    // Members are built in declaration order, not initialiser order: ports comes first, so the
    // config folder under it exists for settings, and window comes last, after the workflows and
    // the port taken from them. The tone callback only records each frequency and drops its second
    // argument.
    Station()
        : settings(ports.configFolder() + QStringLiteral("/VANTREL/Morvale.reg")),
          workflows(state, messages, settings, ports.portMap(), LinkServices::system(),
                    [this](int hz, int) { tones << hz; }),
          port(workflows.port()), window(state, messages, settings, workflows)
    {
        // Shown at once, so every test starts with FormShow having run and the controls taking
        // mouse and key events.
        window.show();
    }

    // Looks a control up by the object name createControls gave it; a wrong name or type gives
    // null, and the next call on it crashes the test instead of failing it.
    template <typename T = QWidget> T *control(const char *name)
    {
        return window.findChild<T *>(QLatin1String(name));
    }
    void click(const char *name)
    {
        // A real left click emits clicked, so the handler runs synchronously and the call returns
        // only when the workflow has ended, a live loop included.
        QTest::mouseClick(control<QAbstractButton>(name), Qt::LeftButton);
    }
    QString text(const char *name) { return control<QLabel>(name)->text(); }

    SimulatedPorts ports;
    MessageTable messages;
    SharedState state;
    StoredSettings settings;
    // One entry per tone the workflows asked for, in order.
    QList<int> tones;
    Workflows workflows;
    PortAccess &port;
    TfrmModule window;
};

} // namespace

class WindowWorkflowsTest : public QObject
{
    Q_OBJECT

private slots:
    void scanFillsTheWindow();
    void setIdAndBaudRateFromTheControls();
    void enterStartsAScan();
    void modeAndFactoryDefault();
    void liveLoopStoppedBy_data();
    void liveLoopStoppedBy();
    void closeDuringTheLiveLoop();
    void closeDuringAScan();
    void permissionFailureInTheTooltip();
    void deviceThatWentAwayInTheTooltip();
    void searchSkipsAPortAnotherProgramHolds();
    void everyFactIsShownAndReported();
    void whatTheModuleSentIsShownAsSent();
};

void WindowWorkflowsTest::scanFillsTheWindow()
{
    Station s;
    ModuleState module;
    module.id = "23";
    module.serialNo = "AB123456";
    module.version = "02.10-07";
    module.holdMode = false;
    // The flags are read in order: "0110" leaves chkDI1 clear and checks chkDI2 and chkDI3, as
    // asserted below, and holdMode false shows as cmbMode index 1.
    module.polarity = "0110" + QByteArray(12, '0');
    // A module on port 4 at setting index 5; the message then names COM #4.
    s.ports.addModule(4, 5, module);

    s.click("btnScan");

    QCOMPARE(s.text("pnMsg"), QStringLiteral("Get Module Info Ok. (COM : #4)"));
    QCOMPARE(s.text("pnSerial"), QStringLiteral("S/N : AB123456"));
    QCOMPARE(s.text("pnVersion"), QStringLiteral("VER : 02.10-07"));
    QCOMPARE(s.text("pnID"), QStringLiteral("23"));
    QCOMPARE(s.control<QScrollBar>("sbID")->value(), 23);
    QCOMPARE(s.control<QComboBox>("cmbMode")->currentIndex(), 1);
    QVERIFY(!s.control<QCheckBox>("chkDI1")->isChecked());
    QVERIFY(s.control<QCheckBox>("chkDI2")->isChecked());
    QVERIFY(s.control<QCheckBox>("chkDI3")->isChecked());
    QCOMPARE(s.control<TShape>("shComm")->brushColor(), QColor(255, 255, 0));
    // One 1000 Hz tone for the one scan.
    QCOMPARE(s.tones, QList<int>{1000});
    // After the scan the window is usable again: enabled, no override cursor, busy timer stopped.
    QVERIFY(s.window.isEnabled());
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(!s.window.findChild<QTimer *>(QStringLiteral("tmrBusy"))->isActive());
    QVERIFY(s.state.ModuleFound);
}

void WindowWorkflowsTest::setIdAndBaudRateFromTheControls()
{
    Station s;
    SimulatedModule &module = s.ports.addModule(2, 5);
    s.click("btnScan");
    QVERIFY(s.state.ModuleFound);

    // Setting 57 makes sbIDChange write "57" into pnID, which is what btnIDClick sends.
    s.control<QScrollBar>("sbID")->setValue(57);
    s.click("btnID");
    QCOMPARE(s.text("pnMsg"), QStringLiteral("Set Module ID Ok"));
    QCOMPARE(module.state().id, QByteArray("57"));

    s.control<QComboBox>("cmbBaudRate")->setCurrentIndex(8);
    s.click("btnBaudRate");
    QCOMPARE(s.text("pnMsg"), QStringLiteral("Set Module BaudRate Ok"));
    // Polls until the simulated module reports index 8, or the timeout passes.
    QTRY_COMPARE(module.state().settingIndex, 8);
    // Index 8 of the list is the setting "57600,n,8,1", and the shared state keeps it for the next
    // scan.
    QCOMPARE(s.state.ScanBaudRate, QStringLiteral("57600,n,8,1"));

    // The next scan finds it at the remembered port with the new setting.
    s.click("btnScan");
    QCOMPARE(s.text("pnMsg"), QStringLiteral("Get Module Info Ok. (COM : #2)"));
    QCOMPARE(s.text("pnID"), QStringLiteral("57"));
    // Four actions, four 1000 Hz tones.
    QCOMPARE(s.tones, (QList<int>{1000, 1000, 1000, 1000}));
}

void WindowWorkflowsTest::enterStartsAScan()
{
    Station s;
    s.ports.addModule(9, 5);
    // Key events reach only the active window, so the test waits for it before pressing Return.
    QVERIFY(QTest::qWaitForWindowActive(&s.window));
    // The focus is on the scroll bar, not a button, so keyPressEvent answers Return by clicking
    // btnScan.
    s.control("sbID")->setFocus();
    QTest::keyClick(s.control("sbID"), Qt::Key_Return);
    QCOMPARE(s.text("pnMsg"), QStringLiteral("Get Module Info Ok. (COM : #9)"));
}

void WindowWorkflowsTest::modeAndFactoryDefault()
{
    Station s;
    SimulatedModule &module = s.ports.addModule(3, 5);
    s.click("btnScan");
    s.control<QComboBox>("cmbMode")->setCurrentIndex(1);
    s.control<QCheckBox>("chkDI2")->setChecked(true);
    s.click("btnMode");
    QCOMPARE(s.text("pnMsg"), QStringLiteral("Set Module Mode Ok"));
    QVERIFY(!module.state().holdMode);
    QCOMPARE(module.state().polarity, "0100" + QByteArray(12, '0'));

    s.control<QScrollBar>("sbID")->setValue(12);
    s.click("btnFactory");
    QCOMPARE(s.text("pnMsg"), QStringLiteral("Set Factory Default Ok"));
    QCOMPARE(s.text("pnID"), QStringLiteral("01"));
    QCOMPARE(s.control<QComboBox>("cmbMode")->currentIndex(), 0);
    QVERIFY(!s.control<QCheckBox>("chkDI2")->isChecked());
    QVERIFY(module.state().holdMode);
    QCOMPARE(module.state().polarity, QByteArray(16, '0'));
}

void WindowWorkflowsTest::liveLoopStoppedBy_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("a second click") << "click";
    QTest::newRow("the Space key") << "space";
}

void WindowWorkflowsTest::liveLoopStoppedBy()
{
    QFETCH(QString, how);
    Station s;
    SimulatedModule &module = s.ports.addModule(5, 5);
    // Contact pattern "0010" should light the third input lamp while the loop runs.
    module.setContacts("0010");
    s.click("btnScan");
    QVERIFY(s.state.ModuleFound);
    auto *process = s.control<QPushButton>("btnProcess");
    // DO4 checked asks for output pattern "0001"; the loop reads the boxes each cycle.
    s.control<QCheckBox>("chkDO4")->setChecked(true);

    QStringList disabledDuringTheLoop;
    QStringList enabledDuringTheLoop;
    QColor di3Lamp;
    QString caption;
    QWidget *focusedDuringTheLoop = nullptr;
    // The click below runs the live loop and returns only when it ends, so this timer fires inside
    // the loop, 300 ms in: it records the controls, the DI3 lamp and the caption mid-loop, then
    // sends the stop by the same means as the start.
    QTimer::singleShot(300, [&] {
        for (QWidget *w : s.window.findChildren<QWidget *>()) {
            // Only the window's own controls, by their design names (btnScan, chkDI1 ...).
            if (w->objectName().isEmpty() || !w->objectName().at(0).isLower() ||
                w->objectName().startsWith(u"qt_"))
                continue;
            (w->isEnabledTo(&s.window) ? enabledDuringTheLoop : disabledDuringTheLoop)
                << w->objectName();
        }
        di3Lamp = s.control<TShape>("shDI3")->brushColor();
        caption = process->text();
        // The window itself stays enabled; only its controls are disabled, so the stop can still
        // reach the button.
        QVERIFY(s.window.isEnabled());
        // The button keeps the keyboard focus it had when the loop started.
        focusedDuringTheLoop = s.window.focusWidget();
        if (how == u"click")
            QTest::mouseClick(process, Qt::LeftButton);
        else
            QTest::keyClick(process, Qt::Key_Space);
    });
    if (how == u"click") {
        QTest::mouseClick(process, Qt::LeftButton);
    } else {
        // A key event needs an active window and the focus on the button.
        QVERIFY(QTest::qWaitForWindowActive(&s.window));
        process->setFocus();
        QTest::keyClick(process, Qt::Key_Space);
    }

    QCOMPARE(caption, QStringLiteral("Cancel Process Module(Space Key)"));
    if (how == u"space")
        QCOMPARE(focusedDuringTheLoop, process);
    QCOMPARE(di3Lamp, QColor(255, 255, 0));
    disabledDuringTheLoop.sort();
    // The controls expected disabled, sorted like the recorded list so the comparison ignores
    // creation order.
    QStringList eleven{"btnExit", "btnScan", "btnFactory", "btnID", "btnBaudRate", "btnMode",
                       "gbDefault", "btnEng", "btnGB", "btnBIG5", "gbNONC",
                       // inside the two groups
                       "pcDefault", "tsDefault", "chkDI1", "chkDI2", "chkDI3", "chkDI4"};
    eleven.sort();
    QCOMPARE(disabledDuringTheLoop, eleven);
    // These stay usable during the loop: the stop, the output boxes and the ID and setting
    // controls.
    for (const char *usable : {"btnProcess", "btnAll", "chkDO1", "chkDO4", "cmbBaudRate", "sbID"})
        QVERIFY2(enabledDuringTheLoop.contains(QLatin1String(usable)), usable);

    // The module keeps the last output pattern written, "0001", although chkDO4 is cleared after
    // the loop.
    QCOMPARE(module.state().outputs, QByteArray("0001"));
    // After the loop: caption back, lamp white, DO4 cleared, controls enabled again, flag off,
    // port closed.
    QCOMPARE(process->text(), QStringLiteral("Process Module"));
    QCOMPARE(s.control<TShape>("shComm")->brushColor(), QColor(255, 255, 0));
    QCOMPARE(s.control<TShape>("shDI3")->brushColor(), QColor(255, 255, 255));
    QVERIFY(!s.control<QCheckBox>("chkDO4")->isChecked());
    QVERIFY(s.control("btnExit")->isEnabled() && s.control("gbNONC")->isEnabled());
    QVERIFY(!s.state.ProcessRunning);
    QVERIFY(!s.port.IsOpen());
    // Two tones in all, the first from the scan.
    QCOMPARE(s.tones, (QList<int>{1000, 1000}));
}

void WindowWorkflowsTest::closeDuringTheLiveLoop()
{
    Station s;
    SimulatedModule &module = s.ports.addModule(6, 5);
    s.click("btnScan");
    bool visibleAfterClose = false;
    bool portOpenAfterClose = false;
    // 250 ms into the loop a close is asked for; closeEvent ignores it while the loop runs.
    QTimer::singleShot(250, [&] {
        // As from the window manager: the loop is asked to end, the window waits.
        s.window.close();
        visibleAfterClose = s.window.isVisible();
        portOpenAfterClose = s.port.IsOpen();
    });
    s.click("btnProcess");
    // Right after the close the window was still shown and the port still open: the close waits
    // for the loop.
    QVERIFY(visibleAfterClose);
    QVERIFY(portOpenAfterClose);
    QVERIFY(!s.port.IsOpen());
    QVERIFY(!s.state.ProcessRunning);
    // The close is posted with a zero timer after the handler returns, so the test polls for it.
    QTRY_VERIFY(!s.window.isVisible());
    // The port can be had again: it was closed, not abandoned.
    QVERIFY(s.port.OpenPort(6, QStringLiteral("19200,e,8,1")));
    s.port.ClosePort();
    QVERIFY(!module.hasVanished());
}

void WindowWorkflowsTest::closeDuringAScan()
{
    // Sixteen silent ports take a locked search about five seconds; a close from
    // outside ends it at the exchange it is in, stores nothing, and closes the window.
    Station s;
    QList<SimulatedModule *> silent;
    // Sixteen ports that never answer.
    for (int port = 1; port <= 16; ++port)
        silent << &s.ports.addSilentPort(port);
    // The close arrives 250 ms into the search.
    QTimer::singleShot(250, [&] { s.window.close(); });
    const qint64 ms = MeasureMs([&] { s.click("btnScan"); });
    // The click must return within 400 ms of the close, far short of a full search.
    QVERIFY2(ms < 250 + 400, qPrintable(QString::number(ms)));
    QVERIFY(!s.port.IsOpen());
    QTRY_VERIFY(!s.window.isVisible());
    // No settings file was written: a stopped scan stores nothing.
    QVERIFY(!QFile::exists(s.ports.configFolder() + QStringLiteral("/VANTREL/Morvale.reg")));
    QVERIFY(s.tones.isEmpty());
    // The last port was never asked.
    QVERIFY(silent.last()->trace().isEmpty());
    // Nothing else was tried once the close had come.
    QTest::qWait(200);
    int requests = 0;
    for (const SimulatedModule *port : silent)
        requests += int(port->trace().size());
    QVERIFY2(requests <= 3, qPrintable(QString::number(requests)));
}

void WindowWorkflowsTest::permissionFailureInTheTooltip()
{
    // Root opens every device: as root the test gives COM3's device to group dialout and
    // runs itself again as nobody, in no group, on that ports folder.
    const QString preparedPorts = qEnvironmentVariable("TX4040_TEST_PORTS_FOLDER");
    // As root the test starts its own binary unprivileged on this one test, passing the prepared
    // ports folder and the offscreen platform through the environment, and judges only the child's
    // exit code, with its merged output as the failure text.
    if (::geteuid() == 0) {
        SimulatedPorts ports;
        QVERIFY(CloseToUnprivileged(ports, ports.addModule(3).devicePath()));
        QProcess nobody;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TX4040_TEST_PORTS_FOLDER"), ports.portsFolder());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        nobody.setProcessEnvironment(environment);
        nobody.setProcessChannelMode(QProcess::MergedChannels);
        QStringList command = Unprivileged(QCoreApplication::applicationFilePath(),
                                           {QStringLiteral("permissionFailureInTheTooltip")});
        nobody.start(command.takeFirst(), command);
        QVERIFY(nobody.waitForFinished(30000));
        QVERIFY2(nobody.exitCode() == 0, nobody.readAll().constData());
        return;
    }

    // Anyone else: a device closed to its own owner.
    std::optional<SimulatedPorts> ownPorts;
    QString portsFolder = preparedPorts;
    if (portsFolder.isEmpty()) {
        ownPorts.emplace();
        portsFolder = ownPorts->portsFolder();
        QVERIFY(CloseToUnprivileged(*ownPorts, ownPorts->addModule(3).devicePath()));
    }
    // The device path behind COM3, to be matched in the tooltip.
    const QString device = PortMap(portsFolder).mappedPath(3);
    QTemporaryDir config;
    MessageTable messages;
    SharedState state;
    StoredSettings settings(config.path() + QStringLiteral("/Morvale.reg"));
    // Built by hand instead of with Station, to use the given ports folder and a temporary
    // settings folder; the tone callback does nothing.
    Workflows workflows(state, messages, settings, PortMap(portsFolder), LinkServices::system(),
                        [](int, int) {});
    TfrmModule window(state, messages, settings, workflows);
    window.show();
    QTest::mouseClick(window.findChild<QAbstractButton *>(QStringLiteral("btnScan")),
                      Qt::LeftButton);

    const QLabel *message = window.findChild<QLabel *>(QStringLiteral("pnMsg"));
    QCOMPARE(message->text(), QStringLiteral("Module Not Find"));
    const QString reason = message->toolTip();
    QVERIFY2(reason.contains(QStringLiteral("COM3 (%1): permission denied: ").arg(device)),
             qPrintable(reason));
    // The group hint is checked only in the child the root run prepared, where the device was
    // given to group dialout.
    if (!preparedPorts.isEmpty())
        QVERIFY2(reason.contains(QStringLiteral("belongs to group dialout, which you are not in: "
                                                "add yourself to group dialout and log in again")),
                 qPrintable(reason));
}

void WindowWorkflowsTest::deviceThatWentAwayInTheTooltip()
{
    Station s;
    SimulatedModule &module = s.ports.addModule(2, 5);
    s.click("btnScan");
    QVERIFY(s.state.ModuleFound);
    // The adapter is pulled out as the module hears the new ID.
    module.addFault(*ParseFault(QStringLiteral("hang-up@B00C")));
    s.click("btnID");

    QCOMPARE(s.text("pnMsg"), QStringLiteral("Set Module ID Error"));
    // The tooltip names the port, its device path and that it went away.
    QCOMPARE(s.window.findChild<QLabel *>(QStringLiteral("pnMsg"))->toolTip(),
             QStringLiteral("COM2 (%1) went away").arg(module.devicePath()));
}

void WindowWorkflowsTest::searchSkipsAPortAnotherProgramHolds()
{
    // tx4040 watch holds COM2 for its whole run: the window's search passes it by as a
    // port it cannot open, and says who holds it only in the tooltip.
    Station s;
    s.ports.addModule(2, 5);
    // The remembered place is port 2 at setting index 5, so the scan goes to COM2, which the other
    // program holds.
    SharedState place;
    place.ScanCommNo = 2;
    place.ScanBaudRateNo = 5;
    place.ScanBaudRate = QStringLiteral("19200,e,8,1");
    s.settings.SaveScanSettings(place);
    QProcess watch;
    StartProgram(watch, QStringLiteral("tx4040"), {QStringLiteral("watch")});
    // Waits up to 10 s for the program's first output line before scanning.
    QTRY_VERIFY_WITH_TIMEOUT(watch.canReadLine(), 10000);

    s.click("btnScan");
    QCOMPARE(s.text("pnMsg"), QStringLiteral("Module Not Find"));
    const QString reason = s.control<QLabel>("pnMsg")->toolTip();
    QVERIFY2(
        reason.contains(QStringLiteral("busy: held by tx4040 (PID %1)").arg(watch.processId())),
        qPrintable(reason));
    // The failed scan leaves the window enabled.
    QVERIFY(s.window.isEnabled());
    ::kill(pid_t(watch.processId()), SIGTERM);
    // SIGTERM should end the program with exit code 0.
    QVERIFY(watch.waitForFinished(10000));
    QCOMPARE(watch.exitCode(), 0);
}

void WindowWorkflowsTest::everyFactIsShownAndReported()
{
    // Each fact of the module's list, in the window after a scan and in info --json, as
    // the module reports it.
    Station s;
    ModuleState state;
    state.id = "42";
    state.serialNo = "ZX987654";
    state.version = "03.01-11";
    state.holdMode = false;
    // "1001" checks chkDI1 and chkDI4, as asserted at the end.
    state.polarity = "1001" + QByteArray(12, '0');
    s.ports.addModule(4, 5, state);
    s.click("btnScan");
    QVERIFY(s.state.ModuleFound);
    // The facts as expected, built by hand to match the module's state.
    ModuleFacts reported;
    reported.id = QStringLiteral("42");
    reported.serialNo = QStringLiteral("ZX987654");
    reported.version = QStringLiteral("03.01-11");
    reported.mode = OutputMode::Normal;
    reported.polarity = FourFlags{true, false, false, true};

    const ProgramRun info =
        RunProgram(QStringLiteral("tx4040"), {QStringLiteral("info"), QStringLiteral("--json")});
    QCOMPARE(info.exitCode, 0);
    // The first module of the "modules" array; if the array is empty the object is empty and the
    // comparisons below fail.
    const QJsonObject module = QJsonDocument::fromJson(info.output)
                                   .object()
                                   .value(QStringLiteral("modules"))
                                   .toArray()
                                   .first()
                                   .toObject();
    QStringList shown;
    for (const QLabel *label : s.window.findChildren<QLabel *>())
        shown << label->text();
    // For each row the JSON value must equal the row's text; a row with a panel must also have its
    // panel text among the labels, with the message table's caption when labelRow is not negative.
    for (const FactRow &row : ModuleFactRows) {
        const QString value = row.text(reported);
        QCOMPARE(module.value(QLatin1String(row.jsonKey)).toString(), value);
        // A fact with a panel shows there; the others are shown by controls.
        if (*row.blank) {
            const QString label = row.labelRow < 0 ? QString() : s.messages.text(row.labelRow, 0);
            QVERIFY2(shown.contains(PanelText(row, reported, label)), qPrintable(value));
        }
    }
    QCOMPARE(s.control<QComboBox>("cmbMode")->currentIndex(), 1);
    QVERIFY(s.control<QCheckBox>("chkDI1")->isChecked() &&
            s.control<QCheckBox>("chkDI4")->isChecked());
}

void WindowWorkflowsTest::whatTheModuleSentIsShownAsSent()
{
    // A serial number that reads as markup is shown character for character, not bold.
    Station s;
    s.ports.addModule(4, 5, ModuleWithSerial("<b>12345"));
    s.click("btnScan");
    const QLabel *serial = s.window.findChild<QLabel *>(QStringLiteral("pnSerial"));
    QCOMPARE(serial->text(), QStringLiteral("S/N : <b>12345"));
    // Drawn as markup, "<b>" would vanish and the label would be narrower than the plain string; a
    // size hint wider than its advance shows every character is laid out.
    QVERIFY(serial->sizeHint().width() >
            serial->fontMetrics().horizontalAdvance(QStringLiteral("S/N : <b>12345")));
}

QTEST_MAIN(WindowWorkflowsTest)
#include "test_window_workflows.moc"
