// Commissioning from the terminal: tx4040 apply and tx4040 provision, run as programs
// against simulated modules.

#include "baud_rate_modes.h"
#include "command_set.h"
#include "frame_checksum.h"
#include "program_run.h"
#include "simulated_ports.h"
#include "stored_settings.h"
#include "unique_fd.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <functional>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Runs tx4040 as a separate process against simulated ports and modules, then checks its exit
// code, standard output and standard error, the module's state, the commands the module heard and
// the remembered scan setting. Each test builds a fresh SimulatedPorts and adds a module on Port
// 3, which the program's messages call COM3. Many tests also seed the remembered place with
// scanOnce, so that apply finds the module without -p. Short commands go through tx4040() and wait
// for the program's end. Provision keeps running, so it is started as a QProcess, watched with
// QTRY macros, driven with takeOff and putOn, and stopped with SIGINT.
constexpr int Port = 3;
// The provision log's CSV header, including its newline. The stream cases expect standard output
// to begin with exactly this text.
constexpr char LogHeader[] =
    "time,serial,version,id_before,id_after,setting,mode,polarity,result\n";
// The setting that tests move modules to. summary and storedSetting give settings in this same
// text form, so they compare directly with it.
const QString Plant = QStringLiteral("9600,n,8,1");

// Runs tx4040 to its end with no extra environment. It returns what RunProgram collected: the exit
// code, the output and the errors.
ProgramRun tx4040(const QStringList &arguments)
{
    return RunProgram(QStringLiteral("tx4040"), arguments);
}

// Where a scan found the module: COM3, at the factory setting unless told.
void scanOnce(int settingIndex = DefaultBaudRateIndex, int port = Port)
{
    SharedState place;
    place.ScanCommNo = port;
    place.ScanBaudRateNo = settingIndex;
    // The text form is stored next to the index and is taken from the same BaudRateModes table, so
    // the two always agree.
    place.ScanBaudRate = BaudRateModes().at(settingIndex);
    // Saved through StoredSettings, which is the same store that storedSetting reads back.
    StoredSettings().SaveScanSettings(place);
}

// Takes the module off the line and waits until the run has seen it go: its presence
// asked after three times, and the search for the next begun.
void takeOff(SimulatedModule &module)
{
    // The trace is cleared first, so that only requests sent after the removal are counted.
    module.clearTrace();
    module.takeAway();
    // Counts the requests the module received but did not answer; once it is away, these are
    // logged as rx-ignored.
    const auto unanswered = [&] {
        int count = 0;
        for (const TraceEntry &entry : module.trace())
            count += entry.event == u"rx-ignored" ? 1 : 0;
        return count;
    };
    // Four or more unanswered requests means at least one request beyond the three presence checks
    // went unanswered. The macro fails the test after 10000 ms.
    QTRY_VERIFY_WITH_TIMEOUT(unanswered() > 3, 10000);
}

// "42 9600,n,8,1 hold 0101": ID, setting, mode and input polarity.
QString summary(const ModuleState &module)
{
    // polarity.left(4) keeps only the first four characters, so a 16-character polarity of 0110
    // followed by twelve zeros shows as 0110. For example, ID 07 at 9600,n,8,1 and not in hold
    // gives "07 9600,n,8,1 normal 0110".
    return QStringLiteral("%1 %2 %3 %4")
        .arg(QString::fromLatin1(module.id), BaudRateModes().at(module.settingIndex),
             module.holdMode ? QStringLiteral("hold") : QStringLiteral("normal"),
             QString::fromLatin1(module.polarity.left(4)));
}

// Returns the text of the remembered setting. scanOnce writes it, and so do tx4040 runs, as the
// checks after apply and set-setting show.
QString storedSetting()
{
    SharedState stored;
    StoredSettings().LoadSettings(stored);
    return stored.ScanBaudRate;
}

// The commands heard that set something in the module.
QList<QByteArray> settingCommandsHeard(const SimulatedModule &module)
{
    QList<QByteArray> setting;
    for (const QByteArray &command : module.heardCommands()) {
        // IsSettingCommand decides which commands count. Reads are dropped, so an empty list means
        // the run changed nothing.
        if (IsSettingCommand(command))
            setting << command;
    }
    return setting;
}

// tx4040 provision on the bench's port, logging to `log`, with these options more.
void startProvision(QProcess &provision, const QString &log, const QStringList &options)
{
    // StartProgram only starts the process; the caller waits, reads and stops it. The options come
    // after --log, so a caller can add any further provision flag.
    StartProgram(provision, QStringLiteral("tx4040"),
                 QStringList{QStringLiteral("provision"), QStringLiteral("-p"),
                             QString::number(Port), QStringLiteral("--log"), log} +
                     options);
}

// Whether the frame log's last opening of a port carried a request before its close.
bool lastOpeningSentAFrame(const QString &trace)
{
    // A missing or unreadable trace counts as no frame sent.
    QFile file(trace);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bool sent = false;
    for (const QByteArray &line : file.readAll().split('\n')) {
        // Fields are separated by spaces and the fourth field is the event. Shorter lines,
        // including the empty piece after the final newline, are skipped.
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 4)
            continue;
        // Each open resets the flag, so only a tx after the last open counts. A trace that ends
        // with open and then close, with no tx between them, gives false.
        if (fields.at(3) == "open")
            sent = false;
        else if (fields.at(3) == "tx")
            sent = true;
    }
    return sent;
}

// Writes the text to wanted.json in the folder and returns its path. If opening fails or not every
// byte is written, it returns an empty string. Every call uses the same name, so a second call in
// one folder overwrites the first.
QString writeFile(const QTemporaryDir &folder, const QByteArray &text)
{
    const QString path = folder.filePath(QStringLiteral("wanted.json"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return {};
    return path;
}

} // namespace

// Each private slot is one Qt Test case. A slot ending in _data supplies rows for the slot of the
// same name, which then runs once per row.
class CommissioningTest : public QObject
{
    Q_OBJECT

private slots:
    void applyGivesAndReadsBack_data();
    void applyGivesAndReadsBack();
    void applyRestoresWhatInfoSaved();
    void badInputSendsNothing_data();
    void badInputSendsNothing();
    void applyToAReplacementModule();
    void moduleThatDoesNotDoIt_data();
    void moduleThatDoesNotDoIt();
    void anotherModuleAnsweringIsNoReadBack();
    void lostAnswerToANewSetting_data();
    void lostAnswerToANewSetting();
    void provisionModuleAfterModule();
    void provisionStoppedWithAModuleInHand();
    void provisionKeepsToTheBenchPort();
    void provisionWithoutABenchPort();
    void provisionOnATerminalSaysWhatItWaitsFor();
    void provisionLogsWhatFailed_data();
    void provisionLogsWhatFailed();
    void provisionTriesAFailedModuleAgain();
    void provisionLogIsAStream_data();
    void provisionLogIsAStream();
    void provisionWaitingSaysWhy();
    void applyHoldsThePortFromFirstReadToLastReadBack();
    void provisionHoldsThePortForTheModuleInHand();
    void theLineStaysUpBetweenTheSteps();
};

void CommissioningTest::applyGivesAndReadsBack_data()
{
    // An empty file means no file argument is passed; the options are added after the file path.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("options");
    // The module's summary expected after the first run.
    QTest::addColumn<QString>("after");
    // The values told, in the order they were sent.
    QTest::addColumn<QString>("told");

    // Every value given as an option. The told order, id mode polarity setting, differs from the
    // order of these options, so the program chooses the order of its steps.
    const QStringList all{QStringLiteral("--id"),          QStringLiteral("7"),
                          QStringLiteral("--new-setting"), Plant,
                          QStringLiteral("--mode"),        QStringLiteral("normal"),
                          QStringLiteral("--polarity"),    QStringLiteral("0101")};
    QTest::newRow("options") << QByteArray() << all << QStringLiteral("07 9600,n,8,1 normal 0101")
                             << QStringLiteral("id mode polarity setting");
    // The serial and port keys do not stop the run: the values still land on the module found at
    // COM3.
    QTest::newRow("module object")
        << QByteArray(R"({"id": "07", "setting": "9600,n,8,1", "mode": "normal",
                         "polarity": "0101", "serial": "ignored", "port": 9})")
        << QStringList{} << QStringLiteral("07 9600,n,8,1 normal 0101")
        << QStringLiteral("id mode polarity setting");
    // --id 12 wins over the report's 07. The mode changes from the factory hold to normal, so only
    // id and mode are told. The setting and polarity keep their factory values.
    QTest::newRow("scan report, options win")
        << QByteArray(R"({"found": true, "modules": [{"id": "07", "mode": "normal"}]})")
        << QStringList{QStringLiteral("--id"), QStringLiteral("12")}
        << QStringLiteral("12 19200,e,8,1 normal 0000") << QStringLiteral("id mode");
    // With only --polarity given, the module keeps ID 01 and hold mode, and polarity is the only
    // value told.
    QTest::newRow("polarity alone goes with the mode as it is")
        << QByteArray() << QStringList{QStringLiteral("--polarity"), QStringLiteral("1000")}
        << QStringLiteral("01 19200,e,8,1 hold 1000") << QStringLiteral("polarity");
}

void CommissioningTest::applyGivesAndReadsBack()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, options);
    QFETCH(QString, after);
    QFETCH(QString, told);
    SimulatedPorts ports;
    SimulatedModule &module = ports.addModule(Port);
    scanOnce();
    QTemporaryDir folder;
    // Without a file, the options alone carry the wanted values.
    QStringList arguments{QStringLiteral("apply")};
    if (!file.isEmpty())
        arguments << writeFile(folder, file);

    const ProgramRun first = tx4040(arguments + options);
    // On failure, the program's standard error becomes the message.
    QVERIFY2(first.exitCode == 0, first.errors.constData());
    QCOMPARE(summary(module.state()), after);
    QStringList toldNames;
    // Each output line reads like "id: 01 -> 07 verified". The text before the first colon is the
    // value's name, which gives the told list.
    for (const QByteArray &line : first.output.trimmed().split('\n')) {
        QVERIFY2(line.endsWith(" verified"), line.constData());
        toldNames << QString::fromUtf8(line.left(line.indexOf(':')));
    }
    // The names joined in output order must match the row's expected order.
    QCOMPARE(toldNames.join(u' '), told);
    // The remembered place follows the module's setting.
    QCOMPARE(storedSetting(), after.section(u' ', 1, 1));

    // Again: everything is as wanted, so nothing is set.
    module.clearTrace();
    // The same wanted values again, with --json, so the output is parsed as one JSON object.
    const ProgramRun again = tx4040(arguments + options + QStringList{QStringLiteral("--json")});
    QCOMPARE(again.exitCode, 0);
    // Only reads are heard, since every value already matched.
    QCOMPARE(settingCommandsHeard(module), QList<QByteArray>{});
    const QJsonObject report = QJsonDocument::fromJson(again.output).object();
    // The default of true makes a missing sent key fail this check.
    QCOMPARE(report.value(QStringLiteral("sent")).toBool(true), false);
    QCOMPARE(report.value(QStringLiteral("verified")).toBool(), true);
    // Each entry under values must report unchanged.
    for (const QJsonValue value : report.value(QStringLiteral("values")).toObject())
        QCOMPARE(value.toObject().value(QStringLiteral("result")).toString(),
                 QStringLiteral("unchanged"));
}

void CommissioningTest::applyRestoresWhatInfoSaved()
{
    SimulatedPorts ports;
    // A module away from factory values: ID 42, normal mode, and a 16-character polarity that
    // starts 0110.
    ModuleState configured;
    configured.id = "42";
    configured.holdMode = false;
    configured.polarity = "0110" + QByteArray(12, '0');
    // The module starts at setting index 2, and scanOnce(2) remembers that place so that info and
    // factory find it.
    SimulatedModule &module = ports.addModule(Port, 2, configured);
    const QString before = summary(module.state());
    scanOnce(2);
    // The JSON from info is kept as the description to feed back later.
    const ProgramRun saved = tx4040({QStringLiteral("info"), QStringLiteral("--json")});
    QCOMPARE(saved.exitCode, 0);
    // Factory values come back, as the next check shows, so the restore has every value to change.
    QVERIFY(tx4040({QStringLiteral("factory")}).exitCode == 0);
    QCOMPARE(summary(module.state()), QStringLiteral("01 19200,e,8,1 hold 0000"));

    // "apply -" reads the description from standard input. Closing the write channel gives the
    // program end of input.
    QProcess apply;
    StartProgram(apply, QStringLiteral("tx4040"), {QStringLiteral("apply"), QStringLiteral("-")});
    apply.write(saved.output);
    apply.closeWriteChannel();
    QVERIFY(apply.waitForFinished(30000));
    QVERIFY2(apply.exitCode() == 0, apply.readAllStandardError().constData());
    // Every value in the summary is back to what it was before factory.
    QCOMPARE(summary(module.state()), before);
    // The line setting goes last: it moves the line.
    QCOMPARE(settingCommandsHeard(module).constLast().left(4), QByteArray("B00E"));
}

void CommissioningTest::badInputSendsNothing_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("options");
    // A piece of text expected somewhere in standard error.
    QTest::addColumn<QByteArray>("error");

    // JSON cut off in the middle of a value.
    QTest::newRow("not JSON") << QByteArray("{\"id\": ") << QStringList{} << QByteArray("not JSON");
    QTest::newRow("unknown mode") << QByteArray(R"({"mode": "toggle"})") << QStringList{}
                                  << QByteArray("\"mode\"");
    QTest::newRow("ID out of range")
        << QByteArray(R"({"id": 100})") << QStringList{} << QByteArray("\"id\"");
    // A report that lists two modules is refused, and the message gives the count.
    QTest::newRow("report of two modules")
        << QByteArray(R"({"modules": [{"id": "02"}, {"id": "03"}]})") << QStringList{}
        << QByteArray("2 modules");
    QTest::newRow("empty object") << QByteArray("{}") << QStringList{}
                                  << QByteArray("nothing to apply");
    // Neither a file nor options.
    QTest::newRow("no want at all")
        << QByteArray() << QStringList{} << QByteArray("nothing to apply");
    QTest::newRow("a key it does not know")
        << QByteArray(R"({"id": "07", "polarty": "0101"})") << QStringList{}
        << QByteArray("unknown key \"polarty\"");
    QTest::newRow("a key it does not know in a report")
        << QByteArray(R"({"modules": [{"id": "07"}], "found": true, "extra": 1})") << QStringList{}
        << QByteArray("unknown key \"extra\" in the report");
    QTest::newRow("a key written twice")
        << QByteArray(R"({"id": "07", "mode": "hold", "id": "08"})") << QStringList{}
        << QByteArray("the key \"id\" is written twice");
    QTest::newRow("a key written twice in its module")
        << QByteArray(R"({"modules": [{"mode": "hold", "mo\u0064e": "normal"}]})") << QStringList{}
        << QByteArray("the key \"mode\" is written twice");
    QTest::newRow("another schema") << QByteArray(R"({"schema": 2, "id": "07"})") << QStringList{}
                                    << QByteArray("\"schema\" is 2");
    QTest::newRow("a control character in a value")
        << QByteArray(R"({"id": "0\u00007"})") << QStringList{}
        << QByteArray("\"id\" holds no value it can take: 0\\x007");
    // The file itself is valid; the bad setting comes from the option, and the message names that
    // option.
    QTest::newRow("unknown setting in an option")
        << QByteArray(R"({"id": "05"})")
        << QStringList{QStringLiteral("--new-setting"), QStringLiteral("300,n,8,1")}
        << QByteArray("--new-setting");
}

void CommissioningTest::badInputSendsNothing()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, options);
    QFETCH(QByteArray, error);
    SimulatedPorts ports;
    SimulatedModule &module = ports.addModule(Port);
    scanOnce();
    // The trace is cleared after setup, so heardCommands shows only what this run sent.
    module.clearTrace();
    QTemporaryDir folder;
    QStringList arguments{QStringLiteral("apply")};
    if (!file.isEmpty())
        arguments << writeFile(folder, file);

    const ProgramRun run = tx4040(arguments + options);
    // Bad input exits with 2, while a module that fails to do something exits with 1.
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.errors.contains(error), run.errors.constData());
    // Not even a read is sent: the input is rejected before the port is used.
    QCOMPARE(module.heardCommands(), QList<QByteArray>{});
}

void CommissioningTest::applyToAReplacementModule()
{
    // The report of a module that broke, applied to the one that replaces it; the mode as
    // the window's list writes it.
    SimulatedPorts ports;
    // The module on the bench has serial TX040002, while the file describes TX040001.
    SimulatedModule &module = ports.addModule(Port, 5, ModuleWithSerial("TX040002"));
    scanOnce();
    QTemporaryDir folder;
    // Hold(default) is taken as hold, and ID 07 and polarity 0110 are applied. The file gives no
    // setting, so the setting stays 19200,e,8,1.
    const QString file = writeFile(
        folder,
        R"json({"serial": "TX040001", "id": "07", "mode": "Hold(default)", "polarity": "0110"})json");
    const ProgramRun run = tx4040({QStringLiteral("apply"), file});
    // The serial mismatch is reported on standard error, yet the run still exits with 0.
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.errors.contains("the file describes module TX040001; its values go to TX040002"),
             run.errors.constData());
    QCOMPARE(summary(module.state()), QStringLiteral("07 19200,e,8,1 hold 0110"));
}

void CommissioningTest::moduleThatDoesNotDoIt_data()
{
    // Each fault string names what goes wrong and, after @, the command it is tied to.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("line");

    // The ID change is acknowledged but the module keeps 01, so the read-back shows failed.
    QTest::newRow("ID acknowledged, not done")
        << QStringLiteral("pretend@B00C")
        << QStringList{QStringLiteral("--id"), QStringLiteral("9")}
        << QByteArray("id: 01 -> 01 failed (wanted 09)\n");
    QTest::newRow("mode acknowledged, not done")
        << QStringLiteral("pretend@B00GS")
        << QStringList{QStringLiteral("--mode"), QStringLiteral("normal")}
        << QByteArray("mode: hold -> hold failed (wanted normal)\n");
    // The read-back still shows the old setting, reported as not taken. The remembered place stays
    // where it was.
    QTest::newRow("setting acknowledged, module stays")
        << QStringLiteral("pretend@B00E")
        << QStringList{QStringLiteral("--new-setting"), Plant, QStringLiteral("--id"),
                       QStringLiteral("4")}
        << QByteArray("setting: 19200,e,8,1 -> 19200,e,8,1 not taken (wanted 9600,n,8,1)\n");
    // The module takes the new setting and then no longer answers. The setting is reported lost,
    // and the remembered place moves to Plant.
    QTest::newRow("setting taken, module gone")
        << QStringLiteral("leave@B00E") << QStringList{QStringLiteral("--new-setting"), Plant}
        << QByteArray("setting: 19200,e,8,1 -> 9600,n,8,1 lost\n");
    // The ID change gets this raw reply every time. The setting, which goes after it, is reported
    // not tried.
    QTest::newRow("ID refused, nothing after it sent")
        << QStringLiteral("raw=0a3f30314337370d@B00C*always")
        << QStringList{QStringLiteral("--id"), QStringLiteral("9"), QStringLiteral("--new-setting"),
                       Plant}
        << QByteArray("setting: 19200,e,8,1 -> 9600,n,8,1 not tried\n");
}

void CommissioningTest::moduleThatDoesNotDoIt()
{
    QFETCH(QString, fault);
    QFETCH(QStringList, options);
    QFETCH(QByteArray, line);
    SimulatedPorts ports;
    SimulatedModule &module = ports.addModule(Port);
    scanOnce();
    // ParseFault's result is dereferenced without a check, so each row's string must parse.
    module.addFault(*ParseFault(fault));

    const ProgramRun run = tx4040(QStringList{QStringLiteral("apply")} + options);
    // Exit 1 means a module did not do what was wanted; the reason goes to standard error.
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.output.contains(line), run.output.constData());
    QVERIFY(!run.errors.isEmpty());
    // A row whose line ends in lost is the one case where the module answers only at the new
    // setting.
    const bool lost = line.endsWith("lost\n");
    // Where the module still answers is where it is looked for next time.
    QCOMPARE(storedSetting(), lost ? Plant : BaudRateModes().at(5));
}

void CommissioningTest::lostAnswerToANewSetting_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("said"); // on standard output where done, else on standard error
    QTest::addColumn<QByteArray>("why");  // on standard error
    // The remembered setting expected after the run.
    QTest::addColumn<QString>("storedAfter");
    const QStringList apply{QStringLiteral("apply"), QStringLiteral("--new-setting"), Plant};
    const QStringList setSetting{QStringLiteral("set-setting"), Plant};
    // The apply line once the module has been found at the new setting.
    const QByteArray verified = "setting: 19200,e,8,1 -> 9600,n,8,1 verified\n";
    // The standard error text that says where the module was found after its answer went astray.
    const QByteArray switched = "answers at COM3 at 9600,n,8,1, so it switched";
    // Each spoils the answer, and the module switches all the same.
    for (const char *fault : {"bad-checksum@B00E", "stray-byte@B00E", "lowercase-checksum@B00E",
                              "raw=0a@B00E", "late=160@B00E"})
        QTest::addRow("apply, %s", fault)
            << apply << QString::fromLatin1(fault) << 0 << verified << switched << Plant;
    // No reply ever comes, so the module never switched: the setting is not taken, the exit is 1,
    // and the remembered place stays.
    QTest::newRow("apply, never heard: not taken")
        << apply << QStringLiteral("no-reply@B00E*always") << 1
        << QByteArray("setting: 19200,e,8,1 -> 19200,e,8,1 not taken") << QByteArray("was lost")
        << BaudRateModes().at(5);
    // set-setting prints its own result line; the spoiled answer is still reported Ok once the
    // module is found at COM3 at Plant.
    QTest::newRow("set-setting, switched") << setSetting << QStringLiteral("bad-checksum@B00E") << 0
                                           << QByteArray("Set Module BaudRate Ok\n")
                                           << QByteArray("was lost; it answers at COM3") << Plant;
    // No reply ever comes to set-setting: it reports an error and the remembered place stays.
    QTest::newRow("set-setting, never heard: not taken")
        << setSetting << QStringLiteral("no-reply@B00E*always") << 1
        << QByteArray("Set Module BaudRate Error") << QByteArray("the setting was not taken")
        << BaudRateModes().at(5);
    // After a hang-up, set-setting reports the module lost, and the remembered place stays at the
    // old setting.
    QTest::newRow("set-setting, gone with it: lost")
        << setSetting << QStringLiteral("hang-up@B00E") << 1
        << QByteArray("Set Module BaudRate Error") << QByteArray("the module is lost")
        << BaudRateModes().at(5);
    // Here the fault is tied to B00E5. The module is still found at 19200,e,8,1, and that setting
    // is stored.
    QTest::newRow("factory, switched")
        << QStringList{QStringLiteral("factory")} << QStringLiteral("bad-checksum@B00E5") << 0
        << QByteArray("Set Factory Default Ok\n") << QByteArray("at 19200,e,8,1, so it switched")
        << BaudRateModes().at(5);
}

void CommissioningTest::lostAnswerToANewSetting()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, fault);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, said);
    QFETCH(QByteArray, why);
    QFETCH(QString, storedAfter);
    SimulatedPorts ports;
    // The factory reset starts from the plant's setting; the rest from the factory's.
    const int from = arguments.first() == u"factory" ? 2 : DefaultBaudRateIndex;
    SimulatedModule &module = ports.addModule(Port, from);
    scanOnce(from);
    module.addFault(*ParseFault(fault));

    const ProgramRun run = tx4040(arguments);
    QCOMPARE(run.exitCode, exitCode);
    // On failure the said text may be on either stream, so both are searched together.
    QVERIFY2((exitCode == 0 ? run.output : run.errors + run.output).contains(said),
             (run.output + run.errors).constData());
    QVERIFY2(run.errors.contains(why), run.errors.constData());
    QCOMPARE(storedSetting(), storedAfter);
    // On success, the module itself must sit at the stored setting.
    if (exitCode == 0)
        QCOMPARE(BaudRateModes().at(module.state().settingIndex), storedAfter);
}

void CommissioningTest::anotherModuleAnsweringIsNoReadBack()
{
    // The new ID is acknowledged, and then a module with another serial number answers
    // where the changed one was, with the ID that was wanted: no read-back of the module
    // that was changed.
    SimulatedPorts ports;
    SimulatedModule &module = ports.addModule(Port, 5, ModuleWithSerial("TX040001"));
    scanOnce();
    // Builds a raw answer frame: a newline and '!' before the body, then the checksum digits of
    // that head, then a carriage return.
    const auto identity = [](const QByteArray &body) {
        const QByteArray head = "\n!" + body;
        return head + ChecksumDigits(FrameChecksum(head)) + '\r';
    };
    // The read first and the change's own "B00B" are the module's answers.
    module.addFault(Fault{FaultKind::RawReply, "B00B", 2, 0, identity("01BTX040001")});
    // Every later B00B answer carries serial TX099999 with ID 09, the wanted ID.
    module.addFault(Fault{FaultKind::RawReply, "B00B", Fault::Always, 0, identity("09BTX099999")});

    const ProgramRun run =
        tx4040({QStringLiteral("apply"), QStringLiteral("--id"), QStringLiteral("9")});
    // The exit is 1 even though an answer showed ID 09, because that answer came from another
    // serial.
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.output.contains("id: 01 -> "), run.output.constData());
    QVERIFY2(run.errors.contains("did not answer when its id was read back"),
             run.errors.constData());
    // The simulated module did take the new ID; only the read-back is refused.
    QCOMPARE(module.state().id, QByteArray("09"));
}

void CommissioningTest::provisionModuleAfterModule()
{
    SimulatedPorts ports;
    // There is no scanOnce: provision gets its port from -p.
    SimulatedModule &module = ports.addModule(Port, 5, ModuleWithSerial("TX040001"));
    QTemporaryDir folder;
    const QString log = folder.filePath(QStringLiteral("bench.csv"));
    QProcess provision;
    // IDs start at 20 and two modules are wanted, each one also moved to Plant and normal mode.
    startProvision(provision, log,
                   {QStringLiteral("--first-id"), QStringLiteral("20"), QStringLiteral("--count"),
                    QStringLiteral("2"), QStringLiteral("--new-setting"), Plant,
                    QStringLiteral("--mode"), QStringLiteral("normal")});
    // Waits until the first module holds ID 20.
    QTRY_COMPARE_WITH_TIMEOUT(module.state().id, QByteArray("20"), 20000);
    // The module in hand is not given up before its line is out.
    QTRY_VERIFY_WITH_TIMEOUT(provision.bytesAvailable() > 0, 10000);
    takeOff(module);
    // The same module back again is left alone.
    module.putOn(module.state());
    QByteArray errors;
    // readAllStandardError drains what it returns, so the text is gathered across polls.
    QTRY_VERIFY_WITH_TIMEOUT(
        (errors += provision.readAllStandardError()).contains("TX040001 was done earlier"), 20000);
    // The module that came back was not given an ID again.
    QCOMPARE(module.state().id, QByteArray("20"));
    takeOff(module);
    // A new serial is the second module, and it gets the next ID, 21.
    module.putOn(ModuleWithSerial("TX040002"));
    QVERIFY(provision.waitForFinished(30000));
    QCOMPARE(provision.exitCode(), 0);
    QCOMPARE(summary(module.state()), QStringLiteral("21 9600,n,8,1 normal 0000"));

    QFile csv(log);
    QVERIFY(csv.open(QIODevice::ReadOnly));
    const QList<QByteArray> rows = csv.readAll().split('\n');
    QCOMPARE(rows.size(), 4); // the header, two modules, and the end of the last line
    QCOMPARE(rows.at(0), QByteArray("time,serial,version,id_before,id_after,setting,mode,"
                                    "polarity,result"));
    // Rows are matched from the serial onward, since the time field varies. The setting is quoted
    // because it contains commas.
    QVERIFY2(rows.at(1).endsWith(",TX040001,01.05-03,01,20,\"9600,n,8,1\",normal,0000,verified"),
             rows.at(1).constData());
    QVERIFY2(rows.at(2).endsWith(",TX040002,01.05-03,01,21,\"9600,n,8,1\",normal,0000,verified"),
             rows.at(2).constData());
    // The last output line counts the modules handled on the port.
    QVERIFY(
        provision.readAllStandardOutput().endsWith("2 modules on COM3: 2 verified, 0 failed\n"));
}

void CommissioningTest::provisionStoppedWithAModuleInHand()
{
    SimulatedPorts ports;
    SimulatedModule &module = ports.addModule(Port, 5, ModuleWithSerial("TX040007"));
    QTemporaryDir folder;
    const QString log = folder.filePath(QStringLiteral("bench.csv"));
    const QString trace = folder.filePath(QStringLiteral("trace.txt"));
    QProcess provision;
    // --trace writes the frame log that lastOpeningSentAFrame reads.
    startProvision(provision, log,
                   {QStringLiteral("--first-id"), QStringLiteral("5"), QStringLiteral("--mode"),
                    QStringLiteral("normal"), QStringLiteral("--trace"), trace});
    // The stop comes with the module in hand: its ID set, its mode not yet.
    QTRY_VERIFY_WITH_TIMEOUT(module.state().id == "05", 20000);
    ::kill(pid_t(provision.processId()), SIGINT);
    QVERIFY(provision.waitForFinished(30000));
    // The run must exit on its own after SIGINT rather than be ended by the signal.
    QCOMPARE(provision.exitStatus(), QProcess::NormalExit);
    // Finished, read back and logged before the run ended.
    QCOMPARE(provision.exitCode(), 0);
    // Normal mode was still set after the signal arrived.
    QCOMPARE(summary(module.state()), QStringLiteral("05 19200,e,8,1 normal 0000"));
    const QByteArray output = provision.readAllStandardOutput();
    QVERIFY2(output.contains(" TX040007 01.05-03 id 01 -> 05 setting 19200,e,8,1 mode normal "
                             "polarity 0000 verified\n"),
             output.constData());
    // The stopped marker appears because the signal ended the run; one module was counted.
    QVERIFY(output.endsWith("1 module on COM3: 1 verified, 0 failed, stopped\n"));
    QFile csv(log);
    QVERIFY(csv.open(QIODevice::ReadOnly));
    // Two newlines: the header and the one module's row.
    QCOMPARE(csv.readAll().count('\n'), 2);
    // After the module in hand the port is not opened again: a reopening would raise DTR
    // and RTS on the bench's line once more, with nothing to say.
    QCOMPARE(lastOpeningSentAFrame(trace), true);
}

void CommissioningTest::provisionKeepsToTheBenchPort()
{
    // The module last found on another port is no module on the bench.
    SimulatedPorts ports;
    SimulatedModule &bench = ports.addModule(Port, 5, ModuleWithSerial("TX040003"));
    // A second module on port 6, also at setting index 5.
    SimulatedModule &elsewhere = ports.addModule(6, 5, ModuleWithSerial("TX040006"));
    // The remembered place points at port 6 at the default setting.
    scanOnce(DefaultBaudRateIndex, 6);
    const ProgramRun run =
        tx4040({QStringLiteral("provision"), QStringLiteral("-p"), QString::number(Port),
                QStringLiteral("--first-id"), QStringLiteral("30"), QStringLiteral("--count"),
                QStringLiteral("1")});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(bench.state().id, QByteArray("30"));
    // Nothing reached port 6, even though it was the remembered place.
    QCOMPARE(elsewhere.heardCommands(), QList<QByteArray>{});
}

void CommissioningTest::provisionOnATerminalSaysWhatItWaitsFor()
{
    // Standard error on a terminal: what the run waits for, on one line that is cleared
    // once it comes.
    SimulatedPorts ports;
    ports.addModule(Port);
    QTemporaryDir folder;
    // Opens a pseudo-terminal master, non-blocking so that the read loop ends once the buffer is
    // empty.
    UniqueFd terminal(::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    // grantpt and unlockpt must succeed before the slave named by ptsname can be used.
    QVERIFY(terminal.isValid() && ::grantpt(terminal.get()) == 0 &&
            ::unlockpt(terminal.get()) == 0);
    QProcess provision;
    // Standard error goes to the slave side, so the program sees a terminal.
    provision.setStandardErrorFile(QString::fromLocal8Bit(::ptsname(terminal.get())));
    startProvision(provision, folder.filePath(QStringLiteral("bench.csv")),
                   {QStringLiteral("--first-id"), QStringLiteral("20"), QStringLiteral("--count"),
                    QStringLiteral("1")});
    QVERIFY(provision.waitForFinished(30000));
    QCOMPARE(provision.exitCode(), 0);
    QByteArray shown;
    char buffer[4096];
    // Reads until read returns 0 or -1; with O_NONBLOCK, an empty buffer gives -1.
    for (ssize_t n; (n = ::read(terminal.get(), buffer, sizeof buffer)) > 0;)
        shown.append(buffer, n);
    // Carriage return followed by ESC [K moves to the line's start and erases it. The waiting text
    // is drawn on a cleared line and erased again when the module comes.
    QVERIFY2(shown.startsWith("\r\033[Kwaiting for a module on COM3\r\033[K"), shown.constData());
    // The run leaves the terminal line cleared.
    QVERIFY2(shown.endsWith("\r\033[K"), shown.constData());
}

void CommissioningTest::provisionWithoutABenchPort()
{
    // No --port and no module found before: there is no bench to wait on. The count is
    // the most the IDs left allow.
    SimulatedPorts ports;
    // Neither scanOnce nor -p is used, so there is no remembered place and no port given.
    SimulatedModule &module = ports.addModule(Port);
    const ProgramRun run =
        tx4040({QStringLiteral("provision"), QStringLiteral("--first-id"), QStringLiteral("98"),
                QStringLiteral("--count"), QStringLiteral("2")});
    // Exit 2, and no command reaches the module.
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.errors.contains("provision needs the bench's port"), run.errors.constData());
    QCOMPARE(module.heardCommands(), QList<QByteArray>{});
}

void CommissioningTest::provisionLogsWhatFailed_data()
{
    QTest::addColumn<QString>("fault");
    // From the ID before on: only what was read back, and the result.
    QTest::addColumn<QByteArray>("row");
    // Read back: the new ID 08 and the old setting, so the setting is what failed.
    QTest::newRow("setting acknowledged, module stays")
        << QStringLiteral("pretend@B00E")
        << QByteArray(",01,08,\"19200,e,8,1\",hold,0000,failed: setting not taken");
    // After leave, the setting field is empty, since nothing answered to be read.
    QTest::newRow("setting taken, module gone")
        << QStringLiteral("leave@B00E") << QByteArray(",01,08,,hold,0000,failed: setting lost");
    // The ID was not read back; the setting after it was not sent.
    QTest::newRow("ID refused") << QStringLiteral("raw=0a3f30314337370d@B00C*always")
                                << QByteArray(
                                       ",01,,\"19200,e,8,1\",hold,0000,failed: id not read back");
}

void CommissioningTest::provisionLogsWhatFailed()
{
    QFETCH(QString, fault);
    QFETCH(QByteArray, row);
    SimulatedPorts ports;
    SimulatedModule &module = ports.addModule(Port, 5, ModuleWithSerial("TX040009"));
    module.addFault(*ParseFault(fault));
    QTemporaryDir folder;
    const QString log = folder.filePath(QStringLiteral("bench.csv"));
    QProcess provision;
    startProvision(provision, log,
                   {QStringLiteral("--first-id"), QStringLiteral("8"), QStringLiteral("--count"),
                    QStringLiteral("1"), QStringLiteral("--new-setting"), Plant});
    // A module that failed does not count: the run waits for the next, until stopped.
    QFile csv(log);
    QList<QByteArray> rows;
    // The comma expression reopens, rereads and closes the log on each try, until it holds the
    // header and one row.
    QTRY_VERIFY_WITH_TIMEOUT((csv.open(QIODevice::ReadOnly),
                              rows = csv.readAll().trimmed().split('\n'), csv.close(),
                              rows.size() == 2),
                             20000);
    QVERIFY2(rows.at(1).contains(",TX040009,") && rows.at(1).endsWith(row), rows.at(1).constData());
    ::kill(pid_t(provision.processId()), SIGINT);
    QVERIFY(provision.waitForFinished(30000));
    // Exit 1, because the only module handled failed.
    QCOMPARE(provision.exitCode(), 1);
    const QByteArray output = provision.readAllStandardOutput();
    QVERIFY2(output.contains("1 module on COM3: 0 verified, 1 failed, stopped\n"),
             output.constData());
}

void CommissioningTest::provisionTriesAFailedModuleAgain()
{
    SimulatedPorts ports;
    SimulatedModule &module = ports.addModule(Port, 5, ModuleWithSerial("TX040009"));
    // The new ID is refused in both tries of the first round.
    module.addFault(*ParseFault(QStringLiteral("raw=0a3f30314337370d@B00C*2")));
    QTemporaryDir folder;
    const QString log = folder.filePath(QStringLiteral("bench.csv"));
    QProcess provision;
    startProvision(provision, log,
                   {QStringLiteral("--first-id"), QStringLiteral("8"), QStringLiteral("--count"),
                    QStringLiteral("1")});
    QByteArray output;
    // Output is kept across polls; " failed: id" marks the first round's failed row.
    QTRY_VERIFY_WITH_TIMEOUT((output += provision.readAllStandardOutput()).contains(" failed: id"),
                             20000);
    takeOff(module);
    // The same serial put back is tried again, whereas a verified module put back is left alone.
    module.putOn(ModuleWithSerial("TX040009"));
    QVERIFY(provision.waitForFinished(30000));
    QCOMPARE(provision.exitCode(), 0);
    // Given the ID it was given the first time, and one verified module is the count.
    QCOMPARE(module.state().id, QByteArray("08"));
    output += provision.readAllStandardOutput();
    QVERIFY2(output.endsWith("1 module on COM3: 1 verified, 0 failed\n"), output.constData());
    QFile csv(log);
    QVERIFY(csv.open(QIODevice::ReadOnly));
    const QList<QByteArray> rows = csv.readAll().trimmed().split('\n');
    // Three rows: the header, the failed round and the verified one.
    QCOMPARE(rows.size(), 3);
    QVERIFY2(rows.at(1).endsWith(",01,,\"19200,e,8,1\",hold,0000,failed: id not read back"),
             rows.at(1).constData());
    QVERIFY2(rows.at(2).endsWith(",01,08,\"19200,e,8,1\",hold,0000,verified"),
             rows.at(2).constData());
}

void CommissioningTest::provisionLogIsAStream_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("said"); // on standard error
    QTest::addColumn<QByteArray>("rowsOnOutput");
    // A FIFO that no process reads is refused with exit 2.
    QTest::newRow("a FIFO without a reader")
        << "fifo" << 2 << QByteArray("no reader") << QByteArray();
    // /dev/null is accepted, and standard output is not checked.
    QTest::newRow("the null device") << "/dev/null" << 0 << QByteArray() << QByteArray();
    // "-" sends the rows to standard output, header first.
    QTest::newRow("standard output") << "-" << 0 << QByteArray() << QByteArray(LogHeader);
    QTest::newRow("a pipe by its name")
        << "/dev/stdout" << 0 << QByteArray() << QByteArray(LogHeader);
    // An existing file without the provision header is refused and left as it was.
    QTest::newRow("another file") << "foreign" << 2 << QByteArray("is no provision log")
                                  << QByteArray();
    // A write failure is injected through a preloaded library.
    QTest::newRow("on a full disk")
        << "full" << 2 << QByteArray("No space left on device") << QByteArray();
    // Root writing through a link that sits in another user's folder is refused.
    QTest::newRow("as root, through a link to root's file")
        << "link" << 2 << QByteArray("Permission denied") << QByteArray();
}

void CommissioningTest::provisionLogIsAStream()
{
    QFETCH(QString, target);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, said);
    QFETCH(QByteArray, rowsOnOutput);
    SimulatedPorts ports;
    SimulatedModule &module = ports.addModule(Port, 5, ModuleWithSerial("TX040009"));
    QTemporaryDir folder;
    // The temporary folder is opened to 0755 so that paths inside it can be reached by another
    // user.
    QVERIFY(::chmod(QFile::encodeName(folder.path()).constData(), 0755) == 0);
    QString log = target;
    QProcessEnvironment more;
    const QByteArray foreign = "name,serial\nsomething else\n";
    QString protectedFile;
    if (target == u"fifo") {
        log = folder.filePath(QStringLiteral("bench.fifo"));
        // Made with no process reading it.
        QVERIFY(::mkfifo(QFile::encodeName(log).constData(), 0600) == 0);
    } else if (target == u"foreign") {
        log = writeFile(folder, foreign);
    } else if (target == u"full") {
        log = folder.filePath(QStringLiteral("bench.csv"));
        // LD_PRELOAD loads a library from the test's build tree that makes writes fail.
        // TX4040_FAIL_WRITE names the file, a number and the errno, ENOSPC here.
        more.insert(QStringLiteral("LD_PRELOAD"),
                    QCoreApplication::applicationDirPath() +
                        QStringLiteral("/../lib/libtx4040_write_faults.so"));
        more.insert(QStringLiteral("TX4040_FAIL_WRITE"),
                    QStringLiteral("bench.csv,0,%1").arg(ENOSPC));
    } else if (target == u"link") {
        if (::geteuid() != 0)
            QSKIP("only root works in another user's folder as that user");
        // A file of root's, and a link to it in a folder that nobody owns.
        protectedFile = writeFile(folder, foreign);
        const QString theirs = folder.filePath(QStringLiteral("theirs"));
        QVERIFY(QDir().mkdir(theirs));
        // The folder, and below it the link itself, are handed to another user id, so the link
        // belongs to that user while its target is root's.
        QVERIFY(::chown(QFile::encodeName(theirs).constData(), 65534, 65534) == 0);
        log = theirs + QStringLiteral("/bench.csv");
        QVERIFY(QFile::link(protectedFile, log));
        QVERIFY(::lchown(QFile::encodeName(log).constData(), 65534, 65534) == 0);
    }

    const ProgramRun run =
        RunProgram(QStringLiteral("tx4040"),
                   {QStringLiteral("provision"), QStringLiteral("-p"), QString::number(Port),
                    QStringLiteral("--log"), log, QStringLiteral("--first-id"), QStringLiteral("8"),
                    QStringLiteral("--count"), QStringLiteral("1")},
                   more);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.errors.contains(said), run.errors.constData());
    if (!rowsOnOutput.isEmpty()) {
        QVERIFY2(run.output.startsWith(rowsOnOutput), run.output.constData());
        QVERIFY2(run.output.contains(",TX040009,01.05-03,01,08,"), run.output.constData());
    }
    if (exitCode != 0) {
        // Refused before any port was touched, and nothing left behind.
        QCOMPARE(module.heardCommands(), QList<QByteArray>{});
        // A failed first write leaves no log file behind.
        if (target == u"full")
            QVERIFY(!QFileInfo::exists(log));
        // For the link case the target file is checked, since the log path is only the link.
        QFile kept(target == u"link" ? protectedFile : log);
        // The fifo and full cases have no earlier content to compare.
        if (target != u"fifo" && target != u"full") {
            QVERIFY(kept.open(QIODevice::ReadOnly));
            QCOMPARE(kept.readAll(), foreign);
        }
    }
}

void CommissioningTest::provisionWaitingSaysWhy()
{
    // An adapter that takes no parity: every even setting is refused by its driver, and
    // the run says so once, though standard error is no terminal.
    SimulatedPorts ports;
    // Configures the simulated port directly: the adapter refuses parity, the module sits at
    // setting index 4, and silent is set.
    SimConfig config;
    config.portsFolder = ports.portsFolder();
    config.portNumber = Port;
    config.refusesParity = true;
    config.state.settingIndex = 4;
    config.silent = true;
    ports.addModule(config);
    QProcess provision;
    StartProgram(provision, QStringLiteral("tx4040"),
                 {QStringLiteral("provision"), QStringLiteral("-p"), QString::number(Port),
                  QStringLiteral("--first-id"), QStringLiteral("8")});
    QByteArray errors;
    // Waits until the refusal message appears.
    QTRY_VERIFY_WITH_TIMEOUT(
        (errors += provision.readAllStandardError()).contains("did not accept"), 20000);
    // Another search round says nothing new.
    QTest::qWait(6000);
    // Collects what the extra round said.
    errors += provision.readAllStandardError();
    ::kill(pid_t(provision.processId()), SIGINT);
    QVERIFY(provision.waitForFinished(30000));
    errors += provision.readAllStandardError();
    // Each non-empty line may appear at most once across everything said; the empty pieces left by
    // the split are allowed.
    for (const QByteArray &line : errors.split('\n'))
        QVERIFY2(errors.count(line + '\n') <= 1 || line.isEmpty(), errors.constData());
}

namespace {

// Another program that tries the port again and again while `holder` works there, and
// each answer it got while the holder still ran: the exit status and what it said.
QList<ProgramRun> tryWhileHeld(QProcess &holder, const QStringList &arguments,
                               const std::function<bool()> &whileTrue)
{
    QList<ProgramRun> refused;
    // Each attempt runs to its end before the next one starts.
    while (whileTrue()) {
        const ProgramRun attempt = RunProgram(QStringLiteral("tx4040"), arguments);
        // processEvents lets the holder's QProcess notice its end, so state() is current.
        QCoreApplication::processEvents();
        // An attempt is kept only if the holder still ran and the condition still held after it.
        // Otherwise it is dropped and the loop ends.
        if (holder.state() != QProcess::Running || !whileTrue())
            break; // it may have come after the holder's end
        refused << attempt;
    }
    return refused;
}

} // namespace

void CommissioningTest::applyHoldsThePortFromFirstReadToLastReadBack()
{
    SimulatedPorts ports;
    SimulatedModule &module = ports.addModule(Port);
    scanOnce();
    QProcess apply;
    StartProgram(apply, QStringLiteral("tx4040"),
                 {QStringLiteral("apply"), QStringLiteral("-p"), QString::number(Port),
                  QStringLiteral("--id"), QStringLiteral("31"), QStringLiteral("--mode"),
                  QStringLiteral("normal"), QStringLiteral("--polarity"), QStringLiteral("1111")});
    // Waits until apply has sent its first command, so the port is already held.
    QTRY_VERIFY_WITH_TIMEOUT(!module.heardCommands().isEmpty(), 10000);
    // The expected busy text names apply's own process id.
    const QByteArray holder =
        "busy: held by tx4040 (PID " + QByteArray::number(apply.processId()) + ')';
    // set-id tries ID 77 on the same port for as long as apply runs.
    const QList<ProgramRun> refused =
        tryWhileHeld(apply,
                     {QStringLiteral("set-id"), QStringLiteral("-p"), QString::number(Port),
                      QStringLiteral("77")},
                     [&] { return apply.state() == QProcess::Running; });
    QVERIFY(apply.state() == QProcess::NotRunning || apply.waitForFinished(30000));
    QCOMPARE(apply.exitCode(), 0);
    // At least three attempts must have been refused while apply ran.
    QVERIFY2(refused.size() >= 3, qPrintable(QString::number(refused.size())));
    for (const ProgramRun &attempt : refused) {
        // Exit 3 means the port is busy.
        QCOMPARE(attempt.exitCode, 3);
        QVERIFY2(attempt.errors.contains(holder), attempt.errors.constData());
    }
    // The module ended apply as apply reports it: nothing came between its steps, and an
    // attempt that came after its end may have set its ID after it.
    QVERIFY(apply.readAllStandardOutput().contains("id: 01 -> 31 verified"));
    const QList<QByteArray> heard = module.heardCommands();
    // The last ReadPolarity marks apply's end. A set-id 77 that got through must come after it.
    const qsizetype applyEnded = heard.lastIndexOf(Command::ReadPolarity);
    const qsizetype otherSet = heard.indexOf(SetIdCommand("TX040001", "77"));
    QVERIFY2(otherSet < 0 || otherSet > applyEnded, heard.join(' ').constData());
    // The set to ID 31 came before that end.
    QVERIFY(heard.mid(0, applyEnded).contains(SetIdCommand("TX040001", "31")));
}

void CommissioningTest::provisionHoldsThePortForTheModuleInHand()
{
    SimulatedPorts ports;
    SimulatedModule &module = ports.addModule(Port, 5, ModuleWithSerial("TX040009"));
    QTemporaryDir folder;
    QProcess provision;
    startProvision(provision, folder.filePath(QStringLiteral("bench.csv")),
                   {QStringLiteral("--first-id"), QStringLiteral("8"), QStringLiteral("--count"),
                    QStringLiteral("1"), QStringLiteral("--mode"), QStringLiteral("normal")});
    // From the find: the search's first request that the module answers.
    QTRY_VERIFY_WITH_TIMEOUT(module.heardCommands().contains(Command::ReadVersion), 20000);
    // info tries the port while the module is still in hold mode, that is, before provision has
    // set normal.
    const QList<ProgramRun> refused = tryWhileHeld(
        provision, {QStringLiteral("info"), QStringLiteral("-p"), QString::number(Port)},
        [&] { return module.state().holdMode; });
    QVERIFY(provision.state() == QProcess::NotRunning || provision.waitForFinished(30000));
    QCOMPARE(provision.exitCode(), 0);
    // At least one attempt came while the module was in hand.
    QVERIFY(!refused.isEmpty());
    for (const ProgramRun &attempt : refused)
        QCOMPARE(attempt.exitCode, 3);
    // Provision's ID and mode are on the module; the setting and polarity stay at factory values.
    QCOMPARE(summary(module.state()), QStringLiteral("08 19200,e,8,1 normal 0000"));
}

void CommissioningTest::theLineStaysUpBetweenTheSteps()
{
    // Six opens and closes of the port's design, its read and each value with its read-back,
    // on one descriptor: the line is let go once, at the end, so DTR and RTS stay up
    // between the steps.
    SimulatedPorts ports;
    SimulatedModule &module = ports.addModule(Port);
    scanOnce();
    // The trace is written into the ports' config folder.
    const QString trace = ports.configFolder() + QStringLiteral("/trace.txt");
    const ProgramRun run = tx4040({QStringLiteral("apply"), QStringLiteral("--id"),
                                   QStringLiteral("31"), QStringLiteral("--mode"),
                                   QStringLiteral("normal"), QStringLiteral("--trace"), trace});
    QCOMPARE(run.exitCode, 0);
    QFile log(trace);
    QVERIFY(log.open(QIODevice::ReadOnly));
    // Counts the close events in the trace.
    QCOMPARE(log.readAll().count(" close - -"), 6);
    // The module saw exactly one hang-up from the program during the whole run.
    QCOMPARE(module.programHangUps(), 1);
}

// Runs the test object without creating a GUI application.
QTEST_GUILESS_MAIN(CommissioningTest)
#include "test_commissioning.moc"
