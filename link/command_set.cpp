#include "command_set.h"

#include <algorithm>

namespace {

// What every request begins with.
constexpr char Prefix[] = "B00";
// The module's baud codes: 0 to 9, then A and B.
constexpr int BaudCodeCount = 12;
// "B00" and the command letter.
constexpr int CommandLetterIndex = 3;

// Where a reply's fields are: 1-based position counted from its line feed, and length.
struct Field
{
    int first;
    int length;

    constexpr int last() const { return first + length - 1; }
};

constexpr Field IdField{3, 2};
// The serial number of "B00B", the version of "B00V".
constexpr Field TextField{6, 8};
constexpr Field ModeField{6, 1};
// The polarity flags of "B00A", the input states of "B00F".
constexpr Field FlagsField{6, 4};

// The module's vocabulary, a row a command: its letter after "B00" and how many
// characters follow it, the reply length the program insists on (0: any), the last
// reply position it reads (0: the reply is only an acknowledgement), and whether it
// sets something in the module.
constexpr CommandRow Vocabulary[] = {
    {"read identity", Letter::Identity, 0, IdentityReplyLength, TextField.last(), false},
    {"read version", Letter::Version, 0, 0, TextField.last(), false},
    {"read mode", Letter::Mode, 0, 0, ModeField.last(), false},
    {"read polarity", Letter::Polarity, 0, 0, FlagsField.last(), false},
    {"set ID", Letter::Id, 10, 0, 0, true},
    {"set line setting", Letter::Setting, 1, 0, 0, true},
    {"set mode", Letter::Mode, 1, 0, 0, true},
    {"set polarity", Letter::Polarity, 16, 0, 0, true},
    {"set outputs, read inputs", Letter::Outputs, 4, OutputsReplyLength, FlagsField.last(), false,
     true},
};

QByteArray read(const QByteArray &reply, Field field)
{
    // QByteArray::mid() stops at the end of the reply.
    return reply.mid(field.first - 1, field.length);
}

QByteArray flagText(const FourFlags &flags)
{
    QByteArray text;
    for (const bool on : flags)
        text.append(on ? '1' : '0');
    return text;
}

} // namespace

QByteArray Request(char letter, const QByteArray &arguments)
{
    return Prefix + QByteArray(1, letter) + arguments;
}

QByteArray SetIdCommand(const QByteArray &serialNo, const QByteArray &id)
{
    return Request(Letter::Id, serialNo + id);
}

std::optional<QByteArray> SetBaudRateCommand(int modeIndex)
{
    if (modeIndex < 0 || modeIndex >= BaudCodeCount)
        return std::nullopt;
    // The index as one hexadecimal digit: 10 and 11 are A and B.
    if (modeIndex == 10)
        return Request(Letter::Setting, "A");
    if (modeIndex == 11)
        return Request(Letter::Setting, "B");
    return Request(Letter::Setting, QByteArray::number(modeIndex));
}

QByteArray SetPolarityCommand(const FourFlags &checked)
{
    return Request(Letter::Polarity, flagText(checked) + QByteArray(12, '0'));
}

QByteArray SetOutputsCommand(const FourFlags &on)
{
    return Request(Letter::Outputs, flagText(on));
}

QByteArray ReplyModuleId(const QByteArray &reply)
{
    return read(reply, IdField);
}

QByteArray ReplySerialNo(const QByteArray &reply)
{
    return read(reply, TextField);
}

QByteArray ReplyVersion(const QByteArray &reply)
{
    return read(reply, TextField);
}

QByteArray ReplyModeFlag(const QByteArray &reply)
{
    return read(reply, ModeField);
}

QByteArray ReplyPolarityFlags(const QByteArray &reply)
{
    return read(reply, FlagsField);
}

QByteArray ReplyInputStates(const QByteArray &reply)
{
    return read(reply, FlagsField);
}

const CommandRow *CommandRowOf(const QByteArray &command)
{
    if (!command.startsWith(Prefix) || command.size() <= CommandLetterIndex)
        return nullptr;
    const char letter = command.at(CommandLetterIndex);
    const qsizetype arguments = command.size() - CommandLetterIndex - 1;
    for (const CommandRow &row : Vocabulary) {
        if (row.letter == letter && row.argumentLength == arguments)
            return &row;
    }
    return nullptr;
}

int LastPositionRead(const QByteArray &command)
{
    const CommandRow *row = CommandRowOf(command);
    return row ? row->lastPositionRead : 0;
}

bool ReplyTooShortForItsFields(const QByteArray &command, int replyLength)
{
    // Two checksum digits and the carriage return follow the last field.
    constexpr int ChecksumAndEnd = 3;
    const CommandRow *row = CommandRowOf(command);
    return row && row->lastPositionRead > 0 && !row->readsOnlyAtItsLength &&
           replyLength < row->lastPositionRead + ChecksumAndEnd;
}

bool IsSettingCommand(const QByteArray &command)
{
    const CommandRow *row = CommandRowOf(command);
    return row && row->setsSomething;
}

char CommandLetter(const QByteArray &command)
{
    return command.size() > CommandLetterIndex ? command.at(CommandLetterIndex) : '\0';
}

bool IsHoldMode(const QByteArray &modeFlag)
{
    return modeFlag == "H";
}

OutputMode OutputModeOf(const QByteArray &modeFlag)
{
    return IsHoldMode(modeFlag) ? OutputMode::Hold : OutputMode::Normal;
}

QByteArray SetModeCommand(OutputMode mode)
{
    return mode == OutputMode::Hold ? Command::SetModeHold : Command::SetModeNormal;
}

FourFlags FlagsFromField(const QByteArray &field)
{
    FourFlags flags{};
    for (int i = 0; i < 4; ++i)
        flags[i] = i < field.size() && field[i] == '1';
    return flags;
}

QString FlagsText(const FourFlags &flags)
{
    QString text;
    for (const bool on : flags)
        text += on ? u'1' : u'0';
    return text;
}

QString OutputModeName(OutputMode mode)
{
    return mode == OutputMode::Hold ? QStringLiteral("hold") : QStringLiteral("normal");
}
