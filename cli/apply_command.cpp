/*
 * Carries out the apply subcommand. It reads the module on the line first, applies the wanted
 * values through ApplyConfiguration, and writes the outcome to standard output as text lines or as
 * a JSON report. Lost acknowledgements and reasons go to standard error. The exit status is Done
 * only when the work succeeded, and otherwise the one the session derives from the work result.
 */
#include "apply_command.h"

#include "baud_rate_modes.h"
#include "cli_session.h"
#include "console_output.h"
#include "exit_status.h"
#include "module_commands.h"
#include "facts_report.h"

#include <QJsonArray>

// Where nothing was read back, the wanted value is printed after the arrow. Example: before 5,
// wanted 10, read back 12 gives "name: 5 -> 12 <check> (wanted 10)".
QByteArray AppliedValuesText(const ApplyResult &result)
{
    QByteArray text;
    for (const AppliedValue &value : result.values) {
        const QString after = value.after.isEmpty() ? value.wanted : value.after;
        QString line = QStringLiteral("%1: %2 -> %3 %4")
                           .arg(value.name, value.before, after, ValueCheckName(value.check));
        if (!value.after.isEmpty() && value.after != value.wanted)
            line += QStringLiteral(" (wanted %1)").arg(value.wanted);
        text += line.toUtf8() + '\n';
    }
    return text;
}

// Unlike the text form, after stays empty here when nothing was read back. The object is keyed by
// value name, so a repeated name keeps only its last entry.
QJsonObject AppliedValuesJson(const ApplyResult &result)
{
    QJsonObject values;
    for (const AppliedValue &value : result.values) {
        values.insert(value.name,
                      QJsonObject{{QStringLiteral("before"), value.before},
                                  {QStringLiteral("wanted"), value.wanted},
                                  {QStringLiteral("after"), value.after},
                                  {QStringLiteral("result"), ValueCheckName(value.check)}});
    }
    return values;
}

void TellLostAnswers(const ApplyResult &result, const QString &port)
{
    for (const AppliedValue &value : result.values) {
        // Said only when the read-back verified the new value even though its acknowledgement was
        // lost, so the change did take effect.
        if (value.acknowledgementLost && value.check == ValueCheck::Verified)
            WriteTo(stderr, QStringLiteral("tx4040: the module's answer to its new %1 was lost; "
                                           "it answers at %2 at %3, so it switched\n")
                                .arg(value.name, port, value.after)
                                .toUtf8());
    }
}

int RunApply(CliSession &session, const WantedConfiguration &wanted, const QString &describedSerial,
             bool json)
{
    int status = 0;
    // On a failed read, status is returned as ReadModuleFirst left it.
    const std::optional<ModuleFacts> read = ReadModuleFirst(session, status);
    if (!read)
        return status;
    // An empty serial skips this check. A mismatch only warns, and the values still go to the
    // module that was read.
    if (!describedSerial.isEmpty() && describedSerial != read->serialNo)
        WriteTo(stderr, QStringLiteral("tx4040: the file describes module %1; its values go to "
                                       "%2, the module on the line\n")
                            .arg(ControlsEscaped(describedSerial), read->serialNo)
                            .toUtf8());
    WorkflowContext context = session.context();
    const ApplyResult result = ApplyConfiguration(context, *read, wanted);
    // Kept for the next run where the module now listens elsewhere.
    if (result.work.facts.setting != read->setting)
        KeepRememberedSetting(session);
    const bool verified = result.work.outcome == Outcome::Success;
    // The port is named from the facts read before the change.
    TellLostAnswers(result, PlaceOf(*read).port.name());
    if (json) {
        const ModuleFacts &facts = result.work.facts;
        WriteTo(stdout,
                JsonReport({{QStringLiteral("port"), PortJson(PlaceOf(facts).port)},
                            {QStringLiteral("device"), facts.device},
                            {QStringLiteral("serial"), facts.serialNo},
                            {QStringLiteral("verified"), verified},
                            {QStringLiteral("sent"), result.sentAnything},
                            {QStringLiteral("values"), AppliedValuesJson(result)},
                            {QStringLiteral("reasons"), ReasonsJson(result.work.reasons)}}));
    } else {
        WriteTo(stdout, AppliedValuesText(result));
    }
    if (verified)
        return ExitStatus::Done;
    // Reasons are given only when the work did not succeed.
    session.tellReasons(result.work);
    return CliSession::statusOf(result.work);
}
