// The command-line front end, run as a program against simulated modules.

#include "baud_rate_modes.h"
#include "config_folder.h"
#include "program_run.h"
#include "link_bench.h"
#include "simulated_ports.h"
#include "stored_settings.h"
#include "workflow_bench.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "port_diagnosis.h"
#include "unique_fd.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

namespace {

using Run = ProgramRun;

// The command line as a technician runs it (program_run.h).
void start(QProcess &program, const QStringList &arguments)
{
    // Tests that must read output or send a signal while the program runs start it through here
    // and then poll or signal the QProcess themselves; tests that only need the outcome use
    // tx4040() below instead.
    StartProgram(program, QStringLiteral("tx4040"), arguments);
}

// Runs the program to its end and returns its exit code, standard output and standard error, which
// the tests read as exitCode, output and errors.
Run tx4040(const QStringList &arguments)
{
    return RunProgram(QStringLiteral("tx4040"), arguments);
}

// Writes a port and setting index as the place a module was last found, the same record the
// program falls back on when no port is named; settingIndex must be a valid index, since
// BaudRateModes().at() is used on it.
void remember(int port, int settingIndex)
{
    // Only the three scan fields are filled and only SaveScanSettings is called, so any other
    // stored choice, such as the language, is left as it was.
    SharedState place;
    place.ScanCommNo = port;
    place.ScanBaudRateNo = settingIndex;
    // The setting's text is stored with its index, so storedPlace can print it without looking the
    // index up again.
    place.ScanBaudRate = BaudRateModes().at(settingIndex);
    StoredSettings().SaveScanSettings(place);
}

// "COM3 9600,e,8,1", or "none".
QString storedPlace()
{
    // Reads back through LoadSettings, so the test sees what a later run of the program would
    // find.
    SharedState stored;
    StoredSettings().LoadSettings(stored);
    // A stored port of 0 means nothing is remembered; otherwise port 3 with "9600,e,8,1" prints as
    // "COM3 9600,e,8,1".
    if (stored.ScanCommNo == 0)
        return QStringLiteral("none");
    return QStringLiteral("COM%1 %2").arg(stored.ScanCommNo).arg(stored.ScanBaudRate);
}

// "42 3 hold 0101": ID, setting index, mode and input polarity.
QString summary(const ModuleState &module)
{
    // The polarity is cut to its first four characters because the tests store sixteen ("0101"
    // followed by twelve zeros) but compare only the four inputs.
    return QStringLiteral("%1 %2 %3 %4")
        .arg(QString::fromLatin1(module.id))
        .arg(module.settingIndex)
        .arg(module.holdMode ? QStringLiteral("hold") : QStringLiteral("normal"))
        .arg(QString::fromLatin1(module.polarity.left(4)));
}

// Processor time a process has used, user and system, from /proc.
double processCpuMs(qint64 pid)
{
    // Returns -1 when the /proc entry cannot be opened, for instance once the process has ended;
    // callers take the difference of two readings.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // The fields after the command's name, which may hold spaces, in parentheses.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    const double ticks = fields.value(11).toDouble() + fields.value(12).toDouble();
    // Clock ticks are turned into milliseconds: at 100 ticks a second, 25 ticks give 250 ms.
    return ticks * 1000.0 / double(::sysconf(_SC_CLK_TCK));
}

} // namespace

// Every private slot is one Qt Test case; a slot ending in _data fills the rows for the slot of
// the same name, and each row is read there with QFETCH.
class CommandLineTest : public QObject
{
    Q_OBJECT

private slots:
    void portsSaysWhatEachNumberIs();
    void portsNamesTheGroupThatMayOpenIt();
    void emptyPortsFolderIsNamed();
    void usageErrors_data();
    void usageErrors();
    void helpAndShortOptions_data();
    void helpAndShortOptions();
    void helpOffersWhatTheSubcommandTakes_data();
    void helpOffersWhatTheSubcommandTakes();
    void bashCompletion_data();
    void bashCompletion();
    void languageOfTheLocale_data();
    void languageOfTheLocale();
    void portNamedOnTheCommandLine_data();
    void portNamedOnTheCommandLine();
    void moduleSubcommands_data();
    void moduleSubcommands();
    void portsNamedOnTheCommandLine_data();
    void portsNamedOnTheCommandLine();
    void deviceWithoutANumberIsNamedByItsPath_data();
    void deviceWithoutANumberIsNamedByItsPath();
    void scanAsJson();
    void findThatCannotBeStored_data();
    void findThatCannotBeStored();
    void everyPortFindsEachModule_data();
    void everyPortFindsEachModule();
    void namedPortIsTheOnlyOneTouched();
    void traceOfOneExchange();
    void watch_data();
    void watch();
    void watchOnRepliesWhoseInputsCannotBeRead_data();
    void watchOnRepliesWhoseInputsCannotBeRead();
    void watchWaitsForTheDeviceToComeBack();
    void watchWaitsForTheSimulatorToComeBack();
    void watchWaitsForTheModuleToAnswerAgain();
    void watchHoldsThePort();
    void deviceThatWentAwayIsNamed_data();
    void deviceThatWentAwayIsNamed();
    void lateAnswersGiveNoWrongField();
    void shortRepliesGiveNoWrongField_data();
    void shortRepliesGiveNoWrongField();
    void moduleSaysNo();
    void linkThatIsNoPortOfTheProgram_data();
    void linkThatIsNoPortOfTheProgram();
    void brokenPipeEndsWatchInOrder();
    void outputThatCannotBeWritten_data();
    void outputThatCannotBeWritten();
    void traceToAFifoWithoutReader_data();
    void traceToAFifoWithoutReader();
    void scanStoppedFromOutside();
    void scanOnATerminalShowsWhereItIs();
};

// Four links of different kinds are made in the ports folder, and the JSON listing must give each
// its own reason, in the order of their COM numbers.
void CommandLineTest::portsSaysWhatEachNumberIs()
{
    SimulatedPorts ports;
    const QString folder = ports.portsFolder();
    QFile file(ports.configFolder() + QStringLiteral("/notes.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // COM2 leads to an ordinary file, so the listing must call it "not a terminal".
    QVERIFY(QFile::link(file.fileName(), folder + QStringLiteral("/COM2")));
    // COM3 leads to a path that is never created, which gives an empty device and the reason
    // "missing".
    QVERIFY(QFile::link(ports.configFolder() + QStringLiteral("/gone"),
                        folder + QStringLiteral("/COM3")));
    const QString free = ports.addModule(4).devicePath();
    const QString held = ports.addModule(5).devicePath();
    // Another program holds COM5 and says so in a lock file, as serial programs do.
    QProcess holder;
    // A real running process is needed because the listing names the holder by its PID and program
    // name; sleep 30 outlives the run and is killed afterwards.
    holder.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    QVERIFY(holder.waitForStarted());
    const qint64 holderPid = holder.processId();
    // Named as Qt names its own: the path below /dev, "/" as "_" (LCK..pts_1).
    QFile lock(QStringLiteral("/tmp/LCK..") + held.mid(5).replace(u'/', u'_'));
    QVERIFY(lock.open(QIODevice::WriteOnly));
    // The lock holds the PID on its first line and the program's name on the next; the expected
    // reason "held by sleep (PID n)" comes from these two.
    lock.write(QByteArray::number(holderPid) + "\nsleep\n");
    lock.close();

    const Run run = tx4040({QStringLiteral("ports"), QStringLiteral("--json")});
    // The lock is removed and the holder killed before any QCOMPARE, because a failed comparison
    // returns at once and would otherwise leave both behind.
    lock.remove();
    holder.kill();
    holder.waitForFinished();
    QCOMPARE(run.exitCode, 0);
    const QJsonObject report = QJsonDocument::fromJson(run.output).object();
    QCOMPARE(report.value(QStringLiteral("schema")).toInt(), 1);
    QVERIFY(report.value(QStringLiteral("usesPortsFolder")).toBool());
    QStringList seen;
    for (const QJsonValue &port : report.value(QStringLiteral("ports")).toArray()) {
        const QJsonObject p = port.toObject();
        // Each port becomes "COM<n> <device> <reason>"; the missing link has an empty device,
        // which is why "COM3  missing" has two spaces.
        QString line = QStringLiteral("COM%1 %2 %3")
                           .arg(p.value(QStringLiteral("port")).toInt())
                           .arg(p.value(QStringLiteral("device")).toString(),
                                p.value(QStringLiteral("reason")).toString());
        // The holder and the group, only where they are the reason.
        if (p.contains(QStringLiteral("holderPid")))
            line +=
                QStringLiteral(" [holder %1]").arg(p.value(QStringLiteral("holderPid")).toInt());
        // Only the busy port is expected to carry a holder and none a group, so a stray key on any
        // other port changes its line and fails the comparison.
        if (p.contains(QStringLiteral("group")))
            line += QStringLiteral(" [group]");
        seen << line;
    }
    QCOMPARE(seen, (QStringList{
                       QStringLiteral("COM2 %1 not a terminal").arg(file.fileName()),
                       QStringLiteral("COM3  missing"),
                       QStringLiteral("COM4 %1 ok").arg(free),
                       QStringLiteral("COM5 %1 busy: held by sleep (PID %2) [holder %2]")
                           .arg(held)
                           .arg(holderPid),
                   }));
}

void CommandLineTest::portsNamesTheGroupThatMayOpenIt()
{
    // As root: the device is given to group dialout, and the program runs as nobody,
    // in no group. As anyone else: the device is closed to its own owner.
    SimulatedPorts ports;
    const QString device = ports.addModule(4).devicePath();
    // CloseToUnprivileged changes the device so that the unprivileged run cannot open it; if that
    // fails the test stops here.
    QVERIFY(CloseToUnprivileged(ports, device));
    const bool root = ::geteuid() == 0;

    QProcess program;
    // Unprivileged returns a whole command line; takeFirst pulls out the program to start and
    // leaves its arguments.
    QStringList command =
        Unprivileged(QCoreApplication::applicationDirPath() + QStringLiteral("/tx4040"),
                     {QStringLiteral("ports"), QStringLiteral("--json")});
    program.start(command.takeFirst(), command);
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitCode(), 0);
    // Only the first port is read, because the module at COM4 is the only port in this folder.
    const QJsonObject port = QJsonDocument::fromJson(program.readAllStandardOutput())
                                 .object()
                                 .value(QStringLiteral("ports"))
                                 .toArray()
                                 .first()
                                 .toObject();
    QCOMPARE(port.value(QStringLiteral("state")).toString(), QStringLiteral("permission denied"));
    // The default of true makes a missing inGroup key fail the comparison instead of passing as
    // false.
    QCOMPARE(port.value(QStringLiteral("inGroup")).toBool(true), false);
    const QString reason = port.value(QStringLiteral("reason")).toString();
    // Under root the group is known to be dialout, so the whole sentence is checked; for anyone
    // else only the text up to the group's name is fixed.
    if (root)
        QCOMPARE(reason, QStringLiteral("permission denied: %1 belongs to group dialout, which "
                                        "you are not in: add yourself to group dialout and log "
                                        "in again")
                             .arg(device));
    else
        QVERIFY2(reason.startsWith(
                     QStringLiteral("permission denied: %1 belongs to group ").arg(device)),
                 qPrintable(reason));
}

void CommandLineTest::emptyPortsFolderIsNamed()
{
    SimulatedPorts ports;
    // A ports folder with no links is not an error: exit code 0 and an empty standard output, with
    // the warning on standard error.
    const Run run = tx4040({QStringLiteral("ports")});
    QCOMPARE(run.exitCode, 0);
    QVERIFY(run.output.isEmpty());
    QVERIFY2(run.errors.contains("exists but names no COM port"), run.errors.constData());
}

// Each row pairs arguments the program must refuse with text that must appear on standard error,
// most often the bad value itself.
void CommandLineTest::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("said");
    QTest::newRow("no subcommand") << QStringList{} << QByteArray("a subcommand is missing");
    QTest::newRow("unknown subcommand") << QStringList{"bogus"} << QByteArray("unknown subcommand");
    QTest::newRow("unknown option") << QStringList{"ports", "--bogus"} << QByteArray("bogus");
    QTest::newRow("stray argument") << QStringList{"ports", "7"} << QByteArray("no arguments");
    // Three rows for set-id: "100" and "0" fall outside 1 to 99, and "7x" is not a number at all.
    QTest::newRow("ID of three digits") << QStringList{"set-id", "100"} << QByteArray("100");
    QTest::newRow("ID not a number") << QStringList{"set-id", "7x"} << QByteArray("7x");
    QTest::newRow("ID zero") << QStringList{"set-id", "0"} << QByteArray("1 to 99");
    QTest::newRow("bad mode string")
        << QStringList{"set-setting", "9600,x,8,1"} << QByteArray("9600,x,8,1");
    // Index 12 is one past the twelve settings, which run from 0 to 11.
    QTest::newRow("setting index 12") << QStringList{"set-setting", "12"} << QByteArray("12");
    // "011" is refused for having three digits, even though its value would be the valid 11.
    QTest::newRow("setting index of three digits")
        << QStringList{"set-setting", "011"} << QByteArray("011");
    QTest::newRow("bad mode") << QStringList{"set-mode", "fast"} << QByteArray("hold or normal");
    QTest::newRow("polarity of three")
        << QStringList{"set-mode", "hold", "--polarity", "010"} << QByteArray("010");
    QTest::newRow("outputs not flags")
        << QStringList{"watch", "--outputs", "10a0"} << QByteArray("10a0");
    QTest::newRow("no cycles") << QStringList{"watch", "--cycles", "0"} << QByteArray("cycles");
    QTest::newRow("provision without a first ID")
        << QStringList{"provision", "--count", "1"} << QByteArray("needs --first-id N");
    QTest::newRow("provision's first ID 100") << QStringList{"provision", "--first-id", "100"}
                                              << QByteArray("--first-id cannot take 100");
    // From first ID 98 only IDs 98 and 99 remain, so the count may be 1 or 2 and 3 is refused.
    QTest::newRow("provision's count past ID 99")
        << QStringList{"provision", "--first-id", "98", "--count", "3"}
        << QByteArray("--count takes 1 to 2 from ID 98, not 3");
    QTest::newRow("provision's count of none")
        << QStringList{"provision", "--first-id", "5", "--count", "0"} << QByteArray("not 0");
    QTest::newRow("unknown language")
        << QStringList{"info", "--language", "Klingon"} << QByteArray("Klingon");
    QTest::newRow("trace that cannot be written")
        << QStringList{"info", "--trace", "/nonexistent/trace.txt"}
        << QByteArray("/nonexistent/trace.txt");
    // Naming one port and asking for every port together is refused, with a message that says the
    // two exclude each other.
    QTest::newRow("port and every port")
        << QStringList{"scan", "--port", "1", "--every-port"} << QByteArray("exclude");
}

void CommandLineTest::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, said);
    // A module is set up and remembered at COM1 so that an accepted command could reach it; an
    // empty heardCommands then shows that no usage error ever touches the port.
    SimulatedPorts ports;
    SimulatedModule &module = ports.addModule(1);
    remember(1, DefaultBaudRateIndex);
    const Run run = tx4040(arguments);
    // Exit code 2 is the code for a usage error, and nothing may reach standard output.
    QCOMPARE(run.exitCode, 2);
    QVERIFY(run.output.isEmpty());
    QVERIFY2(run.errors.contains(said), run.errors.constData());
    QVERIFY(module.heardCommands().isEmpty());
}

void CommandLineTest::helpAndShortOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("output"); // how it begins
    // Only the beginning of standard output is compared, so each row fixes the first line of the
    // help or result.
    QTest::newRow("help SUBCOMMAND")
        << QStringList{"help", "set-mode"} << QByteArray("Usage: tx4040 set-mode hold|normal");
    QTest::newRow("SUBCOMMAND --help")
        << QStringList{"watch", "--help"}
        << QByteArray("Usage: tx4040 watch [--outputs 1010] [--cycles N] [-j|--json] "
                      "[--reconnect]\ndrive the outputs (DO1 to DO4)");
    QTest::newRow("SUBCOMMAND -h") << QStringList{"map", "-h"} << QByteArray("Usage: tx4040 map N");
    QTest::newRow("help help") << QStringList{"help", "help"}
                               << QByteArray("Usage: tx4040 help [SUBCOMMAND]");
    QTest::newRow("-h") << QStringList{"-h"} << QByteArray("Usage: tx4040 [--trace FILE]");
    QTest::newRow("-V") << QStringList{"-V"} << QByteArray("tx4040 3.");
    // -j and -p are the short forms of --json and --port, so the output starts as a JSON object;
    // --no-store keeps the run from writing the remembered place.
    QTest::newRow("-j and -p") << QStringList{"scan", "-j", "-p", "3", "--no-store"}
                               << QByteArray("{");
    // A global option placed before the subcommand still takes effect: the scan's success message
    // comes out in Traditional Chinese.
    QTest::newRow("--language before the subcommand")
        << QStringList{"--language", "ChineseBIG5", "scan", "-p", "3", "--no-store"}
        << QStringLiteral("讀取模組資訊完成").toUtf8();
}

void CommandLineTest::helpAndShortOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, output);
    SimulatedPorts ports;
    // A module at COM3 lets the rows that scan with -p 3 find one; the help rows do not need it.
    ports.addModule(3);
    const Run run = tx4040(arguments);
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.output.startsWith(output), run.output.constData());
}

void CommandLineTest::helpOffersWhatTheSubcommandTakes_data()
{
    QTest::addColumn<QString>("subcommand");
    // One row for each subcommand named here, whether or not it takes --language.
    for (const char *subcommand : {"ports", "map", "unmap", "scan", "watch", "provision"})
        QTest::newRow(subcommand) << QString::fromLatin1(subcommand);
}

void CommandLineTest::helpOffersWhatTheSubcommandTakes()
{
    // The options shared by the subcommands that talk to the module are in a
    // subcommand's help exactly where it takes them.
    QFETCH(QString, subcommand);
    SimulatedPorts ports;
    // The help is read once, and the subcommand is tried with --language English --help to learn
    // whether it accepts the option at all.
    const Run help = tx4040({subcommand, QStringLiteral("--help")});
    const Run withLanguage = tx4040({subcommand, QStringLiteral("--language"),
                                     QStringLiteral("English"), QStringLiteral("--help")});
    QCOMPARE(help.exitCode, 0);
    // Both directions are checked: help that lists --language for a subcommand that refuses it
    // fails, and so does the reverse.
    QCOMPARE(help.output.contains("--language L"), withLanguage.exitCode == 0);
}

void CommandLineTest::bashCompletion_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("offered");
    // line is the text typed up to the cursor; offered is the completion list in order, joined by
    // single spaces.
    QTest::newRow("subcommands") << "tx4040 set-"
                                 << "set-id set-setting set-mode";
    // The option and its value before the subcommand must be passed over to find the subcommand,
    // so scan's own options are completed.
    QTest::newRow("after an option before the subcommand") << "tx4040 --language gb scan --e"
                                                           << "--every-port";
    QTest::newRow("after the port before the subcommand") << "tx4040 -p 3 set-"
                                                          << "set-id set-setting set-mode";
    QTest::newRow("a setting") << "tx4040 set-setting 9600"
                               << "9600,n,8,1 9600,e,8,1";
    // A trailing space means a new, empty word is being completed, so every mode is offered.
    QTest::newRow("a mode") << "tx4040 set-mode "
                            << "hold normal";
    QTest::newRow("a language") << "tx4040 info --language Chinese"
                                << "ChineseGB ChineseBIG5";
    QTest::newRow("help of a subcommand") << "tx4040 help f"
                                          << "factory";
    QTest::newRow("the wanted setting") << "tx4040 provision --new-setting 1152"
                                        << "115200,n,8,1 115200,e,8,1";
}

void CommandLineTest::bashCompletion()
{
    // As bash completes a line typed up to its end, with the completion that is installed.
    QFETCH(QString, line);
    QFETCH(QString, offered);
    QProcess bash;
    // $0 is the installed completion file and $1 the typed line; the script sets COMP_LINE,
    // COMP_POINT, COMP_WORDS and COMP_CWORD as bash would and calls the completion function. read
    // -ra drops a trailing empty word, so the [[ ]] test adds it back and COMP_CWORD points at the
    // word being typed.
    bash.start(QStringLiteral("bash"),
               {QStringLiteral("-c"),
                QStringLiteral("source /usr/share/bash-completion/bash_completion; source \"$0\"; "
                               "COMP_LINE=\"$1\"; COMP_POINT=${#COMP_LINE}; "
                               "read -ra COMP_WORDS <<< \"$COMP_LINE\"; "
                               "[[ $COMP_LINE == *\" \" ]] && COMP_WORDS+=(\"\"); "
                               "COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _tx4040; "
                               "echo \"${COMPREPLY[*]}\""),
                QStringLiteral(TX4040_BASH_COMPLETION), line});
    // The reply is trimmed because echo ends it with a newline.
    QVERIFY(bash.waitForFinished(10000));
    QCOMPARE(QString::fromUtf8(bash.readAllStandardOutput()).trimmed(), offered);
}

void CommandLineTest::languageOfTheLocale_data()
{
    QTest::addColumn<QString>("lang");
    // stored is written with SaveLanguageFlag before the run, so a kept choice competes with the
    // locale.
    QTest::addColumn<QString>("stored"); // the language a button chose; empty: none
    QTest::addColumn<QString>("said");
    QTest::newRow("zh_TW") << "zh_TW.UTF-8"
                           << ""
                           << "讀取模組資訊完成";
    QTest::newRow("zh_CN") << "zh_CN.UTF-8"
                           << ""
                           << "读取模组资讯完成";
    // A locale with no language of its own gives English.
    QTest::newRow("de_DE: English") << "de_DE.UTF-8"
                                    << ""
                                    << "Get Module Info Ok";
    QTest::newRow("a choice kept wins") << "zh_CN.UTF-8"
                                        << "English"
                                        << "Get Module Info Ok";
}

void CommandLineTest::languageOfTheLocale()
{
    QFETCH(QString, lang);
    QFETCH(QString, stored);
    QFETCH(QString, said);
    SimulatedPorts ports;
    ports.addModule(3);
    // Only rows with a stored language write one; the last row's English must win over zh_CN.
    if (!stored.isEmpty()) {
        SharedState chosen;
        chosen.LanguageFlag = stored;
        StoredSettings().SaveLanguageFlag(chosen);
    }
    const QByteArray previousLang = qgetenv("LANG");
    const QByteArray previousAll = qgetenv("LC_ALL");
    // LC_ALL is unset because under POSIX it overrides LANG, and a value left from the environment
    // would hide the row's locale.
    qputenv("LANG", lang.toUtf8());
    qunsetenv("LC_ALL");
    const Run run = tx4040({QStringLiteral("scan"), QStringLiteral("-p"), QStringLiteral("3")});
    // The environment is restored right after the run and before any comparison, since a failed
    // comparison returns at once; LC_ALL is put back only when it had a value.
    qputenv("LANG", previousLang);
    if (!previousAll.isEmpty())
        qputenv("LC_ALL", previousAll);
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.output.startsWith(said.toUtf8()), run.output.constData());
}

void CommandLineTest::portNamedOnTheCommandLine_data()
{
    // "port" names COM3 with -p, "device" passes the path behind COM3, and "unmapped" passes a
    // device that no link in the ports folder names.
    QTest::addColumn<QString>("how"); // --port, or --device with a COM number or without
    QTest::addColumn<QString>("storedAfter");
    QTest::addColumn<QByteArray>("said");
    QTest::newRow("--port, nothing remembered before") << "port"
                                                       << "COM3 38400,e,8,1" << QByteArray();
    QTest::newRow("--device of COM3") << "device"
                                      << "COM3 38400,e,8,1" << QByteArray();
    // A device without a COM number still works, but nothing is remembered, and standard error
    // says why.
    QTest::newRow("--device that no COM number names")
        << "unmapped"
        << "none" << QByteArray("has no COM number, so nothing is remembered");
}

void CommandLineTest::portNamedOnTheCommandLine()
{
    QFETCH(QString, how);
    QFETCH(QString, storedAfter);
    QFETCH(QByteArray, said);
    SimulatedPorts ports;
    // COM3 at setting index 7, which is the "38400,e,8,1" the rows expect to be remembered.
    SimulatedModule &mapped = ports.addModule(3, 7);
    // A module on a pseudo-terminal that the ports folder does not name.
    QTemporaryDir elsewhere;
    // This module's own SimConfig puts its link in a temporary folder, so port number 8 exists
    // only there and the program cannot find it through its ports folder.
    SimConfig config;
    config.portsFolder = elsewhere.path();
    config.portNumber = 8;
    config.state.settingIndex = 7;
    SimulatedModule unmapped(config);
    QVERIFY(unmapped.start());
    // The check on the ID is made on whichever module the row targets, which shows the command
    // reached that device.
    SimulatedModule &module = how == u"unmapped" ? unmapped : mapped;
    const QStringList where =
        how == u"port" ? QStringList{"-p", "3"} : QStringList{"--device", module.devicePath()};

    const Run run = tx4040(QStringList{"set-id", "42"} + where);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(module.state().id, QByteArray("42"));
    // set-id also remembers the place when the device has a COM number, so the "device" row stores
    // COM3 exactly as the "port" row does.
    QCOMPARE(storedPlace(), storedAfter);
    // A success says nothing on standard error, but for a warning where one is due.
    if (said.isEmpty())
        QCOMPARE(run.errors, QByteArray());
    else
        QVERIFY2(run.errors.contains(said), run.errors.constData());
}

void CommandLineTest::moduleSubcommands_data()
{
    // silent puts a port at COM3 that never answers; rememberedPort 0 leaves nothing stored,
    // otherwise the port is remembered at setting index 3.
    QTest::addColumn<bool>("silent");
    QTest::addColumn<int>("rememberedPort"); // 0: none
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    // said must appear on standard output for exit code 0 and on standard error otherwise; reason
    // must always be on standard error, and an empty one matches anything.
    QTest::addColumn<QByteArray>("said");
    QTest::addColumn<QString>("moduleAfter");
    QTest::addColumn<QString>("storedAfter");
    QTest::addColumn<QByteArray>("reason");
    // The module answers at COM3, 9600,e,8,1, with ID 42 and inputs DI2, DI4 inverted.
    const QString untouched = QStringLiteral("42 3 hold 0101");
    const QString here = QStringLiteral("COM3 9600,e,8,1");
    QTest::newRow("scan searches all twelve settings")
        << false << 0 << QStringList{"scan"} << 0 << QByteArray("port: COM3\ndevice: ") << untouched
        << here << QByteArray();
    // Locked at index 5 while the module sits at index 3, the scan finds nothing, exits 1 and
    // stores nothing.
    QTest::newRow("scan locked at another setting, by its index")
        << false << 0 << QStringList{"scan", "--setting", "5"} << 1 << QByteArray("Module Not Find")
        << untouched << QStringLiteral("none") << QByteArray();
    QTest::newRow("scan without storing")
        << false << 0 << QStringList{"scan", "--port", "3", "--no-store"} << 0
        << QByteArray("id: 42") << untouched << QStringLiteral("none") << QByteArray();
    // COM6 is the link to notes.txt made in the test, so it cannot be opened as a terminal: exit
    // code 3, the code for a port that will not open.
    QTest::newRow("scan of a port that is a file")
        << false << 0 << QStringList{"scan", "--port", "6"} << 3 << QByteArray("Module Not Find")
        << untouched << QStringLiteral("none") << QByteArray(": not a terminal");
    QTest::newRow("scan of a silent port")
        << true << 0 << QStringList{"scan", "--port", "3"} << 1 << QByteArray("Module Not Find")
        << untouched << QStringLiteral("none") << QByteArray();
    QTest::newRow("info") << false << 3 << QStringList{"info"} << 0
                          << QByteArray("version: 01.05-03\nmode: hold\npolarity: 0101\n")
                          << untouched << here << QByteArray();
    // COM5 has no link; the place stays remembered as it was, and the run fails with exit code 3.
    QTest::newRow("info where the remembered port is gone")
        << false << 5 << QStringList{"info"} << 3 << QByteArray("Module Not Find") << untouched
        << QStringLiteral("COM5 9600,e,8,1") << QByteArray("COM5: no serial device");
    QTest::newRow("info of a silent module")
        << true << 3 << QStringList{"info"} << 1 << QByteArray("Module Not Find") << untouched
        << here << QByteArray("nothing answered at COM3 at 9600,e,8,1, where the module was last");
    // With nothing remembered, info says nothing on standard output and tells the user to run a
    // scan first.
    QTest::newRow("info with nothing remembered")
        << false << 0 << QStringList{"info"} << 1 << QByteArray() << untouched
        << QStringLiteral("none") << QByteArray("run tx4040 scan first");
    // The ID is kept as two digits, so 7 becomes "07" in the module.
    QTest::newRow("set-id") << false << 3 << QStringList{"set-id", "7"} << 0
                            << QByteArray("Set Module ID Ok\n") << QStringLiteral("07 3 hold 0101")
                            << here << QByteArray();
    QTest::newRow("set-id in Traditional Chinese")
        << false << 3 << QStringList{"set-id", "07", "--language", "ChineseBIG5"} << 0
        << QStringLiteral("設定模組編號完成\n").toUtf8() << QStringLiteral("07 3 hold 0101") << here
        << QByteArray();
    QTest::newRow("set-id to a silent module")
        << true << 3 << QStringList{"set-id", "7"} << 1 << QByteArray("Module Not Find")
        << untouched << here << QByteArray("tx4040 scan searches every port and setting");
    // 115200,n,8,1 is index 10; the remembered setting moves with the module so the next run finds
    // it.
    QTest::newRow("set-setting remembers the new one")
        << false << 3 << QStringList{"set-setting", "115200,n,8,1"} << 0
        << QByteArray("Set Module BaudRate Ok") << QStringLiteral("42 10 hold 0101")
        << QStringLiteral("COM3 115200,n,8,1") << QByteArray();
    QTest::newRow("set-mode keeps the polarity read")
        << false << 3 << QStringList{"set-mode", "normal"} << 0 << QByteArray("Set Module Mode Ok")
        << QStringLiteral("42 3 normal 0101") << here << QByteArray();
    QTest::newRow("set-mode with a polarity")
        << false << 3 << QStringList{"set-mode", "hold", "--polarity", "1000"} << 0
        << QByteArray("Set Module Mode Ok") << QStringLiteral("42 3 hold 1000") << here
        << QByteArray();
    // Factory settings give ID 01, index 5, hold mode and polarity 0000, and the remembered place
    // follows the module to 19200,e,8,1.
    QTest::newRow("factory") << false << 3 << QStringList{"factory"} << 0
                             << QByteArray("Set Factory Default Ok")
                             << QStringLiteral("01 5 hold 0000")
                             << QStringLiteral("COM3 19200,e,8,1") << QByteArray();
}

void CommandLineTest::moduleSubcommands()
{
    QFETCH(bool, silent);
    QFETCH(int, rememberedPort);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, said);
    QFETCH(QString, moduleAfter);
    QFETCH(QString, storedAfter);
    QFETCH(QByteArray, reason);
    SimulatedPorts ports;
    ModuleState state;
    state.id = "42";
    // Sixteen polarity characters, of which summary prints only the first four.
    state.polarity = "0101" + QByteArray(12, '0');
    state.settingIndex = 3;
    // A silent port has no state worth comparing, so its module is skipped at the end.
    SimulatedModule &module = silent ? ports.addSilentPort(3) : ports.addModule(3, 3, state);
    QFile file(ports.configFolder() + QStringLiteral("/notes.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // COM6 leads to an ordinary file; only the "port that is a file" row scans it.
    QVERIFY(QFile::link(file.fileName(), ports.portsFolder() + QStringLiteral("/COM6")));
    if (rememberedPort)
        remember(rememberedPort, 3);

    const Run run = tx4040(arguments);
    QCOMPARE(run.exitCode, exitCode);
    // A result on standard output, a failure on standard error.
    const QByteArray &saidWhere = exitCode == 0 ? run.output : run.errors;
    QVERIFY2(saidWhere.contains(said), saidWhere.constData());
    QVERIFY2(run.errors.contains(reason), run.errors.constData());
    // Checked even when the command failed, so a failure must leave the module as it was.
    if (!silent)
        QCOMPARE(summary(module.state()), moduleAfter);
    QCOMPARE(storedPlace(), storedAfter);
}

void CommandLineTest::portsNamedOnTheCommandLine_data()
{
    // DEVICE stands for the module's device.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("said"); // on standard output where done, else on standard error
    // COM9 has no link in any row, so every command naming it fails with exit code 3 and this
    // message.
    const QByteArray nothing = "COM9: no serial device by that number";
    QTest::newRow("the remembered port, at another setting")
        << QStringList{"info", "-p", "3"} << 0 << QByteArray("setting: 9600,e,8,1\n");
    QTest::newRow("-p before the subcommand")
        << QStringList{"-p", "3", "info"} << 0 << QByteArray("port: COM3\n");
    QTest::newRow("--device= before the subcommand")
        << QStringList{"--device=DEVICE", "set-id", "7"} << 0 << QByteArray("Set Module ID Ok");
    // Three subcommands with different argument forms, including the attached "-p9", all check the
    // port before using it.
    QTest::newRow("a COM number with no device: info")
        << QStringList{"info", "-p", "9"} << 3 << nothing;
    QTest::newRow("a COM number with no device: set-id")
        << QStringList{"set-id", "-p", "9", "7"} << 3 << nothing;
    QTest::newRow("a COM number with no device: apply")
        << QStringList{"apply", "-p9", "--id", "7"} << 3 << nothing;
}

void CommandLineTest::portsNamedOnTheCommandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, said);
    SimulatedPorts ports;
    // The module is at index 3 but remembered at the default setting, as if it had been changed
    // elsewhere since.
    SimulatedModule &module = ports.addModule(3, 3);
    // Remembered where it was before a change of its setting that this run did not see.
    remember(3, DefaultBaudRateIndex);
    // The placeholder is replaced by the module's real path before the run.
    arguments.replaceInStrings(QStringLiteral("DEVICE"), module.devicePath());
    const Run run = tx4040(arguments);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2((exitCode == 0 ? run.output : run.errors).contains(said),
             (run.output + run.errors).constData());
    // Failing rows end here: neither the stored place nor the requests are checked for them.
    if (exitCode != 0)
        return;
    // A success remembers the setting where the module really answered.
    QCOMPARE(storedPlace(), QStringLiteral("COM3 9600,e,8,1"));
    // The remembered setting first, and not again in the search after it.
    const QStringList settings = WorkflowBench::requestSettings(module);
    QCOMPARE(settings.first(), BaudRateModes().at(DefaultBaudRateIndex));
    QCOMPARE(settings.count(BaudRateModes().at(DefaultBaudRateIndex)), 3);
}

void CommandLineTest::deviceWithoutANumberIsNamedByItsPath_data()
{
    // DEVICE stands for the device's path.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QByteArray>("said"); // on standard output or error
    // DEVICE in said is replaced with the device's real path before matching.
    QTest::newRow("info") << QStringList{"info"} << QString() << QByteArray("port: DEVICE\n");
    QTest::newRow("info as JSON") << QStringList{"info", "--json"} << QString()
                                  << QByteArray("\"port\": null");
    QTest::newRow("the scan's message")
        << QStringList{"scan"} << QString() << QByteArray("Get Module Info Ok. (COM : #DEVICE)");
    // The hang-up fault takes the device away when the set-id request arrives, so the message must
    // name it by its path.
    QTest::newRow("a device that went away")
        << QStringList{"set-id", "7"} << "hang-up@B00C" << QByteArray("tx4040: DEVICE went away");
    QTest::newRow("watch as JSON") << QStringList{"watch", "--cycles", "2", "--json"} << QString()
                                   << QByteArray("\"port\":null");
    QTest::newRow("apply as JSON")
        << QStringList{"apply", "--id", "7", "--json"} << QString() << QByteArray("\"port\": null");
}

void CommandLineTest::deviceWithoutANumberIsNamedByItsPath()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, fault);
    QFETCH(QByteArray, said);
    SimulatedPorts ports;
    QTemporaryDir elsewhere;
    SimConfig config;
    // The module's link goes to a temporary folder, so its device has no COM number that the
    // program could show.
    config.portsFolder = elsewhere.path();
    config.portNumber = 8;
    SimulatedModule module(config);
    QVERIFY(module.start());
    if (!fault.isEmpty())
        module.addFault(*ParseFault(fault));
    const QByteArray device = module.devicePath().toUtf8();
    const Run run =
        tx4040(arguments + QStringList{QStringLiteral("--device"), module.devicePath()});
    const QByteArray everything = run.output + run.errors;
    QVERIFY2(everything.contains(said.replace("DEVICE", device)), everything.constData());
    // Never as a number of its own.
    QVERIFY2(!everything.contains("10000") && !everything.contains("COM0"), everything.constData());
}

void CommandLineTest::scanAsJson()
{
    SimulatedPorts ports;
    // A silent COM1 comes first, so the scan must pass a port that does not answer before it
    // reaches the module at COM2.
    ports.addSilentPort(1);
    ModuleState state;
    state.id = "42";
    state.holdMode = false;
    state.polarity = "0011" + QByteArray(12, '0');
    // Setting index 7 is the "38400,e,8,1" checked below; the serial is the default one, as no
    // other is given.
    ports.addModule(2, 7, state);
    const Run run = tx4040({QStringLiteral("scan"), QStringLiteral("--json"),
                            QStringLiteral("--language"), QStringLiteral("ChineseGB")});
    QCOMPARE(run.exitCode, 0);
    const QJsonObject report = QJsonDocument::fromJson(run.output).object();
    QVERIFY(report.value(QStringLiteral("found")).toBool());
    QVERIFY(report.value(QStringLiteral("stored")).toBool());
    // A reason says something: a place that was stored adds none.
    for (const QJsonValue &reason : report.value(QStringLiteral("reasons")).toArray())
        QVERIFY2(!reason.toString().isEmpty(), run.output.constData());
    const QJsonObject module = report.value(QStringLiteral("modules")).toArray().first().toObject();
    QCOMPARE(module.value(QStringLiteral("port")).toInt(), 2);
    QCOMPARE(module.value(QStringLiteral("device")).toString(), ports.portMap().devicePath(2));
    QCOMPARE(module.value(QStringLiteral("setting")).toString(), QStringLiteral("38400,e,8,1"));
    QCOMPARE(module.value(QStringLiteral("id")).toString(), QStringLiteral("42"));
    QCOMPARE(module.value(QStringLiteral("serial")).toString(), QStringLiteral("TX040001"));
    QCOMPARE(module.value(QStringLiteral("version")).toString(), QStringLiteral("01.05-03"));
    QCOMPARE(module.value(QStringLiteral("mode")).toString(), QStringLiteral("normal"));
    QCOMPARE(module.value(QStringLiteral("polarity")).toString(), QStringLiteral("0011"));
    // English keys, the message in the language asked for.
    QCOMPARE(module.value(QStringLiteral("message")).toString(),
             QStringLiteral("读取模组资讯完成. (串口 : #2)"));
    // The found place was stored as well as reported.
    QCOMPARE(storedPlace(), QStringLiteral("COM2 38400,e,8,1"));
}

void CommandLineTest::findThatCannotBeStored_data()
{
    QTest::addColumn<bool>("json");
    QTest::newRow("text") << false;
    QTest::newRow("json") << true;
}

void CommandLineTest::findThatCannotBeStored()
{
    QFETCH(bool, json);
    SimulatedPorts ports;
    ports.addModule(2);
    // The settings file's place is taken by a folder: the module is found all the same.
    QVERIFY(QDir().mkpath(VantrelConfigFolder() + QStringLiteral("/Morvale.reg")));
    QStringList arguments{QStringLiteral("scan")};
    if (json)
        arguments << QStringLiteral("--json");
    const Run run = tx4040(arguments);
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.output.contains("TX040001"), run.output.constData());
    // Standard error names the settings file and says it is a folder.
    QVERIFY2(run.errors.contains("Morvale.reg") && run.errors.contains("it is a folder"),
             run.errors.constData());
    if (!json)
        return;
    const QJsonObject report = QJsonDocument::fromJson(run.output).object();
    QCOMPARE(report.value(QStringLiteral("stored")).toBool(), false);
    const QJsonArray reasons = report.value(QStringLiteral("reasons")).toArray();
    // In JSON the failure to store also becomes stored false and exactly one reason.
    QCOMPARE(reasons.size(), 1);
    QVERIFY2(reasons.first().toString().contains("it is a folder"), run.output.constData());
}

void CommandLineTest::everyPortFindsEachModule_data()
{
    QTest::addColumn<QList<int>>("modulePorts");
    QTest::addColumn<QString>("storedAfter");
    // With more than one module found, none is stored; with exactly one, its place is.
    QTest::newRow("three modules: none stored") << QList<int>{2, 5, 7} << QStringLiteral("none");
    QTest::newRow("one module: stored") << QList<int>{5} << QStringLiteral("COM5 19200,e,8,1");
}

void CommandLineTest::everyPortFindsEachModule()
{
    QFETCH(QList<int>, modulePorts);
    QFETCH(QString, storedAfter);
    SimulatedPorts ports;
    // Each module at a setting of its own, the others silent.
    for (int port = 1; port <= 8; ++port) {
        if (modulePorts.contains(port))
            ports.addModule(port, port % BaudRateModeCount,
                            ModuleWithSerial("TX04000" + QByteArray::number(port)));
        else
            ports.addSilentPort(port);
    }
    const Run run =
        tx4040({QStringLiteral("scan"), QStringLiteral("--every-port"), QStringLiteral("--json")});
    QCOMPARE(run.exitCode, 0);
    const QJsonObject report = QJsonDocument::fromJson(run.output).object();
    QList<int> found;
    for (const QJsonValue &value : report.value(QStringLiteral("modules")).toArray()) {
        const QJsonObject module = value.toObject();
        const int port = module.value(QStringLiteral("port")).toInt();
        found.append(port);
        QCOMPARE(module.value(QStringLiteral("setting")).toString(),
                 BaudRateModes().at(port % BaudRateModeCount));
        QCOMPARE(module.value(QStringLiteral("serial")).toString(),
                 QStringLiteral("TX04000%1").arg(port));
    }
    // The comparison is in order, so modules must be listed by rising port number.
    QCOMPARE(found, modulePorts);
    QCOMPARE(report.value(QStringLiteral("stored")).toBool(), storedAfter != u"none");
    QCOMPARE(storedPlace(), storedAfter);
}

void CommandLineTest::namedPortIsTheOnlyOneTouched()
{
    // The module remembered at COM3 is not the one asked for: COM5 is named.
    SimulatedPorts ports;
    SimulatedModule &remembered = ports.addModule(3, 5, ModuleWithSerial("TX040003"));
    ports.addModule(5, 7, ModuleWithSerial("TX040005"));
    // The remembered place is COM3, yet -p 5 must send nothing to COM3.
    remember(3, 5);
    const Run run = tx4040({QStringLiteral("info"), QStringLiteral("-p"), QStringLiteral("5")});
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.output.contains("TX040005"), run.output.constData());
    QCOMPARE(remembered.heardCommands(), QList<QByteArray>{});
}

void CommandLineTest::traceOfOneExchange()
{
    SimulatedPorts ports;
    SimulatedModule &module = ports.addModule(4);
    // A NoReply fault on the version request: its first reply never comes, and the trace must show
    // the wait.
    module.addFault(Fault{FaultKind::NoReply, "B00V", 1, 0, {}});
    remember(4, DefaultBaudRateIndex);
    const QString trace = ports.configFolder() + QStringLiteral("/trace.txt");
    const Run run = tx4040({QStringLiteral("info"), QStringLiteral("--trace"), trace});
    QCOMPARE(run.exitCode, 0);
    QFile file(trace);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QList<QByteArray> lines = file.readAll().split('\n');
    // Without the time, the first field: the rest is the same on every run.
    for (QByteArray &line : lines)
        line = line.mid(line.indexOf(' ') + 1);
    // More than seven lines are needed for the indices used below after the two takeAt calls.
    QVERIFY(lines.size() > 7);
    // Each line gives port and setting, the event, then two more fields, each "-" when the event
    // has none.
    QCOMPARE(lines[0], QByteArray("COM4 19200,e,8,1 open - -"));
    // A pseudo-terminal, as many drivers, has no low latency to give, which only the log says.
    QCOMPARE(
        lines.takeAt(1),
        QByteArray("COM4 19200,e,8,1 low-latency - - refused: Inappropriate ioctl for device"));
    QCOMPARE(lines[1],
             QByteArray("COM4 19200,e,8,1 tx \\tB00B09\\r 094230304230390d read identity"));
    QCOMPARE(lines[2], QByteArray("COM4 19200,e,8,1 rx \\n!01BTX04000161\\r "
                                  "0a21303142545830343030303136310d"));
    // The port is closed after the identity and opened again for the version request.
    QCOMPARE(lines[3], QByteArray("COM4 19200,e,8,1 close - -"));
    QCOMPARE(lines[4], QByteArray("COM4 19200,e,8,1 open - -"));
    // The second low-latency line is checked only for its event, since its text is fixed by the
    // first, and then removed.
    QVERIFY(lines.takeAt(5).contains(" low-latency "));
    QCOMPARE(lines[5],
             QByteArray("COM4 19200,e,8,1 tx \\tB00V1D\\r 094230305631440d read version"));
    // The waited time varies from run to run, so only the start of the timeout line is compared;
    // exit code 0 above shows info still succeeded.
    QVERIFY2(lines[6].startsWith("COM4 19200,e,8,1 timeout - - waited="), lines[6].constData());
}

void CommandLineTest::watch_data()
{
    QTest::addColumn<QString>("ending");
    QTest::addColumn<int>("exitCode");
    // A stop by SIGTERM and the end of the cycle count both exit 0; a port that vanishes exits 1.
    QTest::newRow("stopped by SIGTERM") << QStringLiteral("sigterm") << 0;
    QTest::newRow("ended by the cycle count") << QStringLiteral("cycles") << 0;
    QTest::newRow("port vanishes") << QStringLiteral("hang-up") << 1;
}

void CommandLineTest::watch()
{
    QFETCH(QString, ending);
    QFETCH(int, exitCode);
    LinkBench bench;
    SimulatedModule &module = bench.ports.addModule(2);
    // The module's inputs alternate between the two patterns, so every reading of the watch
    // changes.
    module.setContactSchedule({"1000", "0100"}, 150);
    remember(2, DefaultBaudRateIndex);
    QStringList arguments{QStringLiteral("watch"), QStringLiteral("--outputs"),
                          QStringLiteral("1010"), QStringLiteral("--json")};
    // Only the "cycles" row gives a count; the others keep watching until stopped.
    if (ending == u"cycles")
        arguments << QStringLiteral("--cycles") << QStringLiteral("20");
    QProcess program;
    start(program, arguments);
    // Three changes of the inputs seen, then the ending.
    QByteArray output;
    // The expression runs again on each try and adds new output, until three lines are in or 10 s
    // pass.
    QTRY_VERIFY_WITH_TIMEOUT((output += program.readAllStandardOutput()).count('\n') >= 3, 10000);
    if (ending == u"sigterm")
        ::kill(pid_t(program.processId()), SIGTERM);
    else if (ending == u"hang-up")
        module.hangUp();
    QVERIFY(program.waitForFinished(10000));
    // NormalExit means the program ended on its own, even after SIGTERM, instead of being killed
    // by the signal.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), exitCode);
    output += program.readAllStandardOutput();
    QString previous;
    // Each line must be a JSON object on its own.
    for (const QByteArray &line : output.trimmed().split('\n')) {
        const QJsonObject reading = QJsonDocument::fromJson(line).object();
        const QString inputs = reading.value(QStringLiteral("inputs")).toString();
        QVERIFY2(inputs == u"1000" || inputs == u"0100", line.constData());
        QVERIFY(inputs != previous); // a line for each change only
        // A time with its zone, the port and the outputs driven.
        const QDateTime time = QDateTime::fromString(
            reading.value(QStringLiteral("time")).toString(), Qt::ISODateWithMs);
        // The time must carry an offset or "Z"; a bare local time would parse with Qt::LocalTime.
        QVERIFY(time.isValid() && time.timeSpec() != Qt::LocalTime);
        QCOMPARE(reading.value(QStringLiteral("port")).toInt(), 2);
        QCOMPARE(reading.value(QStringLiteral("outputs")).toString(), QStringLiteral("1010"));
        QCOMPARE(reading.value(QStringLiteral("schema")).toInt(), 1);
        previous = inputs;
    }
    // After a hang-up there is no port left to check; standard error must name COM2.
    if (ending == u"hang-up") {
        const QByteArray errors = program.readAllStandardError();
        QVERIFY2(errors.contains("COM2"), errors.constData());
        return;
    }
    // The module keeps the outputs, and the port is free for the next program.
    QCOMPARE(module.state().outputs, QByteArray("1010"));
    // Opening COM2 at the default setting works only if the watch has let go of the port.
    QVERIFY(bench.port.OpenPort(2, QStringLiteral("19200,e,8,1")));
}

void CommandLineTest::watchOnRepliesWhoseInputsCannotBeRead_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::newRow("counted") << QStringList{"--cycles", "5"};
    QTest::newRow("given up after a second") << QStringList{};
}

void CommandLineTest::watchOnRepliesWhoseInputsCannotBeRead()
{
    QFETCH(QStringList, options);
    SimulatedPorts ports;
    SimulatedModule &module = ports.addModule(2);
    remember(2, DefaultBaudRateIndex);
    // Every status reply is three characters short, so none can be read.
    module.addFault(*ParseFault(QStringLiteral("wrong-length=-3@B00F*always")));
    Run run;
    // MeasureMs times the lambda, which keeps the result in run through the reference capture.
    const qint64 ms = MeasureMs([&] { run = tx4040(QStringList{"watch"} + options); });
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.output, QByteArray());
    // Said once, with the length, however many replies there were.
    QCOMPARE(run.errors.count("9 characters, not 12"), 1);
    QVERIFY2(run.errors.contains("the module's replies cannot be read"), run.errors.constData());
    // The run must end well within four seconds in both rows.
    QVERIFY2(ms < 4000, qPrintable(QString::number(ms)));
    int exchanges = 0;
    for (const QByteArray &command : module.heardCommands())
        exchanges += command.startsWith("B00F") ? 1 : 0;
    // With --cycles 5 there are exactly five requests; without it, the watch keeps asking for
    // about a second and sends at least ten before it gives up.
    if (!options.isEmpty())
        QCOMPARE(exchanges, 5);
    else
        QVERIFY2(exchanges >= 10, qPrintable(QString::number(exchanges)));
}

void CommandLineTest::watchWaitsForTheDeviceToComeBack()
{
    SimulatedPorts ports;
    SimulatedModule &first = ports.addModule(2);
    remember(2, DefaultBaudRateIndex);
    QProcess program;
    start(program, {QStringLiteral("watch"), QStringLiteral("--outputs"), QStringLiteral("1010"),
                    QStringLiteral("--reconnect"), QStringLiteral("--json")});
    QByteArray output;
    // Looks for a JSON key with its quotes and colon, so a matching value cannot give a false hit.
    auto sawLine = [&](const char *key) {
        output += program.readAllStandardOutput();
        return output.contains(QByteArray("\"") + key + "\":");
    };
    QTRY_VERIFY_WITH_TIMEOUT(sawLine("inputs"), 10000);

    // The adapter is pulled out: the watch says so and waits without spinning.
    first.hangUp();
    // After the hang-up the watch must report "lost" and keep running, as --reconnect asks.
    QTRY_VERIFY_WITH_TIMEOUT(sawLine("lost"), 5000);
    // Under 50 ms of processor time over one second of waiting: the watch sleeps between checks
    // instead of spinning.
    const double cpuBefore = processCpuMs(program.processId());
    QTest::qWait(1000);
    const double cpuWhileGone = processCpuMs(program.processId()) - cpuBefore;
    QVERIFY2(cpuWhileGone < 50, qPrintable(QString::number(cpuWhileGone)));

    // It comes back under another device name, behind the same COM number.
    output.clear();
    // A second module at COM2 gives a new device behind the same number; the "back" line must name
    // its new path, and the outputs are driven again on it.
    SimulatedModule &second = ports.addModule(2);
    QTRY_VERIFY_WITH_TIMEOUT(sawLine("back"), 5000);
    QVERIFY2(output.contains(second.devicePath().toUtf8()), output.constData());
    QTRY_VERIFY_WITH_TIMEOUT(sawLine("inputs"), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(second.state().outputs, QByteArray("1010"), 5000);

    ::kill(pid_t(program.processId()), SIGTERM);
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitCode(), 0);
}

void CommandLineTest::watchWaitsForTheSimulatorToComeBack()
{
    // A simulator that ends cleanly takes its ports folder with it: the wait has no link to
    // look at, and must not walk the system's devices over and over meanwhile.
    SimulatedPorts ports;
    // The folder is removed so that it exists only while the separate simulator runs; the check
    // after the simulator ends relies on that.
    QVERIFY(QDir(ports.portsFolder()).removeRecursively());
    const QString simulator =
        QCoreApplication::applicationDirPath() + QStringLiteral("/tx4040-sim");
    const QStringList simulated{QStringLiteral("--port"), QStringLiteral("2")};
    QProcess first;
    first.start(simulator, simulated);
    // The test waits for the simulator's first output before the port is relied on.
    QVERIFY(first.waitForReadyRead(5000));
    remember(2, DefaultBaudRateIndex);
    QProcess program;
    start(program,
          {QStringLiteral("watch"), QStringLiteral("--reconnect"), QStringLiteral("--json")});
    QByteArray output;
    auto sawLine = [&](const char *key) {
        output += program.readAllStandardOutput();
        return output.contains(QByteArray("\"") + key + "\":");
    };
    QTRY_VERIFY_WITH_TIMEOUT(sawLine("inputs"), 10000);
    ::kill(pid_t(first.processId()), SIGTERM);
    QVERIFY(first.waitForFinished(5000));
    // The folder went with the simulator, so the watch has no link left to watch.
    QVERIFY(!QFileInfo::exists(ports.portsFolder()));
    QTRY_VERIFY_WITH_TIMEOUT(sawLine("lost"), 5000);

    const double cpuBefore = processCpuMs(program.processId());
    // A longer wait of three seconds with a limit of 60 ms.
    QTest::qWait(3000);
    const double cpuWhileGone = processCpuMs(program.processId()) - cpuBefore;
    QVERIFY2(cpuWhileGone < 60, qPrintable(QString::number(cpuWhileGone)));

    QProcess second;
    second.start(simulator, simulated);
    QVERIFY(second.waitForReadyRead(5000));
    output.clear();
    QTRY_VERIFY_WITH_TIMEOUT(sawLine("back"), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(sawLine("inputs"), 5000);
    ::kill(pid_t(program.processId()), SIGTERM);
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitCode(), 0);
    ::kill(pid_t(second.processId()), SIGTERM);
    QVERIFY(second.waitForFinished(5000));
}

void CommandLineTest::watchWaitsForTheModuleToAnswerAgain()
{
    SimulatedPorts ports;
    SimulatedModule &module = ports.addModule(2);
    remember(2, DefaultBaudRateIndex);
    QProcess program;
    start(program,
          {QStringLiteral("watch"), QStringLiteral("--reconnect"), QStringLiteral("--json")});
    QByteArray output;
    auto sawLine = [&](const char *key) {
        output += program.readAllStandardOutput();
        return output.contains(QByteArray("\"") + key + "\":");
    };
    QTRY_VERIFY_WITH_TIMEOUT(sawLine("inputs"), 10000);
    // takeAway leaves the device in place but stops the module answering, so requests go
    // unanswered.
    module.takeAway();
    QTRY_VERIFY_WITH_TIMEOUT(sawLine("lost"), 5000);
    // Asked once a second while it keeps quiet.
    module.clearTrace();
    QTest::qWait(2500);
    int asked = 0;
    for (const TraceEntry &entry : module.trace())
        asked += entry.event == u"rx-ignored" ? 1 : 0;
    QVERIFY2(asked >= 2 && asked <= 4, qPrintable(QString::number(asked)));
    output.clear();
    // The module comes back with the state it had, and the watch reports "back" and then readings.
    module.putOn(module.state());
    QTRY_VERIFY_WITH_TIMEOUT(sawLine("back"), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(sawLine("inputs"), 5000);
    ::kill(pid_t(program.processId()), SIGTERM);
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitCode(), 0);
}

void CommandLineTest::watchHoldsThePort()
{
    SimulatedPorts ports;
    ports.addModule(2);
    remember(2, DefaultBaudRateIndex);
    QProcess watch;
    start(watch, {QStringLiteral("watch")});
    // The first line of the watch shows it has opened the port.
    QTRY_VERIFY_WITH_TIMEOUT(watch.canReadLine(), 10000);

    // A second run finds the port busy, and says who holds it.
    const QByteArray holder =
        QByteArray("busy: held by tx4040 (PID ") + QByteArray::number(watch.processId()) + ')';
    const Run info = tx4040({QStringLiteral("info")});
    // Exit code 3, the code for a port that cannot be opened, with the holder named by the watch's
    // PID.
    QCOMPARE(info.exitCode, 3);
    QVERIFY2(info.errors.contains(holder), info.errors.constData());
    const Run listing = tx4040({QStringLiteral("ports")});
    // The listing shows the same holder on standard output.
    QVERIFY2(listing.output.contains(holder), listing.output.constData());

    ::kill(pid_t(watch.processId()), SIGTERM);
    QVERIFY(watch.waitForFinished(10000));
    QCOMPARE(watch.exitCode(), 0);
}

void CommandLineTest::deviceThatWentAwayIsNamed_data()
{
    QTest::addColumn<QStringList>("arguments");
    // Each row's fault pulls the adapter out at a request that its subcommand sends.
    QTest::addColumn<QString>("fault"); // the adapter is pulled out as the module hears this
    QTest::newRow("info") << QStringList{"info"} << QStringLiteral("hang-up@B00V");
    QTest::newRow("set-id") << QStringList{"set-id", "7"} << QStringLiteral("hang-up@B00C");
    QTest::newRow("set-mode") << QStringList{"set-mode", "normal"}
                              << QStringLiteral("hang-up@B00GS");
    QTest::newRow("factory") << QStringList{"factory"} << QStringLiteral("hang-up@B00C");
}

void CommandLineTest::deviceThatWentAwayIsNamed()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, fault);
    SimulatedPorts ports;
    SimulatedModule &module = ports.addModule(3);
    module.addFault(*ParseFault(fault));
    remember(3, DefaultBaudRateIndex);
    const Run run = tx4040(arguments);
    // A module that stopped answering, not a port that would not open.
    QCOMPARE(run.exitCode, 1);
    // The message names both the COM number and the device path.
    const QByteArray gone = "tx4040: COM3 (" + module.devicePath().toUtf8() + ") went away\n";
    QVERIFY2(run.errors.contains(gone), run.errors.constData());
}

void CommandLineTest::lateAnswersGiveNoWrongField()
{
    // Every answer comes 200 ms late, after its request has given up: the identity's
    // arrives while the version is awaited, and must not be taken for it.
    SimulatedPorts ports;
    SimulatedModule &module = ports.addModule(3);
    remember(3, DefaultBaudRateIndex);
    // Every answer comes late, for the whole run.
    module.addFault(*ParseFault(QStringLiteral("late*always")));
    const Run scan =
        tx4040({QStringLiteral("scan"), QStringLiteral("--port"), QStringLiteral("3")});
    QCOMPARE(scan.exitCode, 1);
    // The scan fails with exit 1, its error message starts standard error, and no version line is
    // printed.
    QVERIFY2(scan.errors.startsWith("Get Module Info Error"), scan.errors.constData());
    QVERIFY(!scan.output.contains("version:"));
    // The scan's last late answer has come by then: a new run knows the form of the
    // module's replies only once it has read the identity itself.
    QTest::qWait(300);
    // A new run against the same module must also fail, and the ID keeps its default "01".
    const Run setId = tx4040({QStringLiteral("set-id"), QStringLiteral("7")});
    QCOMPARE(setId.exitCode, 1);
    QVERIFY(!setId.output.contains("Set Module ID Ok"));
    QCOMPARE(module.state().id, QByteArray("01"));
}

void CommandLineTest::shortRepliesGiveNoWrongField_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QByteArray>("absent"); // what a checksum digit read as a field would say
    // A reply one character short would move the checksum into the field, so the field's label
    // must not appear at all.
    QTest::newRow("version one short") << "wrong-length=-1@B00V*always" << QByteArray("version:");
    QTest::newRow("mode flag missing") << "wrong-length=-1@B00G*always" << QByteArray("mode:");
}

void CommandLineTest::shortRepliesGiveNoWrongField()
{
    QFETCH(QString, fault);
    QFETCH(QByteArray, absent);
    SimulatedPorts ports;
    SimulatedModule &module = ports.addModule(3);
    module.addFault(*ParseFault(fault));
    remember(3, DefaultBaudRateIndex);
    const Run info = tx4040({QStringLiteral("info")});
    // info fails with exit code 1 and an error message instead of printing a field taken from a
    // bad reply.
    QCOMPARE(info.exitCode, 1);
    QVERIFY2(info.errors.startsWith("Get Module Info Error"), info.errors.constData());
    QVERIFY2(!info.output.contains(absent), info.output.constData());
}

void CommandLineTest::moduleSaysNo()
{
    SimulatedPorts ports;
    SimulatedModule &module = ports.addModule(3);
    remember(3, DefaultBaudRateIndex);
    // "?01C": the module's no to the new ID.
    module.addFault(*ParseFault(QStringLiteral("raw=0a3f30314337370d@B00C*always")));
    const Run run = tx4040({QStringLiteral("set-id"), QStringLiteral("7")});
    // A refused change is a failure of the module: exit code 1 and the subcommand's error message.
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.errors.contains("Set Module ID Error"), run.errors.constData());
}

void CommandLineTest::linkThatIsNoPortOfTheProgram_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("said");
    // Each row makes COM4 a link that is not a port the program may use, with the reason it must
    // give.
    QTest::newRow("a console") << "console" << QByteArray("console (skipped)");
    QTest::newRow("a console's device under another name")
        << "console number" << QByteArray("console (skipped)");
    QTest::newRow("the pty multiplexer") << "ptmx" << QByteArray("not a port");
    QTest::newRow("a link left by a simulated module that is gone")
        << "stale" << QByteArray("stale link: the simulated module that made it is gone");
    QTest::newRow("a link left by a simulated module whose process number is taken again")
        << "reused" << QByteArray("stale link: the simulated module that made it is gone");
    QTest::newRow("a link whose record names no process")
        << "no process" << QByteArray("stale link: the simulated module that made it is gone");
}

void CommandLineTest::linkThatIsNoPortOfTheProgram()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, said);
    SimulatedPorts ports;
    const QString link = ports.portsFolder() + QStringLiteral("/COM4");
    // The terminal of another program, which a stale link may lead to once its number is
    // taken again.
    UniqueFd other(::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    QVERIFY(other.isValid() && ::grantpt(other.get()) == 0 && ::unlockpt(other.get()) == 0);
    // The console and /dev/ptmx are linked directly.
    if (kind == u"console" || kind == u"ptmx") {
        QVERIFY(QFile::link(
            kind == u"ptmx" ? QStringLiteral("/dev/ptmx") : QStringLiteral("/dev/console"), link));
    } else if (kind == u"console number") {
        // Making a device node needs root; for anyone else this row is skipped.
        if (::geteuid() != 0)
            QSKIP("only root may make a device node");
        // A character device node under a name of its own in the config folder, so the program
        // must know it by its device and not by its path.
        const QString node = ports.configFolder() + QStringLiteral("/line");
        QCOMPARE(::mknod(QFile::encodeName(node).constData(), S_IFCHR | 0600, ::makedev(5, 1)), 0);
        QVERIFY(QFile::link(node, link));
    } else {
        QVERIFY(QFile::link(QString::fromLocal8Bit(::ptsname(other.get())), link));
        // Its record names a process that no longer runs, one that runs now under that
        // number but started at another time, or none at all.
        QFile record(ports.portsFolder() + QStringLiteral("/.COM4.owner"));
        QVERIFY(record.open(QIODevice::WriteOnly));
        if (kind == u"stale")
            record.write("999999999 1\n");
        else if (kind == u"reused")
            record.write(QByteArray::number(QCoreApplication::applicationPid()) + " 1\n");
        else
            record.write("0\n");
    }
    // The listing and a scan of COM4 must both give the reason; the scan fails with exit code 3.
    const Run listing = tx4040({QStringLiteral("ports")});
    QVERIFY2(listing.output.contains(said), listing.output.constData());
    const Run scan =
        tx4040({QStringLiteral("scan"), QStringLiteral("--port"), QStringLiteral("4")});
    QCOMPARE(scan.exitCode, 3);
    QVERIFY2(scan.errors.contains(said), scan.errors.constData());
    // Nothing reached the other terminal.
    char byte = 0;
    // With O_NONBLOCK, a read of -1 and EAGAIN means nothing is waiting, so no byte reached the
    // slave.
    QCOMPARE(::read(other.get(), &byte, 1), ssize_t(-1));
    QCOMPARE(errno, EAGAIN);
}

void CommandLineTest::brokenPipeEndsWatchInOrder()
{
    SimulatedPorts ports;
    SimulatedModule &module = ports.addModule(2);
    module.setContactSchedule({"1000", "0100"}, 100);
    remember(2, DefaultBaudRateIndex);
    const QString device = module.devicePath();
    termios before{};
    {
        const UniqueFd fd(
            ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK));
        QCOMPARE(::tcgetattr(fd.get(), &before), 0);
    }
    // The reader goes after the first line; the watch learns it at its next write.
    QProcess shell;
    shell.setProcessEnvironment(WithPtyLine(QProcessEnvironment::systemEnvironment()));
    // $0 is the program's path; head -1 exits after one line, and PIPESTATUS[0] gives the
    // program's own status.
    shell.start(QStringLiteral("bash"),
                {QStringLiteral("-c"),
                 QStringLiteral("\"$0\" watch --outputs 1010 | head -1; "
                                "echo \"status ${PIPESTATUS[0]}\" >&2"),
                 QCoreApplication::applicationDirPath() + QStringLiteral("/tx4040")});
    QVERIFY(shell.waitForFinished(20000));
    const QByteArray errors = shell.readAllStandardError();
    // Death by SIGPIPE, as the shell expects it.
    QVERIFY2(errors.contains("status 141"), errors.constData());
    QCOMPARE(shell.readAllStandardOutput().count('\n'), 1);
    // The port was closed as after a stop: free again, with its settings as found.
    QCOMPARE(DiagnosePort(ports.portMap(), 2).stateName(), QStringLiteral("ok"));
    termios after{};
    const UniqueFd fd(
        ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK));
    QCOMPARE(::tcgetattr(fd.get(), &after), 0);
    QCOMPARE(after.c_cflag, before.c_cflag);
    QCOMPARE(after.c_lflag, before.c_lflag);
    QCOMPARE(::cfgetospeed(&after), ::cfgetospeed(&before));
    // The outputs driven stay on the module after the broken pipe.
    QCOMPARE(module.state().outputs, QByteArray("1010"));
}

void CommandLineTest::outputThatCannotBeWritten_data()
{
    QTest::addColumn<QString>("redirection"); // of standard output, as a shell writes it
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("said");
    // Writing to /dev/full fails with ENOSPC, whose text ends this message.
    const QByteArray full = "the output could not be written: No space left on device";
    // A failed write of the result gives exit code 4, for JSON, plain listings and help alike.
    QTest::newRow("info to a full disk")
        << ">/dev/full" << QStringList{"info", "--json"} << 4 << full;
    QTest::newRow("ports to a full disk") << ">/dev/full" << QStringList{"ports"} << 4 << full;
    QTest::newRow("help to a full disk") << ">/dev/full" << QStringList{"--help"} << 4 << full;
    // When the run fails for its own reason, exit code 3 stays; an empty said matches any standard
    // error.
    QTest::newRow("a failure stays what it is")
        << ">/dev/full" << QStringList{"info", "-p", "9"} << 3 << QByteArray();
    QTest::newRow("standard output closed")
        << ">&-" << QStringList{"info", "--json"} << 4 << QByteArray("standard output is closed");
}

void CommandLineTest::outputThatCannotBeWritten()
{
    QFETCH(QString, redirection);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, said);
    SimulatedPorts ports;
    SimulatedModule &module = ports.addModule(3);
    remember(3, DefaultBaudRateIndex);
    QProcess shell;
    shell.setProcessEnvironment(WithPtyLine(QProcessEnvironment::systemEnvironment()));
    // exec replaces bash with the program, so the exit code read is the program's own; $0 is the
    // program's path, "$@" the row's arguments, and the redirection comes last.
    shell.start(QStringLiteral("bash"),
                QStringList{QStringLiteral("-c"),
                            QStringLiteral("exec \"$0\" \"$@\" ") + redirection,
                            QCoreApplication::applicationDirPath() + QStringLiteral("/tx4040")} +
                    arguments);
    QVERIFY(shell.waitForFinished(20000));
    QCOMPARE(shell.exitCode(), exitCode);
    const QByteArray errors = shell.readAllStandardError();
    QVERIFY2(errors.contains(said), errors.constData());
    // Closed: found before anything was opened, so nothing went to the module.
    if (redirection == u">&-")
        QCOMPARE(module.heardCommands(), QList<QByteArray>{});
}

void CommandLineTest::traceToAFifoWithoutReader_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    // Each of the three programs is tried with its own --trace option.
    QTest::newRow("tx4040") << "tx4040" << QStringList{"info", "--trace"};
    QTest::newRow("tx4040-config") << "tx4040-config" << QStringList{"--trace"};
    QTest::newRow("tx4040-sim") << "tx4040-sim" << QStringList{"--port", "9", "--trace"};
}

void CommandLineTest::traceToAFifoWithoutReader()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    SimulatedPorts ports;
    const QString fifo = ports.configFolder() + QStringLiteral("/fifo");
    // A FIFO that no one reads; opening it for writing in blocking mode would wait for a reader.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QProcess run;
    // The FIFO's path is added after the --trace option.
    run.start(QCoreApplication::applicationDirPath() + u'/' + program, arguments << fifo);
    // At once, not held by a FIFO that nobody reads.
    QVERIFY(run.waitForFinished(5000));
    QCOMPARE(run.exitCode(), 2);
    const QByteArray errors = run.readAllStandardError();
    QVERIFY2(errors.contains(fifo.toUtf8() + ": no reader"), errors.constData());
}

void CommandLineTest::scanStoppedFromOutside()
{
    SimulatedPorts ports;
    SimulatedModule &silent = ports.addSilentPort(2);
    QProcess program;
    start(program, {QStringLiteral("scan")});
    // A non-empty trace on the silent port shows the scan has reached it before the signal.
    QTRY_VERIFY_WITH_TIMEOUT(!silent.trace().isEmpty(), 10000);
    ::kill(pid_t(program.processId()), SIGTERM);
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    // SIGTERM gives a normal exit with code 1 and exactly one line on standard error.
    QCOMPARE(program.exitCode(), 1);
    // Neither "Module Not Find" nor the progress: the search did not end.
    QCOMPARE(program.readAllStandardOutput(), QByteArray());
    QCOMPARE(program.readAllStandardError(), QByteArray("tx4040: stopped\n"));
    // A stopped scan stores nothing.
    QCOMPARE(storedPlace(), QStringLiteral("none"));
}

void CommandLineTest::scanOnATerminalShowsWhereItIs()
{
    // Standard error on a terminal: one line, rewritten, names the port and setting tried,
    // and is cleared when the search ends; the result goes to standard output as ever.
    SimulatedPorts ports;
    ports.addModule(3);
    // A new pseudo-terminal whose slave becomes the program's standard error, so the program sees
    // a terminal there.
    UniqueFd terminal(::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    QVERIFY(terminal.isValid() && ::grantpt(terminal.get()) == 0 &&
            ::unlockpt(terminal.get()) == 0);
    QProcess scan;
    scan.setStandardErrorFile(QString::fromLocal8Bit(::ptsname(terminal.get())));
    // Standard output stays a pipe, so the result is read as usual.
    StartProgram(scan, QStringLiteral("tx4040"), {QStringLiteral("scan")});
    QVERIFY(scan.waitForFinished(30000));
    QCOMPARE(scan.exitCode(), 0);
    QVERIFY(scan.readAllStandardOutput().contains("port: COM3\n"));
    QByteArray shown;
    char buffer[4096];
    // The master is non-blocking, so the loop ends once the buffered output is drained and read
    // returns -1.
    for (ssize_t n; (n = ::read(terminal.get(), buffer, sizeof buffer)) > 0;)
        shown.append(buffer, n);
    // "\r\033[K" goes back to the start of the line and clears it before each progress line; the
    // two expected lines are two settings tried at COM3 one after the other.
    QVERIFY2(shown.contains("\r\033[KScan COM : #3  19200,n,8,1\r\033[KScan COM : #3  19200,e,8,1"),
             shown.constData());
    // The last thing written clears the line, so no progress is left on screen.
    QVERIFY2(shown.endsWith("\r\033[K"), shown.constData());
}

// The tests run without a GUI, but with a QCoreApplication, whose applicationDirPath is used to
// find the programs.
QTEST_GUILESS_MAIN(CommandLineTest)
#include "test_command_line.moc"
