/*
 * Writes the log of provisioning runs as CSV rows appended to a file, or to standard output for
 * "-". open keeps the path and holds a FileWorkAsOwner while it opens a file, but not for "-". It
 * writes the header into a new target, and an existing one is accepted only when it starts with
 * the header exactly. append quotes each of the nine fields and hands the row to write, whose
 * error message names the path, or standard output.
 */
#include "provision_log.h"

#include "file_work_as_owner.h"

#include <QStringList>

namespace {

const QByteArray Header = "time,serial,version,id_before,id_after,setting,mode,polarity,result\n";

} // namespace

QString CsvField(const QString &text)
{
    // A setting such as 9600,e,8,1 holds commas and comes out as "9600,e,8,1", while verified
    // passes as it is.
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') &&
        !text.contains(u'\r'))
        return text;
    QString quoted = text;
    // Quotes are doubled inside the quoted field: a"b becomes "a""b".
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

bool ProvisionLog::open(const QString &path, QString &error)
{
    m_path = path;
    const bool standardOutput = path == u"-";
    const std::optional<FileWorkAsOwner> owner =
        standardOutput ? std::nullopt : std::make_optional<FileWorkAsOwner>(path);
    QString why;
    if (!m_stream.open(path, why)) {
        error = QStringLiteral("cannot write the log %1: %2").arg(path, why);
        return false;
    }
    if (m_stream.isNew()) {
        if (write(Header, error))
            return true;
        // A target this call made but could not give its header is removed, so no headerless file
        // is left that a later open would refuse.
        m_stream.removeIfMadeHere();
        return false;
    }
    // Only as many bytes as the header are read, so a log with rows after its header passes, while
    // a shorter file fails.
    const std::optional<QByteArray> start = m_stream.start(Header.size(), why);
    if (!start)
        error = QStringLiteral("cannot read the log %1 to check its header: %2").arg(path, why);
    else if (*start != Header)
        error = QStringLiteral("%1 is no provision log: its first line is not \"%2\"")
                    .arg(path, QString::fromLatin1(Header.trimmed()));
    return start && *start == Header;
}

bool ProvisionLog::append(const ProvisionedModule &module, QString &error)
{
    QStringList fields;
    for (const QString &field :
         {module.time, module.serialNo, module.version, module.idBefore, module.idAfter,
          module.setting, module.mode, module.polarity, module.result})
        fields << CsvField(field);
    return write(fields.join(u',').toUtf8() + '\n', error);
}

bool ProvisionLog::write(const QByteArray &bytes, QString &error)
{
    QString why;
    if (m_stream.write(bytes, why))
        return true;
    error = QStringLiteral("cannot write the log %1: %2")
                .arg(m_path == u"-" ? QStringLiteral("on standard output") : m_path, why);
    return false;
}
