/*
 * Starts a command as a child process with the pty line library placed first in LD_PRELOAD, then
 * waits for it. While waiting it forwards any stop signal it receives to the child and calls the
 * caller's callback on each turn of the wait. The library is looked for in the installed folder
 * first, then in the build tree's lib folder. A missing library and a failed spawn both give 127,
 * reported on standard error before anything runs.
 */
#include "run_command.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

extern char **environ;

namespace {

constexpr char PtyLineLibraryName[] = "libtx4040_ptyline.so";

// Installed, the library lies in a private folder (TX4040_PTYLINE_FROM_BINDIR from
// bindir); in the build tree, in bin/../lib.
QStringList ptyLineFolders()
{
    // The installed folder comes first, so an installed program never picks up a build tree's
    // copy.
    const QString bin = QCoreApplication::applicationDirPath();
    return {bin + u'/' + QLatin1String(TX4040_PTYLINE_FROM_BINDIR), bin + QLatin1String("/../lib")};
}

QByteArray ptyLinePreload(const QString &library)
{
    // The library goes before any library already preloaded, so it is loaded first: with "/x/a.so"
    // and an existing "b.so" the result is "LD_PRELOAD=/x/a.so b.so".
    QByteArray preload = QFile::encodeName(library);
    const QByteArray already = qgetenv("LD_PRELOAD");
    if (!already.isEmpty())
        preload += ' ' + already;
    return "LD_PRELOAD=" + preload;
}

} // namespace

QString PtyLineLibrary()
{
    // The first folder that holds the file wins; canonicalFilePath resolves links and "..", and
    // gives an empty string if the file has gone.
    for (const QString &folder : ptyLineFolders()) {
        const QFileInfo library(folder + u'/' + QLatin1String(PtyLineLibraryName));
        if (library.exists())
            return library.canonicalFilePath();
    }
    return {};
}

int RunCommand(const QStringList &command, const sigset_t &stopSignals,
               const std::function<void()> &everyPoll)
{
    // Without it no module answers at a setting with parity: better said than a quiet
    // "Module Not Find".
    const QString library = PtyLineLibrary();
    if (library.isEmpty()) {
        std::fprintf(stderr, "tx4040-sim: cannot find %s in %s\n", PtyLineLibraryName,
                     qPrintable(ptyLineFolders().join(QLatin1String(" or "))));
        return 127;
    }
    // The encoded arguments stay in `arguments` for the whole call, because argv points into their
    // data.
    std::vector<QByteArray> arguments;
    for (const QString &argument : command)
        arguments.push_back(QFile::encodeName(argument));
    std::vector<char *> argv;
    for (QByteArray &argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    std::vector<QByteArray> variables{ptyLinePreload(library)};
    // Any existing LD_PRELOAD entry is dropped, since its value is already merged into the first
    // variable; 11 is the length of "LD_PRELOAD=".
    for (char **variable = environ; *variable; ++variable) {
        if (std::strncmp(*variable, "LD_PRELOAD=", 11) != 0)
            variables.emplace_back(*variable);
    }
    std::vector<char *> envp;
    for (QByteArray &variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    // The child starts with an empty signal mask and with the stop signals at their default
    // actions, so a block the caller set up for sigtimedwait is not passed on to it.
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &stopSignals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], nullptr, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0) {
        std::fprintf(stderr, "tx4040-sim: cannot run %s: %s\n", argv[0], std::strerror(spawned));
        return 127;
    }

    const timespec poll{0, 50'000'000};
    for (;;) {
        int status = 0;
        // Exit code or 128 plus the signal: a child killed by signal 15 gives 143.
        const pid_t ended = ::waitpid(pid, &status, WNOHANG);
        if (ended == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (ended < 0 && errno != EINTR)
            return 127;
        // Waits up to 50 ms for a stop signal; the caller must have these signals blocked for them
        // to be taken here. The signal is then sent to the child, and the loop goes on until the
        // child ends.
        const int signal = sigtimedwait(&stopSignals, nullptr, &poll);
        if (signal > 0)
            ::kill(pid, signal);
        if (everyPoll)
            everyPoll();
    }
}
