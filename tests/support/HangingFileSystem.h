#pragma once

// A file system of the test's own, served by the test through the kernel's FUSE device (no
// FUSE library): a few files whose reads misbehave as a network mount's can.
//
//   stuck.mp3   its reads are never answered: read() waits for as long as the server is up,
//               as on a network mount that stopped answering; with answerInterrupts(), a
//               read the kernel is told to interrupt (a signal) fails with EINTR, as on a
//               file system that honours signals
//   broken.mp3  its reads fail with EIO
//   locked.mp3  opening it is refused with EACCES, even for root
//
// The kernel does the waiting, so whatever reads "stuck.mp3" really hangs in read(). Ending
// the server (stop(), or the destructor) unmounts the file system and aborts the connection:
// a read still waiting then fails, and its file can be closed.
//
// Needs root (or CAP_SYS_ADMIN) and /dev/fuse; start() says why when it cannot run.

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <linux/fuse.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

class HangingFileSystem
{
public:
    static constexpr qint64 kFileSize = 100000;

    ~HangingFileSystem() { stop(); }

    // Mounts the file system; empty on success, otherwise why it cannot run here.
    QString start()
    {
        if (!m_dir.isValid())
            return QStringLiteral("no temporary folder");
        m_device = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
        if (m_device < 0)
            return QStringLiteral("/dev/fuse cannot be opened: %1").arg(errno);
        const std::string options = "fd=" + std::to_string(m_device)
                                    + ",rootmode=40000,user_id=0,group_id=0,allow_other";
        if (::mount("wuxia-test", QFile::encodeName(m_dir.path()).constData(), "fuse.wuxia-test",
                    MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
            const int error = errno;
            ::close(m_device);
            m_device = -1;
            return QStringLiteral("a FUSE file system cannot be mounted here (errno %1)").arg(error);
        }
        m_mounted = true;
        m_stop = ::eventfd(0, EFD_CLOEXEC);
        m_server = std::thread([this] { serve(); });
        return QString();
    }

    QString path(const QString &name) const { return m_dir.filePath(name); }
    // Before start(): interrupted reads of stuck.mp3 are answered with EINTR.
    void answerInterrupts() { m_answerInterrupts = true; }
    // Reads of stuck.mp3 that the kernel has passed on and that wait for an answer.
    int waitingReads() const { return m_waitingReads; }
    // Times broken.mp3 was opened (each open() of it reaches the server).
    int opensOfBroken() const { return m_opensOfBroken; }

    void stop()
    {
        if (!m_server.joinable())
            return;
        const quint64 one = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_stop, &one, sizeof one);
        m_server.join();
        ::close(m_stop);
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
        m_mounted = false;
        // Closing the device aborts the connection: waiting requests fail.
        ::close(m_device);
        m_device = -1;
    }

private:
    enum Node : quint64 { Root = FUSE_ROOT_ID, Stuck, Broken, Locked };
    struct Entry {
        const char *name;
        Node node;
    };
    static constexpr Entry kEntries[] = {
        {"stuck.mp3", Stuck}, {"broken.mp3", Broken}, {"locked.mp3", Locked}};

    static fuse_attr attributes(quint64 node)
    {
        fuse_attr attr{};
        attr.ino = node;
        attr.nlink = 1;
        if (node == Root) {
            attr.mode = S_IFDIR | 0755;
            attr.nlink = 2;
        } else {
            attr.mode = S_IFREG | 0644;
            attr.size = kFileSize;
            attr.blocks = (kFileSize + 511) / 512;
        }
        attr.blksize = 4096;
        return attr;
    }

    void reply(quint64 unique, int error, const void *body = nullptr, size_t size = 0)
    {
        fuse_out_header header{};
        header.len = quint32(sizeof header + size);
        header.error = -error;
        header.unique = unique;
        std::vector<char> message(sizeof header + size);
        std::memcpy(message.data(), &header, sizeof header);
        if (size)
            std::memcpy(message.data() + sizeof header, body, size);
        [[maybe_unused]] const ssize_t n = ::write(m_device, message.data(), message.size());
    }

    template <typename T>
    void replyWith(quint64 unique, const T &body) { reply(unique, 0, &body, sizeof body); }

    void serve()
    {
        std::vector<char> buffer(FUSE_MIN_READ_BUFFER + 128 * 1024);
        for (;;) {
            pollfd fds[2] = {{m_device, POLLIN, 0}, {m_stop, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            if (fds[1].revents)
                return;
            const ssize_t n = ::read(m_device, buffer.data(), buffer.size());
            if (n < ssize_t(sizeof(fuse_in_header))) {
                if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == ENOENT))
                    continue;
                return;
            }
            handle(*reinterpret_cast<const fuse_in_header *>(buffer.data()),
                   buffer.data() + sizeof(fuse_in_header));
        }
    }

    void handle(const fuse_in_header &in, const char *body)
    {
        switch (in.opcode) {
        case FUSE_INIT: {
            const auto &init = *reinterpret_cast<const fuse_init_in *>(body);
            fuse_init_out out{};
            out.major = FUSE_KERNEL_VERSION;
            out.minor = std::min<quint32>(init.minor, FUSE_KERNEL_MINOR_VERSION);
            out.max_readahead = init.max_readahead;
            out.max_write = 4096;
            replyWith(in.unique, out);
            return;
        }
        case FUSE_LOOKUP: {
            if (in.nodeid != Root)
                return reply(in.unique, ENOENT);
            for (const Entry &entry : kEntries) {
                if (std::strcmp(body, entry.name) != 0)
                    continue;
                fuse_entry_out out{};
                out.nodeid = entry.node;
                out.attr = attributes(entry.node);
                return replyWith(in.unique, out);
            }
            return reply(in.unique, ENOENT);
        }
        case FUSE_GETATTR: {
            fuse_attr_out out{};
            out.attr = attributes(in.nodeid);
            return replyWith(in.unique, out);
        }
        case FUSE_OPEN:
            if (in.nodeid == Locked)
                return reply(in.unique, EACCES);
            if (in.nodeid == Broken)
                ++m_opensOfBroken;
            [[fallthrough]];
        case FUSE_OPENDIR: {
            fuse_open_out out{};
            // Every read() reaches the server: no page cache answers in its place.
            out.open_flags = FOPEN_DIRECT_IO;
            return replyWith(in.unique, out);
        }
        case FUSE_READ:
            if (in.nodeid == Stuck) {
                ++m_waitingReads; // and no answer, ever
                return;
            }
            return reply(in.unique, EIO);
        case FUSE_READDIR:
            return reply(in.unique, 0); // an empty listing: the test never lists it
        case FUSE_RELEASE:
        case FUSE_RELEASEDIR:
        case FUSE_FLUSH:
        case FUSE_DESTROY:
            return reply(in.unique, 0);
        case FUSE_INTERRUPT:
            // Takes no answer itself; the request it names is answered if so asked.
            if (m_answerInterrupts)
                reply(reinterpret_cast<const fuse_interrupt_in *>(body)->unique, EINTR);
            return;
        case FUSE_FORGET:
        case FUSE_BATCH_FORGET:
            return; // these take no answer
        }
        reply(in.unique, ENOSYS);
    }

    QTemporaryDir m_dir;
    int m_device = -1;
    int m_stop = -1;
    bool m_mounted = false;
    bool m_answerInterrupts = false;
    std::thread m_server;
    std::atomic<int> m_waitingReads{0};
    std::atomic<int> m_opensOfBroken{0};
};
