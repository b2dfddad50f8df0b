#include "wanted_values.h"

#include "command_arguments.h"
#include "console_output.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace {

// The keys of a module object, as info --json and scan --json write it.
const QStringList ModuleKeys{QStringLiteral("port"),    QStringLiteral("device"),
                             QStringLiteral("setting"), QStringLiteral("id"),
                             QStringLiteral("serial"),  QStringLiteral("version"),
                             QStringLiteral("mode"),    QStringLiteral("polarity"),
                             QStringLiteral("message"), QStringLiteral("schema")};
// The keys of an info --json or scan --json report.
const QStringList ReportKeys{QStringLiteral("found"),   QStringLiteral("message"),
                             QStringLiteral("modules"), QStringLiteral("stored"),
                             QStringLiteral("reasons"), QStringLiteral("schema")};

QString shown(const QString &text)
{
    return ControlsEscaped(text);
}

// The first key that an object of the text holds twice; nothing where none does. The text
// is JSON already read, so only strings and brackets need telling apart.
std::optional<QString> keyWrittenTwice(const QByteArray &text)
{
    struct Level
    {
        bool object;
        bool expectsKey;
        QSet<QString> keys;
    };
    QList<Level> levels;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (c == '"') {
            qsizetype end = i + 1;
            while (end < text.size() && text.at(end) != '"')
                end += text.at(end) == '\\' ? 2 : 1;
            if (!levels.isEmpty() && levels.last().object && levels.last().expectsKey) {
                const QString key = QJsonDocument::fromJson('[' + text.mid(i, end - i + 1) + ']')
                                        .array()
                                        .first()
                                        .toString();
                if (levels.last().keys.contains(key))
                    return key;
                levels.last().keys.insert(key);
                levels.last().expectsKey = false;
            }
            i = end;
        } else if (c == '{' || c == '[') {
            levels.append({c == '{', c == '{', {}});
        } else if ((c == '}' || c == ']') && !levels.isEmpty()) {
            levels.removeLast();
        } else if (c == ',' && !levels.isEmpty() && levels.last().object) {
            levels.last().expectsKey = true;
        }
    }
    return std::nullopt;
}

// The first key of the object that is not among these; nothing where all are.
std::optional<QString> unknownKey(const QJsonObject &object, const QStringList &known)
{
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!known.contains(it.key()))
            return it.key();
    }
    return std::nullopt;
}

// A value as text: a string as it is, a whole number as its digits (an ID or a setting's
// index written by hand), anything else as nothing.
std::optional<QString> textOf(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble() && value.toDouble() == double(value.toInt()))
        return QString::number(value.toInt());
    return std::nullopt;
}

// The key's value read by `argument`; nothing and error set where the key holds none.
template <typename Value>
bool read(const QJsonObject &module, const char *key,
          std::optional<Value> (*argument)(const QString &), std::optional<Value> &wanted,
          QString &error)
{
    const QJsonValue value = module.value(QLatin1String(key));
    if (value.isUndefined())
        return true;
    const std::optional<QString> text = textOf(value);
    wanted = text ? argument(*text) : std::nullopt;
    if (!wanted) {
        error = QStringLiteral("\"%1\" holds no value it can take").arg(QLatin1String(key));
        if (text)
            error += QStringLiteral(": ") + shown(*text);
    }
    return wanted.has_value();
}

std::optional<WantedOfFile> refuse(QString &error, const QString &why)
{
    error = why;
    return std::nullopt;
}

} // namespace

std::optional<WantedOfFile> WantedOfJson(const QByteArray &text, QString &error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return refuse(error, QStringLiteral("not JSON: %1 at character %2")
                                 .arg(parseError.errorString())
                                 .arg(parseError.offset));
    if (!document.isObject())
        return refuse(error, QStringLiteral("not a JSON object"));
    // Read as JSON readers differ on it: one keeps the first, another the last.
    if (const std::optional<QString> twice = keyWrittenTwice(text))
        return refuse(error, QStringLiteral("the key \"%1\" is written twice").arg(shown(*twice)));
    QJsonObject module = document.object();
    const QJsonValue schema = module.value(QStringLiteral("schema"));
    if (!schema.isUndefined() && schema != QJsonValue(1))
        return refuse(error, QStringLiteral("\"schema\" is %1: this program reads schema 1")
                                 .arg(shown(schema.toVariant().toString())));
    // A report of info or scan: its one module.
    if (module.contains(QStringLiteral("modules"))) {
        if (const std::optional<QString> key = unknownKey(module, ReportKeys))
            return refuse(error,
                          QStringLiteral("unknown key \"%1\" in the report").arg(shown(*key)));
        const QJsonArray modules = module.value(QStringLiteral("modules")).toArray();
        if (modules.size() != 1 || !modules.first().isObject())
            return refuse(
                error, QStringLiteral("the report holds %1 modules, not one").arg(modules.size()));
        module = modules.first().toObject();
    }
    if (const std::optional<QString> key = unknownKey(module, ModuleKeys))
        return refuse(error, QStringLiteral("unknown key \"%1\"").arg(shown(*key)));
    WantedOfFile file;
    WantedConfiguration &wanted = file.wanted;
    if (!read(module, "id", ModuleIdArgument, wanted.id, error) ||
        !read(module, "setting", SettingArgument, wanted.settingIndex, error) ||
        !read(module, "mode", ModeArgument, wanted.mode, error) ||
        !read(module, "polarity", FlagsArgument, wanted.polarity, error))
        return std::nullopt;
    file.serialNo = module.value(QStringLiteral("serial")).toString();
    return file;
}
