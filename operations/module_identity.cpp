/*
 * Sets the module's ID and its line setting through one pattern: an OperationFrame refuses the
 * work until a scan has found the module, then one ExchangeAfterIdentity at the requested place
 * sends the built command, and only on success is the work's fact updated before the frame ends
 * with the OK or error message. SetModuleId builds its command from the serial number of the
 * identity reply, while SetModuleBaudRate builds its command before opening and moves the
 * remembered setting through FollowSetting.
 */
#include "module_identity.h"

#include "baud_rate_modes.h"
#include "message_table.h"
#include "operation_frame.h"
#include "setting_exchange.h"
#include "stored_place.h"

WorkResult SetModuleId(WorkflowContext &c, const IdRequest &request)
{
    OperationFrame frame(c);
    if (frame.refusedBeforeScan(c.state.ModuleFound))
        return frame.result();
    // Shown before the port is opened, so the ID asked for appears even when the exchange fails.
    c.window.showMessage(c.text(MessageRow::SetModuleId) + QStringLiteral(" = ") + request.id);
    const bool done =
        ExchangeAfterIdentity(c, frame.work(), request.place, [&](const QByteArray &serialNo) {
            return QByteArrayList{SetIdCommand(serialNo, request.id.toLatin1())};
        });
    if (done)
        frame.work().facts().id = request.id;
    return frame.endWith(done, MessageRow::SetModuleIdOk, MessageRow::SetModuleIdError);
}

WorkResult SetModuleBaudRate(WorkflowContext &c, const SettingRequest &request)
{
    OperationFrame frame(c);
    if (frame.refusedBeforeScan(c.state.ModuleFound))
        return frame.result();
    const std::optional<QByteArray> command = SetBaudRateCommand(request.newIndex);
    // A list without a valid selection builds no command.
    if (!command)
        return frame.endWith(false, MessageRow::SetModuleBaudRateOk,
                             MessageRow::SetModuleBaudRateError);
    const QString newSetting = BaudRateModes().at(request.newIndex);
    c.window.showMessage(c.text(MessageRow::SetModuleBaudRate) + QStringLiteral(" = ") +
                         newSetting);
    // FollowSetting runs only after every command was accepted, while the port is still open; a
    // failed send leaves the remembered setting as it was.
    const bool done = ExchangeAfterIdentity(
        c, frame.work(), request.place,
        [&](const QByteArray &) { return QByteArrayList{*command}; },
        [&] { FollowSetting(c.state, request.place, request.newIndex); });
    if (done)
        frame.work().facts().setting = newSetting;
    return frame.endWith(done, MessageRow::SetModuleBaudRateOk, MessageRow::SetModuleBaudRateError);
}
