// The media component's stored state on any bytes: a record is either read whole (and then
// written back byte for byte) or rejected with StateRecordError; the component's own check of
// its 61 values follows.

#include "media/MediaPlayer.h"
#include "media/StateRecord.h"

#include "player/mp3test.h"

#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdlib>

// With WUXIA_WRITE_SEEDS=FOLDER, writes the seeds first: the player window's own record, the
// same with a source path and the start switch on, and the record cut in its last value.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    const QString folder = qEnvironmentVariable("WUXIA_WRITE_SEEDS");
    if (folder.isEmpty())
        return 0;
    const QByteArray stored = player::activeMovie1State();
    media::StateRecord changed = media::StateRecord::parse(stored);
    changed.values[11] = media::Variant::fromString(QStringLiteral("/home/li/音乐/歌.mp3"));
    changed.values[14] = media::Variant::fromBool(true);
    const QList<std::pair<QString, QByteArray>> seeds = {
        {QStringLiteral("stored.bin"), stored},
        {QStringLiteral("with-source.bin"), changed.toBytes()},
        {QStringLiteral("cut.bin"), stored.left(stored.size() - 3)},
    };
    for (const auto &[name, bytes] : seeds) {
        QFile file(QDir(folder).filePath(name));
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        const media::StateRecord record = media::StateRecord::parse(bytes);
        if (record.values.size() != record.valueOffsets.size() || record.toBytes() != bytes)
            std::abort();
    } catch (const media::StateRecordError &error) {
        if (error.offset() < 0 || error.offset() > qsizetype(size))
            std::abort();
    }
    try {
        media::MediaPlayer::readState(bytes);
    } catch (const media::StateRecordError &) {
    }
    return 0;
}
