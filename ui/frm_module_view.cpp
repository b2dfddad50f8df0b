// What the workflows show and read on the window.

#include "frm_module.h"

#include "baud_rate_modes.h"
#include "shape_widget.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>

#include <array>

// Looks the row up in the language index held in the shared state, so once switchLanguage has
// changed it, every later call answers in the new language.
QString TfrmModule::text(int messageRow) const
{
    return m_messages.text(messageRow, m_state.LanguageIndex);
}

void TfrmModule::showMessage(const QString &message)
{
    pnMsg->setText(message);
}

void TfrmModule::explain(const QString &reason)
{
    pnMsg->setToolTip(reason);
}

void TfrmModule::showFacts(const ModuleFacts &facts)
{
    // A panel is rewritten only when the module reported that fact; an unreported fact keeps the
    // text it had. A negative labelRow means the row has no label.
    for (const FactRow &row : ModuleFactRows) {
        QLabel *panel = m_factPanels.value(row.fact);
        if (panel && !row.text(facts).isEmpty())
            panel->setText(
                PanelText(row, facts, row.labelRow < 0 ? QString() : text(row.labelRow)));
    }
    // Shown by controls.
    if (facts.mode)
        selectMode(*facts.mode);
    // Mode and polarity are optional, and an absent one leaves its control as it stands.
    if (facts.polarity)
        setPolarity(*facts.polarity);
}

void TfrmModule::clearFacts()
{
    blankFactPanels(true);
}

void TfrmModule::blankFactPanels(bool unlabelled)
{
    for (const FactRow &row : ModuleFactRows) {
        QLabel *panel = m_factPanels.value(row.fact);
        // With unlabelled false, only rows that have a label are blanked, so an unlabelled panel
        // keeps what it shows.
        if (panel && (unlabelled || row.labelRow >= 0))
            panel->setText(PanelText(row, {}, row.labelRow < 0 ? QString() : text(row.labelRow)));
    }
}

FourFlags TfrmModule::outputs() const
{
    FourFlags on{};
    for (int i = 0; i < 4; ++i)
        on[i] = chkDO[i]->isChecked();
    return on;
}

void TfrmModule::setIdPosition(int position)
{
    // The scroll bar keeps within 1 to 99, and rewrites the panel only on a change.
    sbID->setValue(position);
}

void TfrmModule::selectBaudRate(int index)
{
    // An index that is not a baud rate's is ignored, and the combo box keeps its selection.
    if (IsBaudRateIndex(index))
        cmbBaudRate->setCurrentIndex(index);
}

void TfrmModule::selectMode(OutputMode mode)
{
    // Hold is entry 0 and any other mode is entry 1.
    cmbMode->setCurrentIndex(mode == OutputMode::Hold ? 0 : 1);
}

void TfrmModule::setPolarity(const FourFlags &checked)
{
    for (int i = 0; i < 4; ++i)
        chkDI[i]->setChecked(checked[i]);
}

void TfrmModule::setOutputs(const FourFlags &on)
{
    for (int i = 0; i < 4; ++i)
        chkDO[i]->setChecked(on[i]);
}

void TfrmModule::showInputs(const FourFlags &on)
{
    for (int i = 0; i < 4; ++i)
        paintLamp(shDI[i], on[i] ? LampColour::Yellow : LampColour::White);
    // The words are redone only when an input changes, so a live loop that reads the same inputs
    // again does not rename the lamps each time.
    if (on != m_inputsOn) {
        m_inputsOn = on;
        describeLamps();
    }
}

void TfrmModule::enableOtherWork(bool enabled)
{
    // In this order, on the way out and on the way back.
    const std::array<QWidget *, 11> controls{btnExit,     btnScan, btnFactory, btnID,
                                             btnBaudRate, btnMode, gbDefault,  btnEng,
                                             btnGB,       btnBIG5, gbNONC};
    for (QWidget *control : controls)
        control->setEnabled(enabled);
}

void TfrmModule::setLamp(LampColour colour)
{
    paintLamp(shComm, colour);
    // Kept so that describeLamps can name the last outcome's colour.
    m_lampOutcome = colour;
    describeLamps();
}

void TfrmModule::processMessages()
{
    // Lets the window repaint and take clicks while a workflow runs on this thread.
    QApplication::processEvents();
}
