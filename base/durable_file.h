#pragma once

#include <QString>

// What a file that must outlive a crash or a power cut needs of the system, beside
// writing it whole to a new file and renaming it over the old (QSaveFile does both).
namespace DurableFile {

// The file open as `fd` on the disk, not only in the system's buffers: empty, or why not.
QString Sync(int fd);
// The folder's entries on the disk: a rename lasts through a power cut only once its
// folder is there too.
void SyncFolderOf(const QString &filePath);
// Gives the new file open as `fd` the owner and mode of the one it replaces, so that a
// save run by root does not take the user's file away, and a read-only file stays so.
// Only root may give a file away: anyone else's new file stays their own.
void KeepOwnerAndMode(int fd, const QString &replaced);
// The mode bits of one open file given to another: empty, or why not.
QString CopyMode(int fromFd, int toFd);
// A second name for a file, which keeps it where the first name is replaced: false where
// the system will not make one (another file system, say).
bool HardLink(const QString &existing, const QString &secondName);

} // namespace DurableFile
