#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace files {

// Names as the file system gives them (bytes), in the order the lists show them: ASCII
// letters without regard to case, ties by the raw bytes. A name becomes a QString only when
// it is asked for, so a list of 100,000 files decodes the rows it draws. The names point into
// blocks the list owns, so it can be moved but not copied.
class NameList
{
public:
    NameList() = default;
    NameList(NameList &&) = default;
    NameList &operator=(NameList &&) = default;
    NameList(const NameList &) = delete;
    NameList &operator=(const NameList &) = delete;

    qsizetype size() const { return qsizetype(m_names.size()); }
    bool isEmpty() const { return m_names.empty(); }
    // The name in row `row` (0 <= row < size()), as the user reads it (see FileNames.h).
    QString at(qsizetype row) const;
    QStringList toStringList() const;

private:
    friend class NameListBuilder;
    struct Name {
        const char *bytes;
        size_t length;
    };
    std::vector<std::vector<char>> m_blocks;
    std::vector<Name> m_names;
};

// Puts names into the lists' order as they come. They are gathered in runs; each full run
// is sorted and merged into the runs before it on a helper thread while the next one is
// gathered, so that a large folder's sort mostly overlaps with reading it and finish() has
// one run left to sort and merge.
class NameListBuilder
{
public:
    NameListBuilder();
    ~NameListBuilder();
    NameListBuilder(const NameListBuilder &) = delete;
    NameListBuilder &operator=(const NameListBuilder &) = delete;

    void append(const char *name, size_t length);
    void append(const QString &name);
    // The names in order; the builder is left empty.
    NameList finish();

private:
    struct Entry {
        quint64 key; // the first eight bytes with ASCII letters lower-cased, big-endian
        const char *name;
        size_t length;
    };
    // A function object rather than a function, so that the sorts inline it.
    struct Less {
        bool operator()(const Entry &a, const Entry &b) const;
    };
    class Sorter;

    // Blocks that are never reallocated: entries point into them from either thread, and
    // the finished list keeps them.
    std::vector<std::vector<char>> m_blocks;
    std::vector<Entry> m_run;
    std::unique_ptr<Sorter> m_sorter; // started with the first full run
};

} // namespace files
