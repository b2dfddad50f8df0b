/*
 * Stands in for the module window by storing in public fields what each control shows and
 * appending a text line to `events` for each change. setActivity turns an activity into a look
 * with LookOf and compares it with the previous look. Events are logged only when the blinking,
 * hourglass, live-loop or operation state changes. The caption in force before a live loop is
 * saved in m_idleCaption and put back when the loop ends. Label texts come from the message table
 * in the language SharedState holds.
 */
#include "recording_window.h"

#include <QCoreApplication>
#include <QThread>

QString LampName(LampColour colour)
{
    switch (colour) {
    case LampColour::Red:
        return QStringLiteral("red");
    case LampColour::Yellow:
        return QStringLiteral("yellow");
    case LampColour::White:
        return QStringLiteral("white");
    }
    return {};
}

RecordingWindow::RecordingWindow(const SharedState &state, const MessageTable &messages)
    : m_state(state), m_messages(messages)
{}

void RecordingWindow::setActivity(Activity next)
{
    // Both looks are computed before `activity` changes, so each check below sees a real
    // transition; staying in one activity logs nothing.
    const ActivityLook was = LookOf(activity);
    const ActivityLook now = LookOf(next);
    if (next == Activity::Operation && activity != Activity::Operation)
        events << QStringLiteral("begin");
    // Entering a live loop saves the current caption before it is replaced by the cancel text;
    // leaving one restores that saved caption.
    if (now.liveLoop && !was.liveLoop) {
        m_idleCaption = caption;
        setCaption(m_messages.text(MessageRow::CancelProcessModule, m_state.LanguageIndex));
        enableOtherWork(false);
    }
    enabled = now.windowEnabled;
    busy = now.lampBlinking;
    // "window on" appears only together with "busy on", when the window stays enabled while the
    // lamp starts to blink.
    if (now.lampBlinking && !was.lampBlinking) {
        events << QStringLiteral("busy on");
        if (now.windowEnabled)
            events << QStringLiteral("window on");
    }
    if (!now.lampBlinking && was.lampBlinking)
        events << QStringLiteral("busy off");
    // The hourglass is rewritten only on a change, so its event is never logged twice in a row.
    if (now.hourglass != was.hourglass)
        setHourglass(now.hourglass);
    if (!now.liveLoop && was.liveLoop) {
        enableOtherWork(true);
        setCaption(m_idleCaption);
    }
    // "end" is logged after the other leaving steps, so it follows "busy off", "other work on" and
    // the caption restore in `events`.
    if (activity == Activity::Operation && next != Activity::Operation)
        events << QStringLiteral("end");
    activity = next;
}

void RecordingWindow::showFacts(const ModuleFacts &facts)
{
    // The panels as the window writes them, from the facts' own rows.
    const auto panel = [&](Fact fact) {
        const FactRow &row = RowOf(fact);
        // A row with a negative labelRow has no label and gets an empty string rather than a table
        // lookup.
        return PanelText(row, facts,
                         row.labelRow < 0 ? QString()
                                          : m_messages.text(row.labelRow, m_state.LanguageIndex));
    };
    // An empty field or an unset optional leaves its control as it was; only facts that are
    // present overwrite.
    if (!facts.serialNo.isEmpty())
        serial = panel(Fact::SerialNo);
    if (!facts.version.isEmpty())
        version = panel(Fact::Version);
    if (!facts.id.isEmpty())
        idPanel = panel(Fact::Id);
    if (facts.mode)
        selectMode(*facts.mode);
    if (facts.polarity)
        setPolarity(*facts.polarity);
}

void RecordingWindow::clearFacts()
{
    // The serial and version panels keep their labels with empty facts, while the ID panel gets
    // neither label nor fact.
    serial = PanelText(RowOf(Fact::SerialNo), {},
                       m_messages.text(MessageRow::SerialNo, m_state.LanguageIndex));
    version = PanelText(RowOf(Fact::Version), {},
                        m_messages.text(MessageRow::Version, m_state.LanguageIndex));
    idPanel = PanelText(RowOf(Fact::Id), {}, {});
}

void RecordingWindow::showMessage(const QString &text)
{
    message = text;
    messages << text;
    events << QStringLiteral("message ") + text;
}

void RecordingWindow::setIdPosition(int position)
{
    // The position is clamped before the comparison: 0 becomes 1 and changes nothing while
    // idPosition is already 1, and 7 writes "07".
    position = qBound(1, position, 99);
    if (position == idPosition)
        return;
    idPosition = position;
    idPanel = QString::asprintf("%02d", position);
}

void RecordingWindow::selectBaudRate(int index)
{
    baudIndex = index;
    baudSelections << index;
    events << QStringLiteral("baud %1").arg(index);
}

void RecordingWindow::selectMode(OutputMode chosen)
{
    // Hold is stored as 0 and every other mode as 1; modeRequest maps 0 back to Hold.
    mode = chosen == OutputMode::Hold ? 0 : 1;
}

void RecordingWindow::setPolarity(const FourFlags &checked)
{
    polarityBoxes = checked;
}

void RecordingWindow::setOutputs(const FourFlags &on)
{
    outputBoxes = on;
    // Each flag is formatted as 1 or 0, so {true, false, false, true} logs "outputs 1001".
    events << QStringLiteral("outputs %1%2%3%4").arg(on[0]).arg(on[1]).arg(on[2]).arg(on[3]);
}

void RecordingWindow::showInputs(const FourFlags &on)
{
    inputLamps = on;
    const QString pattern = QStringLiteral("%1%2%3%4").arg(on[0]).arg(on[1]).arg(on[2]).arg(on[3]);
    inputHistory << pattern;
    events << QStringLiteral("inputs ") + pattern;
}

void RecordingWindow::setCaption(const QString &text)
{
    caption = text;
    events << QStringLiteral("caption ") + text;
}

void RecordingWindow::enableOtherWork(bool enabled)
{
    otherWorkEnabled = enabled;
    events << (enabled ? QStringLiteral("other work on") : QStringLiteral("other work off"));
}

void RecordingWindow::setLamp(LampColour colour)
{
    lamp = colour;
    events << QStringLiteral("lamp ") + LampName(colour);
}

void RecordingWindow::setHourglass(bool on)
{
    hourglass = on;
    events << (on ? QStringLiteral("hourglass on") : QStringLiteral("hourglass off"));
}

void RecordingWindow::processMessages()
{
    QCoreApplication::processEvents();
}

void RecordingWindow::beep(int frequencyHz, int durationMs)
{
    events << QStringLiteral("tone %1 %2").arg(frequencyHz).arg(durationMs);
    // The event is logged before any pause, so a positive toneSleepMs delays only what follows.
    if (toneSleepMs > 0)
        QThread::msleep(toneSleepMs);
}
