#pragma once

#include <QString>

// Who made a COM<n> link in the ports folder: a small record beside it, ".COM<n>.owner",
// holding the process ID and that process's start time (so that a reused ID does not
// pass for the owner). A link left by a simulator that was killed can then be told
// from a link that is still in use, or one that a user made for a real adapter.
namespace LinkOwner {

// Records this process as the owner of the link, and the pty line library a program
// needs to drive its pseudo-terminal as a serial port (none: not known). False on failure.
bool record(const QString &linkPath, const QString &lineLibrary = {});
// True when a record exists and the process it names no longer runs.
bool isGone(const QString &linkPath);
// The pty line library that a simulator which runs now recorded for its link; empty where
// no running simulator owns it, or it recorded none.
QString lineLibrary(const QString &linkPath);
void forget(const QString &linkPath);

} // namespace LinkOwner
