#pragma once

#include "unique_fd.h"

#include <QByteArray>
#include <QString>

#include <optional>

// A log that is only ever added to at its end: opened without blocking (a FIFO without a
// reader fails at once), written a whole piece at a time, each piece on the disk before
// the next where it is a file. No seek and no rename, so a pipe, a FIFO or a device
// serves as well as a file. "-" is standard output.
class AppendStream
{
public:
    // False, with why, where it cannot be opened for appending.
    bool open(const QString &path, QString &error);
    bool isOpen() const { return m_fd.isValid(); }
    // True where nothing was written to it before: a file this open made or that is
    // empty, or a stream (a pipe, a FIFO, a device).
    bool isNew() const { return m_new; }
    // The first bytes of a file that holds some, up to that many; empty for a new one, and
    // nothing (having said why) where they cannot be read.
    std::optional<QByteArray> start(qsizetype bytes, QString &error) const;
    // False, with why, where the bytes could not all be written out.
    bool write(const QByteArray &bytes, QString &error);
    // Removes the file again, where this open made it, so that a log that failed at its
    // start leaves nothing behind.
    void removeIfMadeHere();

private:
    UniqueFd m_fd;
    QString m_path;
    bool m_new = false;
    bool m_madeHere = false;
    // A regular file: synced after each write. A stream is waited on for a bounded time.
    bool m_file = false;
    bool m_standardOutput = false;
};
