#pragma once

#include <QString>

// How the system lists its serial ports, and which devices the program may use as one:
// one file per platform, chosen in CMake.

// The n-th serial port that the system reports (from 1), in natural order of their
// device names, leaving out every system console; empty past the last.
QString SystemPortDevice(int portNumber);

// True for a device that may be opened as a port of the program's: a terminal that is no
// console (a probe frame must never land on one).
bool IsPortDevice(const QString &device);
