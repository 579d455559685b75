#include "Pictures.h"

#include "RuntimeError.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QHash>
#include <QImageReader>
#include <QtEndian>

#include <gif_lib.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

namespace runtime {

namespace {

// Why the reader gave no picture, in the user's language (the reader's own text is English).
QString readerErrorText(QImageReader::ImageReaderError error)
{
    switch (error) {
    case QImageReader::UnsupportedFormatError: return QStringLiteral("不支持的图片格式");
    case QImageReader::InvalidDataError: return QStringLiteral("图片数据无效");
    case QImageReader::DeviceError: return QStringLiteral("读取出错");
    case QImageReader::FileNotFoundError: return QStringLiteral("找不到图片");
    case QImageReader::UnknownError: break;
    }
    return QStringLiteral("未知的图片错误");
}

// Qt's readers report some damage only as a logged warning: a JPEG whose second half is
// corrupt decodes with that half grey. While a picture is decoded on this thread, the warnings
// of the image readers are collected (and still passed on).
thread_local QStringList *t_decoderWarnings = nullptr;
std::atomic<QtMessageHandler> g_passOn{nullptr};

void collectDecoderWarning(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (t_decoderWarnings && type != QtDebugMsg && type != QtInfoMsg && context.category
        && QLatin1String(context.category).startsWith(QLatin1String("qt.gui.imageio")))
        t_decoderWarnings->append(message);
    if (const QtMessageHandler passOn = g_passOn.load())
        passOn(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

class DecoderWarnings
{
public:
    DecoderWarnings()
    {
        t_decoderWarnings = &m_warnings;
        g_passOn = qInstallMessageHandler(collectDecoderWarning);
    }
    ~DecoderWarnings()
    {
        qInstallMessageHandler(g_passOn.load());
        t_decoderWarnings = nullptr;
    }
    DecoderWarnings(const DecoderWarnings &) = delete;
    DecoderWarnings &operator=(const DecoderWarnings &) = delete;
    const QStringList &warnings() const { return m_warnings; }

private:
    QStringList m_warnings;
};

// giflib's decoding errors in the user's language (its own texts are English).
QString gifErrorText(int error)
{
    switch (error) {
    case D_GIF_ERR_READ_FAILED: return QStringLiteral("GIF 数据读取失败");
    case D_GIF_ERR_NOT_GIF_FILE: return QStringLiteral("不是 GIF 文件");
    case D_GIF_ERR_NO_SCRN_DSCR: return QStringLiteral("GIF 缺少屏幕描述");
    case D_GIF_ERR_NO_IMAG_DSCR: return QStringLiteral("GIF 缺少图像描述");
    case D_GIF_ERR_NO_COLOR_MAP: return QStringLiteral("GIF 缺少调色板");
    case D_GIF_ERR_WRONG_RECORD: return QStringLiteral("GIF 记录类型错误");
    case D_GIF_ERR_DATA_TOO_BIG: return QStringLiteral("GIF 图像数据超出图像大小");
    case D_GIF_ERR_NOT_ENOUGH_MEM: return QStringLiteral("内存不足");
    case D_GIF_ERR_IMAGE_DEFECT: return QStringLiteral("GIF 图像数据有缺陷");
    case D_GIF_ERR_EOF_TOO_SOON: return QStringLiteral("GIF 图像数据提前结束");
    default: return QStringLiteral("GIF 解码错误（代码 %1）").arg(error);
    }
}

// Qt's GIF reader hands out whatever part of the image it got, without a word, when the data
// ends early or its codes are damaged; giflib's full decode says what is wrong. Empty: clean.
QString gifDamage(const QByteArray &bytes)
{
    struct Source {
        const QByteArray &bytes;
        qsizetype at = 0;
    } source{bytes};
    const InputFunc read = [](GifFileType *gif, GifByteType *out, int wanted) {
        auto *from = static_cast<Source *>(gif->UserData);
        const int n = int(std::min<qsizetype>(wanted, from->bytes.size() - from->at));
        std::memcpy(out, from->bytes.constData() + from->at, size_t(n));
        from->at += n;
        return n;
    };
    int error = 0;
    GifFileType *gif = DGifOpen(&source, read, &error);
    if (!gif)
        return gifErrorText(error);
    const QString damage = DGifSlurp(gif) == GIF_OK ? QString() : gifErrorText(gif->Error);
    DGifCloseFile(gif, &error);
    return damage;
}

// Every image the file lists, decoded cleanly: no reader error, no image missing from its
// directory, no decoder warning, and for a GIF a complete code stream.
QList<QImage> readAll(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    const QByteArray format = reader.format();
    const int listed = reader.imageCount();
    QList<QImage> images;
    QStringList warnings;
    {
        DecoderWarnings collected;
        do {
            QImage image = reader.read();
            if (image.isNull())
                break;
            images.append(image);
        } while (reader.jumpToNextImage());
        warnings = collected.warnings();
    }
    if (images.isEmpty())
        throw RuntimeError(QStringLiteral("无效的图片（%1）").arg(readerErrorText(reader.error())));
    if (images.size() < listed)
        throw RuntimeError(QStringLiteral("无效的图片（文件列出 %1 个图像，只能读出 %2 个）")
                               .arg(listed).arg(images.size()));
    if (!warnings.isEmpty())
        throw RuntimeError(QStringLiteral("无效的图片（解码器报告数据已损坏）"));
    if (format == "gif") {
        if (const QString damage = gifDamage(bytes); !damage.isEmpty())
            throw RuntimeError(QStringLiteral("无效的图片（%1）").arg(damage));
    }
    return images;
}

// The colour depth of each image an icon file lists, in the order of its directory, which is
// the order the reader returns them in (the decoded images all come out as 32-bit).
QList<int> iconBitCounts(const QByteArray &bytes)
{
    constexpr qsizetype DirectoryStart = 6;
    constexpr qsizetype EntrySize = 16;
    constexpr qsizetype BitCountInEntry = 6;
    QList<int> counts;
    if (bytes.size() < DirectoryStart)
        return counts;
    const int entries = qFromLittleEndian<quint16>(bytes.constData() + 4);
    for (int i = 0; i < entries; ++i) {
        const qsizetype entry = DirectoryStart + EntrySize * i;
        if (bytes.size() - entry < EntrySize)
            break;
        counts.append(qFromLittleEndian<quint16>(bytes.constData() + entry + BitCountInEntry));
    }
    return counts;
}

} // namespace

QImage decodePicture(const QByteArray &bytes)
{
    return readAll(bytes).constFirst().convertToFormat(QImage::Format_RGB32);
}

QIcon decodeIcon(const QByteArray &bytes)
{
    // One icon for the same bytes: the pixmaps made from an icon are cached under that icon,
    // so a window that decoded its icon anew on every opening would leave a few kilobytes
    // behind each time. The cache goes with the application, before its pixmaps would outlive it.
    static QHash<QByteArray, QIcon> *decoded = nullptr;
    if (!decoded) {
        decoded = new QHash<QByteArray, QIcon>;
        qAddPostRoutine([] {
            delete decoded;
            decoded = nullptr;
        });
    }
    if (const auto found = decoded->constFind(bytes); found != decoded->constEnd())
        return *found;
    QIcon icon;
    for (const QImage &image : readAll(bytes))
        icon.addPixmap(QPixmap::fromImage(image));
    decoded->insert(bytes, icon);
    return icon;
}

QCursor pointerFromIcon(const QByteArray &bytes)
{
    const QList<QImage> images = readAll(bytes);
    const QList<int> bitCounts = iconBitCounts(bytes);
    const auto depthOf = [&](qsizetype i) { return i < bitCounts.size() ? bitCounts[i] : 0; };
    // The richest 32 x 32 image, else the largest one scaled to the pointer size.
    qsizetype bestIndex = 0;
    for (qsizetype i = 1; i < images.size(); ++i) {
        const bool bigger = images[i].width() > images[bestIndex].width();
        const bool richer = images[i].width() == images[bestIndex].width() && depthOf(i) > depthOf(bestIndex);
        if (bigger || richer)
            bestIndex = i;
    }
    QImage best = images[bestIndex];
    if (best.size() != QSize(32, 32))
        best = best.scaled(32, 32);
    return QCursor(QPixmap::fromImage(best), 16, 16);
}

} // namespace runtime
