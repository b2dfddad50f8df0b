/*
 * Closes any descriptor already held before taking the new one.
 */
#include "unique_fd.h"

#include <unistd.h>

void UniqueFd::reset(int fd)
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
}
