/*
 * Builds the module's request strings and reads the fields of its replies. Every request is "B00",
 * a command letter and its arguments. CommandRowOf finds a command's row in Vocabulary by letter
 * and argument count, and LastPositionRead, ReplyTooShortForItsFields and IsSettingCommand answer
 * from that row. They give 0 or false where no row matches. The rest turn four flags to and from
 * text of 0s and 1s, and output modes into commands and names.
 */
#include "command_set.h"

#include <algorithm>

namespace {

// What every request begins with.
constexpr char Prefix[] = "B00";
// The module's baud codes: 0 to 9, then A and B.
constexpr int BaudCodeCount = 12;
// "B00" and the command letter.
constexpr int CommandLetterIndex = 3;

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
    // A letter L with the arguments "12" gives "B00L12".
    return Prefix + QByteArray(1, letter) + arguments;
}

QByteArray SetIdCommand(const QByteArray &serialNo, const QByteArray &id)
{
    return Request(Letter::Id, serialNo + id);
}

std::optional<QByteArray> SetBaudRateCommand(int modeIndex)
{
    // Only the twelve indices 0 to 11 are accepted: 7 becomes the argument "7", and 11 becomes
    // "B".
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
    // The four flags are padded with twelve zeros: {1,0,1,0} gives the argument 1010000000000000.
    return Request(Letter::Polarity, flagText(checked) + QByteArray(12, '0'));
}

QByteArray SetOutputsCommand(const FourFlags &on)
{
    return Request(Letter::Outputs, flagText(on));
}

// Positions count from 1: a field starting at 5 with length 2 takes the bytes at indexes 4 and 5,
// or fewer on a short reply.
QByteArray FieldOf(const QByteArray &reply, ReplyField field)
{
    // QByteArray::mid() stops at the end of the reply.
    return reply.mid(field.first - 1, field.length);
}

const CommandRow *CommandRowOf(const QByteArray &command)
{
    if (!command.startsWith(Prefix) || command.size() <= CommandLetterIndex)
        return nullptr;
    const char letter = command.at(CommandLetterIndex);
    // "B00L12" has two argument characters, so only a row with letter L and argument length 2
    // matches it.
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
    // A row whose last position read is 10 needs a reply length of at least 13. A row reading
    // nothing (0), or one marked readsOnlyAtItsLength, is never too short.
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
    // Gives '\0' for a command of four bytes or fewer. Unlike CommandRowOf, it does not check the
    // prefix.
    return command.size() > CommandLetterIndex ? command.at(CommandLetterIndex) : '\0';
}

bool IsHoldMode(const QByteArray &modeFlag)
{
    // Only exactly "H" is hold; any other flag, an empty one included, makes OutputModeOf answer
    // Normal.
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
    // Missing characters count as off, and so does any character but '1': "10" gives {1,0,0,0}.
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
