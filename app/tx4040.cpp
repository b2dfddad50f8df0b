// tx4040: the VANTREL TX4040 module from a terminal.

#include "command_line.h"
#include "console_output.h"
#include "exit_status.h"
#include "standard_streams.h"
#include "termination_signals.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <cstdio>

int main(int argc, char *argv[])
{
    // Before anything is opened: a closed standard output or error would otherwise hand its
    // number to the next file or port, and a report would be written into that.
    if (!OpenClosedStandardStreams().outputOpen) {
        std::fputs("tx4040: standard output is closed: nothing was done\n", stderr);
        return ExitStatus::OutputNotWritten;
    }
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tx4040"));
    // The subcommands give every reason on standard error themselves; QT_LOGGING_RULES
    // can still turn the categories on.
    QLoggingCategory::setFilterRules(
        QStringLiteral("tx4040.link.warning=false\ntx4040.scan.warning=false"));
    const int status = WithOutputChecked(RunCommandLine(QCoreApplication::arguments().mid(1)));
    EndAsABrokenPipeDoes();
    return status;
}
