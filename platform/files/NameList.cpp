#include "NameList.h"

#include "text/FileNames.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

namespace files {

namespace {

// About 4 ms of reading a large folder at a time: long enough that handing a run over costs
// little, short enough that the last run's sort is short.
constexpr size_t kRunLength = 8192;
// Below the allocator's mmap threshold, so that a small folder's pass takes no fresh pages.
constexpr size_t kBlockSize = 64 * 1024;

unsigned char foldAscii(unsigned char c)
{
    return unsigned(c - 'A') < 26u ? c + ('a' - 'A') : c;
}

// Room for n elements, growing by doubling so that a vector that keeps growing is seldom
// moved.
template <typename T>
void resizeForMore(std::vector<T> &v, size_t n)
{
    if (v.capacity() < n)
        v.reserve(std::max(n, 2 * v.capacity()));
    v.resize(n);
}

} // namespace

QString NameList::at(qsizetype row) const
{
    const Name &name = m_names[size_t(row)];
    return text::decodeFileName(QByteArrayView(name.bytes, qsizetype(name.length)));
}

QStringList NameList::toStringList() const
{
    QStringList names;
    names.reserve(size());
    for (qsizetype row = 0; row < size(); ++row)
        names.append(at(row));
    return names;
}

// The helper thread: sorts each run it is given and merges it into those before.
class NameListBuilder::Sorter
{
public:
    Sorter() : m_thread([this] { work(); }) {}
    ~Sorter()
    {
        if (m_thread.joinable())
            finish();
    }

    void add(std::vector<Entry> run)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_queue.push_back(std::move(run));
        }
        m_wake.notify_one();
    }

    // The runs given so far, in one sorted run.
    std::vector<Entry> finish()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_one();
        m_thread.join();
        return std::move(m_merged);
    }

private:
    void work()
    {
        std::vector<Entry> scratch;
        for (;;) {
            std::vector<Entry> run;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return m_done || !m_queue.empty(); });
                if (m_queue.empty())
                    return;
                run = std::move(m_queue.front());
                m_queue.pop_front();
            }
            std::sort(run.begin(), run.end(), Less());
            resizeForMore(scratch, m_merged.size() + run.size());
            std::merge(m_merged.begin(), m_merged.end(), run.begin(), run.end(), scratch.begin(),
                       Less());
            m_merged.swap(scratch);
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::vector<Entry>> m_queue;
    bool m_done = false;
    std::vector<Entry> m_merged; // the thread's own until it is joined
    std::thread m_thread;
};

NameListBuilder::NameListBuilder() = default;
NameListBuilder::~NameListBuilder() = default;

void NameListBuilder::append(const char *name, size_t length)
{
    if (m_blocks.empty() || m_blocks.back().capacity() - m_blocks.back().size() < length)
        m_blocks.emplace_back().reserve(std::max(kBlockSize, length));
    std::vector<char> &block = m_blocks.back();
    const char *stored = block.data() + block.size();
    block.insert(block.end(), name, name + length);

    quint64 key = 0;
    for (size_t i = 0; i < 8; ++i)
        key = key << 8 | (i < length ? foldAscii(static_cast<unsigned char>(name[i])) : 0);
    // Runs after the first are full ones: a large folder.
    if (m_run.empty() && m_sorter)
        m_run.reserve(kRunLength);
    m_run.push_back({key, stored, length});
    if (m_run.size() == kRunLength) {
        if (!m_sorter)
            m_sorter = std::make_unique<Sorter>();
        m_sorter->add(std::exchange(m_run, {}));
    }
}

void NameListBuilder::append(const QString &name)
{
    const QByteArray bytes = name.toUtf8();
    append(bytes.constData(), size_t(bytes.size()));
}

// The order strcasecmp gives in a UTF-8 locale, then the raw bytes. The key settles most
// pairs with one comparison; names only compare further when their first eight bytes agree.
bool NameListBuilder::Less::operator()(const Entry &a, const Entry &b) const
{
    if (a.key != b.key)
        return a.key < b.key;
    const auto *x = reinterpret_cast<const unsigned char *>(a.name);
    const auto *y = reinterpret_cast<const unsigned char *>(b.name);
    const size_t common = std::min(a.length, b.length);
    for (size_t i = 8; i < common; ++i) {
        const unsigned char fx = foldAscii(x[i]), fy = foldAscii(y[i]);
        if (fx != fy)
            return fx < fy;
    }
    if (a.length != b.length)
        return a.length < b.length;
    return std::memcmp(x, y, a.length) < 0;
}

NameList NameListBuilder::finish()
{
    std::sort(m_run.begin(), m_run.end(), Less());
    std::vector<Entry> before;
    if (m_sorter) {
        before = m_sorter->finish();
        m_sorter.reset();
    }

    // The last run merged with those before, straight into the list.
    NameList list;
    list.m_names.reserve(before.size() + m_run.size());
    auto a = before.cbegin(), b = m_run.cbegin();
    while (a != before.cend() || b != m_run.cend()) {
        const bool fromRun = a == before.cend() || (b != m_run.cend() && Less()(*b, *a));
        const Entry &next = fromRun ? *b++ : *a++;
        list.m_names.push_back({next.name, next.length});
    }
    list.m_blocks = std::move(m_blocks);
    m_blocks = {};
    m_run = {};
    return list;
}

} // namespace files
