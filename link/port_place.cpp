/*
 * Makes path places and writes a place as users and messages see it: by COM number, or else by
 * path.
 */
#include "port_place.h"

PortPlace PortPlace::device(const QString &path)
{
    PortPlace place;
    place.m_path = path;
    return place;
}

QString PortPlace::name() const
{
    return isComNumber() ? QStringLiteral("COM%1").arg(m_number) : m_path;
}

QString PortPlace::numberText() const
{
    return isComNumber() ? QString::number(m_number) : m_path;
}
