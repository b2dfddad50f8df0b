/*
 * Renders a scanned module's facts, with the message the scan ended with, in two forms: "key:
 * value" lines for the terminal, or a JSON object. Both forms use the same helpers, so a mode or
 * polarity that was not read shows as an empty string in either. The port comes from the PortMap.
 */
#include "module_facts.h"

#include "command_arguments.h"

namespace {

QString modeName(const std::optional<OutputMode> &mode)
{
    if (!mode)
        return {};
    return OutputModeName(*mode);
}

QString polarityText(const std::optional<FourFlags> &polarity)
{
    return polarity ? FlagsText(*polarity) : QString();
}

} // namespace

QString PortText(const PortMap &ports, int port)
{
    return ports.portName(port);
}

QJsonValue PortJson(const PortMap &ports, int port)
{
    return ports.isGivenDevice(port) ? QJsonValue() : QJsonValue(port);
}

QByteArray FactsText(const ModuleFacts &facts, const QString &message, const PortMap &ports)
{
    // The multi-argument arg fills %1 to %9 in a single pass, so a value that itself contains a
    // marker such as "%3" is not substituted a second time.
    return QStringLiteral("%1\nport: %2\ndevice: %3\nsetting: %4\nid: %5\nserial: %6\n"
                          "version: %7\nmode: %8\npolarity: %9\n")
        .arg(message, PortText(ports, facts.port), facts.device, facts.setting, facts.id,
             facts.serialNo, facts.version, modeName(facts.mode), polarityText(facts.polarity))
        .toUtf8();
}

QJsonObject FactsJson(const ModuleFacts &facts, const QString &message, const PortMap &ports)
{
    return {{QStringLiteral("port"), PortJson(ports, facts.port)},
            {QStringLiteral("device"), facts.device},
            {QStringLiteral("setting"), facts.setting},
            {QStringLiteral("id"), facts.id},
            {QStringLiteral("serial"), facts.serialNo},
            {QStringLiteral("version"), facts.version},
            {QStringLiteral("mode"), modeName(facts.mode)},
            {QStringLiteral("polarity"), polarityText(facts.polarity)},
            {QStringLiteral("message"), message}};
}
