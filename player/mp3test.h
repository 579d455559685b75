#pragma once

#include "skin/SkinnedWindow.h"
#include "registry/WindowRegistry.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <functional>
#include <memory>

namespace controls {
class CommandButton;
class DirListBox;
class DriveListBox;
class FileListBox;
class Label;
class TextBox;
} // namespace controls

namespace files {
class DirectorySource;
} // namespace files

namespace media {
class Dispatch;
} // namespace media

namespace player {

// The music player window: the painted player skin with a drive, a folder and a file list
// for finding an MP3 file, the path box that holds the chosen file's full path, and three
// painted buttons (play, stop, back) over a hidden media component that does the playing.
class mp3test : public skin::SkinnedWindow
{
public:
    static constexpr int HotspotCount = 3;

    // How the window is shown in the desktop's media controls: the name the desktop shows,
    // and what the desktop may ask of it (the play and stop buttons, the window to the front).
    struct DesktopControls {
        QString identity;
        std::function<void()> play;
        std::function<void()> stop;
        std::function<void()> raise;
    };

    // Makes the media component for a freshly loaded window from the window's stored state
    // record; the component belongs to (and dies with) the window. A component the desktop
    // can follow is put in its media controls, as `controls` says, by the same maker.
    using MediaFactory = std::function<media::Dispatch *(const QByteArray &storedState, QWidget *window,
                                                         const DesktopControls &controls)>;

    // The folders come from `source`, the media component from `mediaFactory`: the program
    // passes the real ones (app::realServices), tests their own.
    mp3test(registry::WindowRegistry &registry, std::unique_ptr<files::DirectorySource> source,
            MediaFactory mediaFactory);
    ~mp3test() override;

    // The window's controls: one row each, as load() builds them.
    static std::span<const controls::ControlRow> layout();

    // Track browsing: drive -> folder -> file -> path box.
    void Drive1_Change();
    void Dir1_Change();
    void File1_Click();
    // Enter or a double-click on a file: chosen as by a click, then played.
    void File1_DblClick();

    // Painted buttons: pressed look while held, then the action of the hotspot's command.
    void Label2_MouseDown(int Index, int Button, int Shift, float X, float Y);
    void Label2_MouseUp(int Index, int Button, int Shift, float X, float Y);
    void Label2_Click(int Index);

    // The actions, kept on hidden buttons the user never sees.
    void Command1_Click(); // play
    void Command2_Click(); // stop
    void Command3_Click(); // back: closes the window and the music with it

    // A file dropped on the window: into the path box, as the file list puts a chosen one,
    // and played.
    void Form_FileDrop(const QString &Path);

    // The controls of the loaded window; none while it is not loaded.
    controls::DriveListBox *Drive1 = nullptr;
    controls::FileListBox *File1 = nullptr;
    controls::DirListBox *Dir1 = nullptr;
    controls::TextBox *Text1 = nullptr;
    controls::CommandButton *Command1 = nullptr;
    controls::CommandButton *Command2 = nullptr;
    controls::CommandButton *Command3 = nullptr;
    media::Dispatch *ActiveMovie1 = nullptr;
    controls::Label *Label1 = nullptr;
    std::array<controls::Label *, HotspotCount> Label2 = {};

protected:
    runtime::Form *load() override;

private:
    registry::WindowRegistry &m_registry;
    // Shared with the listings still running when a window closes.
    std::shared_ptr<files::DirectorySource> m_source;
    MediaFactory m_mediaFactory;
};

// The media component's state as the window stores it: 336 bytes, built from the value
// table in ActiveMovie1State.cpp.
QByteArray activeMovie1State();

} // namespace player
