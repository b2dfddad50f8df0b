// Stands in front of write() for the tests (write_faults.h); never part of a program.

#include "write_faults.h"

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

using Write = ssize_t (*)(int, const void *, size_t);

Write realWrite()
{
    static const auto fn = reinterpret_cast<Write>(::dlsym(RTLD_NEXT, "write"));
    return fn;
}

std::atomic<bool> armed{false};
std::mutex planMutex;
// Plain bytes, set up before any constructor runs: one that arms the plan from the
// environment may run before a std::string here would be built.
char wantedPart[256] = {};
int toPass = 0;
int failure = 0;
std::atomic<int> done{0};

bool pathHolds(int fd, const char *part)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[4096];
    const ssize_t n = ::readlink(link, path, sizeof path - 1);
    if (n <= 0)
        return false;
    path[n] = '\0';
    return std::strstr(path, part) != nullptr;
}

} // namespace

extern "C" {

// Preloaded into another program: armed as the environment says.
__attribute__((constructor)) static void armFromTheEnvironment()
{
    const char *plan = std::getenv("TX4040_FAIL_WRITE");
    char part[256];
    int passing = 0;
    int error = 0;
    if (plan && std::sscanf(plan, "%255[^,],%d,%d", part, &passing, &error) == 3)
        tx4040_fail_write(part, passing, error);
}

void tx4040_fail_write(const char *pathPart, int passing, int error)
{
    std::lock_guard lock(planMutex);
    std::snprintf(wantedPart, sizeof wantedPart, "%s", pathPart);
    toPass = passing;
    failure = error;
    done = 0;
    armed = true;
}

void tx4040_write_faults_off()
{
    armed = false;
}

int tx4040_write_faults_done()
{
    return done;
}

ssize_t write(int fd, const void *buffer, size_t count)
{
    if (armed && count > 0) {
        std::unique_lock lock(planMutex);
        if (armed && pathHolds(fd, wantedPart)) {
            if (toPass > 0) {
                --toPass;
            } else {
                armed = false;
                ++done;
                const int error = failure;
                lock.unlock();
                if (error != 0) {
                    errno = error;
                    return -1;
                }
                // A short write: half of it, at least one byte.
                return realWrite()(fd, buffer, count > 1 ? count / 2 : 1);
            }
        }
    }
    return realWrite()(fd, buffer, count);
}

} // extern "C"
