#pragma once

#include "append_stream.h"

#include <QString>

// One module of a provisioning run, as the terminal and the log tell it.
struct ProvisionedModule
{
    QString time; // local, with its zone
    QString serialNo;
    QString version;
    QString idBefore;
    QString idAfter;
    QString setting;
    QString mode;
    QString polarity;
    QString result; // "verified", or "failed: " and what failed
};

// The log of provisioning runs: CSV, appended to, with its header once at the top, each
// row written out (on the disk, where it is a file) before the next module is taken. A
// stream as well as a file: "-" is standard output, and a pipe, a FIFO or a device serves.
class ProvisionLog
{
public:
    // False, with why, when it cannot be opened for appending, or is a file whose first
    // line is not the log's header. Opened as the owner of its folder, where root works in
    // another user's (file_work_as_owner.h).
    bool open(const QString &path, QString &error);
    bool isOpen() const { return m_stream.isOpen(); }
    // False, with why, when the row could not be written out.
    bool append(const ProvisionedModule &module, QString &error);

private:
    bool write(const QByteArray &bytes, QString &error);

    QString m_path;
    AppendStream m_stream;
};

// A CSV field: quoted where it holds a comma, a quote or a line end (a line setting holds
// commas), its quotes doubled.
QString CsvField(const QString &text);
