/*
 * Turns a scanned module's facts into terminal text or a JSON object. Both list the port, device
 * and setting, then each row of ModuleFactRows in order. PortJson gives a COM number or null, and
 * ReasonsJson keeps only the reasons' texts.
 */
#include "facts_report.h"

#include "work_requests.h"

QJsonValue PortJson(const PortPlace &port)
{
    return port.isComNumber() ? QJsonValue(port.comNumber()) : QJsonValue();
}

QJsonArray ReasonsJson(const QList<Reason> &reasons)
{
    QJsonArray texts;
    for (const Reason &reason : reasons)
        texts.append(reason.text);
    return texts;
}

QByteArray FactsText(const ModuleFacts &facts, const QString &message)
{
    QString text = message + u'\n';
    text += QStringLiteral("port: %1\ndevice: %2\nsetting: %3\n")
                .arg(PlaceOf(facts).port.name(), facts.device, facts.setting);
    for (const FactRow &row : ModuleFactRows)
        text += QLatin1String(row.jsonKey) + QStringLiteral(": ") + row.text(facts) + u'\n';
    return text.toUtf8();
}

QJsonObject FactsJson(const ModuleFacts &facts, const QString &message)
{
    QJsonObject object{{QStringLiteral("port"), PortJson(PlaceOf(facts).port)},
                       {QStringLiteral("device"), facts.device},
                       {QStringLiteral("setting"), facts.setting},
                       {QStringLiteral("message"), message}};
    for (const FactRow &row : ModuleFactRows)
        object.insert(QLatin1String(row.jsonKey), row.text(facts));
    return object;
}
