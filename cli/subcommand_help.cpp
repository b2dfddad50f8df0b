/*
 * Builds the help text of the command-line program from one table of subcommands. ProgramUsage
 * prints every row's synopsis with its text indented beneath, then the remark on the setting
 * subcommands, the shared options, and the exit statuses of the subcommands that talk to the
 * module. SubcommandUsage picks one row by its exact name. It adds the shared options only where
 * that row talks to the module, and uses the row's own exit statuses where it has them.
 */
#include "subcommand_help.h"

#include <QByteArrayList>

namespace {

// The exit statuses of the subcommands that do not talk to the module, where they
// differ from those that do.
constexpr char UsageOnly[] = "Exit status: 0 done; 2 usage; 4 the output could not be written.\n";
constexpr char MapStatuses[] =
    "Exit status: 0 done; 2 usage, a device that is no port of the program, or a\n"
    "ports folder that cannot be written (the reason on standard error); 4 the\n"
    "output could not be written.\n";
constexpr char UnmapStatuses[] =
    "Exit status: 0 done; 2 usage, a COM number that is not mapped, or a ports\n"
    "folder that cannot be written (the reason on standard error); 4 the output\n"
    "could not be written.\n";

// One row of the table. talksToModule decides whether a subcommand's help carries SharedOptions,
// and a null exitStatuses means the general ExitStatuses.
struct Help
{
    const char *name;
    const char *synopsis;
    // Each line ends in a line feed; indented skips the empty piece after the last one, so no
    // blank line follows.
    const char *text; // what it does, lines of at most 60 characters
    bool talksToModule;
    // Where they differ from those of the subcommands that talk to the module.
    const char *exitStatuses = nullptr;
};

// ProgramUsage prints the rows in this order. A synopsis of two lines carries its own continuation
// indent, since indented is applied only to text. SubcommandUsage stops at the first matching
// name.
const Help Subcommands[] = {
    {"ports", "ports [-j|--json]", "each COM number, its device, and whether you can open it now\n",
     false, UsageOnly},
    {"map", "map N DEVICE",
     "link COM N to DEVICE by its stable name in /dev/serial (the\n"
     "first map keeps the system's numbers of the other ports)\n",
     false, MapStatuses},
    {"unmap", "unmap N", "remove COM N's link (the last one: back to the system's list)\n", false,
     UnmapStatuses},
    {"scan", "scan [--setting S] [--every-port] [-j|--json] [--no-store]",
     "find the module: the remembered place first, then COM1 to\n"
     "COM16 at all twelve settings (--setting: at S only);\n"
     "--every-port searches every port at once and lists every\n"
     "module found; --port or --device: that port only\n",
     true},
    {"info", "info [-j|--json]",
     "read the module at the remembered place, or on the port\n"
     "--port or --device names at whichever setting it answers\n"
     "(the remembered one first)\n",
     true},
    {"set-id", "set-id NN", "set the module's ID (1 to 99)\n", true},
    {"set-setting", "set-setting MODE",
     "set the module's serial line setting (e.g. 9600,e,8,1, or\n"
     "its index 0 to 11)\n",
     true},
    {"set-mode", "set-mode hold|normal [--polarity 0101]",
     "set the output mode and the input polarity (DI1 to DI4)\n", true},
    {"factory", "factory", "restore the factory settings\n", true},
    {"apply",
     "apply [FILE|-] [--id NN] [--new-setting S] [--mode M]\n"
     "             [--polarity 0101] [-j|--json]",
     "give the module the values in FILE (an info --json report,\n"
     "or an object with id, setting, mode, polarity) and in the\n"
     "options, which win; only what differs is sent, the line\n"
     "setting last, and each value is read back: 0 when every\n"
     "one reads back as wanted, 1 when one does not\n",
     true},
    {"provision",
     "provision --first-id N [--count K] [--new-setting S] [--mode M]\n"
     "             [--polarity 0101] [--log FILE] [-j|--json]",
     "on a bench port, module after module: wait for one at any\n"
     "setting, apply the values with the next ID (N, N+1 ...)\n"
     "and read them back, print it and append it to the CSV log\n"
     "(- for standard output), then wait until it is taken off;\n"
     "a module that failed is tried again with its ID when it is\n"
     "put back; ends after K modules verified or on Ctrl+C,\n"
     "finishing the module in hand: 0 when every module was\n"
     "verified, 1 when one was not\n",
     true},
    {"watch", "watch [--outputs 1010] [--cycles N] [-j|--json] [--reconnect]",
     "drive the outputs (DO1 to DO4) and print each change of the\n"
     "inputs until Ctrl+C, SIGTERM or N exchanges; --reconnect\n"
     "waits for a device that went away, or a module that stopped\n"
     "answering, and goes on\n",
     true},
    {"help", "help [SUBCOMMAND]", "tell of one subcommand, or of them all\n", false, UsageOnly},
};

// Printed once in the program's usage, and in a subcommand's usage only where its row talks to the
// module.
const char SharedOptions[] =
    "Options of the subcommands that talk to the module (also before the\n"
    "subcommand):\n"
    "  --trace FILE          log every frame to FILE (- for standard error)\n"
    "  --language L          English, ChineseGB or ChineseBIG5 for the messages\n"
    "  -p, --port N          the port, by its COM number\n"
    "  --device PATH         the port, by its device (/dev/ttyUSB0, a\n"
    "                        /dev/serial name); remembered only where a\n"
    "                        COM number names it\n";

// The statuses of every row whose exitStatuses is null, that is, the subcommands that talk to the
// module.
const char ExitStatuses[] =
    "Exit status: 0 done; 1 the module did not answer, refused, or its device\n"
    "went away; 2 usage; 3 the port cannot be opened (the reason on standard\n"
    "error); 4 the output could not be written.\n";

// The text indented under its synopsis.
QByteArray indented(const char *text, const QByteArray &indent)
{
    QByteArray out;
    // Splitting "a\nb\n" gives "a", "b" and an empty piece. The empty piece is dropped, so each
    // line gets the indent and exactly one line feed.
    for (const QByteArray &line : QByteArray(text).split('\n')) {
        if (!line.isEmpty())
            out += indent + line + '\n';
    }
    return out;
}

} // namespace

QByteArray ProgramUsage()
{
    QByteArray usage = "Usage: tx4040 [--trace FILE] [--language L] [-p N|--device PATH]\n"
                       "              SUBCOMMAND [OPTIONS]\n"
                       "The VANTREL TX4040 module from a terminal.\n\nSubcommands:\n";
    for (const Help &help : Subcommands)
        usage += QByteArray("  ") + help.synopsis + '\n' + indented(help.text, "      ");
    usage += "\nThe setting subcommands and watch read the module at the remembered place, or\n"
             "on the port named at whichever setting it answers.\n\n";
    usage += SharedOptions;
    usage += "\nOptions: -h, --help; -V, --version. tx4040 help SUBCOMMAND, or\n"
             "tx4040 SUBCOMMAND --help, tells of one subcommand.\n\n";
    usage += ExitStatuses;
    return usage;
}

QByteArray SubcommandUsage(const QString &name)
{
    for (const Help &help : Subcommands) {
        if (name != QLatin1String(help.name))
            continue;
        QByteArray usage =
            QByteArray("Usage: tx4040 ") + help.synopsis + "\n" + indented(help.text, "") + "\n";
        if (help.talksToModule)
            usage += QByteArray(SharedOptions) + '\n';
        // For ports the result is synopsis, text and UsageOnly. For scan it is synopsis, text,
        // SharedOptions and ExitStatuses.
        return usage + (help.exitStatuses ? help.exitStatuses : ExitStatuses);
    }
    // Returned when no row's name matches; the comparison is case-sensitive, so "Scan" also gets
    // this.
    return {};
}
