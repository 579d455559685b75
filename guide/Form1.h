#pragma once

#include "skin/SkinnedWindow.h"
#include "registry/WindowRegistry.h"

#include <array>
#include <cstdint>

namespace controls {
class CommandButton;
class Label;
class MultiLineTextBox;
} // namespace controls

namespace desktop {
class OleContainer;
} // namespace desktop

namespace guide {

// The guide window: the painted guide skin with eight topic buttons down the left, three
// title-bar buttons at the top right and two text panes sharing one place in the frosted
// panel. The walkthrough pane shows at start; the topic buttons swap in the topic pane, play
// the theme music or open the music player.
class Form1 : public skin::SkinnedWindow
{
public:
    static constexpr int TopicCount = 8;

    explicit Form1(registry::WindowRegistry &registry) : m_registry(registry) {}

    // The window's controls: one row each, as load() builds them.
    static std::span<const controls::ControlRow> layout();

    // Topic hotspots: pressed look while held, then the action of the topic's command.
    void Label1_MouseDown(int Index, int Button, int Shift, float X, float Y);
    void Label1_MouseUp(int Index, int Button, int Shift, float X, float Y);
    void Label1_Click(int Index);
    // Title-bar hotspots: close, the warning instead of minimising, help.
    void Label2_Click();
    void Label3_Click();
    void Label4_Click();

    // The actions, kept on hidden buttons the user never sees.
    void Command1_Click(); // money trick
    void Command2_Click(); // endings
    void Command3_Click(); // back to the walkthrough
    void Command4_Click(); // side stories
    void Command5_Click(); // game bug
    void Command6_Click(); // cheat keys and play tips
    void Command7_Click(); // theme music
    void Command8_Click(); // music player

    // The controls of the loaded window; none while it is not loaded.
    controls::MultiLineTextBox *Text1 = nullptr;
    controls::MultiLineTextBox *Text2 = nullptr;
    controls::CommandButton *Command1 = nullptr;
    controls::CommandButton *Command2 = nullptr;
    controls::CommandButton *Command3 = nullptr;
    controls::CommandButton *Command4 = nullptr;
    controls::CommandButton *Command5 = nullptr;
    controls::CommandButton *Command6 = nullptr;
    controls::CommandButton *Command7 = nullptr;
    controls::CommandButton *Command8 = nullptr;
    desktop::OleContainer *OLE1 = nullptr;
    std::array<controls::Label *, TopicCount> Label1 = {};
    controls::Label *Label2 = nullptr;
    controls::Label *Label3 = nullptr;
    controls::Label *Label4 = nullptr;

protected:
    runtime::Form *load() override;

private:
    void showTopic(const QString &text);

    registry::WindowRegistry &m_registry;
};

} // namespace guide
