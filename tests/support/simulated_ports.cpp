/*
 * Gives each test a private configuration home with a ports folder and starts simulated modules or
 * silent ports in it, stopping the test run if any fails to start. The constructor requires the
 * pty line library to be in front of tcsetattr() and points XDG_CONFIG_HOME at the private folder.
 * The destructor destroys the modules and restores the previous value. Free helpers build a child
 * environment that preloads the same library, and they shut an unprivileged user out of a device.
 */
#include "simulated_ports.h"

#include "pty_line.h"

#include <QCoreApplication>
#include <QDir>
#include <QTest>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

// The previous XDG_CONFIG_HOME is kept so the destructor can put it back.
SimulatedPorts::SimulatedPorts() : m_previousConfigHome(qgetenv("XDG_CONFIG_HOME"))
{
    // Without it the ptys could not carry parity, and every test at even parity would
    // fail for a reason that has nothing to do with the program.
    if (!tx4040_ptyline_interposed())
        qFatal("the pty line library is not in front of libc's tcsetattr()");
    // From here on, configuration for this process and the children it starts is read and written
    // in the private folder.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
    // Made here, so that it stays while modules come and go: without it the program
    // would look at the machine's own serial ports.
    QDir().mkpath(portsFolder());
}

SimulatedPorts::~SimulatedPorts()
{
    // The modules are destroyed first, while XDG_CONFIG_HOME still names the private folder.
    m_modules.clear();
    qputenv("XDG_CONFIG_HOME", m_previousConfigHome);
}

QString SimulatedPorts::portsFolder() const
{
    return m_config.path() + QStringLiteral("/VANTREL/ports");
}

SimulatedModule &SimulatedPorts::addModule(int portNumber, int settingIndex, ModuleState state)
{
    // The index given here overrides any settingIndex already in the state.
    state.settingIndex = settingIndex;
    SimConfig config{portsFolder(), portNumber, state, false, {}};
    auto module = std::make_unique<SimulatedModule>(config);
    QString error;
    // qFatal ends the run, so the returned reference always names a started module.
    if (!module->start(&error))
        qFatal("simulated module on COM%d: %s", portNumber, qPrintable(error));
    m_modules.push_back(std::move(module));
    return *m_modules.back();
}

SimulatedModule &SimulatedPorts::addModule(SimConfig config)
{
    // The ports folder is always this one, whatever the caller set; the port number is copied
    // because config is moved.
    config.portsFolder = portsFolder();
    const int portNumber = config.portNumber;
    auto module = std::make_unique<SimulatedModule>(std::move(config));
    QString error;
    if (!module->start(&error))
        qFatal("simulated module on COM%d: %s", portNumber, qPrintable(error));
    m_modules.push_back(std::move(module));
    return *m_modules.back();
}

SimulatedModule &SimulatedPorts::addSilentPort(int portNumber)
{
    // Marked silent with a default state.
    SimConfig config{portsFolder(), portNumber, {}, true, {}};
    auto module = std::make_unique<SimulatedModule>(config);
    QString error;
    if (!module->start(&error))
        qFatal("silent port COM%d: %s", portNumber, qPrintable(error));
    m_modules.push_back(std::move(module));
    return *m_modules.back();
}

ModuleState ModuleWithSerial(const QByteArray &serialNo)
{
    ModuleState state;
    state.serialNo = serialNo;
    return state;
}

QProcessEnvironment WithPtyLine(QProcessEnvironment environment)
{
    // Before whatever else the environment preloads.
    const QString others = environment.value(QStringLiteral("LD_PRELOAD"));
    // With LD_PRELOAD "libx.so", the result is the build's lib/libtx4040_ptyline.so, a colon, then
    // "libx.so".
    environment.insert(QStringLiteral("LD_PRELOAD"),
                       QCoreApplication::applicationDirPath() +
                           QStringLiteral("/../lib/libtx4040_ptyline.so") +
                           (others.isEmpty() ? QString() : u':' + others));
    // This overwrites any ASAN_OPTIONS and stops AddressSanitizer from refusing to start when its
    // runtime is not first in the preload order.
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("verify_asan_link_order=0"));
    return environment;
}

bool CloseToUnprivileged(const SimulatedPorts &ports, const QString &device)
{
    const QByteArray path = QFile::encodeName(device);
    // Without root, mode 0 shuts the current user out of the device.
    if (::geteuid() != 0)
        return ::chmod(path.constData(), 0) == 0;
    // As root, the device becomes root:dialout 0660, so a user outside that group cannot open it.
    // This fails if the group does not exist.
    const struct group *dialout = ::getgrnam("dialout");
    if (!dialout || ::chown(path.constData(), 0, dialout->gr_gid) != 0 ||
        ::chmod(path.constData(), 0660) != 0)
        return false;
    // The folders are opened to all users so an unprivileged program can still reach the ports
    // folder.
    for (const QString &folder :
         {ports.configFolder(), ports.configFolder() + "/VANTREL", ports.portsFolder()}) {
        if (::chmod(QFile::encodeName(folder).constData(), 0755) != 0)
            return false;
    }
    return true;
}

QStringList Unprivileged(const QString &program, const QStringList &arguments)
{
    // As root, setpriv runs the program as uid and gid 65534 with no supplementary groups, so it
    // is outside dialout.
    if (::geteuid() != 0)
        return QStringList{program} + arguments;
    return QStringList{QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"),
                       QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"), program} +
           arguments;
}
