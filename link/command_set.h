#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <optional>

// The letter after "B00" of each of the module's requests, written here once.
namespace Letter {
inline constexpr char Identity = 'B';
inline constexpr char Version = 'V';
inline constexpr char Mode = 'G';
inline constexpr char Polarity = 'A';
inline constexpr char Id = 'C';
inline constexpr char Setting = 'E';
inline constexpr char Outputs = 'F';
} // namespace Letter

// A request of the module's: "B00", its letter, then its arguments.
QByteArray Request(char letter, const QByteArray &arguments = {});

// Four flags, one per input or output, first to fourth.
using FourFlags = std::array<bool, 4>;

// The module's output modes, in the order of the mode list: "Hold(default)", "Normal".
enum class OutputMode
{
    Hold,
    Normal
};

// Reply lengths, line feed and carriage return included, that the callers insist on.
inline constexpr int IdentityReplyLength = 16;
inline constexpr int OutputsReplyLength = 12;

// "B00C" + the eight-character serial number + the two ID characters.
QByteArray SetIdCommand(const QByteArray &serialNo, const QByteArray &id);
// "B00E" + the baud code of a list index; nothing for an index outside 0 to 11.
std::optional<QByteArray> SetBaudRateCommand(int modeIndex);
// "B00A" + DI1..DI4 as "1"/"0" + twelve "0".
QByteArray SetPolarityCommand(const FourFlags &checked);
// "B00F" + DO1..DO4 as "1"/"0".
QByteArray SetOutputsCommand(const FourFlags &on);

// The module's vocabulary, as the workflows send it.
namespace Command {
inline const QByteArray ReadIdentity = Request(Letter::Identity);
inline const QByteArray ReadVersion = Request(Letter::Version);
inline const QByteArray ReadMode = Request(Letter::Mode);
inline const QByteArray ReadPolarity = Request(Letter::Polarity);
inline const QByteArray SetModeHold = Request(Letter::Mode, "H");
inline const QByteArray SetModeNormal = Request(Letter::Mode, "S");
// The factory's: no input inverted, and the line setting of index 5.
inline const QByteArray FactoryPolarity = SetPolarityCommand({});
inline const QByteArray FactoryBaudRate = Request(Letter::Setting, "5");
} // namespace Command

// Where a reply's field is: its 1-based position counted from the reply's line feed,
// and its length.
struct ReplyField
{
    int first;
    int length;

    constexpr int last() const { return first + length - 1; }
};

// The fields the program reads, of the replies to the requests named.
namespace Field {
inline constexpr ReplyField ModuleId{3, 2}; // "B00B"
inline constexpr ReplyField SerialNo{6, 8}; // "B00B"
inline constexpr ReplyField Version{6, 8};  // "B00V"
inline constexpr ReplyField ModeFlag{6, 1}; // "B00G"
inline constexpr ReplyField Polarity{6, 4}; // "B00A": DI1 to DI4
inline constexpr ReplyField Inputs{6, 4};   // "B00F": DI1 to DI4
} // namespace Field

// A field's text. It never reads past the reply: a field the reply is too short for comes
// back shorter.
QByteArray FieldOf(const QByteArray &reply, ReplyField field);
inline QByteArray ReplyModuleId(const QByteArray &reply)
{
    return FieldOf(reply, Field::ModuleId);
}
inline QByteArray ReplySerialNo(const QByteArray &reply)
{
    return FieldOf(reply, Field::SerialNo);
}
inline QByteArray ReplyVersion(const QByteArray &reply)
{
    return FieldOf(reply, Field::Version);
}
inline QByteArray ReplyModeFlag(const QByteArray &reply)
{
    return FieldOf(reply, Field::ModeFlag);
}
inline QByteArray ReplyPolarityFlags(const QByteArray &reply)
{
    return FieldOf(reply, Field::Polarity);
}
inline QByteArray ReplyInputStates(const QByteArray &reply)
{
    return FieldOf(reply, Field::Inputs);
}

// One command of the module's vocabulary: how its text is formed ("B00", the letter and
// that many characters), what the program accepts and reads of its reply. The workflows
// and the frame log go by these rows; the simulated module keeps its own reading of the
// protocol, so that a mistake here is caught rather than mirrored.
struct CommandRow
{
    const char *name; // what it does, as the frame log says it
    char letter;
    int argumentLength;
    int replyLength;      // the reply length insisted on; 0 for any
    int lastPositionRead; // the last 1-based reply position read; 0 for none
    bool setsSomething;   // ID, line setting, mode, polarity: the reply only acknowledges
    // The fields are read only from a reply of replyLength; a reply of another length is
    // an answer all the same, whose fields go unread. Elsewhere a reply too short to hold
    // the fields read is no answer.
    bool readsOnlyAtItsLength = false;
};

// The module's vocabulary, a row a command: its letter after "B00" and how many
// characters follow it, the reply length the program insists on (0: any), the last
// reply position it reads (0: the reply is only an acknowledgement), and whether it
// sets something in the module.
inline constexpr CommandRow Vocabulary[] = {
    {"read identity", Letter::Identity, 0, IdentityReplyLength, Field::SerialNo.last(), false},
    {"read version", Letter::Version, 0, 0, Field::Version.last(), false},
    {"read mode", Letter::Mode, 0, 0, Field::ModeFlag.last(), false},
    {"read polarity", Letter::Polarity, 0, 0, Field::Polarity.last(), false},
    {"set ID", Letter::Id, 10, 0, 0, true},
    {"set line setting", Letter::Setting, 1, 0, 0, true},
    {"set mode", Letter::Mode, 1, 0, 0, true},
    {"set polarity", Letter::Polarity, 16, 0, 0, true},
    {"set outputs, read inputs", Letter::Outputs, 4, OutputsReplyLength, Field::Inputs.last(),
     false, true},
};

// The row of a command text; none for a text that is no command of the module's.
const CommandRow *CommandRowOf(const QByteArray &command);
// The last 1-based reply position that the program reads of the reply to this command;
// 0 for a command whose reply it does not read.
int LastPositionRead(const QByteArray &command);
// True when a reply of this length is too short to hold the fields read of the reply to
// this command, and so is no answer to it.
bool ReplyTooShortForItsFields(const QByteArray &command, int replyLength);
// True for the commands that set something in the module (ID, line setting, mode,
// polarity), whose reply is only an acknowledgement.
bool IsSettingCommand(const QByteArray &command);
// The letter after "B00" that names a command; 0 for a text too short to have one.
char CommandLetter(const QByteArray &command);

// "H" at the mode position means Hold; anything else, or nothing, Normal.
bool IsHoldMode(const QByteArray &modeFlag);
OutputMode OutputModeOf(const QByteArray &modeFlag);
// "B00GH" or "B00GS".
QByteArray SetModeCommand(OutputMode mode);
// Flag n (0-based) of a four-character field is set only when it is exactly "1".
FourFlags FlagsFromField(const QByteArray &field);

// The values as people write them: "0101" for the flags first to fourth, and "hold" or
// "normal".
QString FlagsText(const FourFlags &flags);
QString OutputModeName(OutputMode mode);
