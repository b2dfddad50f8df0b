#include "module_commands.h"

#include "baud_rate_modes.h"
#include "cli_session.h"
#include "command_arguments.h"
#include "console_output.h"
#include "device_return_watch.h"
#include "exit_status.h"
#include "facts_report.h"
#include "live_io.h"
#include "module_identity.h"
#include "module_mode.h"
#include "module_presence.h"
#include "module_scan.h"
#include "setting_follow.h"
#include "stored_place.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

// A save that failed, said on standard error; true when there was none.
bool saved(const QString &failure)
{
    if (failure.isEmpty())
        return true;
    WriteTo(stderr, "tx4040: " + failure.toUtf8() + '\n');
    return false;
}

// Why the place found could not be stored, where it could not.
QString saveFailureOf(const WorkResult &result)
{
    for (const Reason &reason : result.reasons) {
        if (reason.kind == Reason::Kind::SaveFailed)
            return reason.text;
    }
    return {};
}

// What a scan or info run prints: the module it read, or the message it ended with.
// saveFailure: why the place found could not be stored.
int reportScan(const CliSession &session, const WorkResult &result, bool json, bool stored,
               const QString &saveFailure)
{
    const int status = CliSession::statusOf(result);
    const bool found = status == ExitStatus::Done;
    if (json) {
        QList<Reason> reasons = result.reasons;
        const Reason unsaved{Reason::Kind::SaveFailed, saveFailure};
        if (!saveFailure.isEmpty() && !reasons.contains(unsaved))
            reasons << unsaved;
        const QJsonObject report{
            {QStringLiteral("found"), found},
            {QStringLiteral("message"), result.message},
            {QStringLiteral("modules"),
             found ? QJsonArray{FactsJson(result.facts, result.message)} : QJsonArray{}},
            {QStringLiteral("stored"), found && stored && saveFailure.isEmpty()},
            {QStringLiteral("reasons"), ReasonsJson(reasons)}};
        WriteTo(stdout, JsonReport(report));
    } else if (found) {
        WriteTo(stdout, FactsText(result.facts, result.message));
    } else {
        CliSession::printOutcome(result);
    }
    if (found) {
        saved(saveFailure);
        return status;
    }
    session.tellReasons(result);
    if (result.reasons.isEmpty() && !result.portOpened && !session.stopped())
        WriteTo(stderr, NoPortOpenedHint);
    return status;
}

bool placeRemembered(const CliSession &session)
{
    if (session.state().ScanCommNo > 0)
        return true;
    WriteTo(stderr, "tx4040: no place is remembered yet: run tx4040 scan first\n");
    return false;
}

// True when the module is read at the remembered place, not searched for on a port the
// command line named.
bool readsRememberedPlace(const CliSession &session)
{
    return !session.target();
}

// The module read where the command line names it: at the remembered place, or on the port
// it named at whichever of the twelve settings it answers, the remembered one first where
// that port is the remembered one (and then remembered there). A refusal where nothing is
// remembered and no port named.
WorkResult readModule(CliSession &session)
{
    if (const std::optional<PortPlace> port = session.target())
        return session.run(ScanModule, ScanRequest{false, ScanLimits::namedPort(*port)});
    if (!placeRemembered(session)) {
        WorkResult none;
        none.outcome = Outcome::Refusal;
        return none;
    }
    return session.readAtRememberedPlace();
}

// Where a read of the remembered place looked, after nothing answered there.
void sayWhereItLooked(const CliSession &session)
{
    WriteTo(stderr, QStringLiteral("tx4040: nothing answered at %1 at %2, where the module was "
                                   "last found; tx4040 scan searches every port and setting\n")
                        .arg(PortPlace(session.state().ScanCommNo).name())
                        .arg(session.state().ScanBaudRate)
                        .toUtf8());
}

// After a line setting whose answer was not read, where the module answers decides: at
// the new setting it switched, and the change is done (the ok row's message); at the old
// one it was not taken, and at neither it is lost. The workflow's result where it was
// answered.
WorkResult settleLostAnswer(CliSession &session, const WorkResult &result, const ModuleFacts &read,
                            int newIndex, int okRow)
{
    const QByteArray command = *SetBaudRateCommand(newIndex);
    if (result.outcome == Outcome::Success || !result.unacknowledged.contains(command))
        return result;
    const QString newSetting = BaudRateModes().at(newIndex);
    const QString lost = QStringLiteral("the module's answer to %1 (%2) was lost")
                             .arg(QString::fromLatin1(command), newSetting);
    WorkflowContext context = session.context();
    WorkResult settled = result;
    const ModulePlace place = PlaceOf(read);
    switch (FollowSettingChange(context, read.serialNo, place, newIndex, settled)) {
    case SettingFound::AtNew:
        WriteTo(stderr, QStringLiteral("tx4040: %1; it answers at %2 at %3, so it switched\n")
                            .arg(lost, place.port.name(), newSetting)
                            .toUtf8());
        settled.outcome = Outcome::Success;
        settled.messageRow = okRow;
        settled.message = session.messages().text(okRow, session.state().LanguageIndex);
        settled.reasons.clear();
        break;
    case SettingFound::AtOld:
        settled.reasons.append({Reason::Kind::ModuleRejected,
                                lost + QStringLiteral(", and it still answers at %1: the setting "
                                                      "was not taken")
                                           .arg(place.setting())});
        break;
    case SettingFound::Nowhere:
        settled.reasons.append(
            {Reason::Kind::ModuleRejected,
             lost + QStringLiteral(", and it answers neither at it nor at %1: the module is lost")
                        .arg(place.setting())});
        break;
    }
    return settled;
}

int reportSetting(const CliSession &session, const WorkResult &result)
{
    CliSession::printOutcome(result);
    const int status = CliSession::statusOf(result);
    if (status != ExitStatus::Done)
        session.tellReasons(result);
    return status;
}

// One line of a watch: "<time> <what> <value>", or as JSON {"time", "port", "outputs",
// what: value}, each line an object of its own.
void printWatchLine(const WatchRequest &request, const QJsonValue &port, const QString &what,
                    const QString &value)
{
    if (!request.json) {
        WriteTo(stdout, (LocalTimestamp() + u' ' + what + u' ' + value).toUtf8() + '\n');
        return;
    }
    const QJsonObject line{{QStringLiteral("time"), LocalTimestamp()},
                           {QStringLiteral("port"), port},
                           {QStringLiteral("outputs"), FlagsText(request.outputs)},
                           {what, value}};
    WriteTo(stdout, JsonReport(line, QJsonDocument::Compact) + '\n');
}

// What a watch makes of the live loop's readings: a line for each change of the inputs,
// and the count of exchanges. Replies whose inputs cannot be read are said once a run, and
// after a second of nothing else the watch gives up on them.
class WatchReadings
{
public:
    WatchReadings(CliSession &session, const WatchRequest &request, const PortPlace &port)
        : m_session(session), m_request(request), m_port(port)
    {}

    void inputs(const FourFlags &on)
    {
        m_unreadSinceUs.reset();
        if (on != m_shown) {
            m_shown = on;
            printWatchLine(m_request, PortJson(m_port), QStringLiteral("inputs"), FlagsText(on));
        }
        counted();
    }

    void unread(int replyLength)
    {
        const qint64 nowUs = m_session.services().clockUs();
        if (!m_unreadSinceUs) {
            m_unreadSinceUs = nowUs;
            WriteTo(stderr, QStringLiteral("tx4040: the inputs cannot be read from the module's "
                                           "replies: %1 characters, not %2\n")
                                .arg(replyLength)
                                .arg(OutputsReplyLength)
                                .toUtf8());
        } else if (nowUs - *m_unreadSinceUs >= UnreadGiveUpUs) {
            m_session.stopLiveLoop();
        }
        counted();
    }

    // The next reading is shown whatever it is: the device was away meanwhile.
    void forgetShown() { m_shown.reset(); }
    // True while the last replies could not be read.
    bool unreadable() const { return m_unreadSinceUs.has_value(); }

private:
    static constexpr qint64 UnreadGiveUpUs = 1'000'000;

    // The count ends the loop as the window's second press does.
    void counted()
    {
        if (m_request.cycles && ++m_exchanges >= *m_request.cycles)
            m_session.stopLiveLoop();
    }

    CliSession &m_session;
    const WatchRequest &m_request;
    PortPlace m_port;
    int m_exchanges = 0;
    std::optional<FourFlags> m_shown;
    std::optional<qint64> m_unreadSinceUs;
};

// Waits until port n names a terminal device again: the ports folder's link resolving
// to one (an adapter back under another name is found through its stable link), or,
// from the system's list, the same device back at the same number. Its device; empty
// when a stop from outside came first. It looks when a folder where the device would
// come back changes, and now and then besides; it sleeps between.
QString waitForReturn(CliSession &session, const PortPlace &port, const QString &lostDevice)
{
    constexpr int WakeEveryMs = 100;
    DeviceReturnWatch watch(session.ports(), port);
    for (;;) {
        QCoreApplication::processEvents();
        if (session.stopped())
            return {};
        if (watch.timeToLook()) {
            const QString device = session.ports().devicePath(port);
            // A device given by its path, or one of the system's list, only as it was.
            const bool linked = port.isComNumber() && session.ports().usesPortsFolder();
            if (!device.isEmpty() && (linked || device == lostDevice))
                return device;
        }
        session.pauseUnlessStopped(WakeEveryMs);
    }
}

// Waits until a module answers at its place again, asked once a second; a device that
// went away meanwhile is waited for as above. Its device; empty when a stop from outside
// came first.
QString waitForAnswer(CliSession &session, const ModulePlace &place, const QString &device)
{
    constexpr int AskEveryMs = 1000;
    for (;;) {
        if (session.stopped())
            return {};
        WorkflowContext context = session.context();
        if (!SerialAt(context, place, 1).isEmpty())
            return session.port().DevicePath();
        if (session.port().LastOpenFoundNothing() &&
            waitForReturn(session, place.port, device).isEmpty())
            return {};
        session.pauseUnlessStopped(AskEveryMs);
    }
}

} // namespace

std::optional<ModuleFacts> ReadModuleFirst(CliSession &session, int &status)
{
    status = ExitStatus::NoAnswer;
    const bool remembered = readsRememberedPlace(session);
    const WorkResult read = readModule(session);
    if (read.outcome == Outcome::Refusal)
        return std::nullopt;
    status = CliSession::statusOf(read);
    if (status == ExitStatus::Done)
        return read.facts;
    CliSession::printOutcome(read);
    session.tellReasons(read);
    if (status == ExitStatus::NoAnswer && remembered && !session.stopped())
        sayWhereItLooked(session);
    return std::nullopt;
}

void KeepRememberedSetting(CliSession &session)
{
    saved(session.settings().SaveScanSettings(session.state()));
}

int RunScan(CliSession &session, const ScanOptions &options)
{
    // The lock box: one setting on every port, the one the list shows.
    ScanRequest request{options.settingIndex.has_value(), ScanLimits{}};
    if (const std::optional<PortPlace> port = session.target())
        request.limits = ScanLimits::namedPort(*port);
    if (options.settingIndex) {
        session.state().ScanBaudRateNo = *options.settingIndex;
        session.state().ScanBaudRate = BaudRateModes().at(*options.settingIndex);
    }
    const WorkResult result = session.run(ScanModule, request);
    QString saveFailure = saveFailureOf(result);
    // A find at the remembered port with a setting other than the stored one.
    if (result.outcome == Outcome::Success && options.settingIndex && saveFailure.isEmpty() &&
        result.facts.port > 0)
        saveFailure = session.settings().SaveScanSettings(session.state());
    return reportScan(session, result, options.json, session.stores(), saveFailure);
}

int RunInfo(CliSession &session, bool json)
{
    const bool remembered = readsRememberedPlace(session);
    const WorkResult read = readModule(session);
    if (read.outcome == Outcome::Refusal)
        return ExitStatus::NoAnswer;
    const int status = reportScan(session, read, json, false, {});
    if (status == ExitStatus::NoAnswer && remembered && !session.stopped())
        sayWhereItLooked(session);
    return status;
}

int RunSetId(CliSession &session, const QString &moduleId)
{
    int status = 0;
    const std::optional<ModuleFacts> read = ReadModuleFirst(session, status);
    if (!read)
        return status;
    return reportSetting(session, session.run(SetModuleId, IdRequest{PlaceOf(*read), moduleId}));
}

int RunSetSetting(CliSession &session, int settingIndex)
{
    int status = 0;
    const std::optional<ModuleFacts> read = ReadModuleFirst(session, status);
    if (!read)
        return status;
    const WorkResult result = settleLostAnswer(
        session, session.run(SetModuleBaudRate, SettingRequest{PlaceOf(*read), settingIndex}),
        *read, settingIndex, MessageRow::SetModuleBaudRateOk);
    if (result.outcome == Outcome::Success)
        KeepRememberedSetting(session);
    return reportSetting(session, result);
}

int RunSetMode(CliSession &session, OutputMode mode, std::optional<FourFlags> polarity)
{
    int status = 0;
    const std::optional<ModuleFacts> read = ReadModuleFirst(session, status);
    if (!read)
        return status;
    // Without --polarity the module keeps the polarity it was just read with.
    const FourFlags kept = polarity.value_or(read->polarity.value_or(FourFlags{}));
    return reportSetting(session,
                         session.run(SetModuleMode, ModeRequest{PlaceOf(*read), mode, kept}));
}

int RunFactory(CliSession &session)
{
    int status = 0;
    const std::optional<ModuleFacts> read = ReadModuleFirst(session, status);
    if (!read)
        return status;
    // The reset ends with the factory line setting: its answer may be lost as any other's.
    const WorkResult result =
        settleLostAnswer(session, session.run(SetFactoryDefault, FactoryRequest{PlaceOf(*read)}),
                         *read, DefaultBaudRateIndex, MessageRow::SetFactoryDefaultOk);
    // The module now listens at the factory setting; the window's factory default leaves the
    // remembered setting as it was, but the next run is another process.
    if (result.outcome == Outcome::Success) {
        FollowSetting(session.state(), PlaceOf(*read), DefaultBaudRateIndex);
        KeepRememberedSetting(session);
    }
    return reportSetting(session, result);
}

int RunWatch(CliSession &session, const WatchRequest &request)
{
    int status = 0;
    const std::optional<ModuleFacts> read = ReadModuleFirst(session, status);
    if (!read)
        return status;
    const ModulePlace place = PlaceOf(*read);
    const PortPlace &port = place.port;
    WatchReadings readings(session, request, port);
    session.window().onInputs = [&](const FourFlags &inputs) { readings.inputs(inputs); };
    session.window().onInputsUnread = [&](int length) { readings.unread(length); };
    session.window().drivenOutputs = request.outputs;
    WorkResult result;
    for (;;) {
        result = session.run(ProcessModule, LiveRequest{place});
        if (!request.reconnect || result.outcome != Outcome::Failure || session.stopped())
            break;
        // The device went away, or the module stopped answering: either is waited for.
        const QString device = session.port().DevicePath();
        printWatchLine(request, PortJson(port), QStringLiteral("lost"), device);
        const QString back = result.has(Reason::Kind::DeviceGone)
                                 ? waitForReturn(session, port, device)
                                 : waitForAnswer(session, place, device);
        if (back.isEmpty())
            break;
        printWatchLine(request, PortJson(port), QStringLiteral("back"), back);
        readings.forgetShown();
    }
    session.window().onInputs = nullptr;
    session.window().onInputsUnread = nullptr;
    // The count, or a second of them, ended replies whose inputs could not be read.
    if (readings.unreadable() && result.outcome == Outcome::Stopped && !session.stopped()) {
        WriteTo(stderr, "tx4040: the module's replies cannot be read\n");
        return ExitStatus::NoAnswer;
    }
    // An operator's stop, also while the device was away, ends the watch as the
    // window's stop ends the loop: done.
    if (session.stopped() || result.outcome == Outcome::Stopped)
        return ExitStatus::Done;
    if (result.reasons.isEmpty())
        WriteTo(stderr, "tx4040: the module stopped answering\n");
    else
        session.tellReasons(result);
    return CliSession::statusOf(result);
}
