#include "standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

namespace {

// True where the descriptor was open; where it was closed, /dev/null fills its number.
bool keepOpen(int fd)
{
    if (::fcntl(fd, F_GETFD) != -1)
        return true;
    const int null = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (null >= 0 && null != fd) {
        ::dup2(null, fd);
        ::close(null);
    }
    return false;
}

} // namespace

StandardStreams OpenClosedStandardStreams()
{
    // In order of their numbers: an open fills the lowest number free.
    keepOpen(STDIN_FILENO);
    StandardStreams streams;
    streams.outputOpen = keepOpen(STDOUT_FILENO);
    streams.errorOpen = keepOpen(STDERR_FILENO);
    return streams;
}

bool StandardErrorIsTerminal()
{
    return ::isatty(STDERR_FILENO) == 1;
}
