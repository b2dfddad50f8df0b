#pragma once

#include <QString>

// Where a port is: a COM number, which the port map turns into a device (the ports
// folder's link, or the system's n-th port), or a device given by its path that no COM
// number names.
class PortPlace
{
public:
    PortPlace() = default;
    // A COM number is a place of its own; 0 names none.
    PortPlace(int comNumber) : m_number(comNumber) {}
    static PortPlace device(const QString &path);

    bool isComNumber() const { return m_path.isEmpty(); }
    // The COM number; 0 for a device given by its path.
    int comNumber() const { return m_number; }
    // The device's path where it was given by its path; empty for a COM number.
    const QString &givenDevice() const { return m_path; }
    // How the user knows it: "COM3", or the device's path.
    QString name() const;
    // As the messages write a port after "#" or " : ": "3", or the device's path.
    QString numberText() const;

    bool operator==(const PortPlace &other) const = default;

private:
    int m_number = 0;
    QString m_path;
};
