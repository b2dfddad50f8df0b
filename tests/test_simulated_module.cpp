// The simulated module: its command handling, its faults, its line, and the
// tx4040-sim program around it.

#include "command_exchange.h"
#include "command_set.h"
#include "fault_plan.h"
#include "module_behaviour.h"
#include "link_bench.h"
#include "simulated_ports.h"
#include "unique_fd.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include <algorithm>
#include <csignal>

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>

namespace {

// Nanoseconds in one millisecond, for comparing against QElapsedTimer::nsecsElapsed; for a 16 ms
// tick the upper bound (16 + 2) * Ms is 18,000,000 ns.
constexpr qint64 Ms = 1'000'000;

// The simulator executable is looked for beside the test binary, so every test that starts a
// process needs both built into the same folder.
QString simProgram()
{
    // applicationDirPath needs the QCoreApplication that QTEST_GUILESS_MAIN creates, so this must
    // not run before main.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/tx4040-sim");
}

// A whole framed request, leading tab and closing carriage return included, for the tests that
// write to the line directly instead of going through CommandExchange; it is 8 characters long.
const QByteArray IdentityRequest = "\tB00B09\r";
// The 16 characters a module with default state sends back to IdentityRequest, compared byte for
// byte and used to work out wire time.
const QByteArray IdentityReply = "\n!01BTX04000161\r"; // the factory module's

// The device opened as a serial port, raw, at the setting.
UniqueFd openLine(const QString &device, const SimLineSetting &setting)
{
    // O_NOCTTY keeps the pseudo-terminal from becoming this process's controlling terminal, and
    // O_CLOEXEC keeps it out of child processes.
    UniqueFd line(::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY | O_CLOEXEC));
    termios t{};
    // The || stops early, so tcgetattr only runs on a valid descriptor; either failure gives back
    // an invalid UniqueFd, which callers check with isValid.
    if (!line.isValid() || ::tcgetattr(line.get(), &t) != 0)
        return {};
    ::cfmakeraw(&t);
    // cfmakeraw leaves the modem lines and receiver as they were, so CLOCAL and CREAD are set here
    // to ignore carrier and enable reading.
    t.c_cflag |= CLOCAL | CREAD;
    // 'n' leaves PARENB cleared by cfmakeraw; 'o' adds PARODD and any other letter gives even
    // parity.
    if (setting.parity != 'n')
        t.c_cflag |= PARENB | (setting.parity == 'o' ? PARODD : 0);
    // Only the six listed rates are mapped; any other value, 2400 for example, falls through to
    // B115200.
    const speed_t speed = setting.baud == 4800    ? B4800
                          : setting.baud == 9600  ? B9600
                          : setting.baud == 19200 ? B19200
                          : setting.baud == 38400 ? B38400
                          : setting.baud == 57600 ? B57600
                                                  : B115200;
    // The speed is set before tcsetattr so both directions change in the same call; TCSANOW
    // applies it without waiting for pending output.
    if (::cfsetspeed(&t, speed) != 0 || ::tcsetattr(line.get(), TCSANOW, &t) != 0)
        return {};
    return line;
}

// Up to count bytes, whatever has come when the time is up.
QByteArray readFor(int fd, qsizetype count, int timeoutMs)
{
    // Collects bytes until count have arrived or the deadline passes, so a short result means the
    // time ran out, and callers compare it whole against what they expect.
    QByteArray bytes;
    QDeadlineTimer deadline(timeoutMs, Qt::PreciseTimer);
    while (bytes.size() < count && !deadline.hasExpired()) {
        pollfd p{fd, POLLIN, 0};
        // A timeout or failed poll just loops back to the deadline check, and the wait shrinks
        // each round to what is left of timeoutMs.
        if (::poll(&p, 1, int(deadline.remainingTime())) <= 0)
            continue;
        char buffer[256];
        // The read never asks for more than is still missing, so with count 8 and 3 bytes in hand
        // it reads at most 5, and no byte of a later frame is taken.
        const ssize_t n =
            ::read(fd, buffer, std::min<qsizetype>(sizeof buffer, count - bytes.size()));
        if (n > 0)
            bytes.append(buffer, n);
    }
    return bytes;
}

// The bytes of every "tx" trace entry in trace order, that is what the module itself transmitted,
// leaving out received frames and echoes.
QList<QByteArray> sentFrames(const SimulatedModule &module)
{
    QList<QByteArray> frames;
    for (const TraceEntry &entry : module.trace()) {
        if (entry.event == u"tx")
            frames.append(entry.bytes);
    }
    return frames;
}

} // namespace

// QTest runs each private slot as a test, and a slot ending in _data supplies the rows its
// namesake is run once for.
class SimulatedModuleTest : public QObject
{
    Q_OBJECT

private slots:
    void commands_data();
    void commands();
    void polarityTurnsInputsAround();
    void faultTexts_data();
    void faultTexts();
    void baudRateChangeAnswersBeforeSwitching();
    void contactsFollowTheirSchedule();
    void faultCountsRunOut();
    void linkIsTheModulesOwn();
    void programRunsUntilSignalled();
    void programEndsWhenTheDeviceVanishes();
    void linkOfAKilledProgramIsTakenOver();
    void commandBesideTheModule_data();
    void commandBesideTheModule();
    void foldersItMadeGoWhenEmpty_data();
    void foldersItMadeGoWhenEmpty();
    void badOptionValues_data();
    void badOptionValues();
    void echoComesBeforeTheReply_data();
    void echoComesBeforeTheReply();
    void latencyTimerHoldsReplies_data();
    void latencyTimerHoldsReplies();
    void refusedParityReadsBackAsNone_data();
    void refusedParityReadsBackAsNone();
    void adapterOptions();
    void programSaysHowToReachIt();
};

// Each row is one command given to a fresh ModuleBehaviour in default state: id "01", hold mode
// on, polarity all zeros, outputs "0000", setting index 5.
void SimulatedModuleTest::commands_data()
{
    QTest::addColumn<QByteArray>("command");
    // An empty reply means the module stays silent; a '!' reply is acceptance and '?' refusal.
    QTest::addColumn<QByteArray>("reply"); // empty: silent
    QTest::addColumn<QByteArray>("id");
    QTest::addColumn<bool>("hold");
    QTest::addColumn<QByteArray>("polarity");
    QTest::addColumn<QByteArray>("outputs");
    QTest::addColumn<int>("newSetting"); // -1: none

    // Sixteen polarity flags, one per input, all '0' in the default state.
    const QByteArray zeros(16, '0');
    QTest::newRow("identity") << QByteArray("B00B") << QByteArray("!01BTX040001")
                              << QByteArray("01") << true << zeros << QByteArray("0000") << -1;
    QTest::newRow("version") << QByteArray("B00V") << QByteArray("!01V01.05-03") << QByteArray("01")
                             << true << zeros << QByteArray("0000") << -1;
    QTest::newRow("read mode") << QByteArray("B00G") << QByteArray("!01GH") << QByteArray("01")
                               << true << zeros << QByteArray("0000") << -1;
    // Setting mode S turns hold mode off, the only row where hold becomes false.
    QTest::newRow("set Normal") << QByteArray("B00GS") << QByteArray("!01GS") << QByteArray("01")
                                << false << zeros << QByteArray("0000") << -1;
    QTest::newRow("read polarity") << QByteArray("B00A") << "!01A" + zeros << QByteArray("01")
                                   << true << zeros << QByteArray("0000") << -1;
    QTest::newRow("set polarity") << QByteArray("B00A1010000000000000") << QByteArray("!01A")
                                  << QByteArray("01") << true << QByteArray("1010000000000000")
                                  << QByteArray("0000") << -1;
    // A polarity command needs all sixteen flags; two flags are refused and the stored polarity
    // stays zeros.
    QTest::newRow("polarity too short")
        << QByteArray("B00A10") << QByteArray("?01A") << QByteArray("01") << true << zeros
        << QByteArray("0000") << -1;
    // The new ID is taken only when the serial in the command matches the module's own; another
    // serial gets no reply and the ID stays "01", and ID 00 is refused.
    QTest::newRow("ID for its own serial")
        << QByteArray("B00CTX04000107") << QByteArray("!07C") << QByteArray("07") << true << zeros
        << QByteArray("0000") << -1;
    QTest::newRow("ID for another serial")
        << QByteArray("B00CTX04999907") << QByteArray() << QByteArray("01") << true << zeros
        << QByteArray("0000") << -1;
    QTest::newRow("ID 00") << QByteArray("B00CTX04000100") << QByteArray("?01C") << QByteArray("01")
                           << true << zeros << QByteArray("0000") << -1;
    // The baud code is one hex-like digit: '3' gives setting index 3, 'B' gives 11, and 'C' is
    // refused.
    QTest::newRow("baud code 3") << QByteArray("B00E3") << QByteArray("!01E") << QByteArray("01")
                                 << true << zeros << QByteArray("0000") << 3;
    QTest::newRow("baud code B") << QByteArray("B00EB") << QByteArray("!01E") << QByteArray("01")
                                 << true << zeros << QByteArray("0000") << 11;
    QTest::newRow("baud code C") << QByteArray("B00EC") << QByteArray("?01E") << QByteArray("01")
                                 << true << zeros << QByteArray("0000") << -1;
    // The reply to setting outputs carries the input states, here "0000", and not the outputs just
    // set.
    QTest::newRow("outputs") << QByteArray("B00F1010") << QByteArray("!01F0000") << QByteArray("01")
                             << true << zeros << QByteArray("1010") << -1;
    QTest::newRow("outputs not flags")
        << QByteArray("B00F10x0") << QByteArray("?01F") << QByteArray("01") << true << zeros
        << QByteArray("0000") << -1;
    QTest::newRow("unknown letter") << QByteArray("B00X") << QByteArray("?01X") << QByteArray("01")
                                    << true << zeros << QByteArray("0000") << -1;
    // A request with another leading letter is not for this module and gets no reply at all.
    QTest::newRow("not for this module") << QByteArray("A00B") << QByteArray() << QByteArray("01")
                                         << true << zeros << QByteArray("0000") << -1;
}

// Runs one commands_data row: one handle call, then the reply body and every state field are
// checked against the row.
void SimulatedModuleTest::commands()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, reply);
    QFETCH(QByteArray, id);
    QFETCH(bool, hold);
    QFETCH(QByteArray, polarity);
    QFETCH(QByteArray, outputs);
    QFETCH(int, newSetting);
    ModuleBehaviour module;
    const ModuleResponse response = module.handle(command);
    // value_or turns a missing body into an empty array, matching the rows where the module stays
    // silent.
    QCOMPARE(response.body.value_or(QByteArray()), reply);
    QCOMPARE(module.state().id, id);
    QCOMPARE(module.state().holdMode, hold);
    QCOMPARE(module.state().polarity, polarity);
    QCOMPARE(module.state().outputs, outputs);
    QCOMPARE(response.newSettingIndex.value_or(-1), newSetting);
    // Even when newSettingIndex is reported the state still holds index 5: handle only announces
    // the change, and switching is left until the reply has been sent.
    QCOMPARE(module.state().settingIndex, 5); // a new setting waits for the reply to go out
}

// Each contact is flipped where its polarity flag is '1': contacts 1010 with polarity 0110 give
// 1^0, 0^1, 1^1, 0^0, that is 1100, which the outputs reply carries.
void SimulatedModuleTest::polarityTurnsInputsAround()
{
    ModuleState state;
    state.contacts = "1010";
    state.polarity = "0110" + QByteArray(12, '0');
    ModuleBehaviour module(state);
    QCOMPARE(*module.handle("B00F0000").body, QByteArray("!01F1100"));
}

// Fault texts take the form kind, then optionally =value, @target and *count or *always; a count
// defaults to 1 and a late reply's value to 200.
void SimulatedModuleTest::faultTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("value");
    QTest::newRow("plain") << "no-reply" << true << int(FaultKind::NoReply) << QByteArray() << 1
                           << 0;
    QTest::newRow("for one command, once")
        << "no-reply@B00V*1" << true << int(FaultKind::NoReply) << QByteArray("B00V") << 1 << 0;
    QTest::newRow("late with a value, always")
        << "late=400*always" << true << int(FaultKind::LateReply) << QByteArray() << Fault::Always
        << 400;
    QTest::newRow("late by default")
        << "late" << true << int(FaultKind::LateReply) << QByteArray() << 1 << 200;
    QTest::newRow("shorter reply, three times")
        << "wrong-length=-1@B00B*3" << true << int(FaultKind::WrongLength) << QByteArray("B00B")
        << 3 << -1;
    // Rejected: an unknown kind, a count of 0, a value that is not a number, raw with no bytes,
    // and a target that is not a request's start or names an unknown command letter.
    QTest::newRow("unknown kind") << "explode" << false << 0 << QByteArray() << 0 << 0;
    QTest::newRow("bad count") << "babble*0" << false << 0 << QByteArray() << 0 << 0;
    QTest::newRow("bad value") << "late=soon" << false << 0 << QByteArray() << 0 << 0;
    QTest::newRow("raw without bytes") << "raw" << false << 0 << QByteArray() << 0 << 0;
    QTest::newRow("a target that begins no request")
        << "pretend@set-id" << false << 0 << QByteArray() << 0 << 0;
    QTest::newRow("a target that is no command letter")
        << "pretend@B00X" << false << 0 << QByteArray() << 0 << 0;
    // A target may be the start of a request only, matching every request that begins with it.
    QTest::newRow("every request that begins B0")
        << "no-reply@B0" << true << int(FaultKind::NoReply) << QByteArray("B0") << 1 << 0;
}

void SimulatedModuleTest::faultTexts()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(int, kind);
    QFETCH(QByteArray, command);
    QFETCH(int, count);
    QFETCH(int, value);
    QString error;
    const auto fault = ParseFault(text, &error);
    QCOMPARE(fault.has_value(), valid);
    // An error text is given exactly when parsing fails, never for a valid fault.
    QCOMPARE(error.isEmpty(), valid);
    if (fault) {
        QCOMPARE(int(fault->kind), kind);
        QCOMPARE(fault->command, command);
        QCOMPARE(fault->count, count);
        QCOMPARE(fault->value, value);
    }
}

// The module starts at setting 5, and the inner scope closes the port before it is reopened at the
// new rate.
void SimulatedModuleTest::baudRateChangeAnswersBeforeSwitching()
{
    LinkBench bench;
    SimulatedModule &module = bench.ports.addModule(2, 5);
    {
        OpenedPort opened(bench.port, 2, QStringLiteral("19200,e,8,1"));
        // The set-baud command succeeds because the module answers at the old setting and only
        // switches afterwards.
        QVERIFY(bench.exchange.SendCommand(*SetBaudRateCommand(3)));
        // The next command fails: the module now listens at setting 3 while the port still runs at
        // 19200.
        QVERIFY(!bench.exchange.SendCommand(Command::ReadIdentity));
    }
    QCOMPARE(module.state().settingIndex, 3);
    OpenedPort opened(bench.port, 2, QStringLiteral("9600,e,8,1"));
    QVERIFY(bench.exchange.SendCommand(Command::ReadIdentity));
    QCOMPARE(bench.exchange.ReplyLength(), IdentityReplyLength);
}

// The contacts switch between the two patterns on their own schedule, so the loop sends up to 40
// exchanges, stopping once both patterns have been read back.
void SimulatedModuleTest::contactsFollowTheirSchedule()
{
    LinkBench bench;
    SimulatedModule &module = bench.ports.addModule(2, 10);
    module.setContactSchedule({"1001", "0110"}, 40);
    OpenedPort opened(bench.port, 2, QStringLiteral("115200,n,8,1"));
    QSet<QByteArray> seen;
    for (int i = 0; i < 40 && seen.size() < 2; ++i) {
        QVERIFY(bench.exchange.SendCommand(SetOutputsCommand({true, true, false, false})));
        QCOMPARE(bench.exchange.ReplyLength(), OutputsReplyLength);
        seen.insert(ReplyInputStates(bench.exchange.LastReply()));
    }
    QCOMPARE(seen, (QSet<QByteArray>{"1001", "0110"}));
    // The outputs sent as true, true, false, false are stored as "1100" whatever the contacts did.
    QCOMPARE(module.state().outputs, QByteArray("1100"));
}

// A fault with a count of 2 swallows exactly two matching requests, and the third is answered
// normally.
void SimulatedModuleTest::faultCountsRunOut()
{
    LinkBench bench;
    SimulatedModule &module = bench.ports.addModule(2);
    module.addFault(*ParseFault(QStringLiteral("no-reply@B00V*2")));
    OpenedPort opened(bench.port, 2, QStringLiteral("19200,e,8,1"));
    QVERIFY(bench.exchange.SendCommand(Command::ReadIdentity)); // another command: no fault
    QVERIFY(!bench.exchange.SendCommand(Command::ReadVersion));
    QVERIFY(!bench.exchange.SendCommand(Command::ReadVersion));
    QVERIFY(bench.exchange.SendCommand(Command::ReadVersion));
    QCOMPARE(ReplyVersion(bench.exchange.LastReply()), QByteArray("01.05-03"));
    // ReadVersion appears once although it was sent three times, and ReadIdentity before it, so
    // the list keeps the order of first hearing.
    QCOMPARE(module.heardCommands(),
             (QList<QByteArray>{Command::ReadIdentity, Command::ReadVersion}));
}

// The module's link in the ports folder is a symlink to its pseudo-terminal device.
void SimulatedModuleTest::linkIsTheModulesOwn()
{
    SimulatedPorts ports;
    SimulatedModule &module = ports.addModule(6);
    const QString link = module.linkPath();
    QCOMPARE(QFileInfo(link).symLinkTarget(), module.devicePath());

    // A second module cannot take a port that is in use ...
    SimulatedModule rival(SimConfig{ports.portsFolder(), 6, {}, false, {}});
    QString error;
    // Starting a second module on a port whose link points at a live module fails, names the port
    // in the error, and leaves the link as it was.
    QVERIFY(!rival.start(&error));
    QVERIFY(error.contains(QStringLiteral("COM6")));
    QCOMPARE(QFileInfo(link).symLinkTarget(), module.devicePath());

    // ... but takes over a link left dangling.
    module.stop();
    // Stopping removes the link completely, so afterwards it neither exists nor remains as a
    // dangling symlink.
    QVERIFY(!QFileInfo::exists(link) && !QFileInfo(link).isSymLink());
    // A symlink to a path that does not exist, left behind by nobody running, which the successor
    // is allowed to replace.
    QVERIFY(QFile::link(ports.configFolder() + QStringLiteral("/gone"), link));
    SimulatedModule successor(SimConfig{ports.portsFolder(), 6, {}, false, {}});
    QVERIFY(successor.start(&error));
    QCOMPARE(QFileInfo(link).symLinkTarget(), successor.devicePath());
}

// Starts the simulator as a separate process, talks to it over its link, stops it with SIGTERM and
// then checks its exit and its frame log.
void SimulatedModuleTest::programRunsUntilSignalled()
{
    LinkBench bench;
    const QString tracePath = bench.ports.configFolder() + QStringLiteral("/trace.txt");
    QProcess sim;
    sim.start(simProgram(),
              {QStringLiteral("--port"), QStringLiteral("4"), QStringLiteral("--setting"),
               QStringLiteral("9600,e,8,1"), QStringLiteral("--id"), QStringLiteral("42"),
               QStringLiteral("--trace"), tracePath});
    QVERIFY(sim.waitForStarted());
    QVERIFY(sim.waitForReadyRead(5000));
    // The first line on standard output is the pseudo-terminal's device path.
    const QString device = QString::fromLocal8Bit(sim.readLine()).trimmed();
    QVERIFY(device.startsWith(QStringLiteral("/dev/pts/")));
    const QString link = bench.ports.portsFolder() + QStringLiteral("/COM4");
    QCOMPARE(QFileInfo(link).symLinkTarget(), device);

    {
            OpenedPort opened(bench.port, 4, QStringLiteral("9600,e,8,1"));
        QVERIFY(opened.isOpen());
        CommandExchange exchange(bench.port);
        QVERIFY(bench.exchange.SendCommand(Command::ReadIdentity));
        QCOMPARE(ReplyModuleId(bench.exchange.LastReply()), QByteArray("42"));
    }

    ::kill(sim.processId(), SIGTERM);
    QVERIFY(sim.waitForFinished(5000));
    QCOMPARE(sim.exitStatus(), QProcess::NormalExit);
    QCOMPARE(sim.exitCode(), 0);
    QVERIFY(!QFileInfo(link).isSymLink());

    QFile trace(tracePath);
    QVERIFY(trace.open(QIODevice::ReadOnly));
    // The program's frame log format, the time field dropped.
    const QList<QByteArray> lines = trace.readAll().split('\n');
    QVERIFY(lines.size() >= 2);
    // Drops everything up to the first space; a line with no space keeps all of it, since indexOf
    // gives -1 and mid starts at 0.
    auto withoutTime = [](const QByteArray &line) { return line.mid(line.indexOf(' ') + 1); };
    // Each log line gives port, setting, direction, the frame escaped, and the frame again as hex
    // digits; the --id 42 option shows up in the reply.
    QCOMPARE(withoutTime(lines[0]), QByteArray("COM4 9600,e,8,1 rx \\tB00B09\\r 094230304230390d"));
    QCOMPARE(withoutTime(lines[1]), QByteArray("COM4 9600,e,8,1 tx \\n!42BTX04000166\\r "
                                               "0a21343242545830343030303136360d"));
}

// A hang-up fault on B00V makes the program end as soon as that request comes, with exit code 0,
// its link removed and the port no longer openable.
void SimulatedModuleTest::programEndsWhenTheDeviceVanishes()
{
    LinkBench bench;
    QProcess sim;
    sim.start(simProgram(), {QStringLiteral("--port"), QStringLiteral("9"),
                             QStringLiteral("--fault"), QStringLiteral("hang-up@B00V")});
    QVERIFY(sim.waitForReadyRead(5000));
    QVERIFY(bench.port.OpenPort(9, QStringLiteral("19200,e,8,1")));
    QVERIFY(bench.exchange.SendCommand(Command::ReadIdentity));
    QVERIFY(!bench.exchange.SendCommand(Command::ReadVersion));
    // It may have ended while the exchange kept the event loop running.
    QVERIFY(sim.state() == QProcess::NotRunning || sim.waitForFinished(5000));
    QCOMPARE(sim.exitCode(), 0);
    bench.port.ClosePort();
    QVERIFY(!QFileInfo(bench.ports.portsFolder() + QStringLiteral("/COM9")).isSymLink());
    QVERIFY(!bench.port.OpenPort(9, QStringLiteral("19200,e,8,1")));
}

// SIGKILL allows no cleanup, so the link survives the program and must be taken over by the next
// module on that port.
void SimulatedModuleTest::linkOfAKilledProgramIsTakenOver()
{
    LinkBench bench;
    QProcess sim;
    sim.start(simProgram(), {QStringLiteral("--port"), QStringLiteral("5")});
    QVERIFY(sim.waitForReadyRead(5000));
    QVERIFY(QString::fromLocal8Bit(sim.readLine()).startsWith(QStringLiteral("/dev/pts/")));
    ::kill(sim.processId(), SIGKILL);
    QVERIFY(sim.waitForFinished(5000));
    const QString link = bench.ports.portsFolder() + QStringLiteral("/COM5");
    QVERIFY(QFileInfo(link).isSymLink());

    // The pty number may be reused at once by another program; the link is replaced
    // all the same, because the program that made it is gone.
    SimulatedModule &successor = bench.ports.addModule(5);
    QCOMPARE(QFileInfo(link).symLinkTarget(), successor.devicePath());
    QVERIFY(bench.port.OpenPort(5, QStringLiteral("19200,e,8,1")));
    QVERIFY(bench.exchange.SendCommand(Command::ReadIdentity));

    // A link that no simulator made (a real adapter's, say) is never taken over.
    const QString userLink = bench.ports.portsFolder() + QStringLiteral("/COM8");
    QVERIFY(QFile::link(successor.devicePath(), userLink));
    SimulatedModule rival(SimConfig{bench.ports.portsFolder(), 8, {}, false, {}});
    QVERIFY(!rival.start());
    QCOMPARE(QFileInfo(userLink).symLinkTarget(), successor.devicePath());
}

// The command after "--" runs beside the module through sh -c, and its exit code becomes the
// simulator's.
void SimulatedModuleTest::commandBesideTheModule_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("terminate"); // SIGTERM to the simulator while it runs
    QTest::addColumn<int>("exitCode");
    // The command sees the module's link and the pty line library.
    QTest::newRow("its own end") << "test -L \"$XDG_CONFIG_HOME/VANTREL/ports/COM4\" && "
                                    "echo \"$LD_PRELOAD\"; exit 3"
                                 << false << 3;
    // The SIGTERM is passed on to the command, so the exit code follows the shell convention 128 +
    // signal number.
    QTest::newRow("SIGTERM passed on")
        << "echo \"$LD_PRELOAD\"; exec sleep 30" << true << 128 + SIGTERM;
}

void SimulatedModuleTest::commandBesideTheModule()
{
    QFETCH(QString, script);
    QFETCH(bool, terminate);
    QFETCH(int, exitCode);
    SimulatedPorts ports;
    QProcess sim;
    // Under AddressSanitizer the preloaded library brings its runtime into a program
    // that was built without it.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("verify_asan_link_order=0"));
    sim.setProcessEnvironment(environment);
    sim.start(simProgram(), {QStringLiteral("--port"), QStringLiteral("4"), QStringLiteral("--"),
                             QStringLiteral("sh"), QStringLiteral("-c"), script});
    QVERIFY(sim.waitForReadyRead(5000));
    if (terminate)
        ::kill(sim.processId(), SIGTERM);
    QVERIFY(sim.waitForFinished(10000));
    QCOMPARE(sim.exitCode(), exitCode);
    // Whichever way the command ended, it printed LD_PRELOAD, which must end with the line
    // library's file name.
    QVERIFY(sim.readAllStandardOutput().trimmed().endsWith("/libtx4040_ptyline.so"));
    QVERIFY(!QFileInfo(ports.portsFolder() + QStringLiteral("/COM4")).isSymLink());
}

// Each row names a file present before the module starts, and the folders that must remain once it
// stops.
void SimulatedModuleTest::foldersItMadeGoWhenEmpty_data()
{
    QTest::addColumn<QString>("before"); // what the configuration folder held
    QTest::addColumn<QStringList>("after");
    // With nothing there beforehand, every folder the module made for its link is removed again.
    QTest::newRow("nothing") << QString() << QStringList{};
    // A file in the outer folder keeps that folder, and only the emptied ports folder goes.
    QTest::newRow("the settings") << "VANTREL/Morvale.reg" << QStringList{"VANTREL"};
    QTest::newRow("another port's link")
        << "VANTREL/ports/COM2" << QStringList{"VANTREL", "VANTREL/ports"};
}

void SimulatedModuleTest::foldersItMadeGoWhenEmpty()
{
    QFETCH(QString, before);
    QFETCH(QStringList, after);
    QTemporaryDir config;
    if (!before.isEmpty()) {
        // The file's parent folders are made first, and opening it for writing creates it empty.
        QDir(config.path()).mkpath(QFileInfo(before).path());
        QFile file(config.filePath(before));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    SimulatedModule module(SimConfig{config.filePath("VANTREL/ports"), 6, {}, false, {}});
    QVERIFY(module.start());
    QVERIFY(QFileInfo(module.linkPath()).isSymLink());
    module.stop();
    QStringList folders;
    // Lists every folder under the configuration folder, recursively, as sorted relative paths so
    // the comparison does not depend on listing order.
    QDirIterator it(config.path(), QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        folders << QDir(config.path()).relativeFilePath(it.next());
    folders.sort();
    QCOMPARE(folders, after);
}

// The main program is run without the preloaded library, so the pseudo-terminal refuses even
// parity, and its error must say how to reach the module.
void SimulatedModuleTest::programSaysHowToReachIt()
{
    // Started from one terminal, with tx4040 run from another, without the library.
    SimulatedPorts ports;
    QProcess sim;
    sim.start(simProgram(), {QStringLiteral("--port"), QStringLiteral("4"),
                             QStringLiteral("--setting"), QStringLiteral("9600,e,8,1")});
    QVERIFY(sim.waitForReadyRead(5000));
    QByteArray said;
    // Standard error may arrive in pieces, so each retry adds to what has been read until
    // LD_PRELOAD= appears, and all of it is shown if it never does.
    QTRY_VERIFY2_WITH_TIMEOUT((said += sim.readAllStandardError()).contains("LD_PRELOAD="),
                              said.constData(), 5000);
    QProcess program;
    program.start(QCoreApplication::applicationDirPath() + QStringLiteral("/tx4040"),
                  {QStringLiteral("scan"), QStringLiteral("-p"), QStringLiteral("4"),
                   QStringLiteral("--setting"), QStringLiteral("3")});
    QVERIFY(program.waitForFinished(20000));
    // Exit code 1 is the failure the main program reports when the line does not accept its
    // setting.
    QCOMPARE(program.exitCode(), 1);
    const QByteArray errors = program.readAllStandardError();
    QVERIFY2(errors.contains("did not accept even parity; this is a simulated "
                             "module's pseudo-terminal") &&
                 errors.contains("tx4040-sim --port 4 ... -- tx4040"),
             errors.constData());
    ::kill(sim.processId(), SIGTERM);
    QVERIFY(sim.waitForFinished(5000));

    QProcess about;
    about.start(simProgram(), {QStringLiteral("--version")});
    QVERIFY(about.waitForFinished(5000));
    // --version prints the program name followed by its version number.
    QVERIFY(about.readAllStandardOutput().startsWith("tx4040-sim 3."));
    about.start(simProgram(), {QStringLiteral("--help")});
    QVERIFY(about.waitForFinished(5000));
    // --help lists the fault kinds, each name padded into a column before its explanation.
    QVERIFY(about.readAllStandardOutput().contains("pretend             the usual answer, but"));
}

// Each row is a bad command line that must end the program with exit code 2, naming the option or
// value at fault on standard error.
void SimulatedModuleTest::badOptionValues_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("named");
    QTest::newRow("--id 100") << QStringList{"--id", "100"} << "--id";
    QTest::newRow("--id ab") << QStringList{"--id", "ab"} << "--id";
    QTest::newRow("--serial 123") << QStringList{"--serial", "123"} << "--serial";
    QTest::newRow("--mode bogus") << QStringList{"--mode", "bogus"} << "--mode";
    QTest::newRow("empty --firmware") << QStringList{"--firmware", ""} << "--firmware";
    QTest::newRow("--inputs-period garbage")
        << QStringList{"--inputs-period", "garbage"} << "--inputs-period";
    QTest::newRow("--port 0") << QStringList{"--port", "0"} << "--port";
    QTest::newRow("--latency 0") << QStringList{"--latency", "0"} << "--latency";
    QTest::newRow("--latency 256") << QStringList{"--latency", "256"} << "--latency";
    QTest::newRow("--refuse bogus") << QStringList{"--refuse", "bogus"} << "--refuse";
    // An unknown option is named without its dashes in the check, which the full option text also
    // matches.
    QTest::newRow("an unknown option") << QStringList{"--bogus"} << "bogus";
    QTest::newRow("a fault's target that begins no request")
        << QStringList{"--fault", "pretend@set-id"} << "set-id";
}

void SimulatedModuleTest::badOptionValues()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, named);
    SimulatedPorts ports;
    QProcess sim;
    sim.start(simProgram(), arguments);
    QVERIFY(sim.waitForFinished(5000));
    QCOMPARE(sim.exitCode(), 2);
    QVERIFY(QString::fromLocal8Bit(sim.readAllStandardError()).contains(named));
    // No link: it stopped before making anything.
    QVERIFY(
        QDir(ports.portsFolder()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

// With echo on, the request comes back first; a silent port gives the echo only, and no reply
// after it.
void SimulatedModuleTest::echoComesBeforeTheReply_data()
{
    QTest::addColumn<bool>("silent");
    QTest::addColumn<QByteArray>("reply");
    QTest::newRow("module answers") << false << IdentityReply;
    QTest::newRow("silent port") << true << QByteArray();
}

void SimulatedModuleTest::echoComesBeforeTheReply()
{
    QFETCH(bool, silent);
    QFETCH(QByteArray, reply);
    SimulatedPorts ports;
    SimConfig config;
    config.portNumber = 2;
    // Setting index 3 is 9600,e,8,1, so the line below is opened to match it.
    config.state.settingIndex = 3; // 9600,e,8,1
    config.silent = silent;
    config.echo = true;
    SimulatedModule &module = ports.addModule(config);
    const UniqueFd line = openLine(module.devicePath(), ModuleSetting(3));
    QVERIFY(line.isValid());

    QElapsedTimer sent;
    sent.start();
    QCOMPARE(::write(line.get(), IdentityRequest.constData(), IdentityRequest.size()),
             IdentityRequest.size());
    // Exactly the request comes back first, before any reply byte.
    QCOMPARE(readFor(line.get(), IdentityRequest.size(), 1000), IdentityRequest);
    // Not at once: the last character came back when its last bit crossed the wire.
    QVERIFY(sent.nsecsElapsed() >= IdentityRequest.size() * ModuleSetting(3).characterTimeNs());
    // Reads whatever follows within 300 ms, which for a silent port must be nothing.
    QCOMPARE(readFor(line.get(), 256, 300), reply);
    // The module's own frames only.
    QCOMPARE(sentFrames(module), reply.isEmpty() ? QList<QByteArray>{} : QList{reply});
}

// Rows give the latency timer, whether low latency is refused, whether it is asked for, the errno
// expected from TIOCSSERIAL, and whether replies should then be held.
void SimulatedModuleTest::latencyTimerHoldsReplies_data()
{
    QTest::addColumn<int>("latencyMs");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<bool>("askLowLatency");
    QTest::addColumn<int>("setSerialErrno"); // of TIOCSSERIAL; 0: taken
    QTest::addColumn<bool>("held");
    // With no timer the serial ioctls are not supported at all, so setting fails with ENOTTY and
    // nothing holds replies.
    QTest::newRow("no timer") << 0 << false << true << ENOTTY << false;
    QTest::newRow("16 ms timer") << 16 << false << false << 0 << true;
    // Low latency taken releases replies at once despite the 16 ms timer; refused with EINVAL,
    // they stay held.
    QTest::newRow("low latency") << 16 << false << true << 0 << false;
    QTest::newRow("low latency refused") << 16 << true << true << EINVAL << true;
}

void SimulatedModuleTest::latencyTimerHoldsReplies()
{
    QFETCH(int, latencyMs);
    QFETCH(bool, refused);
    QFETCH(bool, askLowLatency);
    QFETCH(int, setSerialErrno);
    QFETCH(bool, held);
    SimulatedPorts ports;
    SimConfig config;
    config.portNumber = 2;
    // With parity, so that the setting must outlive the low-latency report beside it.
    config.state.settingIndex = 11; // 115200,e,8,1
    config.latencyMs = latencyMs;
    config.refusesLowLatency = refused;
    SimulatedModule &module = ports.addModule(config);
    const UniqueFd line = openLine(module.devicePath(), ModuleSetting(11));
    QVERIFY(line.isValid());

    if (askLowLatency) {
        serial_struct serial{};
        const bool known = ::ioctl(line.get(), TIOCGSERIAL, &serial) == 0;
        serial.flags |= ASYNC_LOW_LATENCY;
        errno = 0;
        QCOMPARE(::ioctl(line.get(), TIOCSSERIAL, &serial) == 0 ? 0 : errno, setSerialErrno);
        // TIOCGSERIAL only works when the module has a latency timer.
        QCOMPARE(known, latencyMs > 0);
        if (known) {
            serial_struct now{};
            QCOMPARE(::ioctl(line.get(), TIOCGSERIAL, &now), 0);
            // After a successful TIOCSSERIAL the low-latency flag reads back set, and after a
            // refused one it reads back clear.
            QCOMPARE(bool(now.flags & ASYNC_LOW_LATENCY), setSerialErrno == 0);
        }
    }

    // How long each reply took beyond its wire time. A late wake-up on a busy machine
    // only adds to it, so the quickest quarter of the exchanges tells the hold: over
    // 1 ms but within the tick for a reply held to a 16 ms tick, under 3 ms for one
    // handed over at 1 ms ticks or at once.
    const qint64 wireNs =
        (IdentityRequest.size() + IdentityReply.size()) * ModuleSetting(11).characterTimeNs();
    constexpr int Exchanges = 20;
    QList<qint64> extrasNs;
    for (int i = 0; i < Exchanges; ++i) {
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(::write(line.get(), IdentityRequest.constData(), IdentityRequest.size()),
                 IdentityRequest.size());
        QCOMPARE(readFor(line.get(), IdentityReply.size(), 1000), IdentityReply);
        extrasNs.append(timer.nsecsElapsed() - wireNs);
    }
    std::sort(extrasNs.begin(), extrasNs.end());
    // Index 5 of the 20 sorted extras, the sixth smallest, standing for the quickest quarter.
    const qint64 quickQuarterNs = extrasNs.at(Exchanges / 4);
    QByteArray extras = "beyond the wire time, us:";
    for (const qint64 ns : std::as_const(extrasNs))
        extras += ' ' + QByteArray::number(ns / 1000);
    if (held) {
        QVERIFY2(quickQuarterNs > 1 * Ms, extras);
        // With a 16 ms timer, a held reply must wait more than 1 ms and less than 18 ms beyond its
        // wire time.
        QVERIFY2(quickQuarterNs < (latencyMs + 2) * Ms, extras); // to the tick, not beyond
    } else {
        QVERIFY2(quickQuarterNs < 3 * Ms, extras);
    }
}

// When the pseudo-terminal refuses parity, the module sees the program's setting with parity 'n'.
void SimulatedModuleTest::refusedParityReadsBackAsNone_data()
{
    QTest::addColumn<bool>("refused");
    QTest::addColumn<char>("parity"); // as the module sees the program's setting
    QTest::newRow("parity taken") << false << 'e';
    QTest::newRow("parity refused") << true << 'n';
}

void SimulatedModuleTest::refusedParityReadsBackAsNone()
{
    QFETCH(bool, refused);
    QFETCH(char, parity);
    SimulatedPorts ports;
    SimConfig config;
    config.portNumber = 2;
    config.refusesParity = refused;
    SimulatedModule &module = ports.addModule(config);
    // Success either way: such a driver says nothing.
    const UniqueFd line = openLine(module.devicePath(), ModuleSetting(5)); // 19200,e,8,1
    QVERIFY(line.isValid());
    termios t{};
    QCOMPARE(::tcgetattr(line.get(), &t), 0);
    // PARENB reads back cleared exactly when parity is refused, while the character size stays at
    // eight bits.
    QCOMPARE(bool(t.c_cflag & PARENB), !refused);
    QCOMPARE((t.c_cflag & CSIZE), tcflag_t(CS8));
    QCOMPARE(module.programSetting(), (SimLineSetting{19200, parity, 8, 1}));
}

// The same adapter behaviour, set through command-line options: echo, silence, a 16 ms latency
// timer, and refused low latency and parity.
void SimulatedModuleTest::adapterOptions()
{
    SimulatedPorts ports;
    QProcess sim;
    sim.start(simProgram(),
              {QStringLiteral("--port"), QStringLiteral("4"), QStringLiteral("--echo"),
               QStringLiteral("--silent"), QStringLiteral("--latency"), QStringLiteral("16"),
               QStringLiteral("--refuse"), QStringLiteral("low-latency"),
               QStringLiteral("--refuse"), QStringLiteral("parity")});
    QVERIFY(sim.waitForReadyRead(5000));
    const QString device = QString::fromLocal8Bit(sim.readLine()).trimmed();
    {
        const UniqueFd line = openLine(device, ModuleSetting(5));
        QVERIFY(line.isValid());
        termios t{};
        QCOMPARE(::tcgetattr(line.get(), &t), 0);
        QVERIFY(!(t.c_cflag & PARENB));
        serial_struct serial{};
        QCOMPARE(::ioctl(line.get(), TIOCGSERIAL, &serial), 0);
        serial.flags |= ASYNC_LOW_LATENCY;
        // The refused low-latency request fails with EINVAL, as with refusesLowLatency in
        // latencyTimerHoldsReplies.
        QCOMPARE(::ioctl(line.get(), TIOCSSERIAL, &serial), -1);
        QCOMPARE(errno, EINVAL);
        QCOMPARE(::write(line.get(), IdentityRequest.constData(), IdentityRequest.size()),
                 IdentityRequest.size());
        // Being silent, the module gives back only the echoed request within 300 ms.
        QCOMPARE(readFor(line.get(), 256, 300), IdentityRequest);
    }
    ::kill(sim.processId(), SIGTERM);
    QVERIFY(sim.waitForFinished(5000));
    QCOMPARE(sim.exitCode(), 0);
}

// QTEST_GUILESS_MAIN creates a QCoreApplication, which applicationDirPath and the QProcess waits
// rely on.
QTEST_GUILESS_MAIN(SimulatedModuleTest)
#include "test_simulated_module.moc"
