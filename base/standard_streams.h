#pragma once

// Standard output and error as the program found them at its start.
struct StandardStreams
{
    bool outputOpen = true;
    bool errorOpen = true;
};

// Where standard input, output or error is closed, the null device takes its number, so
// that no file or port opened later is taken for one of them and written to. Call it
// first thing, before anything is opened. What was closed.
StandardStreams OpenClosedStandardStreams();

// True when standard error is a terminal, where a person reads progress as it happens.
bool StandardErrorIsTerminal();
