/*
 * Keeps the owner record beside a link: record writes it through a save file, isGone and
 * lineLibrary read it back, and forget removes it. lineLibrary trusts a record only while isGone
 * finds its process still running.
 */
#include "link_owner.h"

#include "port_system.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

QString recordPath(const QString &linkPath)
{
    const QFileInfo link(linkPath);
    // A link "/p/COM3" gives "/p/.COM3.owner": the same folder, hidden by the leading dot.
    return link.path() + QStringLiteral("/.") + link.fileName() + QStringLiteral(".owner");
}

} // namespace

namespace LinkOwner {

// The line after the owner's: "line-library=PATH".
constexpr char LibraryKey[] = "line-library=";

bool record(const QString &linkPath, const QString &lineLibrary)
{
    const qint64 pid = QCoreApplication::applicationPid();
    QByteArray text = QByteArray::number(pid) + ' ' + ProcessStartTime(pid) + '\n';
    if (!lineLibrary.isEmpty())
        text += LibraryKey + QFile::encodeName(lineLibrary) + '\n';
    QSaveFile file(recordPath(linkPath));
    // The save file replaces the record only on commit, so a failed write does not leave a
    // half-written record.
    return file.open(QIODevice::WriteOnly) && file.write(text) > 0 && file.commit();
}

QString lineLibrary(const QString &linkPath)
{
    QFile file(recordPath(linkPath));
    if (isGone(linkPath) || !file.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray &line : file.read(4096).split('\n')) {
        if (line.startsWith(LibraryKey))
            return QFile::decodeName(line.mid(int(sizeof LibraryKey) - 1));
    }
    return {};
}

bool isGone(const QString &linkPath)
{
    QFile file(recordPath(linkPath));
    if (!file.open(QIODevice::ReadOnly))
        return false; // no record: not a simulator's link, or one of an older kind
    const QList<QByteArray> fields = file.readLine(64).trimmed().split(' ');
    bool ok = false;
    const qint64 pid = fields.value(0).toLongLong(&ok);
    // A first field that is no number counts as gone; otherwise the process check decides, given
    // the second field as the recorded start time.
    return !ok || ProcessIsGone(pid, fields.value(1));
}

void forget(const QString &linkPath)
{
    QFile::remove(recordPath(linkPath));
}

} // namespace LinkOwner
