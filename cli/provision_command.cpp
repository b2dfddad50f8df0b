#include "provision_command.h"

#include "apply_command.h"
#include "cli_session.h"
#include "console_output.h"
#include "exit_status.h"
#include "module_commands.h"
#include "facts_report.h"
#include "module_presence.h"
#include "module_scan.h"
#include "provision_log.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>

namespace {

constexpr int HighestId = 99;
// How often a module on the bench is asked whether it is still there.
constexpr int PresenceCheckEveryMs = 500;

// The modules of a run: those verified, left alone when they come back, and those that
// failed, tried again with the ID they were given when they come back.
struct Tally
{
    QSet<QString> verified;
    QHash<QString, QString> failedWithId;

    int modules() const { return int(verified.size() + failedWithId.size()); }
};

// What the terminal shows while the run waits: one line, rewritten.
class Progress
{
public:
    explicit Progress(bool shown) : m_shown(shown) {}
    ~Progress() { clear(); }

    void show(const QString &text)
    {
        m_text = text;
        if (m_shown)
            WriteTo(stderr, "\r\033[K" + text.toUtf8());
    }
    void clear()
    {
        m_text.clear();
        if (m_shown)
            WriteTo(stderr, "\r\033[K");
    }
    // A line of its own on standard error, terminal or not, with the progress after it.
    void say(const QString &line)
    {
        const QString shown = m_text;
        clear();
        WriteTo(stderr, "tx4040: " + line.toUtf8() + '\n');
        if (!shown.isEmpty())
            show(shown);
    }

private:
    bool m_shown;
    QString m_text;
};

// The result as the log and the terminal tell it: "verified", or what failed first.
QString resultText(const ApplyResult &result)
{
    if (result.work.outcome == Outcome::Success)
        return QStringLiteral("verified");
    for (const AppliedValue &value : result.values) {
        if (value.check == ValueCheck::NotTaken || value.check == ValueCheck::Lost)
            return QStringLiteral("failed: %1 %2").arg(value.name, ValueCheckName(value.check));
        if (value.check == ValueCheck::Failed)
            return value.after.isEmpty()
                       ? QStringLiteral("failed: %1 not read back").arg(value.name)
                       : QStringLiteral("failed: %1").arg(value.name);
    }
    return QStringLiteral("failed");
}

// A value as the module holds it now, as far as it was read: read back after it was sent,
// or read before where nothing was sent for it; empty where it was sent and not read back.
QString valueNow(const ApplyResult &result, const QString &name, const QString &found)
{
    for (const AppliedValue &value : result.values) {
        if (value.name == name)
            return value.check == ValueCheck::NotTried ? value.before : value.after;
    }
    return found;
}

ProvisionedModule provisioned(const ModuleFacts &found, const ApplyResult &result)
{
    return {LocalTimestamp(),
            found.serialNo,
            found.version,
            found.id,
            valueNow(result, QStringLiteral("id"), found.id),
            valueNow(result, QStringLiteral("setting"), found.setting),
            valueNow(result, QStringLiteral("mode"),
                     found.mode ? OutputModeName(*found.mode) : QString()),
            valueNow(result, QStringLiteral("polarity"),
                     found.polarity ? FlagsText(*found.polarity) : QString()),
            resultText(result)};
}

// A value in the terminal's line: "-" for one not read back.
QString shown(const QString &value)
{
    return value.isEmpty() ? QStringLiteral("-") : value;
}

void tell(const ProvisionRequest &request, const QJsonValue &port, const ProvisionedModule &module,
          const ApplyResult &result)
{
    if (request.json) {
        WriteTo(stdout, JsonReport({{QStringLiteral("kind"), QStringLiteral("module")},
                                    {QStringLiteral("time"), module.time},
                                    {QStringLiteral("port"), port},
                                    {QStringLiteral("serial"), module.serialNo},
                                    {QStringLiteral("version"), module.version},
                                    {QStringLiteral("id_before"), module.idBefore},
                                    {QStringLiteral("id_after"), module.idAfter},
                                    {QStringLiteral("setting"), module.setting},
                                    {QStringLiteral("mode"), module.mode},
                                    {QStringLiteral("polarity"), module.polarity},
                                    {QStringLiteral("result"), module.result},
                                    {QStringLiteral("values"), AppliedValuesJson(result)}},
                                   QJsonDocument::Compact) +
                            '\n');
        return;
    }
    WriteTo(stdout, QStringLiteral("%1 %2 %3 id %4 -> %5 setting %6 mode %7 polarity %8 %9\n")
                        .arg(module.time, module.serialNo, module.version, module.idBefore,
                             shown(module.idAfter), shown(module.setting), shown(module.mode),
                             shown(module.polarity), module.result)
                        .toUtf8());
}

// A module found on the port at any of the twelve settings, its facts read, and the port
// held from then on (`hold`); a scan that did not succeed where the run is to end:
// stopped, or the port cannot be opened. Between searches the port is free. Each new
// reason why nothing answers (a driver that does not take a setting, say) is said once.
WorkResult waitForModule(CliSession &session, const PortPlace &port, Progress &progress,
                         QSet<QString> &told, std::optional<PortHold> &hold)
{
    const ScanRequest search{false, ScanLimits::namedPort(port)};
    progress.show(QStringLiteral("waiting for a module on %1").arg(port.name()));
    for (;;) {
        hold.emplace(session.port());
        const WorkResult found = session.run(ScanModule, search);
        if (found.outcome == Outcome::Success || session.stopped() || !found.portOpened) {
            progress.clear();
            return found;
        }
        hold.reset();
        for (const Reason &reason : found.reasons) {
            if (!told.contains(reason.text)) {
                told.insert(reason.text);
                progress.say(reason.text);
            }
        }
    }
}

// Waits until the module with this serial number no longer answers where it is; false when
// a stop from outside came first.
bool waitUntilTakenOff(CliSession &session, const ModulePlace &place, const QString &serialNo,
                       Progress &progress)
{
    progress.show(QStringLiteral("take %1 off %2").arg(serialNo, place.port.name()));
    for (;;) {
        QCoreApplication::processEvents();
        if (session.stopped())
            return false;
        WorkflowContext context = session.context();
        if (SerialAt(context, place) != serialNo) {
            progress.clear();
            return true;
        }
        session.pauseUnlessStopped(PresenceCheckEveryMs);
    }
}

void tellSummary(const ProvisionRequest &request, const PortPlace &port, const Tally &tally,
                 bool stopped)
{
    const int modules = tally.modules();
    const int verified = int(tally.verified.size());
    const int failed = modules - verified;
    if (request.json) {
        WriteTo(stdout, JsonReport({{QStringLiteral("kind"), QStringLiteral("summary")},
                                    {QStringLiteral("port"), PortJson(port)},
                                    {QStringLiteral("modules"), modules},
                                    {QStringLiteral("verified"), verified},
                                    {QStringLiteral("failed"), failed},
                                    {QStringLiteral("stopped"), stopped}},
                                   QJsonDocument::Compact) +
                            '\n');
        return;
    }
    WriteTo(stdout, QStringLiteral("%1 module%2 on %3: %4 verified, %5 failed%6\n")
                        .arg(modules)
                        .arg(modules == 1 ? QString() : QStringLiteral("s"))
                        .arg(port.name())
                        .arg(verified)
                        .arg(failed)
                        .arg(stopped ? QStringLiteral(", stopped") : QString())
                        .toUtf8());
}

} // namespace

int RunProvision(CliSession &session, const ProvisionRequest &request)
{
    const PortPlace port = session.target().value_or(PortPlace(session.state().ScanCommNo));
    if (port.isComNumber() && port.comNumber() <= 0)
        return UsageError(QStringLiteral("provision needs the bench's port: --port N or --device "
                                         "PATH"),
                          QStringLiteral("provision"));
    ProvisionLog log;
    QString error;
    if (!request.logPath.isEmpty() && !log.open(request.logPath, error))
        return UsageError(error, QStringLiteral("provision"));
    Progress progress(request.showProgress);
    Tally tally;
    QSet<QString> told;
    int status = ExitStatus::Done;
    // Module after module, until the count is verified, the IDs run out or a stop.
    for (int nextId = request.firstId;;) {
        if (nextId > HighestId && tally.failedWithId.isEmpty()) {
            WriteTo(stderr, "tx4040: no module IDs are left after 99\n");
            break;
        }
        // The port is held from the module's find to its read-back.
        std::optional<PortHold> hold;
        const WorkResult found = waitForModule(session, port, progress, told, hold);
        if (found.outcome != Outcome::Success) {
            if (!session.stopped()) {
                session.tellReasons(found);
                if (found.reasons.isEmpty())
                    WriteTo(stderr, NoPortOpenedHint);
                status = ExitStatus::PortNotOpened;
            }
            break;
        }
        const QString serialNo = found.facts.serialNo;
        // Where the module is now: its setting may have changed.
        ModulePlace now = PlaceOf(found.facts);
        if (tally.verified.contains(serialNo)) {
            WriteTo(stderr, "tx4040: " + serialNo.toUtf8() +
                                " was done earlier in this run (verified); it is left as it is\n");
        } else {
            // A module that failed comes back for the ID it was given.
            WantedConfiguration wanted = request.wanted;
            wanted.id = tally.failedWithId.value(serialNo);
            if (wanted.id->isEmpty()) {
                if (nextId > HighestId) {
                    WriteTo(stderr, "tx4040: no module IDs are left after 99\n");
                    break;
                }
                wanted.id = QStringLiteral("%1").arg(nextId++, 2, 10, QLatin1Char('0'));
            }
            WorkflowContext context = session.context();
            const ApplyResult result = ApplyConfiguration(context, found.facts, wanted);
            hold.reset();
            now = PlaceOf(result.work.facts);
            if (result.work.facts.setting != found.facts.setting)
                KeepRememberedSetting(session);
            const ProvisionedModule module = provisioned(found.facts, result);
            tell(request, PortJson(port), module, result);
            TellLostAnswers(result, port.name());
            if (result.work.outcome != Outcome::Success)
                session.tellReasons(result.work);
            if (result.work.outcome == Outcome::Success) {
                tally.verified.insert(serialNo);
                tally.failedWithId.remove(serialNo);
            } else {
                tally.failedWithId.insert(serialNo, *wanted.id);
            }
            // A run whose log cannot be written ends: what it does next would go untold.
            if (log.isOpen() && !log.append(module, error)) {
                WriteTo(stderr, "tx4040: " + error.toUtf8() + '\n');
                status = ExitStatus::NoAnswer;
                break;
            }
            if (request.count && tally.verified.size() == *request.count)
                break;
        }
        hold.reset();
        if (!waitUntilTakenOff(session, now, serialNo, progress))
            break;
    }
    progress.clear();
    tellSummary(request, port, tally, session.stopped());
    if (status != ExitStatus::Done)
        return status;
    return tally.failedWithId.isEmpty() ? ExitStatus::Done : ExitStatus::NoAnswer;
}
