#pragma once

#include "command_set.h"
#include "message_table.h"

#include <QString>

#include <optional>

// What the module said of itself, as far as the work read it, and where.
struct ModuleFacts
{
    int port = 0;   // the COM number; 0 for a device given by its path
    QString device; // the device the port was
    QString setting;
    // Empty, or not there, while not read.
    QString id;
    QString serialNo;
    QString version;
    std::optional<OutputMode> mode;
    std::optional<FourFlags> polarity;
};

// The facts a module reports of itself, declared once. For each: the reply field it is
// read from (command_set.h), the key a JSON report gives it, the message-table row of the label the
// window shows it with (-1: none), what a panel shows while it is not known (empty: it is shown by
// a control, which keeps what it shows), and the fact as text.
enum class Fact
{
    Id,
    SerialNo,
    Version,
    Mode,
    Polarity
};

struct FactRow
{
    Fact fact;
    ReplyField field;
    const char *jsonKey;
    int labelRow;
    const char *blank;
    // As a report writes it ("07", "TX040001", "01.05-03", "hold", "0101"); empty while
    // not known.
    QString (*text)(const ModuleFacts &facts);
};

inline const FactRow ModuleFactRows[] = {
    {Fact::Id, Field::ModuleId, "id", -1, "__", [](const ModuleFacts &f) { return f.id; }},
    {Fact::SerialNo, Field::SerialNo, "serial", MessageRow::SerialNo, "________",
     [](const ModuleFacts &f) { return f.serialNo; }},
    {Fact::Version, Field::Version, "version", MessageRow::Version, "__.__-__",
     [](const ModuleFacts &f) { return f.version; }},
    {Fact::Mode, Field::ModeFlag, "mode", -1, "",
     [](const ModuleFacts &f) { return f.mode ? OutputModeName(*f.mode) : QString(); }},
    {Fact::Polarity, Field::Polarity, "polarity", -1, "",
     [](const ModuleFacts &f) { return f.polarity ? FlagsText(*f.polarity) : QString(); }},
};

// The row of a fact.
inline const FactRow &RowOf(Fact fact)
{
    return ModuleFactRows[int(fact)];
}

// A panel's text for the fact: its label (the label row's text, in the language shown;
// empty for none) and " : " before its value, or before its blank while it is not known.
inline QString PanelText(const FactRow &row, const ModuleFacts &facts, const QString &label)
{
    const QString value = row.text(facts);
    const QString shown = value.isEmpty() ? QString::fromLatin1(row.blank) : value;
    return label.isEmpty() ? shown : label + QStringLiteral(" : ") + shown;
}
