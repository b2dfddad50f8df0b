/*
 * Turns the program's port places into device paths. A COM number goes through the ports folder's
 * link when that folder exists, and otherwise through the system's naturally sorted port list; a
 * given path is only resolved. devicePath adds the checks (a terminal, no console, no stale link)
 * on top of mappedPath, and numberOf runs the mapping backwards by trying candidate numbers.
 * Whether the folder exists is tested again on each call, so creating or removing it takes effect
 * at once.
 */
#include "port_map.h"

#include "link_owner.h"
#include "port_enumeration.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

PortMap::PortMap(QString portsFolder) : m_portsFolder(std::move(portsFolder)) {}

QString PortMap::devicePath(const PortPlace &place) const
{
    const QString device = mappedPath(place);
    // A console is never probed; a link that a simulated module left behind may lead to
    // another program's terminal by now.
    if (device.isEmpty() || !IsPortDevice(device) || isStaleLink(place))
        return {};
    return device;
}

QString PortMap::mappedPath(const PortPlace &place) const
{
    if (!place.isComNumber())
        return QFileInfo(place.givenDevice()).canonicalFilePath();
    // Any number from 1: the scan searches 1 to 16, but a remembered place, or a ports
    // folder entry, may name a higher one.
    const int portNumber = place.comNumber();
    // A zero or negative number names nothing.
    if (portNumber < 1)
        return {};
    if (usesPortsFolder()) {
        // canonicalFilePath() resolves every link and is empty for a dangling one.
        return QFileInfo(m_portsFolder + QStringLiteral("/COM%1").arg(portNumber))
            .canonicalFilePath();
    }
    return SystemPortDevice(portNumber);
}

int PortMap::numberOf(const QString &device) const
{
    const QString real = QFileInfo(device).canonicalFilePath();
    // Candidates are the folder's numbers first, then 1 to 16 again, so a number may be tried
    // twice; the first whose mapped path equals the real path wins.
    QList<int> numbers = usesPortsFolder() ? folderPortNumbers() : QList<int>{};
    for (int n = 1; n <= HighestSystemPort; ++n)
        numbers.append(n);
    for (const int n : std::as_const(numbers)) {
        // A device that does not resolve has an empty real path, and that matches no number.
        if (!real.isEmpty() && mappedPath(n) == real)
            return n;
    }
    return 0;
}

PortPlace PortMap::placeOf(const QString &device) const
{
    const int number = numberOf(device);
    // With no number the place keeps the path as given, not the resolved one.
    return number != 0 ? PortPlace(number) : PortPlace::device(device);
}

bool PortMap::isStaleLink(const PortPlace &place) const
{
    return place.isComNumber() && usesPortsFolder() &&
           LinkOwner::isGone(m_portsFolder + QStringLiteral("/COM%1").arg(place.comNumber()));
}

QString PortMap::simulatorLineLibrary(const PortPlace &place) const
{
    if (!place.isComNumber() || !usesPortsFolder())
        return {};
    return LinkOwner::lineLibrary(m_portsFolder + QStringLiteral("/COM%1").arg(place.comNumber()));
}

bool PortMap::usesPortsFolder() const
{
    return QFileInfo(m_portsFolder).isDir();
}

QList<int> PortMap::folderPortNumbers() const
{
    // A leading zero is refused, so COM03 is no entry; a number too large for int fails toInt and
    // is dropped.
    static const QRegularExpression comName(QStringLiteral("^COM([1-9][0-9]*)$"));
    QList<int> numbers;
    const QStringList names =
        QDir(m_portsFolder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        const QRegularExpressionMatch match = comName.match(name);
        bool ok = false;
        const int number = match.hasMatch() ? match.captured(1).toInt(&ok) : 0;
        if (ok)
            numbers.append(number);
    }
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

QList<int> PortMap::numbersToSearch() const
{
    if (usesPortsFolder())
        return folderPortNumbers();
    QList<int> numbers;
    for (int n = 1; n <= HighestSystemPort; ++n)
        numbers.append(n);
    return numbers;
}

QString PortMap::emptyFolderWarning() const
{
    // Only a folder that exists yet holds no COM entry warns; a missing folder means the system
    // list decides.
    if (!usesPortsFolder() || !folderPortNumbers().isEmpty())
        return {};
    return QStringLiteral("the ports folder %1 exists but names no COM port, so the program sees "
                          "no serial port at all: add COM<n> links to it, or remove it to use the "
                          "system's ports")
        .arg(m_portsFolder);
}

// Compares character by character, except where both strings hold a digit run at the same place:
// those runs compare by value. For ttyS2 and ttyS10 the letters match, then runs 2 and 10 compare
// by length, 1 against 2, so ttyS2 comes first.
bool NaturalLess(const QString &a, const QString &b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype iEnd = i;
            qsizetype jEnd = j;
            while (iEnd < a.size() && a[iEnd].isDigit())
                ++iEnd;
            while (jEnd < b.size() && b[jEnd].isDigit())
                ++jEnd;
            // Compare digit runs by value: strip leading zeros, then length, then text.
            QStringView x = QStringView(a).mid(i, iEnd - i);
            QStringView y = QStringView(b).mid(j, jEnd - j);
            // All but the last zero are stripped, so 0 and 000 both stay "0", and 007 and 7 tie as
            // "7".
            while (x.size() > 1 && x.front() == u'0')
                x = x.mid(1);
            while (y.size() > 1 && y.front() == u'0')
                y = y.mid(1);
            if (x.size() != y.size())
                return x.size() < y.size();
            if (const int c = x.compare(y); c != 0)
                return c < 0;
            // Tied runs continue after each run; their lengths may differ.
            i = iEnd;
            j = jEnd;
        } else {
            if (a[i] != b[j])
                return a[i] < b[j];
            ++i;
            ++j;
        }
    }
    // Where one string runs out first, the shorter remainder sorts first; equal remainders give
    // false, so ttyS07 and ttyS7 sort as equal.
    return a.size() - i < b.size() - j;
}
