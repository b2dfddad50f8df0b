/*
 * Applies a wanted configuration to a module found earlier, in a fixed order: its ID, then its
 * output mode and polarity together, then its line setting. Each value is compared with what was
 * found, sent only when it differs, and then read back or looked for to verify it. Applying
 * carries one ApplyResult through these steps. Each setting workflow's WorkResult is folded into
 * that result, and the values get AppliedValue entries with their checks. After the first failure,
 * m_failed stops later values from being sent. m_place, the place used to talk to the module,
 * changes only in the setting step, which runs last. ValueCheckName gives each check's text.
 */
#include "module_apply.h"

#include "baud_rate_modes.h"
#include "module_identity.h"
#include "module_mode.h"
#include "setting_follow.h"
#include "work.h"

#include <functional>

namespace {

// The wait between the mode read and the polarity read in one read-back try.
constexpr int PauseMs = 100;
// Reads of the ID, mode and polarity: as many as the change had.
constexpr int ReadBackTries = 2;

// One per ApplyConfiguration call. m_failed and m_place carry over from each apply step to the
// next, so the order of the calls matters.
class Applying
{
public:
    Applying(WorkflowContext &context, const ModuleFacts &found)
        : m_c(context), m_place(PlaceOf(found))
    {
        // The outcome starts as success, and only fail() turns it to Failure. The facts start as
        // found and change only where a value is verified or the setting is located.
        m_result.work.outcome = Outcome::Success;
        m_result.work.facts = found;
    }

    void applyId(const QString &wanted);
    void applyModeAndPolarity(std::optional<OutputMode> wantedMode,
                              std::optional<FourFlags> wantedPolarity);
    void applySetting(int wantedIndex);
    ApplyResult result() const { return m_result; }

private:
    ModuleFacts &facts() { return m_result.work.facts; }
    // The value's entry; false when nothing is to be sent for it: the module has it
    // already, or a value before it failed.
    bool needsSending(AppliedValue &value);
    // Runs a setting workflow with this request; what happened.
    template <typename Request>
    WorkResult change(WorkResult (*workflow)(WorkflowContext &, const Request &),
                      const Request &request)
    {
        const WorkResult part = workflow(m_c, request);
        m_result.work.include(part);
        // Records whether any workflow got the port open, not whether its command was accepted.
        m_result.sentAnything = m_result.sentAnything || part.portOpened;
        return part;
    }
    // After a read-back: verified when it read back as wanted, else failed, and why.
    void settle(AppliedValue &value, bool answered);
    void fail(AppliedValue &value, const QString &reason);
    // "B00B" answered by the module that was read, at the port as it is open now.
    bool identityAnswered() { return IdentityAnswered(m_c, facts().serialNo); }
    bool readBack(int tries, const std::function<bool()> &read)
    {
        return ReadAt(m_c, m_place, tries, read, m_result.work);
    }

    WorkflowContext &m_c;
    // Where the module is talked to: it follows the module's line setting.
    ModulePlace m_place;
    ApplyResult m_result;
    // Set by fail(); once set, no later value is sent.
    bool m_failed = false;
};

bool Applying::needsSending(AppliedValue &value)
{
    // Values compare as text. A value the module already holds counts as Unchanged even after an
    // earlier failure.
    if (value.before == value.wanted) {
        value.after = value.before;
        value.check = ValueCheck::Unchanged;
        return false;
    }
    // A differing value after a failure keeps NotTried and an empty after.
    return !m_failed;
}

void Applying::fail(AppliedValue &value, const QString &reason)
{
    value.check = ValueCheck::Failed;
    m_failed = true;
    m_result.work.outcome = Outcome::Failure;
    // An empty reason, used where the setting workflow itself failed, adds nothing here.
    if (!reason.isEmpty())
        m_result.work.reasons.append({Reason::Kind::ModuleRejected, reason});
}

void Applying::settle(AppliedValue &value, bool answered)
{
    // fail() returns void, so return fail(...) records the failure and leaves in one step. For
    // example, id 05 wanted and 03 read back gives "the module's id read back as 03, not 05".
    if (!answered)
        return fail(
            value,
            QStringLiteral("the module did not answer when its %1 was read back").arg(value.name));
    if (value.after != value.wanted)
        return fail(value, QStringLiteral("the module's %1 read back as %2, not %3")
                               .arg(value.name, value.after, value.wanted));
    value.check = ValueCheck::Verified;
}

void Applying::applyId(const QString &wanted)
{
    // emplace_back returns a reference to the new entry, and the steps below fill it in place.
    AppliedValue &value = m_result.values.emplace_back(
        AppliedValue{QStringLiteral("id"), facts().id, wanted, {}, ValueCheck::NotTried});
    if (!needsSending(value))
        return;
    // A send that fails is marked Failed, with no reason of its own.
    if (change(SetModuleId, IdRequest{m_place, wanted}).outcome != Outcome::Success)
        return fail(value, {});
    // The identity reply carries the ID, so a successful identity exchange also serves as the ID's
    // read-back.
    const bool answered = readBack(ReadBackTries, [this] { return identityAnswered(); });
    if (answered)
        value.after = QString::fromLatin1(ReplyModuleId(m_c.exchange.LastReply()));
    settle(value, answered);
    if (value.check == ValueCheck::Verified)
        facts().id = wanted;
}

void Applying::applyModeAndPolarity(std::optional<OutputMode> wantedMode,
                                    std::optional<FourFlags> wantedPolarity)
{
    // A mode or polarity that was not found counts as Hold or as default flags. A wanted Hold with
    // no mode found therefore counts as no change.
    const OutputMode modeBefore = facts().mode.value_or(OutputMode::Hold);
    const FourFlags polarityBefore = facts().polarity.value_or(FourFlags{});
    // Both go together, as the window sends them: the one not wanted as it is.
    const OutputMode mode = wantedMode.value_or(modeBefore);
    const FourFlags polarity = wantedPolarity.value_or(polarityBefore);
    AppliedValue modeValue{QStringLiteral("mode"),
                           OutputModeName(modeBefore),
                           OutputModeName(mode),
                           {},
                           ValueCheck::NotTried};
    AppliedValue polarityValue{QStringLiteral("polarity"),
                               FlagsText(polarityBefore),
                               FlagsText(polarity),
                               {},
                               ValueCheck::NotTried};
    // The command always carries both values, so the one not wanted is sent as found.
    const bool differs = mode != modeBefore || polarity != polarityBefore;
    if (differs && !m_failed) {
        if (change(SetModuleMode, ModeRequest{m_place, mode, polarity}).outcome ==
            Outcome::Success) {
            // Each try reads both values, and a failed read of either fails the try. The single
            // answered flag then settles both values.
            const bool answered = readBack(ReadBackTries, [&] {
                if (!m_c.exchange.SendCommand(Command::ReadMode))
                    return false;
                modeValue.after =
                    OutputModeName(OutputModeOf(ReplyModeFlag(m_c.exchange.LastReply())));
                m_c.sleepMs(PauseMs);
                if (!m_c.exchange.SendCommand(Command::ReadPolarity))
                    return false;
                polarityValue.after =
                    FlagsText(FlagsFromField(ReplyPolarityFlags(m_c.exchange.LastReply())));
                return true;
            });
            settle(modeValue, answered);
            settle(polarityValue, answered);
            // The one sent as it was, and still so, did not change.
            for (AppliedValue *value : {&modeValue, &polarityValue}) {
                // If only polarity is wanted, mode is sent as found and reads back equal, so it
                // counts as Unchanged, not Verified.
                if (value->check == ValueCheck::Verified && value->before == value->wanted)
                    value->check = ValueCheck::Unchanged;
            }
            if (modeValue.check == ValueCheck::Verified)
                facts().mode = mode;
            if (polarityValue.check == ValueCheck::Verified)
                facts().polarity = polarity;
        } else {
            // fail() on mode sets m_failed and the outcome; polarity only needs its check marked.
            fail(modeValue, {});
            polarityValue.check = ValueCheck::Failed;
        }
    } else {
        // Nothing is sent here, either because both already match or because of an earlier
        // failure. Each value becomes Unchanged if it is equal to what was found, and otherwise
        // stays NotTried.
        needsSending(modeValue);
        needsSending(polarityValue);
    }
    // A value not wanted is told only where it did not stay as it was.
    if (wantedMode || modeValue.check == ValueCheck::Failed)
        m_result.values.append(modeValue);
    if (wantedPolarity || polarityValue.check == ValueCheck::Failed)
        m_result.values.append(polarityValue);
}

void Applying::applySetting(int wantedIndex)
{
    const QString oldSetting = m_place.setting();
    // wantedIndex must be a valid index into BaudRateModes().
    const QString newSetting = BaudRateModes().at(wantedIndex);
    AppliedValue &value = m_result.values.emplace_back(AppliedValue{
        QStringLiteral("setting"), facts().setting, newSetting, {}, ValueCheck::NotTried});
    if (!needsSending(value))
        return;
    // This is sent at the old setting, since m_place has not changed yet.
    const WorkResult sent = change(SetModuleBaudRate, SettingRequest{m_place, wantedIndex});
    // An answer that was not read does not tell whether the module switched: where it
    // answers now does.
    value.acknowledgementLost = sent.outcome != Outcome::Success &&
                                sent.unacknowledged.contains(*SetBaudRateCommand(wantedIndex));
    if (sent.outcome != Outcome::Success && !value.acknowledgementLost)
        return fail(value, {});
    const bool lost = value.acknowledgementLost;
    // The module is looked for by its serial number, and the result picks one of the three endings
    // below.
    switch (FollowSettingChange(m_c, facts().serialNo, m_place, wantedIndex, m_result.work)) {
    // Answering at the new setting is the proof, and every later exchange uses the new setting.
    case SettingFound::AtNew:
        value.after = newSetting;
        value.check = ValueCheck::Verified;
        facts().setting = newSetting;
        m_place.settingIndex = wantedIndex;
        return;
    case SettingFound::Nowhere:
        fail(value, (lost ? QStringLiteral("the module's answer to %1 was lost, and it answers "
                                           "neither at it nor at %2")
                          : QStringLiteral("the module acknowledged %1 and answers neither at it "
                                           "nor at %2"))
                        .arg(newSetting, oldSetting));
        // Replaces the Failed set by fail(); m_failed and the Failure outcome remain.
        value.check = ValueCheck::Lost;
        // Acknowledged: the remembered setting is the new one from here on.
        if (!lost) {
            facts().setting = newSetting;
            m_place.settingIndex = wantedIndex;
        }
        return;
    // The module kept the old setting, which stays in both the facts and m_place.
    case SettingFound::AtOld:
        fail(value, (lost ? QStringLiteral("the module's answer to %1 was lost, and it still "
                                           "answers at %2")
                          : QStringLiteral("the module acknowledged %1 but still answers at %2"))
                        .arg(newSetting, oldSetting));
        value.check = ValueCheck::NotTaken;
        value.after = oldSetting;
        facts().setting = oldSetting;
        return;
    }
}

} // namespace

// Names used in reports; a value outside the enum gives an empty string.
QString ValueCheckName(ValueCheck check)
{
    switch (check) {
    case ValueCheck::Unchanged:
        return QStringLiteral("unchanged");
    case ValueCheck::Verified:
        return QStringLiteral("verified");
    case ValueCheck::Failed:
        return QStringLiteral("failed");
    case ValueCheck::NotTaken:
        return QStringLiteral("not taken");
    case ValueCheck::Lost:
        return QStringLiteral("lost");
    case ValueCheck::NotTried:
        return QStringLiteral("not tried");
    }
    return {};
}

// Each part runs only if it is asked for, always in this order. A failure in one part stops later
// sends, but their entries are still recorded.
ApplyResult ApplyConfiguration(WorkflowContext &context, const ModuleFacts &found,
                               const WantedConfiguration &wanted)
{
    Applying applying(context, found);
    if (wanted.id)
        applying.applyId(*wanted.id);
    if (wanted.mode || wanted.polarity)
        applying.applyModeAndPolarity(wanted.mode, wanted.polarity);
    if (wanted.settingIndex)
        applying.applySetting(*wanted.settingIndex);
    return applying.result();
}
