#pragma once

#include <QList>
#include <QString>

#include <array>

// Rows of the message table, named after their English text, in the table's order.
namespace MessageRow {
enum : int
{
    Footer,
    Caption,
    StartScanModule,
    CancelProcessModule,
    Id,
    BaudRate,
    SetModuleBaudRateReset,
    ProcessModule,
    FactoryDefault,
    QuickSetting,
    Default,
    Other,
    Exit,
    OpenCom,
    Error,
    ScanModule,
    SerialNo,
    Version,
    ScanCom,
    GetModuleInfoOk,
    GetModuleInfoError,
    ModuleNotFind,
    SetModuleId,
    SetModuleIdOk,
    SetModuleIdError,
    SetModuleBaudRate,
    SetModuleBaudRateOk,
    SetModuleBaudRateError,
    SetModuleMode,
    SetModuleModeOk,
    SetModuleModeError,
    SetFactoryDefault,
    SetFactoryDefaultOk,
    SetFactoryDefaultError,
    SetNormalMode,
    SetNormalModeOk,
    SetNormalModeError,
    NormalMode,
    SetBaudrate115200,
    SetBaudrate115200Ok,
    SetBaudrate115200Error,
    // How many rows there are.
    Count
};
} // namespace MessageRow

// Every text the program shows the operator, in English (column 0), Simplified
// Chinese (1) and Traditional Chinese (2). Built once at start, read-only afterwards.
class MessageTable
{
public:
    static constexpr int RowCount = MessageRow::Count;
    static constexpr int LanguageCount = 3;

    MessageTable();

    // The row's text in that language; a language outside the table reads English,
    // a row outside the table reads empty.
    QString text(int row, int languageIndex) const;

private:
    QList<std::array<QString, LanguageCount>> m_rows;
};

// The maker's web address at the end of the footer.
inline const QString MakersWebAddress = QStringLiteral("www.vantrel.example");
