// The serial port of the link, over pseudo-terminals: which devices it opens, that it
// holds them alone, that it puts their settings back, and the pace of reads and waits.

#include "command_exchange.h"
#include "command_set.h"
#include "line_report.h"
#include "port_system.h"
#include "link_bench.h"
#include "simulated_ports.h"
#include "system_consoles.h"

#include <QDir>
#include <QProcess>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>

namespace {

// Everything a terminal's settings hold, compared field by field.
bool sameSettings(const termios &a, const termios &b)
{
    // Compares every termios field, including the line discipline in c_line and the whole
    // control-character array byte for byte. The speeds are read through cfgetispeed and
    // cfgetospeed, which work whether or not the speed is kept in the c_cflag bits.
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && a.c_line == b.c_line &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 && cfgetispeed(&a) == cfgetispeed(&b) &&
           cfgetospeed(&a) == cfgetospeed(&b);
}

// Opens the device only long enough to read its settings. O_NOCTTY keeps the terminal from
// becoming this process's controlling terminal, and O_NONBLOCK lets the open return without
// waiting for the line. The termios is zero-initialised, so its fields have defined values before
// tcgetattr fills them.
termios settingsOf(const QString &device)
{
    termios t{};
    const int fd = ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ::tcgetattr(fd, &t);
    ::close(fd);
    return t;
}

// Applies the settings at once with TCSANOW, without waiting for pending output to drain. The
// QCOMPARE here fails the running test when the terminal rejects them.
void setSettings(const QString &device, const termios &t)
{
    const int fd = ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    QCOMPARE(::tcsetattr(fd, TCSANOW, &t), 0);
    ::close(fd);
}

// Sends one identity request through a fresh exchange on the given port. A reply counts as an
// answer only when its length equals IdentityReplyLength, so a reply of any other length gives
// false here.
bool identityAnswered(PortAccess &port)
{
    CommandExchange exchange(port);
    return exchange.SendCommand(Command::ReadIdentity) &&
           exchange.ReplyLength() == IdentityReplyLength;
}

} // namespace

// Tests for PortAccess and its helpers. Each slot ending in _data supplies the rows that QTest
// runs through the slot of the same name without the suffix.
class PortAccessTest : public QObject
{
    Q_OBJECT

private slots:
    void opensTheLinkedDevice_data();
    void opensTheLinkedDevice();
    void neverOpensWhatIsNotATerminal_data();
    void neverOpensWhatIsNotATerminal();
    void consolesAreNoPorts_data();
    void consolesAreNoPorts();
    void consoleNumbers_data();
    void consoleNumbers();
    void settingsComeBackExactly();
    void secondOpenFails();
    void failedOpenLeavesTheHolderAlone();
    void advisoryLockKeepsOthersOut();
    void holderFromProcLocks_data();
    void holderFromProcLocks();
    void holderByItsOpenDescriptors_data();
    void holderByItsOpenDescriptors();
    void lowLatencyWhileOpen_data();
    void lowLatencyWhileOpen();
    void refusedModeStringKeepsTheLine();
    void writesReturnOnceSent_data();
    void writesReturnOnceSent();
    void idleReadGivesUpAfterAboutOneMs();
    void waitMsHoldsAcrossTheClockWrap();
    void moduleHearsOnlyItsOwnSetting_data();
    void moduleHearsOnlyItsOwnSetting();
};

// Port numbers at both ends of the usual range and beyond it. Every row must still reach its
// module through the port map.
void PortAccessTest::opensTheLinkedDevice_data()
{
    QTest::addColumn<int>("portNumber");
    QTest::newRow("COM1") << 1;
    QTest::newRow("COM16") << 16;
    QTest::newRow("COM17, past the search") << 17;
    QTest::newRow("COM100") << 100;
}

// The map must give the module's own device for the number, and an open must lead to a working
// exchange. After ClosePort, numbers with no module must fail to open, and so must 0.
void PortAccessTest::opensTheLinkedDevice()
{
    QFETCH(int, portNumber);
    LinkBench bench;
    SimulatedModule &module = bench.ports.addModule(portNumber);
    QCOMPARE(bench.ports.portMap().devicePath(portNumber), module.devicePath());

    QVERIFY(bench.port.OpenPort(portNumber, QStringLiteral("19200,e,8,1")));
    QVERIFY(identityAnswered(bench.port));
    bench.port.ClosePort();
    QVERIFY(!bench.port.IsOpen());
    // Uses a number that has no module: 16 when the module sits at 1, and 1 otherwise.
    QVERIFY(!bench.port.OpenPort(portNumber == 1 ? 16 : 1, QStringLiteral("19200,e,8,1")));
    QVERIFY(!bench.port.OpenPort(0, QStringLiteral("19200,e,8,1")));
}

void PortAccessTest::neverOpensWhatIsNotATerminal_data()
{
    QTest::addColumn<QString>("entry"); // what COM4 is in the ports folder
    QTest::newRow("regular file") << "file";
    QTest::newRow("link to a regular file") << "link-to-file";
    QTest::newRow("dangling link") << "dangling";
    QTest::newRow("link to /dev/null") << "devnull";
    QTest::newRow("no entry") << "none";
    QTest::newRow("link to a folder") << "folder";
}

// Each row puts something other than a terminal at COM4. The open must fail, no command may go
// out, and the file behind any link must keep its exact bytes, which shows nothing was written
// through the entry.
void PortAccessTest::neverOpensWhatIsNotATerminal()
{
    QFETCH(QString, entry);
    LinkBench bench;
    // The module is at COM3 and is not under test here.
    bench.ports.addModule(3); // so that the ports folder exists
    const QString com4 = bench.ports.portsFolder() + QStringLiteral("/COM4");
    const QString target = bench.ports.configFolder() + QStringLiteral("/target.txt");
    const QByteArray content = "keep me as I am\n";
    {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // The "none" row matches no branch, so COM4 is simply absent.
    if (entry == u"file")
        QVERIFY(QFile::copy(target, com4));
    else if (entry == u"link-to-file")
        QVERIFY(QFile::link(target, com4));
    else if (entry == u"dangling")
        QVERIFY(QFile::link(bench.ports.configFolder() + QStringLiteral("/gone"), com4));
    else if (entry == u"devnull")
        QVERIFY(QFile::link(QStringLiteral("/dev/null"), com4));
    else if (entry == u"folder")
        QVERIFY(QFile::link(bench.ports.configFolder(), com4));

    QVERIFY(!bench.port.OpenPort(4, QStringLiteral("19200,e,8,1")));
    QVERIFY(!bench.port.IsOpen());
    // With no open port, the bench's exchange has nowhere to send and must fail.
    QVERIFY(!bench.exchange.SendCommand(Command::ReadIdentity));

    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), content);
    // In the "file" row COM4 is itself a copy, so that copy must also keep its bytes.
    if (entry == u"file") {
        QFile copy(com4);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), content);
    }
}

// Each row gives the text of a console list and an active list, and the device paths expected from
// both together. The last row shows that names such as "../sda" and ".." produce no path at all.
void PortAccessTest::consolesAreNoPorts_data()
{
    QTest::addColumn<QByteArray>("procConsoles");
    QTest::addColumn<QByteArray>("active");
    QTest::addColumn<QStringList>("consoles");
    QTest::newRow("serial console") << QByteArray("ttyS0                -W- (EC p a)    4:64\n")
                                    << QByteArray("ttyS0\n") << QStringList{"/dev/ttyS0"};
    QTest::newRow("virtual and serial")
        << QByteArray("tty0                 -WU (EC p  )    4:7\nttyS1                -W- (E  p a) "
                      "   4:65\n")
        << QByteArray("tty0 ttyS1\n") << QStringList{"/dev/tty0", "/dev/ttyS1"};
    QTest::newRow("only the active list")
        << QByteArray() << QByteArray("ttyAMA0\n") << QStringList{"/dev/ttyAMA0"};
    QTest::newRow("no console") << QByteArray() << QByteArray() << QStringList{};
    QTest::newRow("a name that is a path")
        << QByteArray("../sda x\n") << QByteArray("..\n") << QStringList{};
}

// ConsoleDevices works only on the two texts it is given, so no real system files are read here.
void PortAccessTest::consolesAreNoPorts()
{
    QFETCH(QByteArray, procConsoles);
    QFETCH(QByteArray, active);
    QFETCH(QStringList, consoles);
    QCOMPARE(ConsoleDevices(procConsoles, active), consoles);
}

void PortAccessTest::consoleNumbers_data()
{
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<bool>("console");
    QTest::newRow("the last virtual console, tty63") << 4 << 63 << true;
    QTest::newRow("the first serial port, ttyS0") << 4 << 64 << false;
    QTest::newRow("a USB adapter, ttyUSB0") << 188 << 0 << false;
}

// Builds a character device node with a neutral name under a temporary folder. HasConsoleNumber
// must then judge it: major 4, minor 63 counts as a console, while minor 64 and major 188 do not.
void PortAccessTest::consoleNumbers()
{
    // By its number, whatever name its node has.
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(bool, console);
    // mknod for a character device needs root, so the test is skipped rather than failed for other
    // users.
    if (::geteuid() != 0)
        QSKIP("only root may make a device node");
    // The folder and the node in it are removed when the test returns.
    QTemporaryDir folder;
    const QString node = folder.filePath(QStringLiteral("line"));
    // makedev packs major and minor into the dev_t that mknod expects.
    QCOMPARE(::mknod(QFile::encodeName(node).constData(), S_IFCHR | 0600,
                     ::makedev(unsigned(major), unsigned(minor))),
             0);
    QCOMPARE(HasConsoleNumber(node), console);
}

// Gives the line settings the link never uses, opens and uses the port, closes it, and then
// requires every termios field to match the settings from before the open.
void PortAccessTest::settingsComeBackExactly()
{
    LinkBench bench;
    SimulatedModule &module = bench.ports.addModule(2, 5);
    // Settings unlike anything the link uses: cooked mode, odd parity, 7 bits, 2 stops.
    termios before = settingsOf(module.devicePath());
    // Canonical input with echo and signals, and CR-to-NL input mapping with XON flow control.
    before.c_iflag = ICRNL | IXON;
    before.c_oflag = OPOST | ONLCR;
    before.c_lflag = ICANON | ECHO | ISIG;
    // CSIZE and CSTOPB are cleared first so the new size and stop bits do not merge with old bits:
    // 7 data bits, odd parity, 2 stop bits, receiver on.
    before.c_cflag = (before.c_cflag & ~(CSIZE | CSTOPB)) | CS7 | PARENB | PARODD | CSTOPB | CREAD;
    before.c_cc[VMIN] = 3;
    before.c_cc[VTIME] = 7;
    cfsetspeed(&before, B2400);
    setSettings(module.devicePath(), before);
    // Reads the settings back so the later comparison uses what the pseudo-terminal actually
    // stored, not what was asked for.
    before = settingsOf(module.devicePath());

    QVERIFY(bench.port.OpenPort(2, QStringLiteral("19200,e,8,1")));
    // While the port is open, the line carries the requested mode and not the settings made above.
    QCOMPARE(module.programSetting().modeString(), QStringLiteral("19200,e,8,1"));
    QVERIFY(identityAnswered(bench.port));
    bench.port.ClosePort();
    QVERIFY(sameSettings(settingsOf(module.devicePath()), before));
}

// A second PortAccess on the same map must be refused while the first holds COM3, and so must a
// QSerialPort. Once the first closes, the second opens and talks to the module.
void PortAccessTest::secondOpenFails()
{
    SimulatedPorts ports;
    ports.addModule(3);
    PortAccess first(ports.portMap(), LinkServices::system());
    PortAccess second(ports.portMap(), LinkServices::system());
    QVERIFY(first.OpenPort(3, QStringLiteral("19200,e,8,1")));
    QVERIFY(!second.OpenPort(3, QStringLiteral("19200,e,8,1")));

    // Another serial program, going by the same lock, is kept out as well.
    QSerialPort other(ports.portMap().devicePath(3));
    QVERIFY(!other.open(QIODevice::ReadWrite));

    first.ClosePort();
    QVERIFY(second.OpenPort(3, QStringLiteral("19200,e,8,1")));
    QVERIFY(identityAnswered(second));
}

// The intruder's OpenedPort is destroyed at the closing brace after its open failed. That cleanup
// must not release or disturb the holder's open port or its lock.
void PortAccessTest::failedOpenLeavesTheHolderAlone()
{
    SimulatedPorts ports;
    ports.addModule(3);
    PortAccess holder(ports.portMap(), LinkServices::system());
    QVERIFY(holder.OpenPort(3, QStringLiteral("19200,e,8,1")));
    {
        PortAccess intruder(ports.portMap(), LinkServices::system());
        OpenedPort attempt(intruder, 3, QStringLiteral("19200,e,8,1"));
        QVERIFY(!attempt.isOpen());
        QVERIFY(!intruder.IsOpen());
    }
    // No close followed the failed open: the holder's port still works and is still locked.
    QVERIFY(holder.IsOpen());
    QVERIFY(identityAnswered(holder));
    // A third open is still refused, so the holder's lock survived the intruder's cleanup.
    PortAccess third(ports.portMap(), LinkServices::system());
    QVERIFY(!third.OpenPort(3, QStringLiteral("19200,e,8,1")));
}

// Checks both directions of the flock lock. An outside flock holder makes the open fail with a
// message naming it, and the link's own hold refuses anyone else.
void PortAccessTest::advisoryLockKeepsOthersOut()
{
    LinkBench bench;
    SimulatedModule &module = bench.ports.addModule(3);
    const QString device = module.devicePath();
    const termios before = settingsOf(device);
    // Another program holds the port the way terminal programs do, by flock() on it.
    QProcess holder;
    // The script is passed with -c and the device path follows it as sys.argv[1]. The script
    // prints once the exclusive lock is held and then sleeps.
    holder.start(
        QStringLiteral("python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import fcntl, os, sys, time\n"
                        "fd = os.open(sys.argv[1], os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)\n"
                        "fcntl.flock(fd, fcntl.LOCK_EX)\n"
                        "print('held', flush=True)\n"
                        "time.sleep(30)\n"),
         device});
    // Waits for "held" so the lock is surely in place before the link tries to open; the wait
    // gives up after 5000 ms.
    QVERIFY(holder.waitForReadyRead(5000));

    QVERIFY(!bench.port.OpenPort(3, QStringLiteral("19200,e,8,1")));
    // The failure text names the COM number, the device, the holder's program name and its PID.
    QCOMPARE(bench.port.LastOpenFailure(), QStringLiteral("COM3 (%1): busy: held by python3 (PID %2)")
                                         .arg(device)
                                         .arg(holder.processId()));
    // Nothing reached the line, and its settings are as the holder left them.
    QVERIFY(module.receivedBytes().isEmpty());
    QVERIFY(sameSettings(settingsOf(device), before));
    // Killing the process closes its descriptor, which releases the flock. waitForFinished makes
    // sure this has happened before the link opens again.
    holder.kill();
    holder.waitForFinished();

    // The other way round: while the link holds the port, no one else gets the lock, root
    // included, whom the terminal's exclusive mode lets in.
    QVERIFY(bench.port.OpenPort(3, QStringLiteral("19200,e,8,1")));
    // O_CLOEXEC keeps the descriptor from reaching child processes.
    const int other =
        ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    // A non-root open is refused with EBUSY. When the open succeeds anyway, a non-blocking flock
    // must fail with EWOULDBLOCK.
    if (other < 0) {
        QCOMPARE(errno, EBUSY);
    } else {
        QCOMPARE(::flock(other, LOCK_EX | LOCK_NB), -1);
        QCOMPARE(errno, EWOULDBLOCK);
        ::close(other);
    }
    // The other party's attempt left the link's open port working.
    QVERIFY(identityAnswered(bench.port));
}

// Lines in the format of the kernel lock list. Only an FLOCK held on device 1a:2b, inode 77, by a
// process other than 100 names a holder. 0 means none.
void PortAccessTest::holderFromProcLocks_data()
{
    QTest::addColumn<QByteArray>("locks");
    QTest::addColumn<qint64>("holder");
    // The file: device 0x1a:0x2b of its file system, inode 77; this process is 100.
    const QByteArray held = "1: FLOCK  ADVISORY  WRITE 4242 1a:2b:77 0 EOF\n";
    QTest::newRow("major and minor in hexadecimal") << held << qint64(4242);
    // The POSIX lock on the same file, the FLOCK on inode 78 and the FLOCK on device 10:11 must
    // all be passed over before 4242 is found.
    QTest::newRow("after other locks")
        << "1: POSIX  ADVISORY  WRITE 11 1a:2b:77 0 EOF\n2: FLOCK  ADVISORY  WRITE 12 1a:2b:78 "
           "0 EOF\n3: FLOCK  ADVISORY  WRITE 13 10:11:77 0 EOF\n" +
               held
        << qint64(4242);
    // "->" marks a process waiting for the lock, which does not hold it.
    QTest::newRow("a lock waited for is held by none")
        << QByteArray("1: -> FLOCK  ADVISORY  WRITE 4343 1a:2b:77 0 EOF\n") << qint64(0);
    QTest::newRow("this process's own")
        << QByteArray("1: FLOCK  ADVISORY  WRITE 100 1a:2b:77 0 EOF\n") << qint64(0);
}

void PortAccessTest::holderFromProcLocks()
{
    QFETCH(QByteArray, locks);
    QFETCH(qint64, holder);
    // The arguments are the lock text, the device, the inode and this process's PID. The result is
    // the holder's PID, or 0.
    QCOMPARE(FlockHolderIn(locks, ::makedev(0x1a, 0x2b), 77, 100), holder);
}

// Process folders by name, each with the devices its descriptors lead to.
using Processes = QMap<QString, QStringList>;

// Rows of fake process folders. Entries for this process, whether under its number 100 or under
// "self", never count as the holder.
void PortAccessTest::holderByItsOpenDescriptors_data()
{
    // This process is 100.
    QTest::addColumn<Processes>("processes");
    QTest::addColumn<qint64>("holder");
    const QString device = QStringLiteral("/dev/ttyUSB0");
    QTest::newRow("another process")
        << Processes{{"100", {device}}, {"4242", {"/dev/null", device}}} << qint64(4242);
    QTest::newRow("only this process")
        << Processes{{"100", {device}}, {"self", {device}}} << qint64(0);
    QTest::newRow("another device") << Processes{{"4242", {"/dev/ttyUSB1"}}} << qint64(0);
}

void PortAccessTest::holderByItsOpenDescriptors()
{
    QFETCH(Processes, processes);
    QFETCH(qint64, holder);
    QTemporaryDir proc;
    for (auto process = processes.cbegin(); process != processes.cend(); ++process) {
        const QString fds = proc.filePath(process.key() + QStringLiteral("/fd"));
        QVERIFY(QDir().mkpath(fds));
        // Descriptor numbers follow list order: in "another process", 4242 has fd 0 on /dev/null
        // and fd 1 on the device.
        for (int fd = 0; fd < process.value().size(); ++fd)
            QVERIFY(QFile::link(process.value().at(fd), fds + u'/' + QString::number(fd)));
    }
    QCOMPARE(OpenedByIn(proc.path(), QStringLiteral("/dev/ttyUSB0"), 100), holder);
}

void PortAccessTest::lowLatencyWhileOpen_data()
{
    QTest::addColumn<bool>("refused");
    QTest::newRow("the driver takes it") << false;
    QTest::newRow("the driver refuses it") << true;
}

// Whether the driver accepts the low-latency flag or not, the open must succeed. The flag is on
// only when the driver takes it, and it is off again after ClosePort.
void PortAccessTest::lowLatencyWhileOpen()
{
    // An FTDI-type adapter, whose driver keeps the flag after the port is closed.
    QFETCH(bool, refused);
    LinkBench bench;
    SimConfig config;
    config.portNumber = 2;
    // The simulated adapter reports a latency of 16 ms.
    config.latencyMs = 16;
    config.refusesLowLatency = refused;
    SimulatedModule &module = bench.ports.addModule(config);
    struct stat st
    {
    };
    // st_rdev gives the device number by which the simulated driver's flag is read.
    QCOMPARE(::stat(QFile::encodeName(module.devicePath()).constData(), &st), 0);

    QVERIFY(bench.port.OpenPort(2, QStringLiteral("19200,e,8,1")));
    QCOMPARE(ptyline::readLowLatency(st.st_rdev), !refused);
    // Refused or not, the port works.
    QVERIFY(identityAnswered(bench.port));
    bench.port.ClosePort();
    // The driver keeps the flag across a close, so a false value here shows that closing the port
    // cleared it.
    QVERIFY(!ptyline::readLowLatency(st.st_rdev));
}

// Puts the line at 4800,e,8,1, which matches module 1. An unreadable mode string must open the
// port on these settings unchanged.
void PortAccessTest::refusedModeStringKeepsTheLine()
{
    LinkBench bench;
    SimulatedModule &module = bench.ports.addModule(5, 1); // 4800,e,8,1
    termios t = settingsOf(module.devicePath());
    // 8 data bits, parity on, PARODD cleared for even parity, CSTOPB cleared for one stop bit.
    t.c_cflag = (t.c_cflag & ~CSIZE) | CS8 | PARENB;
    t.c_cflag &= ~(PARODD | CSTOPB);
    cfsetspeed(&t, B4800);
    setSettings(module.devicePath(), t);

    QVERIFY(bench.port.OpenPort(5, QStringLiteral("not a mode string")));
    QCOMPARE(module.programSetting().modeString(), QStringLiteral("4800,e,8,1"));
    QVERIFY(identityAnswered(bench.port));
    bench.port.ClosePort();

    // A valid mode string does change the line, and the module no longer hears it.
    QVERIFY(bench.port.OpenPort(5, QStringLiteral("9600,n,8,1")));
    QCOMPARE(module.programSetting().modeString(), QStringLiteral("9600,n,8,1"));
    // The module is set for 4800,e,8,1, so at 9600,n,8,1 its identity goes unanswered.
    QVERIFY(!identityAnswered(bench.port));
}

// wireMs is the time the bytes take on the wire at the mode's rate. For example, 20 bytes at
// 4800,e take 20 × 11 / 4.8 ≈ 45.8 ms, and 20 bytes at 115200,n take 200 / 115.2 ≈ 1.7 ms.
void PortAccessTest::writesReturnOnceSent_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("count");
    QTest::addColumn<double>("wireMs"); // 11 bits a character with parity, 10 without
    QTest::addColumn<int>("pauseMs");   // what the module needs after a byte or a block
    QTest::newRow("a byte at 4800,e") << "4800,e,8,1" << 1 << 11.0 / 4.8 << 1;
    QTest::newRow("20 bytes at 4800,e") << "4800,e,8,1" << 20 << 20 * 11.0 / 4.8 << 5;
    QTest::newRow("20 bytes at 9600,n") << "9600,n,8,1" << 20 << 20 * 10.0 / 9.6 << 5;
    QTest::newRow("20 bytes at 115200,n") << "115200,n,8,1" << 20 << 20 * 10.0 / 115.2 << 5;
}

void PortAccessTest::writesReturnOnceSent()
{
    // A write returns when its bytes have left the port, and only then pauses.
    QFETCH(QString, mode);
    QFETCH(int, count);
    QFETCH(double, wireMs);
    QFETCH(int, pauseMs);
    SimulatedPorts ports;
    // No module answers on this port; only the timing of the writes is measured.
    ports.addSilentPort(5);
    LinkServices services = LinkServices::system();
    QList<int> pauses;
    // Each pause is recorded and then still slept, so the timing stays real.
    services.sleepMs = [&pauses, sleep = services.sleepMs](int ms) {
        pauses << ms;
        sleep(ms);
    };
    PortAccess port(ports.portMap(), services);
    QVERIFY(port.OpenPort(5, mode));
    const QByteArray bytes(count, 'x');
    const double ms = ShortestMs(3, [&] {
        if (count == 1)
            port.WriteByte('x');
        else
            port.WriteBlock(bytes.constData(), count);
    });
    // Allows up to 15 ms of slack above wire time plus pause. For 20 bytes at 4800,e the time must
    // fall in [50.8, 65.8) ms.
    QVERIFY2(ms >= wireMs + pauseMs && ms < wireMs + pauseMs + 15, qPrintable(QString::number(ms)));
    // The closure ran three times, and each write made exactly one pause of the expected length.
    QCOMPARE(pauses, QList<int>(3, pauseMs));
}

// Each read of a silent port must return Idle. The 50 reads must take between 50 and 200 ms, that
// is, 1 to 4 ms a read.
void PortAccessTest::idleReadGivesUpAfterAboutOneMs()
{
    LinkBench bench;
    bench.ports.addSilentPort(7);
    QVERIFY(bench.port.OpenPort(7, QStringLiteral("19200,e,8,1")));
    constexpr int reads = 50;
    int idle = 0;
    const double ms = ShortestMs(3, [&] {
        for (int i = 0; i < reads; ++i) {
            quint8 byte = 0;
            // The comparison adds 1 for each Idle. Over the three runs that ShortestMs makes, idle
            // must reach 150.
            idle += bench.port.ReadByte(byte) == PortAccess::ReadResult::Idle;
        }
    });
    QCOMPARE(idle, 3 * reads);
    QVERIFY2(ms >= reads * 1 && ms <= reads * 4, qPrintable(QString::number(ms)));
}

void PortAccessTest::waitMsHoldsAcrossTheClockWrap()
{
    // A clock 3 ms before it wraps past its largest value that moves on a millisecond at
    // each reading: the wait ends at the first reading 10 ms after its start, past the
    // wrap, and not a reading later.
    constexpr quint32 Start = 0xFFFFFFFDu;
    // Each clock reading returns next and then moves it on by one, so readings run 0xFFFFFFFD,
    // 0xFFFFFFFE, 0xFFFFFFFF, 0, 1, and so on.
    quint32 next = Start;
    quint32 last = 0;
    int readings = 0;
    LinkServices services = LinkServices::system();
    services.clockMs = [&] {
        ++readings;
        last = next++;
        return last;
    };
    SimulatedPorts ports;
    PortAccess port(ports.portMap(), services);
    // Counting starts afresh here, so only the readings that WaitMs makes are counted.
    readings = 0;
    port.WaitMs(10);
    // Start + 10 wraps to 7. The wait's last reading must be exactly that value, neither earlier
    // nor one reading later.
    QCOMPARE(last, quint32(Start + 10));
    // The end reading is numerically below the start, which proves the wait crossed the wrap.
    QVERIFY(last < Start);
    readings = 0;
    // A negative wait must return without reading the clock at all.
    port.WaitMs(-5);
    QCOMPARE(readings, 0);
}

// moduleIndex picks the module's serial setting. Going by the rows, 3 is 9600 with even parity, 2
// has no parity and 10 is 115200 with no parity. Only an exact match of rate, parity, data bits
// and stop bits is heard.
void PortAccessTest::moduleHearsOnlyItsOwnSetting_data()
{
    QTest::addColumn<int>("moduleIndex");
    QTest::addColumn<QString>("portMode");
    QTest::addColumn<bool>("heard");
    QTest::newRow("same setting") << 3 << "9600,e,8,1" << true;
    QTest::newRow("no parity where the module has even") << 3 << "9600,n,8,1" << false;
    QTest::newRow("even parity where the module has none") << 2 << "9600,e,8,1" << false;
    QTest::newRow("wrong baud rate") << 3 << "19200,e,8,1" << false;
    QTest::newRow("two stop bits") << 3 << "9600,e,8,2" << false;
    QTest::newRow("115200 no parity") << 10 << "115200,n,8,1" << true;
}

void PortAccessTest::moduleHearsOnlyItsOwnSetting()
{
    QFETCH(int, moduleIndex);
    QFETCH(QString, portMode);
    QFETCH(bool, heard);
    LinkBench bench;
    SimulatedModule &module = bench.ports.addModule(2, moduleIndex);
    QVERIFY(bench.port.OpenPort(2, portMode));
    QCOMPARE(identityAnswered(bench.port), heard);
    const QList<TraceEntry> trace = module.trace();
    QVERIFY(!trace.isEmpty());
    // The module's first trace entry shows whether the bytes were heard, and its setting field
    // holds the port mode they arrived with.
    QCOMPARE(trace.first().event, heard ? QStringLiteral("rx") : QStringLiteral("rx-unheard"));
    QCOMPARE(trace.first().setting, portMode);
}

QTEST_GUILESS_MAIN(PortAccessTest)
#include "test_port_access.moc"
