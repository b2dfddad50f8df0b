#pragma once

#include "module_apply.h"

#include <QByteArray>
#include <QString>

#include <optional>

// What a JSON text asks of the module, and which module it described, where it says.
struct WantedOfFile
{
    WantedConfiguration wanted;
    QString serialNo; // empty where the text names none
};

// The wanted values of a JSON text: a module object, with the keys "id", "setting", "mode"
// and "polarity" in the forms "info --json" prints, or a whole "info --json" or
// "scan --json" report that holds exactly one module. The other keys of those objects
// ("serial", "port" ...) are known and left alone; any other key, a key written twice or a
// "schema" other than 1 is refused. Nothing, with why in error, for anything else.
std::optional<WantedOfFile> WantedOfJson(const QByteArray &text, QString &error);
