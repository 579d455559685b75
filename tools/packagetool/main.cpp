// pkginspect list FILE        streams, their sizes and the Ole10Native fields
// pkginspect extract FILE OUT the packaged file, exactly its stated length
//
// FILE is a stored package object (with its 24-byte header) or a bare compound file.
// A malformed file exits with status 1 and the reader's message; wrong usage with status 2.

#include "compoundfile/CompoundFile.h"
#include "text/CodePage936.h"
#include "compoundfile/PackagedFile.h"

#include <QDateTime>
#include <QFile>
#include <QTextStream>

#include <optional>

namespace {

// One stream on stdout is created on first use and shared by every writer, so its buffered text
// stays in order until main flushes it.
QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

QTextStream &err()
{
    static QTextStream s(stderr);
    return s;
}

// Each character below 0x20 becomes a two-digit hex escape, so the stream name "\001Ole10Native"
// prints as "\x01Ole10Native".
QString printable(const QString &name)
{
    QString s;
    for (QChar c : name)
        s += c.unicode() < 0x20 ? QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0')) : QString(c);
    return s;
}

// Worked example: ticks 116444736000000000 gives 11644473600000 ms, minus the offset is 0, so
// 1970-01-01 00:00:00.000 UTC. The integer division drops sub-millisecond ticks.
QString fileTime(quint64 ticks)
{
    // FILETIME counts 100 ns from 1601-01-01; Unix time starts 11644473600 s later.
    const qint64 ms = qint64(ticks / 10000) - 11644473600000LL;
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz 'UTC'"));
}

// Bytes that fail code page 936 decoding are shown as hex instead, and the count is always in
// bytes, not characters.
QString bytesText(const QByteArray &raw)
{
    const std::optional<QString> decoded = text::decodeCodePage936(raw);
    return QStringLiteral("\"%1\" (%2 bytes)").arg(decoded ? *decoded : QString::fromLatin1(raw.toHex()))
        .arg(raw.size());
}

int list(const QByteArray &object)
{
    // The compound file is read from the split result whether or not a header was found. The
    // header fields are printed only when one was present.
    const compoundfile::Package pkg = compoundfile::Package::split(object);
    const compoundfile::CompoundFile file(pkg.compoundFile);
    if (pkg.hasHeader) {
        out() << "header: " << pkg.headerLength << " bytes, compound file " << pkg.compoundFile.size() << " bytes\n";
        out() << "  first time stamp:  " << fileTime(pkg.firstStamp) << "\n";
        out() << "  second time stamp: " << fileTime(pkg.secondStamp) << "\n";
    }
    // One is added so the count includes the compound file's header sector.
    out() << "compound file: version " << file.majorVersion() << ", " << file.sectorCount() + 1 << " sectors of "
          << file.sectorSize() << " bytes with the header\n";
    out() << "root class id: " << file.rootClassId().toHex() << ", modified " << fileTime(file.rootModified()) << "\n";
    out() << "streams:\n";
    for (const auto &s : file.streams())
        out() << "  " << printable(s.name) << "  " << s.size << (s.isMini ? "  (mini stream)" : "") << "\n";

    // Any format error from the read or the parse is thrown as an exception, which main catches,
    // so this function only ever returns 0.
    const compoundfile::PackagedFile f = compoundfile::PackagedFile::parse(file.read(QStringLiteral("\001Ole10Native")));
    out() << "Ole10Native:\n";
    out() << "  count:         " << f.count << "\n";
    out() << "  kind:          " << f.kind << "\n";
    out() << "  label:         " << bytesText(f.label) << "\n";
    out() << "  source path:   " << bytesText(f.sourcePath) << "\n";
    out() << "  values:        " << f.reserved << ", " << f.pathKind << "\n";
    out() << "  path:          " << bytesText(f.shortPath) << "\n";
    out() << "  file length:   " << f.contents.size() << " at offset " << f.contentsOffset << "\n";
    out() << "  trailing bytes: " << f.trailingBytes << "\n";
    return 0;
}

int extract(const QByteArray &object, const QString &target)
{
    // Unlike list, this opens the whole object in one call and prints none of its fields.
    const compoundfile::PackagedFile f = compoundfile::openPackagedFile(object);
    QFile file(target);
    // A failed open and a short write are both reported with status 1. A short write can leave a
    // truncated file behind.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(f.contents) != f.contents.size()) {
        err() << "pkginspect: cannot write " << target << ": " << file.errorString() << "\n";
        return 1;
    }
    out() << "wrote " << f.contents.size() << " bytes to " << target << "\n";
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const QString command = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    // The argument count must match exactly, so extra or missing arguments, or a missing command,
    // fall through to the usage message and status 2.
    const bool isList = command == QLatin1String("list") && argc == 3;
    const bool isExtract = command == QLatin1String("extract") && argc == 4;
    if (!isList && !isExtract) {
        err() << "usage: pkginspect list FILE\n       pkginspect extract FILE OUT\n";
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[2]);
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        err() << "pkginspect: cannot read " << path << ": " << in.errorString() << "\n";
        return 1;
    }
    // The whole file is held in memory, and both commands work from this one buffer.
    const QByteArray object = in.readAll();
    // Only FormatError is caught here. Any other exception leaves main uncaught.
    try {
        return isList ? list(object) : extract(object, QString::fromLocal8Bit(argv[3]));
    } catch (const compoundfile::FormatError &e) {
        // Flushing first makes the partial listing appear before the error message instead of
        // after it.
        out().flush();
        err() << "pkginspect: " << path << ": " << e.message() << "\n";
        return 1;
    }
}
