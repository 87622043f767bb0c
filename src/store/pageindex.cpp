#include "store/pageindex.h"

#include "store/localstore.h"

#include <QDir>
#include <QFile>
#include <mutex>

namespace {

// The name line of a page directory's revision log, or an empty text.
QString loggedPageName(const QString &directory)
{
    QFile log(directory + QStringLiteral("/log"));
    if (!log.open(QIODevice::ReadOnly))
        return QString();
    log.readLine();
    log.readLine();
    QByteArray name = log.readLine();
    if (name.endsWith('\n'))
        name.chop(1);
    return QString::fromUtf8(name);
}

} // namespace

PageIndex::PageIndex(const LocalStore &files) : files(files)
{
}

QStringList PageIndex::names() const
{
    std::lock_guard<std::mutex> locker(mutex);
    if (!scanned)
        scan();
    if (!listCurrent) {
        list.clear();
        list.reserve(qsizetype(pages.size()));
        for (const auto &page : pages)
            list << page.second;
        listCurrent = true;
    }
    return list;
}

void PageIndex::refresh(const QString &directoryName)
{
    std::lock_guard<std::mutex> locker(mutex);
    if (!scanned)
        return;
    const QString name = servedName(directoryName);
    const auto known = pages.find(directoryName);
    if (name.isEmpty()) {
        if (known == pages.end())
            return;
        pages.erase(known);
    } else if (known == pages.end()) {
        pages.emplace(directoryName, name);
    } else if (known->second != name) {
        known->second = name;
    } else {
        return;
    }
    listCurrent = false;
}

void PageIndex::forget()
{
    std::lock_guard<std::mutex> locker(mutex);
    pages.clear();
    list.clear();
    scanned = false;
    listCurrent = false;
}

// The page served from the directory under the name its log gives, or an empty text. A
// log can outlive its page there: stores written before companions were moved on their
// own hold trashed directories whose log still names the page as it was before the delete.
QString PageIndex::servedName(const QString &directoryName) const
{
    const QString directory = QDir(files.dataDirectory()).filePath(directoryName);
    const QString name = loggedPageName(directory);
    if (name.isEmpty())
        return QString();
    const QString mainPath = files.localPath(name, PathOnly);
    const bool served = QDir::cleanPath(mainPath) == QDir::cleanPath(directory + QStringLiteral("/main"))
                        && QFile::exists(mainPath);
    return served ? name : QString();
}

void PageIndex::scan() const
{
    const QDir data(files.dataDirectory());
    const QStringList directories = data.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &directory : directories) {
        const QString name = servedName(directory);
        if (!name.isEmpty())
            pages.emplace(directory, name);
    }
    scanned = true;
    listCurrent = false;
}
