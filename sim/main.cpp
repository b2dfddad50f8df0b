// tx4040-sim: the TX4040 module on a pseudo-terminal, linked as COM<n> in the ports
// folder of $XDG_CONFIG_HOME/VANTREL. Prints the device path and runs until
// SIGINT or SIGTERM, or until a hang-up fault makes the device vanish. With --serials,
// modules are taken off and put on in turn: at SIGUSR1, or every --swap-every ms.

#include "config_folder.h"
#include "fault_plan.h"
#include "line_setting.h"
#include "program_version.h"
#include "run_command.h"
#include "simulated_module.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <ctime>
#include <optional>

namespace {

// The highest --port accepted, well beyond the 1-16 that the window's scan searches.
constexpr int MaxPortNumber = 9999;

// Printable ASCII, exactly as long as the module's field.
bool isFieldText(const QString &text, int length)
{
    // Length is checked in UTF-16 code units first, then each unit must be printable ASCII, so a
    // 7-character serial or one with a tab fails.
    if (text.size() != length)
        return false;
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    }
    return true;
}

// One or two decimal digits.
std::optional<QByteArray> moduleIdOf(const QString &text)
{
    if (text.isEmpty() || text.size() > 2)
        return std::nullopt;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    // One digit is padded to two, so "7" gives "07", while "07" goes through toInt and comes back
    // unchanged.
    return QByteArray::number(text.toInt()).rightJustified(2, '0');
}

bool isFlags(const QString &text, int length)
{
    // Exactly length characters, each '0' or '1': for four flags "0101" passes, while "01" and
    // "0121" do not.
    if (text.size() != length)
        return false;
    for (const QChar c : text) {
        if (c != u'0' && c != u'1')
            return false;
    }
    return true;
}

// The modules of a bench, one after another on the same line: each put on as the options
// describe it, with the next serial number; each step takes the one on the line off, or
// puts the next one on.
class ModuleSwaps
{
public:
    ModuleSwaps(SimulatedModule &module, const ModuleState &first, const QStringList &serials)
        : m_module(module), m_first(first), m_serials(serials)
    {}

    // Steps alternate: with a module on the line it is taken off, with none the next serial is put
    // on. After the last serial, steps that find no module do nothing.
    void step()
    {
        if (!m_module.isAway()) {
            m_module.takeAway();
            std::fprintf(stderr, "tx4040-sim: %s taken off\n", qPrintable(m_serials.value(m_on)));
        } else if (m_on + 1 < m_serials.size()) {
            // m_first is a copy of the state from the options at start. Every later module takes
            // its ID, setting, mode and the rest from it and differs only in its serial number.
            ModuleState next = m_first;
            next.serialNo = m_serials.at(++m_on).toLatin1();
            m_module.putOn(next);
            std::fprintf(stderr, "tx4040-sim: %s put on\n", qPrintable(m_serials.at(m_on)));
        }
        std::fflush(stderr);
    }

private:
    SimulatedModule &m_module;
    ModuleState m_first;
    QStringList m_serials;
    int m_on = 0;
};

// A monotonic clock, so changes of the wall clock do not move the swap timer: 5 s and 250000000 ns
// give 5250 ms.
qint64 nowMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

int usageError(const QString &message)
{
    std::fprintf(stderr, "tx4040-sim: %s\n(tx4040-sim --help tells more)\n", qPrintable(message));
    // Status 2 for each usage error, where help, version and a normal end give 0.
    return 2;
}

// What each fault does, for --help.
constexpr char FaultKinds[] =
    "Faults (--fault KIND[=VALUE][@REQUEST][*COUNT|*always]): on each request that\n"
    "begins with REQUEST (B00B, B00E5 ...; every request without it), COUNT times\n"
    "(once without it, every time with *always). KIND:\n"
    "  no-reply            the request is not heard: no answer, nothing done\n"
    "  late[=MS]           the answer starts MS ms late (200)\n"
    "  bad-checksum        the answer's checksum digits are wrong\n"
    "  lowercase-checksum  a letter of the answer's checksum is written in lowercase\n"
    "  wrong-length[=N]    N characters added to the answer's body, or taken off where\n"
    "                      N is negative (1)\n"
    "  stray-byte[=C]      a byte of value C goes out before the answer (126, a ~)\n"
    "  babble[=MS]         endless characters that end no frame, for MS ms (0: until\n"
    "                      the faults are cleared)\n"
    "  zero-byte[=P]       a zero byte at answer position P, the checksum still right (6)\n"
    "  hang-up             the device vanishes, as an adapter pulled out\n"
    "  raw=HEX             these bytes go out instead of the answer\n"
    "  pretend             the usual answer, but the module keeps its state\n"
    "  leave               the answer and the deed, then nothing more is answered\n"
    "The module does what was asked, but for no-reply, pretend, babble and hang-up.\n";

// How a program reaches a module started without a command: beside it, or with the pty
// line library preloaded; otherwise a pseudo-terminal carries no parity.
void sayHowToReachIt(const SimConfig &config, const QString &device)
{
    QByteArray text = "tx4040-sim: COM" + QByteArray::number(config.portNumber) + " is " +
                      device.toLocal8Bit() +
                      ". A pseudo-terminal carries parity only for a program run with the pty "
                      "line library: run it beside the module,\n  tx4040-sim --port " +
                      QByteArray::number(config.portNumber) + " ... -- tx4040 scan\n";
    // The preload hint is left out where the line library path is empty.
    if (!config.lineLibrary.isEmpty())
        text += "or preload the library:\n  LD_PRELOAD=" + config.lineLibrary.toLocal8Bit() +
                " tx4040 scan\n";
    std::fputs(text.constData(), stderr);
    std::fflush(stderr);
}

} // namespace

int main(int argc, char *argv[])
{
    // Signals are taken by sigtimedwait() below, never by a handler on another thread.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    // SIGHUP stops the run along with SIGINT and SIGTERM. SIGUSR1 is blocked too but kept out of
    // stopSignals, so it only ever drives swaps.
    sigset_t blocked = stopSignals;
    sigaddset(&blocked, SIGUSR1);
    // Blocked before anything else, so threads created later inherit the mask and none of these
    // signals meets a default action that would end the process.
    pthread_sigmask(SIG_BLOCK, &blocked, nullptr);

    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Simulated VANTREL TX4040 module"));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Print this help and exit."));
    const QCommandLineOption versionOption({QStringLiteral("V"), QStringLiteral("version")},
                                           QStringLiteral("Print the version and exit."));
    parser.addPositionalArgument(
        QStringLiteral("command"),
        QStringLiteral("After --: a command to run beside the module, with the pty line library "
                       "preloaded; the module ends when it ends, with its exit status."),
        QStringLiteral("[-- COMMAND [ARGS...]]"));
    const QCommandLineOption port(
        {QStringLiteral("p"), QStringLiteral("port")},
        QStringLiteral("COM port number to appear as (from 1; the scan searches 1-16)."),
        QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption setting(
        {QStringLiteral("s"), QStringLiteral("setting")},
        QStringLiteral("Line setting: index 0-11 or a mode string such as 19200,e,8,1."),
        QStringLiteral("setting"), QStringLiteral("5"));
    const QCommandLineOption id(QStringLiteral("id"), QStringLiteral("Module ID, 00-99."),
                                QStringLiteral("id"), QStringLiteral("01"));
    const QCommandLineOption serial(QStringLiteral("serial"),
                                    QStringLiteral("Serial number, 8 characters."),
                                    QStringLiteral("text"), QStringLiteral("TX040001"));
    const QCommandLineOption version(QStringLiteral("firmware"),
                                     QStringLiteral("Version text, 8 characters."),
                                     QStringLiteral("text"), QStringLiteral("01.05-03"));
    const QCommandLineOption mode(QStringLiteral("mode"), QStringLiteral("hold or normal."),
                                  QStringLiteral("mode"), QStringLiteral("hold"));
    const QCommandLineOption polarity(QStringLiteral("polarity"),
                                      QStringLiteral("Input polarity flags DI1-DI4, e.g. 0101."),
                                      QStringLiteral("flags"), QStringLiteral("0000"));
    const QCommandLineOption inputs(
        QStringLiteral("inputs"),
        QStringLiteral("Input contacts DI1-DI4; several, comma-separated, are stepped "
                       "through every --inputs-period ms."),
        QStringLiteral("flags"), QStringLiteral("0000"));
    const QCommandLineOption period(QStringLiteral("inputs-period"),
                                    QStringLiteral("Milliseconds per input pattern."),
                                    QStringLiteral("ms"), QStringLiteral("1000"));
    const QCommandLineOption silent(QStringLiteral("silent"),
                                    QStringLiteral("A port with no module behind it."));
    const QCommandLineOption echo(
        QStringLiteral("echo"),
        QStringLiteral("A two-wire RS-485 adapter: the program hears every byte it writes."));
    const QCommandLineOption latency(
        QStringLiteral("latency"),
        QStringLiteral("An FTDI-type adapter's latency timer: the program receives bytes only "
                       "at ticks of MS ms (1 ms once it asks for low latency)."),
        QStringLiteral("MS"));
    const QCommandLineOption refuse(
        QStringLiteral("refuse"),
        QStringLiteral("What the adapter's driver will not do: parity (ignored without a word) "
                       "or low-latency (TIOCSSERIAL fails, with --latency). May be repeated."),
        QStringLiteral("what"));
    const QCommandLineOption serials(
        QStringLiteral("serials"),
        QStringLiteral("Serial numbers of modules that follow each other on the line, the first "
                       "put on at the start; SIGUSR1 takes the one on the line off, or puts the "
                       "next one on, each as the other options describe it."),
        QStringLiteral("A,B,..."));
    const QCommandLineOption swapEvery(QStringLiteral("swap-every"),
                                       QStringLiteral("With --serials: a swap step every MS ms."),
                                       QStringLiteral("MS"));
    const QCommandLineOption trace(QStringLiteral("trace"),
                                   QStringLiteral("Write every frame heard and sent to FILE."),
                                   QStringLiteral("FILE"));
    const QCommandLineOption fault(
        QStringLiteral("fault"),
        QStringLiteral(
            "KIND[=VALUE][@REQUEST][*COUNT|*always]: a fault to commit, as told below. May "
            "be repeated."),
        QStringLiteral("fault"));
    parser.addOptions({help, versionOption, port, setting, id, serial, version, mode, polarity,
                       inputs, period, silent, echo, latency, refuse, serials, swapEvery, trace,
                       fault});
    // parse, unlike process, returns false on an unknown option or a missing value instead of
    // exiting, so the error goes out through usageError with status 2.
    if (!parser.parse(app.arguments()))
        return usageError(parser.errorText());
    // Help is a plain option here, so this branch prints the parser's text followed by the fault
    // table.
    if (parser.isSet(help)) {
        std::printf("%s\n%s", qPrintable(parser.helpText()), FaultKinds);
        return 0;
    }
    if (parser.isSet(versionOption)) {
        std::printf("tx4040-sim %s\n", ProgramVersion);
        return 0;
    }

    // Words given without -- are positional too, so a command counts only where -- itself is among
    // the arguments: "tx4040-sim scan" fails here.
    if (!parser.positionalArguments().isEmpty() && !app.arguments().contains(QStringLiteral("--")))
        return usageError(QStringLiteral("a command to run goes after --"));

    SimConfig config;
    config.portsFolder = PortsFolder();
    bool ok = false;
    // toInt fails on text such as "3a", and the range check then keeps the port between 1 and
    // 9999.
    config.portNumber = parser.value(port).toInt(&ok);
    if (!ok || config.portNumber < 1 || config.portNumber > MaxPortNumber)
        return usageError(QStringLiteral("--port takes 1 to %1").arg(MaxPortNumber));

    const QString settingText = parser.value(setting);
    const int index = settingText.toInt(&ok);
    // A whole number from 0 to SimSettingCount-1 is an index. Anything else, such as
    // "19200,e,8,1", is matched as a mode string against each setting.
    if (ok && index >= 0 && index < SimSettingCount) {
        config.state.settingIndex = index;
    } else {
        config.state.settingIndex = -1;
        // Each index is compared; a text that matches none leaves -1 and ends the run.
        for (int i = 0; i < SimSettingCount; ++i) {
            if (SimLineSetting::fromModeString(settingText) == ModuleSetting(i))
                config.state.settingIndex = i;
        }
        if (config.state.settingIndex < 0)
            return usageError(QStringLiteral("unknown setting: %1").arg(settingText));
    }

    const std::optional<QByteArray> moduleId = moduleIdOf(parser.value(id));
    if (!moduleId)
        return usageError(QStringLiteral("--id takes two decimal digits, 00 to 99"));
    config.state.id = *moduleId;
    // --serial is checked even where --serials replaces it below, so a bad --serial fails either
    // way.
    if (!isFieldText(parser.value(serial), 8))
        return usageError(QStringLiteral("--serial takes 8 printable ASCII characters"));
    config.state.serialNo = parser.value(serial).toLatin1();
    // split keeps empty parts, so "A,,B" or a trailing comma gives an empty serial that fails the
    // 8-character check.
    const QStringList serialList =
        parser.isSet(serials) ? parser.value(serials).split(u',') : QStringList{};
    for (const QString &text : serialList) {
        if (!isFieldText(text, 8))
            return usageError(QStringLiteral("--serials takes serial numbers of 8 printable ASCII "
                                             "characters, comma-separated"));
    }
    // With --serials, the list's first serial replaces --serial as the module on the line at
    // start.
    if (!serialList.isEmpty())
        config.state.serialNo = serialList.first().toLatin1();
    int swapEveryMs = 0;
    if (parser.isSet(swapEvery)) {
        swapEveryMs = parser.value(swapEvery).toInt(&ok);
        // --swap-every needs a positive number of milliseconds and --serials, since without
        // serials there is nothing to swap.
        if (!ok || swapEveryMs < 1 || serialList.isEmpty())
            return usageError(QStringLiteral("--swap-every takes milliseconds, with --serials"));
    }
    if (!isFieldText(parser.value(version), 8))
        return usageError(QStringLiteral("--firmware takes 8 printable ASCII characters"));
    config.state.version = parser.value(version).toLatin1();
    // The mode is matched regardless of case: "HOLD" and "Normal" pass.
    const QString modeName = parser.value(mode).toLower();
    if (modeName != u"hold" && modeName != u"normal")
        return usageError(QStringLiteral("--mode takes hold or normal"));
    config.state.holdMode = modeName == u"hold";
    if (!isFlags(parser.value(polarity), 4))
        return usageError(QStringLiteral("--polarity takes four 0/1 characters"));
    // The four given flags and twelve '0's make sixteen characters: "0101" becomes
    // "0101000000000000".
    config.state.polarity = parser.value(polarity).toLatin1() + QByteArray(12, '0');
    // --inputs may list several patterns, and each must be four flags.
    const QStringList patterns = parser.value(inputs).split(u',');
    for (const QString &p : patterns) {
        if (!isFlags(p, 4))
            return usageError(QStringLiteral("--inputs takes four 0/1 characters"));
    }
    // split always returns at least one part and each part passed isFlags, so first() exists; it
    // is the contacts the module starts with.
    config.state.contacts = patterns.first().toLatin1();
    const int periodMs = parser.value(period).toInt(&ok);
    // Checked even where only one pattern is given and no schedule is set.
    if (!ok || periodMs < 1 || periodMs > 3'600'000)
        return usageError(QStringLiteral("--inputs-period takes 1 to 3600000 ms"));
    config.silent = parser.isSet(silent);
    config.echo = parser.isSet(echo);
    if (parser.isSet(latency)) {
        config.latencyMs = parser.value(latency).toInt(&ok);
        if (!ok || config.latencyMs < 1 || config.latencyMs > 255)
            return usageError(QStringLiteral("--latency takes 1 to 255 ms"));
    }
    // --refuse may be given more than once; each value sets one flag, and a repeated value only
    // sets it again.
    for (const QString &what : parser.values(refuse)) {
        if (what == u"parity")
            config.refusesParity = true;
        else if (what == u"low-latency")
            config.refusesLowLatency = true;
        else
            return usageError(QStringLiteral("--refuse takes parity or low-latency"));
    }
    config.tracePath = parser.value(trace);
    config.lineLibrary = PtyLineLibrary();

    SimulatedModule module(config);
    // Faults are parsed and added before the module is started, and a bad one ends the run with
    // its parse message.
    for (const QString &text : parser.values(fault)) {
        QString error;
        const auto parsed = ParseFault(text, &error);
        if (!parsed)
            return usageError(error);
        module.addFault(*parsed);
    }
    QString error;
    // A failed start ends the run with status 2 and the module's own message.
    if (!module.start(&error))
        return usageError(error);
    // A schedule is set only for two or more patterns; a single pattern stays fixed as the
    // starting contacts.
    if (patterns.size() > 1) {
        QList<QByteArray> schedule;
        for (const QString &p : patterns)
            schedule.append(p.toLatin1());
        module.setContactSchedule(schedule, periodMs);
    }

    // A swap step at SIGUSR1, or when the next timed one is due.
    ModuleSwaps swaps(module, config.state, serialList);
    // Without --swap-every, swapEveryMs is 0 and the due check below never fires.
    qint64 nextSwapMs = nowMs() + swapEveryMs;
    sigset_t swapSignal;
    sigemptyset(&swapSignal);
    sigaddset(&swapSignal, SIGUSR1);
    const auto swapWhenDue = [&] {
        // A zero timeout makes sigtimedwait a poll: it takes a pending SIGUSR1 at once, or returns
        // -1 without waiting.
        const timespec now{0, 0};
        const bool asked = sigtimedwait(&swapSignal, nullptr, &now) == SIGUSR1;
        const bool due = swapEveryMs > 0 && nowMs() >= nextSwapMs;
        // The next time moves on by one period from the last due time, not from now, so a late
        // check does not shift later swaps. Several overdue periods give one step per call.
        if (due)
            nextSwapMs += swapEveryMs;
        // A SIGUSR1 without --serials is taken and dropped.
        if ((asked || due) && !serialList.isEmpty())
            swaps.step();
    };

    // With a command to run, standard output is the command's alone.
    const QStringList command = parser.positionalArguments();
    if (!command.isEmpty()) {
        std::fprintf(stderr, "tx4040-sim: COM%d is %s\n", config.portNumber,
                     qPrintable(module.devicePath()));
        // RunCommand gets the stop signals and the swap check, and its status is returned as the
        // exit status once the module is stopped.
        const int status = RunCommand(command, stopSignals, swapWhenDue);
        module.stop();
        return status;
    }
    // Without a command, the path alone goes to stdout, flushed at once so a program reading it
    // sees it while the simulator keeps running; the hints go to stderr.
    std::printf("%s\n", qPrintable(module.devicePath()));
    std::fflush(stdout);
    sayHowToReachIt(config, module.devicePath());

    // A 10 ms wait for a stop signal each round, so a swap comes at most about 10 ms late and a
    // vanished device is noticed within a round.
    const timespec poll{0, 10'000'000};
    while (!module.hasVanished()) {
        // sigtimedwait returns the signal's number for a stop signal and -1 on timeout, so only
        // SIGINT, SIGTERM or SIGHUP breaks the loop.
        if (sigtimedwait(&stopSignals, nullptr, &poll) > 0)
            break;
        swapWhenDue();
    }
    module.stop();
    return 0;
}
