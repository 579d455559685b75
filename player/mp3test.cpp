#include "mp3test.h"

#include "assets/AssetCatalog.h"
#include "runtime/Colors.h"
#include "controls/CommandButton.h"
#include "controls/DirListBox.h"
#include "files/DirectorySource.h"
#include "controls/DriveListBox.h"
#include "desktop/FileDropTarget.h"
#include "controls/FileListBox.h"
#include "files/FolderReader.h"
#include "controls/Label.h"
#include "mediacontrols/MediaControls.h"
#include "media/MediaPlayer.h"
#include "media/OffThread.h"
#include "runtime/Pictures.h"
#include "controls/TextBox.h"

namespace player {

using runtime::TwipsRect;

namespace {

// The window's layout, in twips (15 to a pixel), in tab order.
struct Layout {
    int clientWidth = 7515;  // 501 px: one column more than the skin, in the button face
    int clientHeight = 5970; // 398 px: the skin's last two rows lie below the window
    int left = 1065;         // 71 px from the screen's left edge
    int top = 1155;          // 77 px from its top edge
    TwipsRect Drive1 = {840, 3000, 2175, 300};
    TwipsRect File1 = {3360, 3000, 2295, 2790};
    TwipsRect Dir1 = {840, 3360, 2175, 2400};
    TwipsRect Text1 = {1920, 2640, 3855, 270};
    TwipsRect Command1 = {120, 600, 735, 375};
    TwipsRect Command2 = {120, 1080, 735, 375};
    // The media component is never shown; its place lies below the window's bottom edge.
    TwipsRect ActiveMovie1 = {3840, 6600, 1455, 615};
    TwipsRect Label1 = {1200, 2640, 615, 255};
    // Hotspots by index: play, back, stop. Stop lies between the other two and is created
    // last, so it is in front and takes the rows it shares with them (y = 80 and 120 px).
    std::array<TwipsRect, mp3test::HotspotCount> Label2 = {{
        {3720, 480, 2055, 735},
        {3840, 1800, 1935, 615},
        {3840, 1200, 1935, 615},
    }};
    TwipsRect Command3 = {120, 1560, 735, 375};
    TwipsRect Picture1 = {-6120, 5400, 7455, 6015};
    TwipsRect Picture2 = {6480, 5520, 7455, 6015};
};
constexpr Layout kLayout;

const QString kCaption = QStringLiteral("MP3 音乐播放器");
// What screen readers say of the window beyond its name: the text painted on the skin (title
// strip, logo, the note to the user, publisher).
const QString kPaintedText = QStringLiteral(
    "墨剑沧澜录　MP3 音乐播放器，墨竹生　制作。沧澜乐府：欢迎使用沧澜乐府。"
    "先在左下选定磁盘与文件夹，再从右边清单点选一首MP3，按“播放”便可聆听，"
    "按“停止”歇息片刻；听罢按“返回主界面”。云鹤工坊出品。");
const QString kDrive1Name = QStringLiteral("磁盘");
const QString kDir1Name = QStringLiteral("文件夹");
const QString kFile1Name = QStringLiteral("MP3 文件");
const QString kFilePattern = QStringLiteral("*.mp3");
const QString kFileNameCaption = QStringLiteral("档名：");
constexpr std::int32_t kRed = 0x000000FF;

// The media component's members, by number.
constexpr int kSourceMember = 1026;
constexpr int kStartSwitchMember = 1017;
constexpr int kStopMember = 2003;

// The hotspots' indices.
constexpr int kPlayHotspot = 0;
constexpr int kBackHotspot = 1;
constexpr int kStopHotspot = 2;
// The captions the skin paints under the hotspots, by index: the names screen readers give
// the buttons.
const QString kLabel2Names[mp3test::HotspotCount] = {
    QStringLiteral("播放"), QStringLiteral("返回主界面"), QStringLiteral("停止")};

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

mp3test::mp3test(registry::WindowRegistry &registry)
    : mp3test(registry, std::make_unique<files::FileSystemSource>(),
              [](const QByteArray &state, QObject *owner) -> media::Dispatch * {
                  return new media::MediaPlayer(state, owner);
              })
{
}

mp3test::mp3test(registry::WindowRegistry &registry, std::unique_ptr<files::DirectorySource> source,
                 MediaFactory mediaFactory)
    : m_registry(registry), m_source(std::move(source)), m_mediaFactory(std::move(mediaFactory))
{
}

mp3test::~mp3test() = default;

runtime::Form *mp3test::load()
{
    const QImage skin = runtime::decodePicture(assets::bytes(assets::Asset::PlayerSkin));
    const QImage pressed = runtime::decodePicture(assets::bytes(assets::Asset::PlayerSkinPressed));
    runtime::Form *form = createSkinnedWindow(
        {kLayout.clientWidth, kLayout.clientHeight, skin, pressed, kLayout.Picture1, kLayout.Picture2});
    form->setCaption(kCaption);
    form->setAccessibleName(kCaption);
    form->setAccessibleDescription(kPaintedText);
    form->setIcon(runtime::decodeIcon(assets::bytes(assets::Asset::PlayerIcon)));
    form->setStartPosition(runtime::StartPosition::Manual, kLayout.left, kLayout.top);
    // A close request from the window manager goes back to the guide, as the back button does.
    form->onCloseRequest = [this] { Command3_Click(); };

    // The lists start at the process's current drive and folder; the folder and file lists
    // read folders through one reader, so a folder that opens is read once for both.
    auto *reader = new files::FolderReader(m_source, form);
    Drive1 = new controls::DriveListBox(form, kLayout.Drive1, *m_source);
    Drive1->onChange = [this] { Drive1_Change(); };
    Drive1->setAccessibleName(kDrive1Name);
    File1 = new controls::FileListBox(form, kLayout.File1, *reader, kFilePattern);
    File1->onClick = [this] { File1_Click(); };
    File1->onDoubleClick = [this] { File1_DblClick(); };
    // A cut-off name's tooltip tells the track's tags too, read off the window's thread.
    File1->fileDetails = [list = File1](const QString &path, controls::FileListBox::DetailsReply reply) {
        media::runOffThread<media::TrackTags>([path] { return media::readTrackTags(path); }, list,
                                              [reply](const media::TrackTags &tags) { reply(trackDetails(tags)); });
    };
    File1->setAccessibleName(kFile1Name);
    Dir1 = new controls::DirListBox(form, kLayout.Dir1, *reader);
    Dir1->onChange = [this] { Dir1_Change(); };
    Dir1->setAccessibleName(kDir1Name);
    Text1 = new controls::TextBox(form, kLayout.Text1);
    // Enter in the path box plays what it names, as the play button does.
    Text1->onReturn = [this] { Command1_Click(); };

    Command1 = new controls::CommandButton(form, kLayout.Command1, QStringLiteral("播放(&P)"));
    Command1->onClick = [this] { Command1_Click(); };
    Command1->hide();
    Command2 = new controls::CommandButton(form, kLayout.Command2, QStringLiteral("停止(&S)"));
    Command2->onClick = [this] { Command2_Click(); };
    Command2->hide();

    ActiveMovie1 = m_mediaFactory(activeMovie1State(), form);

    Label1 = new controls::Label(form, kLayout.Label1);
    Label1->setCaption(kFileNameCaption);
    Label1->setForeColor(kRed);
    // The caption names the path box for screen readers.
    Label1->setBuddy(Text1);

    for (int i = 0; i < HotspotCount; ++i)
        Label2[i] = createHotspot(form, kLayout.Label2[i], i, kLabel2Names[i],
                                  &mp3test::Label2_MouseDown, &mp3test::Label2_MouseUp,
                                  &mp3test::Label2_Click);

    Command3 = new controls::CommandButton(form, kLayout.Command3, QStringLiteral("退出(&E)"));
    Command3->onClick = [this] { Command3_Click(); };
    Command3->hide();

    // The desktop's media controls and files dropped on the window reach the handlers of the
    // painted buttons.
    if (const auto *component = qobject_cast<const media::MediaPlayer *>(ActiveMovie1))
        new mediacontrols::MediaControls(form, kCaption, *component,
                                         {[this] { Command1_Click(); }, [this] { Command2_Click(); },
                                          [this] { show(); }});
    auto *drop = new desktop::FileDropTarget(form, kFilePattern);
    drop->onDrop = [this](const QString &path) { Form_FileDrop(path); };

    // Screen readers read the window as it shows: the buttons top down (the hotspots'
    // indexes run play, back, stop), the path box under its caption, then the lists.
    form->setReadingOrder({Label2[kPlayHotspot], Label2[kStopHotspot], Label2[kBackHotspot], Label1,
                           Text1, Drive1, File1, Dir1});

    QWidget::setTabOrder(Drive1, File1);
    QWidget::setTabOrder(File1, Dir1);
    QWidget::setTabOrder(Dir1, Text1);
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
