#include "append_stream.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A reader that takes nothing for this long holds the log up: the write fails instead.
constexpr int StreamWaitMs = 2000;

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

int openForAppending(const QByteArray &path, int more)
{
    return ::open(path.constData(), O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | more,
                  0666);
}

} // namespace

bool AppendStream::open(const QString &path, QString &error)
{
    m_path = path;
    m_standardOutput = path == u"-";
    if (m_standardOutput) {
        // Its own descriptor; standard output keeps the blocking mode the shell gave it.
        m_fd.reset(::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0));
    } else {
        const QByteArray name = QFile::encodeName(path);
        m_fd.reset(openForAppending(name, O_CREAT | O_EXCL));
        m_madeHere = m_fd.isValid();
        if (!m_fd.isValid() && errno == EEXIST)
            m_fd.reset(openForAppending(name, 0));
    }
    if (!m_fd.isValid()) {
        error = errno == ENXIO ? QStringLiteral("no reader") : systemError();
        return false;
    }
    struct stat status
    {
    };
    if (::fstat(m_fd.get(), &status) != 0) {
        error = systemError();
        m_fd.reset();
        return false;
    }
    m_file = S_ISREG(status.st_mode);
    m_new = !m_file || status.st_size == 0;
    return true;
}

std::optional<QByteArray> AppendStream::start(qsizetype bytes, QString &error) const
{
    if (m_new)
        return QByteArray();
    // A second descriptor for reading, on the same file: the log may be write-only for
    // others, but this one was just opened.
    const UniqueFd reader(::open(QFile::encodeName(m_path).constData(),
                                 O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat written
    {
    }, read{};
    if (!reader.isValid() || ::fstat(reader.get(), &read) != 0 ||
        ::fstat(m_fd.get(), &written) != 0) {
        error = systemError();
        return std::nullopt;
    }
    if (read.st_dev != written.st_dev || read.st_ino != written.st_ino) {
        error = QStringLiteral("it was replaced while it was opened");
        return std::nullopt;
    }
    QByteArray text(bytes, '\0');
    const ssize_t n = ::pread(reader.get(), text.data(), size_t(bytes), 0);
    if (n < 0) {
        error = systemError();
        return std::nullopt;
    }
    text.truncate(n);
    return text;
}

bool AppendStream::write(const QByteArray &bytes, QString &error)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n =
            ::write(m_fd.get(), bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd writable{m_fd.get(), POLLOUT, 0};
            if (::poll(&writable, 1, StreamWaitMs) > 0)
                continue;
            error = QStringLiteral("its reader took nothing for %1 s").arg(StreamWaitMs / 1000);
            return false;
        }
        error = n == 0 ? QStringLiteral("nothing was written") : systemError();
        return false;
    }
    // On the disk, not only in the system's buffers: a power cut loses nothing logged.
    if (m_file && ::fsync(m_fd.get()) != 0) {
        error = systemError();
        return false;
    }
    return true;
}

void AppendStream::removeIfMadeHere()
{
    if (!m_madeHere)
        return;
    m_fd.reset();
    ::unlink(QFile::encodeName(m_path).constData());
    m_madeHere = false;
}
