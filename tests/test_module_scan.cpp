// The scan against simulated modules and silent ports: which port and setting is tried
// when, what the window shows, what is stored and when, and how it ends.

#include "baud_rate_modes.h"
#include "frame_trace.h"
#include "module_scan.h"
#include "workflow_bench.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

namespace {

// Returns a list of count copies of text; times(2, "19200,e,8,1") is what a silent port hears at
// the default setting, two requests.
QStringList times(int count, const QString &text)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << text;
    return list;
}

// The traced time of the first request the module heard with that command.
qint64 heardAtMicros(const SimulatedModule &module, const QByteArray &command)
{
    for (const TraceEntry &entry : module.trace()) {
        // mid(1) skips the first byte of the received frame, so the command is matched from the
        // second byte on; when no request carried the command, the function returns -1.
        if (entry.event == u"rx" && entry.bytes.mid(1).startsWith(command))
            return entry.monotonicMicros;
    }
    return -1;
}

// A wall-clock moment, such as a file's modification time, on the trace's CLOCK_MONOTONIC
// (to within a millisecond).
qint64 monotonicMicrosOf(const QDateTime &wallClock)
{
    // Reads the offset between the wall clock and the trace's monotonic clock, both in
    // microseconds, once, now; subtracting it maps a wall-clock time onto the trace. For example,
    // a wall clock of 5,000,000 and a monotonic clock of 2,000,000 give an offset of 3,000,000, so
    // a file stamped 4,500 ms maps to 1,500,000. A clock step between the file's write and this
    // call would shift the result.
    const qint64 offset = QDateTime::currentMSecsSinceEpoch() * 1000 - MonotonicMicrosNow();
    return wallClock.toMSecsSinceEpoch() * 1000 - offset;
}

} // namespace

// Each test builds its own WorkflowBench and adds silent ports, simulated modules or links under
// the bench's ports folder before running the workflow.
class ModuleScanTest : public QObject
{
    Q_OBJECT

private slots:
    void firstRunTriesEveryPortAtTheDefault();
    void lockedSearchKeepsToTheRememberedIndex();
    void lockedSearchWithAnIndexOutsideTheList_data();
    void lockedSearchWithAnIndexOutsideTheList();
    void unlockedSearchTriesEverySetting();
    void findAtTheRememberedPlaceWritesNothing();
    void rememberedPlaceFailsButTheSearchFindsIt();
    void noPortOpens();
    void notFoundSaysWhichPortsWouldNotOpen();
    void notFoundInAnEmptyPortsFolder();
    void rememberedPlacePastTheSearch_data();
    void rememberedPlacePastTheSearch();
    void wrongLengthIsNoAnswer();
    void settingTheDriverIgnoresIsNoAnswer();
    void informationRead_data();
    void informationRead();
    void moduleIdAndScrollBar_data();
    void moduleIdAndScrollBar();
    void idThatIsNotDecimal();
    void modeAndPolarity_data();
    void modeAndPolarity();
};

void ModuleScanTest::firstRunTriesEveryPortAtTheDefault()
{
    WorkflowBench bench;
    SimulatedModule &com1 = bench.ports.addSilentPort(1);
    SimulatedModule &com5 = bench.ports.addSilentPort(5);
    SimulatedModule &com16 = bench.ports.addSilentPort(16);
    QCOMPARE(bench.state.ScanCommNo, 0);

    bench.run(ScanModule);

    // With nothing found, each silent port hears two requests at index 5, which is 19200,e,8,1.
    for (const SimulatedModule *silent : {&com1, &com5, &com16})
        QCOMPARE(WorkflowBench::requestSettings(*silent), times(2, "19200,e,8,1"));
    // Only the ports that opened were announced.
    QCOMPARE(bench.window.messages,
             (QStringList{"Scan Module ....", "Scan COM : #1", "Scan COM : #5", "Scan COM : #16",
                          "Module Not Find"}));
    // The search selects index 5 once for each number from COM1 to COM16, whether or not that port
    // opened.
    QCOMPARE(bench.window.baudSelections.mid(0, 16), QList<int>(16, 5));
    QCOMPARE(bench.window.baudIndex, 5);
    QCOMPARE(bench.window.lamp, LampColour::Red);
    QVERIFY(bench.window.events.contains("tone 300 300"));
    QVERIFY(!bench.state.ModuleFound);
    QVERIFY(!QFile::exists(bench.settingsPath()));
    // Busy mode is over, the tone follows the outcome, the cursor comes back last.
    const QStringList &events = bench.window.events;
    QVERIFY(events.indexOf("busy off") < events.indexOf("lamp red"));
    QVERIFY(events.indexOf("message Module Not Find") < events.indexOf("tone 300 300"));
    QCOMPARE(events.last(), QStringLiteral("hourglass off"));
    QVERIFY(!bench.window.busy && !bench.window.hourglass);
}

void ModuleScanTest::lockedSearchKeepsToTheRememberedIndex()
{
    WorkflowBench bench;
    // Index 7 is 38400,e,8,1. With the list locked, as it is on a fresh bench, only that setting
    // is tried on each port.
    bench.state.ScanBaudRateNo = 7;
    SimulatedModule &com2 = bench.ports.addSilentPort(2);
    SimulatedModule &com9 = bench.ports.addSilentPort(9);
    bench.run(ScanModule);
    QCOMPARE(WorkflowBench::requestSettings(com2), times(2, "38400,e,8,1"));
    QCOMPARE(WorkflowBench::requestSettings(com9), times(2, "38400,e,8,1"));
    // The list shows index 7 throughout, and the default once nothing was found.
    QCOMPARE(bench.window.baudSelections.size(), 17);
    QCOMPARE(bench.window.baudSelections.mid(0, 16), QList<int>(16, 7));
    QCOMPARE(bench.window.baudSelections.last(), 5);
    QCOMPARE(bench.state.ScanBaudRateNo, 7);
}

void ModuleScanTest::lockedSearchWithAnIndexOutsideTheList_data()
{
    QTest::addColumn<int>("storedIndex");
    QTest::addColumn<QString>("storedMode");
    QTest::addColumn<int>("tried");
    // A stored index outside the list falls back on where the stored mode string sits in the list,
    // and on index 5 when the string is not in the list either. So 42 with 38400,e,8,1 gives 7, -1
    // with 9600,n,8,1 gives 2, and 12 with 38400,o,8,1 gives 5.
    QTest::newRow("index 42, mode string of the list") << 42 << "38400,e,8,1" << 7;
    QTest::newRow("index -1, mode string of the list") << -1 << "9600,n,8,1" << 2;
    QTest::newRow("index 12, mode string not of the list") << 12 << "38400,o,8,1" << 5;
}

void ModuleScanTest::lockedSearchWithAnIndexOutsideTheList()
{
    // The list and the locked search follow one rule: the list never jumps.
    QFETCH(int, storedIndex);
    QFETCH(QString, storedMode);
    QFETCH(int, tried);
    WorkflowBench bench;
    bench.state.ScanBaudRateNo = storedIndex;
    bench.state.ScanBaudRate = storedMode;
    // The module waits at the expected index, so it is found only if the search used that index.
    SimulatedModule &module = bench.ports.addModule(6, tried);
    bench.run(ScanModule);
    QVERIFY(bench.state.ModuleFound);
    QCOMPARE(WorkflowBench::requestSettings(module).first(), BaudRateModes().at(tried));
    // Every selection the list made is that same index, so the stored out-of-range value never
    // showed.
    QCOMPARE(bench.window.baudSelections, QList<int>(bench.window.baudSelections.size(), tried));
    QCOMPARE(bench.state.ScanBaudRateNo, tried);
    QCOMPARE(bench.storedState().ScanBaudRateNo, tried);
}

void ModuleScanTest::unlockedSearchTriesEverySetting()
{
    WorkflowBench bench;
    // Unlocked, each port is tried at every setting in list order, with two requests per setting.
    bench.window.locked = false;
    SimulatedModule &com1 = bench.ports.addSilentPort(1);
    SimulatedModule &module = bench.ports.addModule(2, 3);

    bench.run(ScanModule);

    QStringList everySetting;
    for (const QString &mode : BaudRateModes())
        everySetting << mode << mode;
    QCOMPARE(WorkflowBench::requestSettings(com1), everySetting);
    QCOMPARE(WorkflowBench::requestSettings(module).mid(0, 7), everySetting.mid(0, 7));
    // The module on COM2 answers its first request at index 3. That is its seventh request, since
    // indexes 0 to 2 took two each, and it went out at 9600,e,8,1.
    QCOMPARE(WorkflowBench::requestSettings(module).at(6), QStringLiteral("9600,e,8,1"));

    QCOMPARE(bench.state.ScanCommNo, 2);
    QCOMPARE(bench.state.ScanBaudRateNo, 3);
    QCOMPARE(bench.state.ScanBaudRate, QStringLiteral("9600,e,8,1"));
    const SharedState stored = bench.storedState();
    QCOMPARE(stored.ScanCommNo, 2);
    QCOMPARE(stored.ScanBaudRateNo, 3);
    QCOMPARE(stored.ScanBaudRate, QStringLiteral("9600,e,8,1"));
    // Stored at the moment of the answer: before the module was asked its version.
    const QDateTime storedAt = QFileInfo(bench.settingsPath()).lastModified();
    const qint64 versionAsked = heardAtMicros(module, "B00V");
    QVERIFY(versionAsked > 0);
    // The file's modification time, mapped onto the trace's clock, must come no later than the
    // moment the version request "B00V" was received.
    QVERIFY(monotonicMicrosOf(storedAt) <= versionAsked);

    QVERIFY(bench.state.ModuleFound);
    QCOMPARE(bench.window.message, QStringLiteral("Get Module Info Ok. (COM : #2)"));
    QCOMPARE(bench.window.lamp, LampColour::Yellow);
    QVERIFY(bench.window.events.contains("tone 1000 300"));
    QCOMPARE(bench.window.baudIndex, 3);
    QCOMPARE(bench.window.serial, QStringLiteral("S/N : TX040001"));
    QCOMPARE(bench.window.version, QStringLiteral("VER : 01.05-03"));
    QCOMPARE(bench.window.idPanel, QStringLiteral("01"));
}

void ModuleScanTest::findAtTheRememberedPlaceWritesNothing()
{
    WorkflowBench bench;
    // Remembered by an earlier run; a baud-rate change of this run may have moved the
    // setting in use since, and that is not stored either.
    bench.remember(4, 5, QStringLiteral("19200,e,8,1"));
    bench.state.ScanBaudRateNo = 9;
    bench.state.ScanBaudRate = QStringLiteral("57600,e,8,1");
    SimulatedModule &module = bench.ports.addModule(4, 9);
    QFile file(bench.settingsPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    const QDateTime modified = QFileInfo(file).lastModified();

    bench.run(ScanModule);

    QVERIFY(bench.state.ModuleFound);
    QCOMPARE(module.heardCommands().first(), QByteArray("B00B"));
    QCOMPARE(bench.window.messages.at(1), QStringLiteral("Scan COM : #4"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
    QCOMPARE(QFileInfo(file).lastModified(), modified);
    // The in-memory index stays 9 as well.
    QCOMPARE(bench.state.ScanBaudRateNo, 9);
}

void ModuleScanTest::rememberedPlaceFailsButTheSearchFindsIt()
{
    WorkflowBench bench;
    // The stored index and mode string disagree: the remembered place is tried with the
    // mode string, the locked search with the index.
    bench.remember(3, 7, QStringLiteral("19200,e,8,1"));
    // The module is at index 7 on COM3. The first three requests go out at the stored mode string,
    // 19200,e,8,1, and get no answer; the fourth uses index 7, 38400,e,8,1, where the module
    // answers, and that string replaces the stored one.
    SimulatedModule &module = bench.ports.addModule(3, 7);

    bench.run(ScanModule);

    QStringList expected = times(3, "19200,e,8,1");
    expected << "38400,e,8,1";
    QCOMPARE(WorkflowBench::requestSettings(module).mid(0, 4), expected);
    QVERIFY(bench.state.ModuleFound);
    QCOMPARE(bench.storedState().ScanBaudRate, QStringLiteral("38400,e,8,1"));
    QCOMPARE(bench.window.messages.mid(0, 3),
             (QStringList{"Scan Module ....", "Scan COM : #3", "Scan COM : #3"}));
}

void ModuleScanTest::noPortOpens()
{
    WorkflowBench bench;
    // The ports folder exists but names no port, and COM5 is remembered. No port is announced, and
    // the remembered COM5 stays stored after the failed search.
    QVERIFY(QDir().mkpath(bench.ports.portsFolder()));
    bench.remember(5, 5, QStringLiteral("19200,e,8,1"));
    bench.run(ScanModule);
    QCOMPARE(bench.window.messages, (QStringList{"Scan Module ....", "Module Not Find"}));
    QCOMPARE(bench.storedState().ScanCommNo, 5);
}

void ModuleScanTest::notFoundSaysWhichPortsWouldNotOpen()
{
    // COM2 names a regular file, COM6 a folder; the other numbers name nothing and
    // are not worth a word.
    WorkflowBench bench;
    const QString folder = bench.ports.portsFolder();
    QFile file(bench.ports.configFolder() + QStringLiteral("/notes.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // These are symbolic links named after ports: COM2 points to a regular file and COM6 to a
    // folder. Each gets one line in the explanation, in port order, with the path it points to.
    QVERIFY(QFile::link(file.fileName(), folder + QStringLiteral("/COM2")));
    QVERIFY(QFile::link(bench.ports.configFolder(), folder + QStringLiteral("/COM6")));
    bench.run(ScanModule);
    QCOMPARE(bench.window.message, QStringLiteral("Module Not Find"));
    QCOMPARE(
        bench.window.explanation.split(u'\n'),
        (QStringList{QStringLiteral("COM2 (%1): not a terminal").arg(file.fileName()),
                     QStringLiteral("COM6 (%1): not a terminal").arg(bench.ports.configFolder())}));
}

void ModuleScanTest::notFoundInAnEmptyPortsFolder()
{
    WorkflowBench bench;
    bench.run(ScanModule);
    QCOMPARE(bench.window.message, QStringLiteral("Module Not Find"));
    // When the ports folder holds no COM entry at all, the explanation names the folder itself.
    QVERIFY2(bench.window.explanation.contains(bench.ports.portsFolder() +
                                               QStringLiteral(" exists but names no COM port")),
             qPrintable(bench.window.explanation));
}

void ModuleScanTest::rememberedPlacePastTheSearch_data()
{
    QTest::addColumn<bool>("moduleThere");
    QTest::newRow("module on COM17") << true;
    QTest::newRow("nothing on COM17") << false;
}

void ModuleScanTest::rememberedPlacePastTheSearch()
{
    // A ports folder may name COM17 and higher; the search still covers COM1 to COM16.
    QFETCH(bool, moduleThere);
    WorkflowBench bench;
    bench.remember(17, 5, QStringLiteral("19200,e,8,1"));
    // With no module on COM17, opening the remembered port logs a warning. ignoreMessage keeps
    // that warning out of the output and makes the test fail if it is not logged.
    if (moduleThere)
        bench.ports.addModule(17, 5);
    else
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("COM17 cannot be opened"));
    // A silent COM1 gives the search a port to announce after COM17 fails.
    bench.ports.addSilentPort(1);
    bench.run(ScanModule);
    QCOMPARE(bench.state.ModuleFound, moduleThere);
    QCOMPARE(bench.window.messages.at(1),
             moduleThere ? QStringLiteral("Scan COM : #17") : QStringLiteral("Scan COM : #1"));
    QCOMPARE(bench.window.messages.last(), moduleThere
                                               ? QStringLiteral("Get Module Info Ok. (COM : #17)")
                                               : QStringLiteral("Module Not Find"));
    // COM17 stays stored in both cases: a find at the remembered place writes nothing, and a
    // failed search keeps what was stored.
    QCOMPARE(bench.storedState().ScanCommNo, 17);
}

void ModuleScanTest::wrongLengthIsNoAnswer()
{
    WorkflowBench bench;
    SimulatedModule &module = bench.ports.addModule(2);
    // Every identity reply has the wrong length. Both requests at the default setting are heard
    // and rejected, so the scan treats the port as giving no answer.
    module.addFault(Fault{FaultKind::WrongLength, "B00B", Fault::Always, 1, {}});
    bench.run(ScanModule);
    QCOMPARE(module.heardCommands(), QList<QByteArray>(2, "B00B"));
    QCOMPARE(bench.window.message, QStringLiteral("Module Not Find"));
}

void ModuleScanTest::settingTheDriverIgnoresIsNoAnswer()
{
    // An adapter whose driver takes even parity without a word and keeps none: the module,
    // at 9600,e,8,1, is never heard, but the search goes on through the settings without
    // parity, and the ending says why.
    WorkflowBench bench;
    bench.window.locked = false;
    SimConfig config;
    config.portNumber = 4;
    config.state.settingIndex = 3;
    // The module waits at index 3, 9600,e,8,1, behind a driver that accepts even parity without a
    // word and does not apply it.
    config.refusesParity = true;
    SimulatedModule &module = bench.ports.addModule(config);

    bench.run(ScanModule);

    QCOMPARE(bench.window.message, QStringLiteral("Module Not Find"));
    QCOMPARE(bench.window.explanation,
             QStringLiteral("COM4 (%1): the driver did not accept even parity")
                 .arg(module.devicePath()));
    // Nothing went out at a setting the driver did not take.
    QStringList withoutParity;
    // Index 0 and every second index after it are the settings without parity, such as 4800,n,8,1
    // at 0 and 115200,n,8,1 at 10. Each of these is tried twice, and the even-parity settings are
    // skipped without sending any request.
    for (int index = 0; index < BaudRateModeCount; index += 2)
        withoutParity << BaudRateModes().at(index) << BaudRateModes().at(index);
    QCOMPARE(WorkflowBench::requestSettings(module), withoutParity);
}

void ModuleScanTest::informationRead_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QList<QByteArray>>("heard"); // after the search's "B00B"
    QTest::addColumn<QString>("version");
    // After the search's identity request, the scan asks for version, mode and polarity, in that
    // order.
    QTest::newRow("all answered") << "" << true << QList<QByteArray>{"B00V", "B00G", "B00A"}
                                  << "VER : 01.05-03";
    // A missing version is asked for once more. After two misses nothing further is asked, and the
    // version panel shows the blank pattern.
    QTest::newRow("version missing once")
        << "no-reply@B00V*1" << true << QList<QByteArray>{"B00V", "B00G", "B00A"}
        << "VER : 01.05-03";
    QTest::newRow("version missing twice")
        << "no-reply@B00V*2" << false << QList<QByteArray>{} << "VER : __.__-__";
    // A failed mode or polarity read is not repeated. The mode miss stops the read before
    // polarity, and a polarity reply with a bad checksum is heard but rejected.
    QTest::newRow("mode fails: no second try")
        << "no-reply@B00G*1" << false << QList<QByteArray>{"B00V"} << "VER : 01.05-03";
    QTest::newRow("polarity fails: no second try")
        << "bad-checksum@B00A*1" << false << QList<QByteArray>{"B00V", "B00G", "B00A"}
        << "VER : 01.05-03";
}

void ModuleScanTest::informationRead()
{
    QFETCH(QString, fault);
    QFETCH(bool, found);
    QFETCH(QList<QByteArray>, heard);
    QFETCH(QString, version);
    WorkflowBench bench;
    SimulatedModule &module = bench.ports.addModule(7);
    if (!fault.isEmpty())
        module.addFault(*ParseFault(fault));

    bench.run(ScanModule);

    // The heard commands list only requests the module recorded, so a request dropped by a
    // no-reply fault is missing from them.
    QCOMPARE(module.heardCommands(), QList<QByteArray>{"B00B"} + heard);
    QCOMPARE(bench.state.ModuleFound, found);
    QCOMPARE(bench.window.message, found ? QStringLiteral("Get Module Info Ok. (COM : #7)")
                                         : QStringLiteral("Get Module Info Error. (COM : #7)"));
    QCOMPARE(bench.window.lamp, found ? LampColour::Yellow : LampColour::Red);
    QVERIFY(bench.window.events.contains(found ? "tone 1000 300" : "tone 300 300"));
    // What was read stays on the window, whatever the outcome.
    QCOMPARE(bench.window.serial, QStringLiteral("S/N : TX040001"));
    QCOMPARE(bench.window.idPanel, QStringLiteral("01"));
    QCOMPARE(bench.window.version, version);
    // The search found it, so its place is stored whatever the information read brought.
    QCOMPARE(bench.storedState().ScanCommNo, 7);
}

void ModuleScanTest::moduleIdAndScrollBar_data()
{
    QTest::addColumn<QByteArray>("id");
    QTest::addColumn<int>("positionBefore");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("panel");
    // An ID moves the scroll bar to its number, and ID 00 moves it to 1. Because a move rewrites
    // the panel from the new position, the panel keeps the ID only when the bar does not move: 00
    // with the bar at 50 ends at 1 with panel "01", while 00 with the bar already at 1 leaves the
    // panel at "00".
    QTest::newRow("07") << QByteArray("07") << 1 << 7 << "07";
    QTest::newRow("99") << QByteArray("99") << 1 << 99 << "99";
    QTest::newRow("00, scroll bar already at 1") << QByteArray("00") << 1 << 1 << "00";
    QTest::newRow("00, scroll bar elsewhere") << QByteArray("00") << 50 << 1 << "01";
    QTest::newRow("the position it already has") << QByteArray("42") << 42 << 42 << "42";
}

void ModuleScanTest::moduleIdAndScrollBar()
{
    QFETCH(QByteArray, id);
    QFETCH(int, positionBefore);
    QFETCH(int, position);
    QFETCH(QString, panel);
    WorkflowBench bench;
    ModuleState state;
    state.id = id;
    // The module is on COM1 at the default index 5, so the first request finds it.
    bench.ports.addModule(1, 5, state);
    bench.window.idPosition = positionBefore;
    bench.run(ScanModule);
    QVERIFY(bench.state.ModuleFound);
    QCOMPARE(bench.window.idPosition, position);
    QCOMPARE(bench.window.idPanel, panel);
}

void ModuleScanTest::idThatIsNotDecimal()
{
    WorkflowBench bench;
    ModuleState state;
    // ID "1A" is not a decimal number. The scan fails right after the identity request, asks
    // nothing else, and still clears busy mode and the hourglass.
    state.id = "1A";
    SimulatedModule &module = bench.ports.addModule(3, 5, state);
    bench.run(ScanModule);
    QVERIFY(!bench.state.ModuleFound);
    QCOMPARE(module.heardCommands(), QList<QByteArray>{"B00B"});
    QCOMPARE(bench.window.message, QStringLiteral("Get Module Info Error. (COM : #3)"));
    QCOMPARE(bench.window.lamp, LampColour::Red);
    QVERIFY(bench.window.events.contains("tone 300 300"));
    QVERIFY(!bench.window.busy && !bench.window.hourglass);
}

void ModuleScanTest::modeAndPolarity_data()
{
    QTest::addColumn<bool>("hold");
    QTest::addColumn<QByteArray>("polarity");
    QTest::addColumn<int>("modeIndex");
    QTest::addColumn<FourFlags>("boxes");
    // Hold maps to mode index 0 and Normal to 1; the first four polarity digits set the boxes DI1
    // to DI4.
    QTest::newRow("Hold, DI1 and DI3")
        << true << QByteArray("1010") << 0 << FourFlags{true, false, true, false};
    QTest::newRow("Normal, DI4") << false << QByteArray("0001") << 1
                                 << FourFlags{false, false, false, true};
}

void ModuleScanTest::modeAndPolarity()
{
    QFETCH(bool, hold);
    QFETCH(QByteArray, polarity);
    QFETCH(int, modeIndex);
    QFETCH(FourFlags, boxes);
    WorkflowBench bench;
    ModuleState state;
    state.holdMode = hold;
    state.polarity = polarity + QByteArray(12, '0');
    bench.ports.addModule(2, 5, state);
    // The window starts with the opposite mode and every box inverted, so the test passes only if
    // the scan changes each control.
    bench.window.mode = 1 - modeIndex;
    bench.window.polarityBoxes = {!boxes[0], !boxes[1], !boxes[2], !boxes[3]};
    bench.run(ScanModule);
    QCOMPARE(bench.window.mode, modeIndex);
    QCOMPARE(bench.window.polarityBoxes, boxes);
}

QTEST_GUILESS_MAIN(ModuleScanTest)
#include "test_module_scan.moc"
