/*
 * Sets the output mode with its polarity, and restores the factory settings, through the same
 * frame and identity exchange as the other setting workflows. The work's facts change only once
 * every command was accepted.
 */
#include "module_mode.h"

#include "baud_rate_modes.h"
#include "message_table.h"
#include "operation_frame.h"
#include "setting_exchange.h"

WorkResult SetModuleMode(WorkflowContext &c, const ModeRequest &request)
{
    OperationFrame frame(c);
    if (frame.refusedBeforeScan(c.state.ModuleFound))
        return frame.result();
    const bool done =
        ExchangeAfterIdentity(c, frame.work(), request.place, [&](const QByteArray &) {
            // Mode goes before polarity; a refused mode sends no polarity, and the next try sends
            // both again after a fresh identity.
            return QByteArrayList{SetModeCommand(request.mode),
                                  SetPolarityCommand(request.polarity)};
        });
    if (done) {
        frame.work().facts().mode = request.mode;
        frame.work().facts().polarity = request.polarity;
    }
    return frame.endWith(done, MessageRow::SetModuleModeOk, MessageRow::SetModuleModeError);
}

WorkResult SetFactoryDefault(WorkflowContext &c, const FactoryRequest &request)
{
    OperationFrame frame(c);
    // Before a scan the controls stay as they are too.
    if (frame.refusedBeforeScan(c.state.ModuleFound))
        return frame.result();
    // The controls stay at the factory values whatever the module says.
    c.window.setIdPosition(1);
    // Only the window's selection changes here; the exchange below still runs at the request's
    // place and setting.
    c.window.selectBaudRate(DefaultBaudRateIndex);
    c.window.selectMode(OutputMode::Hold);
    c.window.setPolarity({});
    c.window.showMessage(c.text(MessageRow::SetFactoryDefault));
    // Still at the setting in use: the program goes on talking at it afterwards.
    const bool done =
        ExchangeAfterIdentity(c, frame.work(), request.place, [](const QByteArray &serialNo) {
            // The ID command needs the serial number of this try's own identity reply; the factory
            // line setting goes last of the four.
            return QByteArrayList{SetIdCommand(serialNo, "01"), Command::FactoryPolarity,
                                  Command::SetModeHold, Command::FactoryBaudRate};
        });
    if (done) {
        ModuleFacts &facts = frame.work().facts();
        facts.id = QStringLiteral("01");
        // Unlike SetModuleBaudRate, nothing here moves the remembered setting: only the reported
        // fact becomes the default.
        facts.setting = BaudRateModes().at(DefaultBaudRateIndex);
        facts.mode = OutputMode::Hold;
        facts.polarity = FourFlags{};
    }
    return frame.endWith(done, MessageRow::SetFactoryDefaultOk, MessageRow::SetFactoryDefaultError);
}
