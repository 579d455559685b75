#include "mp3test.h"

#include "assets/AssetCatalog.h"
#include "controls/CommandButton.h"
#include "controls/DirListBox.h"
#include "controls/DriveListBox.h"
#include "controls/FileListBox.h"
#include "controls/Label.h"
#include "controls/Layout.h"
#include "controls/TextBox.h"
#include "desktop/FileDropTarget.h"
#include "files/DirectorySource.h"
#include "files/FolderReader.h"
#include "media/MediaPlayer.h"
#include "tasks/OffThread.h"
#include "runtime/Pictures.h"

namespace player {

namespace {

// The window's client area and its place on the screen, in twips (15 to a pixel).
constexpr int kClientWidth = 7515;  // 501 px: one column more than the skin, in the button face
constexpr int kClientHeight = 5970; // 398 px: the skin's last two rows lie below the window
constexpr int kLeft = 1065;         // 71 px from the screen's left edge
constexpr int kTop = 1155;          // 77 px from its top edge

using enum controls::ControlKind;

// The window's controls, in the order they are made, which is also their stacking order. The
// hotspots by index: play, back, stop; stop lies between the other two and is made last, so
// it is in front and takes the rows it shares with them (y = 80 and 120 px). Tab index 6 is
// the media component's, which is no control. Screen readers read the window as it shows:
// the buttons top down, the path box under its caption, then the lists.
constexpr controls::ControlRow kLayout[] = {
    // name         kind           rect (twips)                shown  tab stack read  text
    {u"Picture1",   PictureHolder, {-6120, 5400, 7455, 6015},  false, 12,  0, -1, {}},
    {u"Picture2",   PictureHolder, {6480, 5520, 7455, 6015},   false, 13,  1, -1, {}},
    {u"Drive1",     DriveList,     {840, 3000, 2175, 300},     true,   0,  2,  5, u"磁盘"},
    {u"File1",      FileList,      {3360, 3000, 2295, 2790},   true,   1,  3,  6, u"MP3 文件"},
    {u"Dir1",       DirList,       {840, 3360, 2175, 2400},    true,   2,  4,  7, u"文件夹"},
    {u"Text1",      TextBox,       {1920, 2640, 3855, 270},    true,   3,  5,  4, {}},
    {u"Command1",   CommandButton, {120, 600, 735, 375},       false,  4,  6, -1, u"播放(&P)"},
    {u"Command2",   CommandButton, {120, 1080, 735, 375},      false,  5,  7, -1, u"停止(&S)"},
    {u"Label1",     Caption,       {1200, 2640, 615, 255},     true,   7,  8,  3, u"档名："},
    {u"Label2(0)",  Hotspot,       {3720, 480, 2055, 735},     true,   8,  9,  0, u"播放"},
    {u"Label2(1)",  Hotspot,       {3840, 1800, 1935, 615},    true,   9, 10,  2, u"返回主界面"},
    {u"Label2(2)",  Hotspot,       {3840, 1200, 1935, 615},    true,  10, 11,  1, u"停止"},
    {u"Command3",   CommandButton, {120, 1560, 735, 375},      false, 11, 12, -1, u"退出(&E)"},
};

// The media component is never shown; its place lies below the window's bottom edge.
[[maybe_unused]] constexpr runtime::TwipsRect kActiveMovie1 = {3840, 6600, 1455, 615};

const QString kCaption = QStringLiteral("MP3 音乐播放器");
// What screen readers say of the window beyond its name: the text painted on the skin (title
// strip, logo, the note to the user, publisher).
const QString kPaintedText = QStringLiteral(
    "墨剑沧澜录　MP3 音乐播放器，墨竹生　制作。沧澜乐府：欢迎使用沧澜乐府。"
    "先在左下选定磁盘与文件夹，再从右边清单点选一首MP3，按“播放”便可聆听，"
    "按“停止”歇息片刻；听罢按“返回主界面”。云鹤工坊出品。");
const QString kFilePattern = QStringLiteral("*.mp3");
constexpr std::int32_t kRed = 0x000000FF;

// The media component's members, by number.
constexpr int kSourceMember = 1026;
constexpr int kStartSwitchMember = 1017;
constexpr int kStopMember = 2003;

// The hotspots' indices.
constexpr int kPlayHotspot = 0;
constexpr int kBackHotspot = 1;
constexpr int kStopHotspot = 2;

// The folder separator between a folder and a name.
const QString kSeparator = QStringLiteral("/");

// What the file list's tooltip says of a track under its name: what its tags tell.
QString trackDetails(const media::TrackTags &tags)
{
    QStringList lines;
    if (!tags.title.isEmpty())
        lines << QStringLiteral("标题：") + tags.title;
    if (!tags.artists.isEmpty())
        lines << QStringLiteral("艺术家：") + tags.artists.join(QStringLiteral("、"));
    if (tags.lengthMicroseconds >= 0) {
        const qint64 seconds = (tags.lengthMicroseconds + 500000) / 1000000;
        lines << QStringLiteral("时长：%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace

mp3test::mp3test(registry::WindowRegistry &registry, std::unique_ptr<files::DirectorySource> source,
                 MediaFactory mediaFactory)
    : m_registry(registry), m_source(std::move(source)), m_mediaFactory(std::move(mediaFactory))
{
}

mp3test::~mp3test() = default;

std::span<const controls::ControlRow> mp3test::layout() { return kLayout; }

runtime::Form *mp3test::load()
{
    // The lists start at the process's current drive and folder; the folder and file lists
    // read folders through one reader, so a folder that opens is read once for both.
    auto reader = std::make_unique<files::FolderReader>(m_source);
    runtime::Form *form = createSkinnedWindow(
        {
            kClientWidth,
            kClientHeight,
            runtime::decodePicture(assets::bytes(assets::Asset::PlayerSkin)),
            runtime::decodePicture(assets::bytes(assets::Asset::PlayerSkinPressed)),
        },
        kLayout, {reader.get(), kFilePattern});
    reader.release()->setParent(form);
    form->setCaption(kCaption);
    form->setAccessibleName(kCaption);
    form->setAccessibleDescription(kPaintedText);
    form->setIcon(runtime::decodeIcon(assets::bytes(assets::Asset::PlayerIcon)));
    form->setStartPosition(runtime::StartPosition::Manual, kLeft, kTop);
    // A close request from the window manager goes back to the guide, as the back button does.
    form->onCloseRequest = [this] { Command3_Click(); };

    hold(Drive1, form, QStringLiteral("Drive1"));
    Drive1->onChange = [this] { Drive1_Change(); };
    hold(File1, form, QStringLiteral("File1"));
    File1->onClick = [this] { File1_Click(); };
    File1->onDoubleClick = [this] { File1_DblClick(); };
    // A cut-off name's tooltip tells the track's tags too, read off the window's thread.
    File1->fileDetails = [list = File1](const QString &path, controls::FileListBox::DetailsReply reply) {
        tasks::runOffThread<media::TrackTags>([path] { return media::readTrackTags(path); }, list,
                                              [reply](const media::TrackTags &tags) { reply(trackDetails(tags)); });
    };
    hold(Dir1, form, QStringLiteral("Dir1"));
    Dir1->onChange = [this] { Dir1_Change(); };
    hold(Text1, form, QStringLiteral("Text1"));
    // Enter in the path box plays what it names, as the play button does.
    Text1->onReturn = [this] { Command1_Click(); };

    hold(Command1, form, QStringLiteral("Command1"));
    Command1->onClick = [this] { Command1_Click(); };
    hold(Command2, form, QStringLiteral("Command2"));
    Command2->onClick = [this] { Command2_Click(); };
    hold(Command3, form, QStringLiteral("Command3"));
    Command3->onClick = [this] { Command3_Click(); };

    // The desktop's media controls reach the handlers of the painted buttons.
    hold(ActiveMovie1, m_mediaFactory(activeMovie1State(), form,
                                      {kCaption, [this] { Command1_Click(); }, [this] { Command2_Click(); },
                                       [this] { show(); }}));

    hold(Label1, form, QStringLiteral("Label1"));
    Label1->setForeColor(kRed);
    // The caption names the path box for screen readers.
    Label1->setBuddy(Text1);

    for (int i = 0; i < HotspotCount; ++i) {
        hold(Label2[size_t(i)], form, QStringLiteral("Label2(%1)").arg(i));
        wireHotspot(Label2[size_t(i)], &mp3test::Label2_MouseDown, &mp3test::Label2_MouseUp,
                    &mp3test::Label2_Click);
    }

    // Files dropped on the window reach the handlers of the painted buttons.
    auto *drop = new desktop::FileDropTarget(form, kFilePattern);
    drop->onDrop = [this](const QString &path) { Form_FileDrop(path); };

    Drive1->setFocus();
    return form;
}

void mp3test::Drive1_Change()
{
    // A drive whose folder cannot be read has been reported; the drive list goes back to
    // the drive of the folder that the other two lists still show.
    Dir1->setPath(Drive1->driveFolder(), [this](bool opened) {
        if (!opened)
            Drive1->showDriveOf(Dir1->path());
    });
}

void mp3test::Dir1_Change()
{
    // A folder that went away between the two lists has been reported; the folder and
    // drive lists go back to the folder that the file list still shows.
    File1->setPath(Dir1->path(), [this](bool listed) {
        if (!listed) {
            Dir1->showPath(File1->path());
            Drive1->showDriveOf(File1->path());
        }
    });
}

void mp3test::File1_Click()
{
    const QString P = Dir1->path();
    const QString N = File1->selectedName();
    if (P.right(1) == kSeparator)
        Text1->setText(P + N);
    else
        Text1->setText(P + kSeparator + N);
}

void mp3test::File1_DblClick()
{
    File1_Click();
    Command1_Click();
}

void mp3test::Label2_MouseDown(int Index, int, int, float, float)
{
    showPressed(*Label2[Index]);
}

void mp3test::Label2_MouseUp(int Index, int, int, float, float)
{
    showReleased(*Label2[Index]);
}

void mp3test::Label2_Click(int Index)
{
    if (Index == kPlayHotspot) Command1_Click();
    if (Index == kBackHotspot) Command3_Click();
    if (Index == kStopHotspot) Command2_Click();
}

void mp3test::Command1_Click()
{
    ActiveMovie1->put(kSourceMember, media::Variant::fromString(Text1->text()));
    ActiveMovie1->put(kStartSwitchMember, media::Variant::fromBool(true));
}

void mp3test::Command2_Click()
{
    ActiveMovie1->call(kStopMember);
}

void mp3test::Command3_Click()
{
    unload();
}

void mp3test::Form_FileDrop(const QString &Path)
{
    Text1->setText(Path);
    Command1_Click();
}

} // namespace player
