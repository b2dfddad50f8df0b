/*
 * Writes the command line's output and error text, and settles the run's final status from how
 * standard output fared. WriteTo keeps the first failed write to standard output in a file-level
 * error code. WithOutputChecked reads that code at the end of a run and turns a done status into
 * the output-not-written one. UsageError and ControlsEscaped build messages for standard error.
 */
#include "console_output.h"

#include "exit_status.h"

#include <cerrno>
#include <cstring>

namespace {

// The first error met writing standard output; 0 for none.
int outputError = 0;

} // namespace

void WriteTo(FILE *stream, const QByteArray &bytes)
{
    const bool written =
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream) == size_t(bytes.size()) &&
        std::fflush(stream) == 0;
    // Only standard output's first failure is kept. When a short write leaves errno at 0, EIO is
    // recorded so the failure still counts.
    if (!written && stream == stdout && outputError == 0)
        outputError = errno != 0 ? errno : EIO;
}

QString ControlsEscaped(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        // Characters below 0x20 and DEL become a backslash-x escape with two hex digits: a tab (9)
        // becomes \x09.
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QChar(u'0'));
        else
            out += c;
    }
    return out;
}

int UsageError(const QString &message, const QString &subcommand)
{
    const QByteArray more = subcommand.isEmpty() ? QByteArray("tx4040 --help")
                                                 : "tx4040 " + subcommand.toUtf8() + " --help";
    WriteTo(stderr, "tx4040: " + message.toUtf8() + "\n(" + more + " tells more)\n");
    return ExitStatus::Usage;
}

int WithOutputChecked(int status)
{
    if (std::fflush(stdout) != 0 && outputError == 0)
        outputError = errno != 0 ? errno : EIO;
    // A reader that went away ends the run by its own signal.
    if (outputError == 0 || outputError == EPIPE || status != ExitStatus::Done)
        return status;
    const QByteArray said =
        "tx4040: the output could not be written: " + QByteArray(std::strerror(outputError)) + '\n';
    std::fwrite(said.constData(), 1, size_t(said.size()), stderr);
    return ExitStatus::OutputNotWritten;
}
