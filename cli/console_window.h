#pragma once

#include "module_window.h"

#include <functional>

// The command line's window: it shows nothing of what a workflow paints, but, on a
// terminal, a search's progress on standard error (the port and the setting being
// tried), and hands the live loop's readings and the message pump to the subcommand.
class ConsoleWindow : public ModuleWindow
{
public:
    explicit ConsoleWindow(bool showProgress);
    ~ConsoleWindow() override;

    void setActivity(Activity activity) override;
    void processMessages() override;
    void showMessage(const QString &message) override;
    void explain(const QString &) override {}
    void setLamp(LampColour) override {}
    void showFacts(const ModuleFacts &) override {}
    void clearFacts() override {}
    void showInputs(const FourFlags &on) override;
    void showInputsUnread(int replyLength) override;
    void setIdPosition(int) override {}
    void selectBaudRate(int index) override { m_settingIndex = index; }
    void selectMode(OutputMode) override {}
    void setPolarity(const FourFlags &) override {}
    // The outputs a subcommand drives; the window's stop clears the boxes, not these.
    void setOutputs(const FourFlags &) override {}
    FourFlags outputs() const override { return drivenOutputs; }

    // What the live loop sends as the outputs.
    FourFlags drivenOutputs{};

    // Runs with each pass of processMessages(): the front end's own events.
    std::function<void()> onMessages;
    // Runs with each reading of the inputs while the live loop cycles.
    std::function<void(const FourFlags &on)> onInputs;
    // Runs with each reply of the live loop whose inputs could not be read, and its length.
    std::function<void(int replyLength)> onInputsUnread;

private:
    void clearProgress();

    bool m_showProgress;
    bool m_progressShown = false;
    Activity m_activity = Activity::Idle;
    int m_settingIndex = -1;
};
