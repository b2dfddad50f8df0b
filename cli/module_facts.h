#pragma once

#include "port_map.h"
#include "work_result.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// Port n as the terminal names it: "COM3", or the path of a device no COM number names.
QString PortText(const PortMap &ports, int port);
// Port n in JSON: its number, or null for a device that no COM number names.
QJsonValue PortJson(const PortMap &ports, int port);

// A module as a scan read it, for the terminal: the message it ended with, then
// "key: value" lines.
QByteArray FactsText(const ModuleFacts &facts, const QString &message, const PortMap &ports);
// English keys: port, device, setting, id, serial, version, mode, polarity, message.
QJsonObject FactsJson(const ModuleFacts &facts, const QString &message, const PortMap &ports);
