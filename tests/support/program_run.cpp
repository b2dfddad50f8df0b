/*
 * Launches one of the build's programs from this test binary's folder, with WithPtyLine putting
 * the pty line library first in LD_PRELOAD. StartProgram leaves the process running for the
 * caller. RunProgram waits for it to end and collects its exit code and both output streams.
 */
#include "program_run.h"

#include "simulated_ports.h"

#include <QCoreApplication>

void StartProgram(QProcess &process, const QString &program, const QStringList &arguments)
{
    process.setProcessEnvironment(WithPtyLine(QProcessEnvironment::systemEnvironment()));
    process.start(QCoreApplication::applicationDirPath() + u'/' + program, arguments);
}

ProgramRun RunProgram(const QString &program, const QStringList &arguments,
                      const QProcessEnvironment &more)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(more);
    process.setProcessEnvironment(WithPtyLine(environment));
    process.start(QCoreApplication::applicationDirPath() + u'/' + program, arguments);
    ProgramRun run;
    // A run still going after 30 s returns with exit code -1 and empty output.
    if (!process.waitForFinished(30000))
        return run;
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.output = process.readAllStandardOutput();
    run.errors = process.readAllStandardError();
    return run;
}
