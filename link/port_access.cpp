#include "port_access.h"

#include "frame_trace.h"
#include "mode_string.h"
#include "port_diagnosis.h"
#include "port_system.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSerialPort>

Q_LOGGING_CATEGORY(lcLink, "tx4040.link", QtWarningMsg)

namespace {

// Writes have no time-out of their own: without flow control a UART always drains.
// This bound on handing the bytes over and seeing them leave only keeps a wedged
// driver from freezing the window.
constexpr int WriteDrainBoundMs = 2000;

} // namespace

PortAccess::PortAccess(PortMap map, LinkServices services)
    : m_map(std::move(map)), m_services(std::move(services))
{}

PortAccess::~PortAccess()
{
    if (IsOpen())
        ClosePort();
    closeDevice();
}

bool PortAccess::OpenPort(const PortPlace &place, const QString &modeString)
{
    if (IsOpen())
        ClosePort();
    m_lastOpenFailure.clear();
    m_lastOpenFoundNothing = false;
    m_linkFailure.clear();
    m_settingRefused = false;
    m_lost = false;
    if (isTraced()) {
        m_traceName = place.name();
        m_traceMode = modeString;
    }
    // Within a hold, the device kept for this place is set again; anything else open
    // goes first.
    if (!keptFor(place)) {
        closeDevice();
        if (!openDevice(place))
            return false;
    }
    m_open = true;
    ++m_successfulOpens;
    traceEvent(QStringLiteral("open"));
    setLine(place, modeString);
    return true;
}

bool PortAccess::openDevice(const PortPlace &place)
{
    const QString device = m_map.devicePath(place);
    if (device.isEmpty())
        return openFailed(place, device,
                          place.isComNumber() ? QStringLiteral("no serial device by that number")
                                              : QStringLiteral("not a serial device"));
    m_portName = placeName(place, device);

    // The lock comes first, on the first descriptor: a port another program holds is
    // never reconfigured under it. The same descriptor reads the settings found, which
    // are what a refused mode string leaves the port at, since QSerialPort applies its
    // own as it opens and cannot report the ones it found.
    QString reason;
    m_lock = OpenLocked(device, reason);
    if (!m_lock.isValid())
        return openFailed(place, device, reason);
    std::unique_ptr<FoundLine> found = FoundLine::read(m_lock.get());
    if (!found) {
        m_lock.reset();
        return openFailed(place, device, QStringLiteral("not a terminal"));
    }

    auto port = std::make_unique<QSerialPort>();
    port->setPortName(device);
    if (!port->open(QIODevice::ReadWrite)) {
        m_lock.reset();
        return openFailed(place, device, port->errorString());
    }

    m_port = std::move(port);
    m_foundSettings = std::move(found);
    m_devicePath = device;
    m_devicePlace = place;
    return true;
}

bool PortAccess::keptFor(const PortPlace &place) const
{
    // A device that went away while it was kept, or a link that leads elsewhere now,
    // is opened anew.
    return m_port && place == m_devicePlace && !deviceLost() &&
           WaitForInput(int(m_port->handle()), 0) != LineWait::HungUp &&
           m_map.devicePath(place) == m_devicePath;
}

void PortAccess::setLine(const PortPlace &place, const QString &modeString)
{
    askLowLatency();
    applyModeString(place, modeString);
}

void PortAccess::askLowLatency()
{
    // Without it an FTDI-type adapter holds every short reply for its latency timer.
    if (m_lowLatency.request(int(m_port->handle())))
        traceEvent(QStringLiteral("low-latency"), {}, QStringLiteral("on"));
    else
        traceEvent(QStringLiteral("low-latency"), {},
                   QStringLiteral("refused: ") + m_lowLatency.refusal());
}

QString PortAccess::placeName(const PortPlace &place, const QString &device)
{
    // A given device is named by its path alone.
    if (device.isEmpty() || !place.isComNumber())
        return place.name();
    return QStringLiteral("%1 (%2)").arg(place.name(), device);
}

bool PortAccess::openFailed(const PortPlace &place, const QString &device, const QString &reason)
{
    const PortDiagnosis diagnosis = DiagnosePort(m_map, place);
    const bool explained = diagnosis.state != PortDiagnosis::State::Ok &&
                           diagnosis.state != PortDiagnosis::State::Missing;
    const QString where = device.isEmpty() ? diagnosis.device : device;
    m_lastOpenFailure =
        placeName(place, where) + QStringLiteral(": ") + (explained ? diagnosis.text() : reason);
    // A number that names nothing is the search's daily bread; anything else the user
    // should hear of.
    m_lastOpenFoundNothing = diagnosis.state == PortDiagnosis::State::Missing;
    if (m_lastOpenFoundNothing)
        qCInfo(lcLink, "%s", qPrintable(m_lastOpenFailure));
    else
        qCWarning(lcLink, "%s", qPrintable(m_lastOpenFailure));
    traceEvent(QStringLiteral("open-failed"), {}, m_lastOpenFailure);
    return false;
}

void PortAccess::applyModeString(const PortPlace &place, const QString &modeString)
{
    const auto settings = ParseModeString(modeString);
    const bool applied = settings && m_port->setBaudRate(settings->baudRate) &&
                         m_port->setDataBits(settings->dataBits) &&
                         m_port->setParity(settings->parity) &&
                         m_port->setStopBits(settings->stopBits) &&
                         m_port->setFlowControl(QSerialPort::NoFlowControl);
    // Only the line itself goes back (rate, framing, flow control); the raw mode that
    // QSerialPort set for reading stays.
    if (!applied)
        m_foundSettings->restoreLine(int(m_port->handle()));
    m_port->clearError();
    if (!settings)
        return;
    // Read back: some drivers take any setting without a word and keep their own.
    const QString notTaken = SettingNotTaken(int(m_port->handle()), *settings);
    if (notTaken.isEmpty())
        return;
    m_settingRefused = true;
    m_linkFailure = m_portName + QStringLiteral(": ") + notTaken + simulatorHint(place);
    qCWarning(lcLink, "%s", qPrintable(m_linkFailure));
    traceEvent(QStringLiteral("setting-refused"), {}, notTaken);
}

QString PortAccess::simulatorHint(const PortPlace &place)
{
    // A simulated module's pseudo-terminal, and a program run without the library that
    // makes it carry parity: not a driver's fault, and easily mended. Said once.
    const QString library = m_simulatorHintGiven ? QString() : m_map.simulatorLineLibrary(place);
    if (library.isEmpty() || !IsPseudoTerminal(m_devicePath) ||
        qgetenv("LD_PRELOAD").contains(QFile::encodeName(QFileInfo(library).fileName())))
        return {};
    m_simulatorHintGiven = true;
    return QStringLiteral("; this is a simulated module's pseudo-terminal, which carries parity "
                          "only for a program run with its line library: tx4040-sim --port %1 "
                          "... -- tx4040 ..., or LD_PRELOAD=%2 tx4040 ...")
        .arg(place.numberText(), library);
}

void PortAccess::ClosePort()
{
    if (!IsOpen())
        return;
    m_open = false;
    // Whatever is still queued goes: a close would otherwise wait for a stuck line to
    // drain, up to the driver's closing wait of 30 s.
    m_port->clear(QSerialPort::Output);
    m_lowLatency.restore(int(m_port->handle()));
    if (m_holds > 0 && !deviceLost())
        m_foundSettings->restoreLine(int(m_port->handle()));
    else
        closeDevice();
    traceEvent(QStringLiteral("close"));
}

void PortAccess::closeDevice()
{
    if (!m_port)
        return;
    // QSerialPort puts back the settings it found at open as it closes.
    m_port->close();
    m_port.reset();
    m_lock.reset();
    m_foundSettings.reset();
    m_devicePlace = {};
}

bool PortAccess::IsOpen() const
{
    return m_open;
}

void PortAccess::beginHold()
{
    ++m_holds;
}

void PortAccess::endHold()
{
    if (m_holds > 0 && --m_holds == 0 && !m_open)
        closeDevice();
}

void PortAccess::writeOut(const char *bytes, int count)
{
    if (!IsOpen())
        return;
    if (deviceLost()) {
        noticeLost();
        return;
    }
    const QDeadlineTimer deadline(WriteDrainBoundMs);
    m_port->write(bytes, count);
    // QSerialPort::write() only fills a buffer: hand the bytes to the driver, then
    // wait until they have left the port, so that the pause after a write, and the
    // reply wait after the last one, begin when the line is quiet again.
    m_port->flush();
    while (m_port->bytesToWrite() > 0 && !deadline.hasExpired() &&
           m_port->waitForBytesWritten(int(deadline.remainingTime()))) {
    }
    if (m_port->bytesToWrite() == 0)
        DrainLine(int(m_port->handle()), m_port->baudRate(), deadline);
}

void PortAccess::WriteByte(quint8 byte)
{
    writeOut(reinterpret_cast<const char *>(&byte), 1);
    m_services.sleepMs(1);
}

void PortAccess::WriteBlock(const char *bytes, int count)
{
    writeOut(bytes, count);
    m_services.sleepMs(5);
}

void PortAccess::DiscardInput()
{
    // Both what the driver holds and what QSerialPort has read ahead into its buffer.
    if (IsOpen())
        m_port->clear(QSerialPort::Input);
}

PortAccess::ReadResult PortAccess::ReadByte(quint8 &byte)
{
    if (!IsOpen())
        return ReadResult::Lost;
    if (deviceLost()) {
        noticeLost();
        return ReadResult::Lost;
    }
    if (m_port->bytesAvailable() == 0) {
        // Waited on here rather than in QSerialPort, which takes a hang-up for an idle
        // line and would spin through the millisecond.
        const LineWait waited = WaitForInput(int(m_port->handle()), 1);
        if (waited == LineWait::HungUp) {
            noticeLost();
            return ReadResult::Lost;
        }
        if (waited == LineWait::Readable)
            m_port->waitForReadyRead(0);
    }
    char c = 0;
    if (m_port->getChar(&c)) {
        byte = static_cast<quint8>(c);
        return ReadResult::Byte;
    }
    if (m_port->error() == QSerialPort::TimeoutError)
        m_port->clearError();
    if (deviceLost()) {
        noticeLost();
        return ReadResult::Lost;
    }
    return ReadResult::Idle;
}

void PortAccess::noticeLost()
{
    if (m_lost)
        return;
    m_lost = true;
    m_linkFailure = m_portName + QStringLiteral(" went away");
    qCWarning(lcLink, "%s", qPrintable(m_linkFailure));
    traceEvent(QStringLiteral("lost"));
}

void PortAccess::traceEvent(const QString &event, const QByteArray &bytes,
                            const QString &detail) const
{
    if (m_services.trace)
        m_services.trace->record(m_traceName, m_traceMode, event, bytes, detail);
}

bool PortAccess::deviceLost() const
{
    // A USB adapter pulled out, or a pseudo-terminal whose other side has gone: reads
    // find the end of the file and writes fail, and that does not pass.
    switch (m_port->error()) {
    case QSerialPort::ResourceError:
    case QSerialPort::ReadError:
    case QSerialPort::WriteError:
        return true;
    default:
        return !m_port->isOpen();
    }
}

void PortAccess::WaitMs(int milliseconds)
{
    if (milliseconds <= 0)
        return;
    const quint32 start = m_services.clockMs();
    while (ElapsedMs(start, m_services.clockMs()) < static_cast<quint32>(milliseconds)) {
    }
}
