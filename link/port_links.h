#pragma once

#include <QString>

// Writes the ports folder's COM<n> links, which PortMap reads: one file per platform.
namespace PortLinks {

// Where COM<n>'s link lies in the folder.
QString linkPath(const QString &folder, int portNumber);
// Makes or replaces COM<n>'s link to target in one step: a scan running meanwhile sees
// the old link or the new one, never none. The link is the user's from then on, no
// simulated module's. Empty, or why not.
QString write(const QString &folder, int portNumber, const QString &target);
// Removes COM<n>'s link. Empty, or why not.
QString remove(const QString &folder, int portNumber);
// Removes the folder where it is empty. Empty, or why it stays ("it holds other files").
QString removeFolder(const QString &folder);

} // namespace PortLinks
