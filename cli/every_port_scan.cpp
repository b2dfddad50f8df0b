/*
 * Searches every port the session lists at once, one QThread per port. Each thread runs its own
 * Workflows with a copy of the shared state and a read-only settings store. The main thread pumps
 * events and mirrors the session's stop request into an atomic flag, which each thread's message
 * pump copies into its own StopRequested. Once all threads have joined, the place is stored only
 * when exactly one module answered, and report prints JSON or text.
 */
#include "every_port_scan.h"

#include "baud_rate_modes.h"
#include "cli_session.h"
#include "exit_status.h"
#include "console_output.h"
#include "module_commands.h"
#include "facts_report.h"
#include "module_scan.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QThread>

#include <atomic>
#include <memory>

namespace {

// One port's search, on a thread of its own.
struct PortSearch
{
    int port = 0;
    WorkResult result;
};

void search(PortSearch &search, CliSession &session, SharedState state, bool locked,
            const std::atomic<bool> &stop)
{
    // Progress is off, so no thread rewrites the progress line on standard error.
    ConsoleWindow window(false);
    LinkServices services = session.services();
    // No events on this thread: the main thread takes the signals and passes a stop on.
    services.pumpMessages = [&] {
        if (stop)
            state.StopRequested = true;
    };
    // Found places are stored by the main thread, once all have ended.
    const StoredSettings notStoring = session.settings().readOnly();
    Workflows workflows(state, session.messages(), notStoring, session.ports(), services,
                        [](int, int) {});
    ScanRequest request{locked, ScanLimits{}};
    // Each thread's scan is kept to its one port.
    request.limits.ports = {search.port};
    request.limits.rememberedPlaceAnywhere = false;
    search.result = workflows.run(ScanModule, window, request);
}

void report(const QList<WorkResult> &modules, const CliSession &session, bool stored,
            const QList<Reason> &reasons, bool json)
{
    // A search cut short by a stop from outside found nothing to say "Module Not Find" of.
    const QString notFound =
        session.stopped()
            ? QString()
            : session.messages().text(MessageRow::ModuleNotFind, session.state().LanguageIndex);
    if (json) {
        QJsonArray list;
        for (const WorkResult &module : modules)
            list.append(FactsJson(module.facts, module.message));
        const QJsonObject object{
            {QStringLiteral("found"), !modules.isEmpty()},
            {QStringLiteral("message"), modules.isEmpty() ? notFound : QString()},
            {QStringLiteral("modules"), list},
            {QStringLiteral("stored"), stored},
            {QStringLiteral("reasons"), ReasonsJson(reasons)}};
        WriteTo(stdout, JsonReport(object));
    } else if (modules.isEmpty()) {
        if (!notFound.isEmpty())
            WriteTo(stderr, notFound.toUtf8() + '\n');
    } else {
        QByteArray text;
        for (const WorkResult &module : modules)
            text += (text.isEmpty() ? "" : "\n") + FactsText(module.facts, module.message);
        WriteTo(stdout, text);
    }
    for (const Reason &reason : reasons)
        WriteTo(stderr, "tx4040: " + reason.text.toUtf8() + '\n');
}

} // namespace

int RunEveryPortScan(CliSession &session, const ScanOptions &options)
{
    SharedState start = session.state();
    if (options.settingIndex) {
        start.ScanBaudRateNo = *options.settingIndex;
        // A setting given on the command line locks every thread's scan to it: index 3 puts
        // BaudRateModes()[3] into the copied state.
        start.ScanBaudRate = BaudRateModes().at(*options.settingIndex);
    }
    QList<PortSearch> searches;
    for (const int port : session.ports().numbersToSearch())
        searches.append(PortSearch{port, {}});

    std::atomic<bool> stop = false;
    std::atomic<int> running = int(searches.size());
    // QThreads, since the serial port needs a thread that Qt started.
    std::vector<std::unique_ptr<QThread>> threads;
    for (PortSearch &portSearch : searches) {
        // searches is not resized from here on, so each thread's reference to its PortSearch stays
        // valid. start and stop outlive the threads, which are all waited for below.
        threads.emplace_back(QThread::create([&, locked = options.settingIndex.has_value()] {
            search(portSearch, session, start, locked, stop);
            --running;
        }));
        threads.back()->start();
    }
    // The main thread keeps taking Ctrl+C and SIGTERM while the searches run.
    while (running > 0) {
        QCoreApplication::processEvents();
        // Polled every 5 ms; each thread's pump turns it into its own StopRequested.
        stop = session.state().StopRequested;
        session.services().sleepMs(5);
    }
    for (const std::unique_ptr<QThread> &thread : threads)
        thread->wait();

    QList<WorkResult> modules;
    QList<Reason> reasons;
    bool anyOpened = false;
    for (const PortSearch &portSearch : searches) {
        const WorkResult &result = portSearch.result;
        // Reasons come only from ports that never opened; a port that opened and found no module
        // adds none.
        if (result.outcome == Outcome::Success)
            modules.append(result);
        else if (!result.portOpened)
            reasons << result.reasons;
        anyOpened = anyOpened || result.portOpened;
    }
    // Where one module answered it is the one to remember; among several, none is.
    bool stored = modules.size() == 1 && session.stores() && !session.stopped();
    if (stored) {
        SharedState &state = session.state();
        state.ScanCommNo = modules.first().facts.port;
        state.ScanBaudRate = modules.first().facts.setting;
        state.ScanBaudRateNo = int(BaudRateModes().indexOf(modules.first().facts.setting));
        const QString failure = session.settings().SaveScanSettings(state);
        // A failed save makes stored false and adds its text to the reasons printed.
        stored = failure.isEmpty();
        if (!stored)
            reasons.append({Reason::Kind::SaveFailed, failure});
    }
    report(modules, session, stored, reasons, options.json);
    if (session.stopped())
        WriteTo(stderr, "tx4040: stopped\n");
    if (!modules.isEmpty())
        return ExitStatus::Done;
    if (!anyOpened && reasons.isEmpty() && !session.stopped())
        WriteTo(stderr, NoPortOpenedHint);
    // PortNotOpened only when no port opened and some reason was given. With no ports to search,
    // reasons are empty and the status is NoAnswer.
    return anyOpened || reasons.isEmpty() ? ExitStatus::NoAnswer : ExitStatus::PortNotOpened;
}
