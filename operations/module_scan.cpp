#include "module_scan.h"

#include "baud_rate_modes.h"
#include "message_table.h"
#include "stored_place.h"
#include "work.h"

#include <QLoggingCategory>

#include <cctype>

Q_LOGGING_CATEGORY(lcScan, "tx4040.scan", QtWarningMsg)

namespace {

constexpr int RememberedPlaceTries = 3;
constexpr int SearchTries = 2;
constexpr int InformationTries = 2;

QString portText(const WorkflowContext &c, int row, const PortPlace &port)
{
    return c.text(row) + QStringLiteral(" : #") + port.numberText();
}

// What a scan learns on the way, for its ending to explain.
struct ScanNotes
{
    // Why ports did not open, or opened and did not answer.
    QList<Reason> reasons;
    // Why the place where the module answered could not be stored.
    QString saveFailure;

    void note(Reason::Kind kind, const QString &text)
    {
        const Reason reason{kind, text};
        if (!text.isEmpty() && !reasons.contains(reason))
            reasons.append(reason);
    }
};

// Why a port that exists, or that the user named, did not open, for the scan's ending
// to explain.
void noteFailedOpen(const WorkflowContext &c, const ScanLimits &limits, ScanNotes &notes)
{
    if (limits.portNamed || !c.port.LastOpenFoundNothing())
        notes.note(Reason::Kind::PortNotOpened, c.port.LastOpenFailure());
}

// Why a port that opened did not answer, where the link knows it.
void noteLinkFailure(const WorkflowContext &c, ScanNotes &notes)
{
    if (c.port.DeviceLost())
        notes.note(Reason::Kind::DeviceGone, c.port.LinkFailure());
    else if (c.port.SettingRefused())
        notes.note(Reason::Kind::SettingRefused, c.port.LinkFailure());
}

// Phase 1: the port and setting where the module was last found.
bool foundAtRememberedPlace(WorkflowContext &c, const ScanLimits &limits, ScanNotes &notes)
{
    const PortPlace remembered = c.state.ScanCommNo;
    if (c.state.ScanCommNo <= 0 ||
        (!limits.rememberedPlaceAnywhere && !limits.includes(remembered)))
        return false;
    c.window.selectBaudRate(ListIndexOfRememberedSetting(c.state));
    const OpenedPort opened(c.port, remembered, c.state.ScanBaudRate);
    if (!opened.isOpen()) {
        if (limits.search)
            qCWarning(lcScan, "the remembered place COM%d cannot be opened; searching on",
                      c.state.ScanCommNo);
        // Said even where the number names nothing now: the module was last found there.
        notes.reasons.append({Reason::Kind::PortNotOpened, c.port.LastOpenFailure()});
        return false;
    }
    c.window.showMessage(portText(c, MessageRow::ScanCom, remembered));
    for (int i = 0; i < RememberedPlaceTries && !c.state.StopRequested; ++i) {
        if (c.identityAnswered())
            return !c.state.StopRequested;
    }
    noteLinkFailure(c, notes);
    return false;
}

// One port at one setting of the search; remembers the place when the module answers.
enum class Probe
{
    NotOpened,
    Silent,
    Answered
};

// Where the module answered: the port and the setting's index.
Probe probe(WorkflowContext &c, const ScanLimits &limits, const ModulePlace &place,
            ScanNotes &notes)
{
    c.window.selectBaudRate(place.settingIndex);
    const OpenedPort opened(c.port, place.port, place.setting());
    if (!opened.isOpen()) {
        noteFailedOpen(c, limits, notes);
        return Probe::NotOpened;
    }
    c.window.showMessage(portText(c, MessageRow::ScanCom, place.port));
    for (int i = 0; i < SearchTries && !c.state.StopRequested; ++i) {
        // An answer that comes with a stop is not remembered: the search was given up.
        if (c.identityAnswered() && !c.state.StopRequested) {
            // A COM number is remembered; a device given by its path is nobody's place.
            if (place.port.isComNumber()) {
                c.state.ScanCommNo = place.port.comNumber();
                c.state.ScanBaudRate = place.setting();
                c.state.ScanBaudRateNo = place.settingIndex;
                // At the moment of the answer, while the port is still open, whatever
                // the information read then brings.
                notes.saveFailure = c.settings.SaveScanSettings(c.state);
            }
            return Probe::Answered;
        }
    }
    noteLinkFailure(c, notes);
    return Probe::Silent;
}

// Phase 2: COM1 to COM16, slowest setting first; a port that does not open is left.
// Where the module answered, if anywhere.
std::optional<ModulePlace> foundBySearch(WorkflowContext &c, const ScanRequest &request,
                                         ScanNotes &notes)
{
    const ScanLimits &limits = request.limits;
    if (!limits.search)
        return std::nullopt;
    const PortPlace remembered = c.state.ScanCommNo;
    for (const PortPlace &port : limits.ports) {
        for (int index = 0; index < BaudRateModeCount && !c.state.StopRequested; ++index) {
            const ModulePlace place{port,
                                    request.locked ? ListIndexOfRememberedSetting(c.state) : index};
            if (limits.portNamed && port == remembered && place.setting() == c.state.ScanBaudRate) {
                if (request.locked)
                    break;
                continue;
            }
            const Probe result = probe(c, limits, place, notes);
            if (result == Probe::Answered)
                return place;
            if (result == Probe::NotOpened || request.locked)
                break;
        }
        if (c.state.StopRequested)
            break;
    }
    return std::nullopt;
}

bool isTwoDecimalDigits(const QByteArray &id)
{
    return id.size() == 2 && std::isdigit(static_cast<unsigned char>(id[0])) &&
           std::isdigit(static_cast<unsigned char>(id[1]));
}

// Each fact as it is read: shown at once, and kept among the work's facts.
class FactsRead
{
public:
    FactsRead(WorkflowContext &context, Work &work) : m_c(context), m_facts(work.facts()) {}

    // The fact shown, with only the facts read just now, so that nothing shown before is
    // shown again over what the window made of it (the ID panel after its scroll bar).
    template <typename Value> void read(Value ModuleFacts::*fact, const Value &value)
    {
        m_facts.*fact = value;
        ModuleFacts justRead;
        justRead.*fact = value;
        m_c.window.showFacts(justRead);
    }
    ModuleFacts &facts() { return m_facts; }

private:
    WorkflowContext &m_c;
    ModuleFacts &m_facts;
};

// The text of a fact's field in the last reply.
QString fieldText(const WorkflowContext &c, Fact fact)
{
    return QString::fromLatin1(FieldOf(c.exchange.LastReply(), RowOf(fact).field));
}

// Phase 3: the module's version, mode and input polarity, at the place it answered.
bool readInformation(WorkflowContext &c, Work &work, const ModulePlace &place)
{
    FactsRead read(c, work);
    ModuleFacts &facts = read.facts();
    facts.port = place.port.comNumber();
    facts.device = c.port.DevicePath();
    facts.setting = place.setting();
    c.window.selectBaudRate(ListIndexOfRememberedSetting(c.state));
    read.read(&ModuleFacts::serialNo, fieldText(c, Fact::SerialNo));
    const QString id = fieldText(c, Fact::Id);
    read.read(&ModuleFacts::id, id);
    // An ID that is not two digits is not this module's answer; the scan ends in error.
    if (!isTwoDecimalDigits(id.toLatin1()))
        return false;
    c.window.setIdPosition(id.toInt());

    const OpenedPort opened(c.port, place.port, place.setting());
    if (!opened.isOpen()) {
        work.addReason(Reason::Kind::PortNotOpened, c.port.LastOpenFailure());
        return false;
    }
    for (int i = 0; i < InformationTries && !c.state.StopRequested; ++i) {
        c.sleepMs(100);
        if (!c.exchange.SendCommand(Command::ReadVersion))
            continue; // only a missing version earns a second try
        c.sleepMs(100);
        read.read(&ModuleFacts::version, fieldText(c, Fact::Version));
        if (c.state.StopRequested || !c.exchange.SendCommand(Command::ReadMode))
            return false;
        read.read(&ModuleFacts::mode,
                  std::optional<OutputMode>(OutputModeOf(ReplyModeFlag(c.exchange.LastReply()))));
        c.sleepMs(100);
        if (c.state.StopRequested || !c.exchange.SendCommand(Command::ReadPolarity))
            return false;
        read.read(&ModuleFacts::polarity, std::optional<FourFlags>(FlagsFromField(
                                              ReplyPolarityFlags(c.exchange.LastReply()))));
        const QString found = portText(c, MessageRow::GetModuleInfoOk, place.port) + u')';
        c.window.showMessage(found);
        work.endsWithShown(MessageRow::GetModuleInfoOk, found);
        c.state.ModuleFound = true;
        return true;
    }
    return false;
}

} // namespace

WorkResult ScanModule(WorkflowContext &c, const ScanRequest &request)
{
    ModuleWindow &w = c.window;
    Work work(c, Activity::Waiting);
    w.processMessages();
    work.switchTo(Activity::Busy);
    w.showMessage(c.text(MessageRow::ScanModule) + QStringLiteral(" ...."));
    w.clearFacts();
    w.processMessages();
    c.state.ModuleFound = false;

    ScanNotes notes;
    std::optional<ModulePlace> found;
    if (foundAtRememberedPlace(c, request.limits, notes))
        found = RememberedPlace(c.state);
    else
        found = foundBySearch(c, request, notes);
    const bool answered = found.has_value();
    const bool informed = answered && readInformation(c, work, *found);
    // Asked to close: the scan ends at the exchange it was in, with the port closed and
    // without an outcome; the window goes back to idle on the way out.
    if (c.state.StopRequested) {
        work.reportAs(Outcome::Stopped);
        return work.result();
    }
    if (!answered) {
        const QString emptyFolder = c.port.portMap().emptyFolderWarning();
        if (!emptyFolder.isEmpty()) {
            qCWarning(lcScan, "%s", qPrintable(emptyFolder));
            notes.reasons.append({Reason::Kind::PortNotOpened, emptyFolder});
        }
        for (const Reason &reason : std::as_const(notes.reasons))
            work.addReason(reason.kind, reason.text);
        w.selectBaudRate(DefaultBaudRateIndex);
        work.finish(Outcome::Failure, MessageRow::ModuleNotFind);
    } else if (informed) {
        // The place found is used whether or not it could be kept for the next run.
        work.addReason(Reason::Kind::SaveFailed, notes.saveFailure);
        // The message of the information read stays.
        work.finish(Outcome::Success);
    } else {
        // A device that went away meanwhile is why the information is missing.
        work.addLinkFailure();
        work.finish(Outcome::Failure, MessageRow::GetModuleInfoError,
                    portText(c, MessageRow::GetModuleInfoError, found->port) + u')');
    }
    return work.result();
}
