/*
 * Parses fault texts of the form KIND[=VALUE][@REQUEST][*COUNT|*always] and keeps them in order in
 * a FaultPlan. take hands out the first fault whose target begins the request sent, and counts
 * that fault down.
 */
#include "fault_plan.h"

#include <algorithm>

namespace {

struct KindName
{
    const char *name;
    FaultKind kind;
    int defaultValue;
};

// The value each kind takes where the text gives none; stray-byte's is a character code, so its
// default is the byte of '~'.
const KindName kindNames[] = {
    {"no-reply", FaultKind::NoReply, 0},
    {"late", FaultKind::LateReply, 200},
    {"bad-checksum", FaultKind::BadChecksum, 0},
    {"lowercase-checksum", FaultKind::LowercaseChecksum, 0},
    {"wrong-length", FaultKind::WrongLength, 1},
    {"stray-byte", FaultKind::StrayByte, '~'},
    {"babble", FaultKind::Babble, 0},
    {"zero-byte", FaultKind::ZeroByte, 6},
    {"hang-up", FaultKind::HangUp, 0},
    {"raw", FaultKind::RawReply, 0},
    {"pretend", FaultKind::Pretend, 0},
    {"leave", FaultKind::Leave, 0},
};

// "B", "B0", "B00", or "B00", a command letter of the module's and argument characters.
bool isRequestPrefix(const QByteArray &target)
{
    static const QByteArray Start = "B00";
    static const QByteArray Letters = "BVGACEF";
    // A target of up to three characters must be a start of B00: "B" and "B0" pass, while "0" and
    // an empty target do not.
    if (target.size() <= Start.size())
        return !target.isEmpty() && Start.startsWith(target);
    if (!target.startsWith(Start) || !Letters.contains(target.at(Start.size())))
        return false;
    // After B00 and the letter, only ASCII letters and digits may follow, so "B00E5" passes and
    // "B00E-" does not.
    return std::all_of(target.begin() + Start.size() + 1, target.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    });
}

std::optional<Fault> fail(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return std::nullopt;
}

} // namespace

std::optional<Fault> ParseFault(const QString &text, QString *error)
{
    QString rest = text.trimmed();
    Fault fault;

    // The parts are cut off from the end in turn: count, then target, then value. So
    // "late=300@B00B*2" leaves "late" as the kind, and an '@' or '=' written after the '*' lands
    // in the count and fails it.
    if (const qsizetype star = rest.indexOf(u'*'); star >= 0) {
        const QString count = rest.mid(star + 1);
        rest.truncate(star);
        bool ok = false;
        // "always" becomes Fault::Always; any other count must be a whole number of at least 1, so
        // "*0" and "*x" fail.
        fault.count = count == u"always" ? Fault::Always : count.toInt(&ok);
        if (count != u"always" && (!ok || fault.count < 1))
            return fail(error, QStringLiteral("bad fault count: %1").arg(count));
    }
    if (const qsizetype at = rest.indexOf(u'@'); at >= 0) {
        fault.command = rest.mid(at + 1).toLatin1();
        rest.truncate(at);
        if (!isRequestPrefix(fault.command))
            return fail(error, QStringLiteral("no request begins with %1: a fault's target is "
                                              "the start of a request, such as B00E or B00B")
                                   .arg(QString::fromLatin1(fault.command)));
    }
    QString value;
    if (const qsizetype eq = rest.indexOf(u'='); eq >= 0) {
        value = rest.mid(eq + 1);
        rest.truncate(eq);
    }
    for (const KindName &k : kindNames) {
        if (rest == QLatin1String(k.name)) {
            fault.kind = k.kind;
            fault.value = k.defaultValue;
            if (k.kind == FaultKind::RawReply) {
                fault.raw = QByteArray::fromHex(value.toLatin1());
                if (fault.raw.isEmpty())
                    return fail(error, QStringLiteral("raw takes bytes in hexadecimal"));
            } else if (!value.isEmpty()) {
                bool ok = false;
                fault.value = value.toInt(&ok);
                if (!ok)
                    return fail(error, QStringLiteral("bad fault value: %1").arg(value));
            }
            return fault;
        }
    }
    return fail(error, QStringLiteral("unknown fault: %1").arg(rest));
}

void FaultPlan::add(const Fault &fault)
{
    m_faults.append(fault);
}

void FaultPlan::clear()
{
    m_faults.clear();
}

std::optional<Fault> FaultPlan::take(const QByteArray &command)
{
    for (qsizetype i = 0; i < m_faults.size(); ++i) {
        Fault &f = m_faults[i];
        // A fault given without @ has an empty target, which begins every command; the first
        // listed match wins.
        if (!command.startsWith(f.command))
            continue;
        const Fault taken = f;
        // The copy handed out carries the count from before this use. With *2, the first take
        // leaves 1 and the second removes the fault, while Always is never counted down.
        if (f.count != Fault::Always && --f.count == 0)
            m_faults.removeAt(i);
        return taken;
    }
    return std::nullopt;
}
