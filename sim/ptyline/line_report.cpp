/*
 * Keeps a small per-pty file of key=value lines under the temp folder, named from the device's
 * major and minor numbers, through which the program's side and the simulated module exchange
 * settings. createReport makes the file and removeReport deletes it; the program's side only opens
 * one that already exists. Every read goes through openOwnReport and readLines under a shared
 * flock. Every write goes through update, which rereads the file under an exclusive flock, merges
 * the changed keys and rewrites it whole. The typed helpers below map settings, adapter traits,
 * low latency and hang-up counts onto single keys.
 */
#include "line_report.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace ptyline {

std::string reportPath(dev_t device)
{
    const char *tmp = std::getenv("TMPDIR");
    std::string folder = (tmp && *tmp) ? tmp : "/tmp";
    return folder + "/tx4040-line-" + std::to_string(major(device)) + "." +
           std::to_string(minor(device));
}

bool isPtySlave(dev_t device)
{
    // Accepts only the major numbers that the header describes as Unix98 pty slaves (/dev/pts/N).
    return major(device) >= 136 && major(device) <= 143;
}

namespace {

// A handful of short lines; anything longer is not a file either side wrote.
constexpr size_t LargestFile = 4096;

using Lines = std::vector<std::pair<std::string, std::string>>;

// Our own regular file only: never follow a link someone else planted in /tmp.
int openOwnReport(dev_t device, int flags)
{
    const int fd = ::open(reportPath(device).c_str(), flags | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st
    {
    };
    // O_NOFOLLOW already fails on a symlink at the path; this check also rejects a FIFO, a device
    // or a file owned by another user.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The caller holds the lock.
Lines readLines(int fd)
{
    std::string text;
    char buffer[512];
    while (text.size() < LargestFile) {
        // Reads by explicit offset, so the descriptor's file position never matters, here or after
        // update's pwrite.
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, off_t(text.size()));
        if (n <= 0)
            break;
        text.append(buffer, size_t(n));
    }
    Lines lines;
    size_t begin = 0;
    while (begin < text.size()) {
        size_t end = text.find('\n', begin);
        if (end == std::string::npos)
            end = text.size();
        const std::string_view line(text.data() + begin, end - begin);
        const size_t equals = line.find('=');
        // A line without '=' is dropped and so disappears at the next update. "a=b=c" splits at
        // the first '=' into key "a" and value "b=c".
        if (equals != std::string_view::npos)
            lines.emplace_back(line.substr(0, equals), line.substr(equals + 1));
        begin = end + 1;
    }
    return lines;
}

Lines readFile(dev_t device)
{
    const int fd = openOwnReport(device, O_RDONLY);
    if (fd < 0)
        return {};
    ::flock(fd, LOCK_SH);
    Lines lines = readLines(fd);
    ::flock(fd, LOCK_UN);
    ::close(fd);
    return lines;
}

bool update(dev_t device, const Lines &changes)
{
    for (const auto &[key, value] : changes) {
        // Checked before opening so that a refused change leaves the file untouched. Values may
        // contain '=' because readLines splits at the first one.
        if (key.find_first_of("=\n") != std::string::npos || value.find('\n') != std::string::npos)
            return false;
    }
    const int fd = openOwnReport(device, O_RDWR);
    if (fd < 0)
        return false;
    ::flock(fd, LOCK_EX);
    Lines lines = readLines(fd);
    for (const auto &change : changes) {
        bool replaced = false;
        // Every line with the key is overwritten, not just the first. A new key is appended at the
        // end, and other lines keep their order.
        for (auto &line : lines) {
            if (line.first == change.first) {
                line.second = change.second;
                replaced = true;
            }
        }
        if (!replaced)
            lines.push_back(change);
    }
    std::string text;
    for (const auto &[key, value] : lines)
        text += key + '=' + value + '\n';
    // Readers take the shared lock, so none sees the file between these two steps.
    const bool written = ::ftruncate(fd, 0) == 0 &&
                         ::pwrite(fd, text.data(), text.size(), 0) == ssize_t(text.size());
    ::flock(fd, LOCK_UN);
    ::close(fd);
    return written;
}

} // namespace

bool createReport(dev_t device)
{
    const std::string path = reportPath(device);
    ::unlink(path.c_str());
    // The unlink before O_EXCL clears a stale file or planted link. If something recreates the
    // path in between, creation fails instead of opening it. Mode 0600 satisfies openOwnReport's
    // owner check.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

void removeReport(dev_t device)
{
    ::unlink(reportPath(device).c_str());
}

bool writeValue(dev_t device, std::string_view key, std::string_view value)
{
    return update(device, {{std::string(key), std::string(value)}});
}

std::optional<std::string> readValue(dev_t device, std::string_view key)
{
    std::optional<std::string> found;
    // If a key appears more than once, the last line wins.
    for (const auto &[k, value] : readFile(device)) {
        if (k == key)
            found = value;
    }
    return found;
}

void writeReport(dev_t device, const std::string &modeString)
{
    writeValue(device, SettingKey, modeString);
}

std::string readReport(dev_t device)
{
    return readValue(device, SettingKey).value_or(std::string());
}

bool writeAdapter(dev_t device, const Adapter &adapter)
{
    std::string refused;
    // Both flags give "parity,low-latency". Neither gives an empty value, which is still written
    // and so clears an older list.
    auto refuse = [&](const char *what) {
        if (!refused.empty())
            refused += ',';
        refused += what;
    };
    if (adapter.refusesParity)
        refuse("parity");
    if (adapter.refusesLowLatency)
        refuse("low-latency");
    return update(device, {{std::string(LatencyKey), std::to_string(adapter.latencyMs)},
                           {std::string(RefuseKey), refused}});
}

Adapter readAdapter(dev_t device)
{
    Adapter adapter;
    for (const auto &[key, value] : readFile(device)) {
        if (key == LatencyKey) {
            // atoi gives 0 for text that is not a number, and negatives are clamped to 0, which
            // both mean no latency timer.
            adapter.latencyMs = std::max(0, std::atoi(value.c_str()));
        } else if (key == RefuseKey) {
            std::string_view rest = value;
            while (!rest.empty()) {
                // When there is no comma, npos is capped to the whole remainder.
                const size_t comma = std::min(rest.find(','), rest.size());
                const std::string_view item = rest.substr(0, comma);
                adapter.refusesParity |= item == "parity";
                adapter.refusesLowLatency |= item == "low-latency";
                // Skips the comma, or stops at the end after the last item. Empty items from ",,"
                // match nothing.
                rest.remove_prefix(std::min(comma + 1, rest.size()));
            }
        }
    }
    return adapter;
}

void writeLowLatency(dev_t device, bool on)
{
    writeValue(device, LowLatencyKey, on ? "1" : "0");
}

bool readLowLatency(dev_t device)
{
    // An absent key compares unequal to "1", so a missing file reads as off.
    return readValue(device, LowLatencyKey) == "1";
}

void countHangUp(dev_t device)
{
    // With no count yet, readHangUps gives 0, so the first call writes "1".
    writeValue(device, HangUpsKey, std::to_string(readHangUps(device) + 1));
}

int readHangUps(dev_t device)
{
    const std::optional<std::string> count = readValue(device, HangUpsKey);
    return count ? std::atoi(count->c_str()) : 0;
}

} // namespace ptyline
