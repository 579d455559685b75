#pragma once

#include "skin/SkinnedWindow.h"
#include "registry/WindowRegistry.h"

#include <array>
#include <cstdint>

namespace platform {
class CommandButton;
class Label;
class MultiLineTextBox;
class OleContainer;
} // namespace platform

namespace guide {

// The guide window: the painted guide skin with eight topic buttons down the left, three
// title-bar buttons at the top right and two text panes sharing one place in the frosted
// panel. The walkthrough pane shows at start; the topic buttons swap in the topic pane, play
// the theme music or open the music player.
class Form1 : public skin::SkinnedWindow
{
public:
    static constexpr int TopicCount = 8;

    explicit Form1(app::WindowRegistry &registry) : m_registry(registry) {}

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

    // The controls of the loaded window.
    platform::MultiLineTextBox *Text1 = nullptr;
    platform::MultiLineTextBox *Text2 = nullptr;
    platform::CommandButton *Command1 = nullptr;
    platform::CommandButton *Command2 = nullptr;
    platform::CommandButton *Command3 = nullptr;
    platform::CommandButton *Command4 = nullptr;
    platform::CommandButton *Command5 = nullptr;
    platform::CommandButton *Command6 = nullptr;
    platform::CommandButton *Command7 = nullptr;
    platform::CommandButton *Command8 = nullptr;
    platform::OleContainer *OLE1 = nullptr;
    std::array<platform::Label *, TopicCount> Label1 = {};
    platform::Label *Label2 = nullptr;
    platform::Label *Label3 = nullptr;
    platform::Label *Label4 = nullptr;

protected:
    platform::Form *Load() override;

private:
    void showTopic(const QString &text);

    app::WindowRegistry &m_registry;
};

} // namespace guide
