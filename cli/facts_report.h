#pragma once

#include "port_place.h"
#include "work_result.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// A port in JSON: its COM number, or null for a device given by its path.
QJsonValue PortJson(const PortPlace &port);
// The reasons' texts, in order.
QJsonArray ReasonsJson(const QList<Reason> &reasons);

// A module as a scan read it, for the terminal: the message it ended with, then
// "key: value" lines: the port (its COM number, or the path of a device given by it),
// its device and setting, then each of the module's facts (module_facts.h).
QByteArray FactsText(const ModuleFacts &facts, const QString &message);
// English keys: port (null for a device given by its path), device, setting, each fact's
// key, message.
QJsonObject FactsJson(const ModuleFacts &facts, const QString &message);
