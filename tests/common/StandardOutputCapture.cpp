/*
 * While an object lives, descriptor 1 leads into a pipe, and drain() moves what arrives there both
 * into a buffer and on to a duplicate of the old output. drain() runs from the event loop through
 * the notifier, and directly from lines() and the destructor, so a caller need not wait for
 * events. Text still in stdio's own buffer is invisible to the pipe, so stdout is flushed before
 * each switch and each read.
 */
#include "StandardOutputCapture.h"

#include <QSocketNotifier>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

StandardOutputCapture::StandardOutputCapture(QObject *parent)
    : QObject(parent)
{
    int ends[2];
    // Text buffered before the switch belongs to the old output; left unflushed, it would end up
    // in the pipe and count as captured.
    std::fflush(stdout);
    if (::pipe(ends) != 0)
        qFatal("StandardOutputCapture: no pipe");
    // The read end is made non-blocking because drain() reads until nothing is left: a blocking
    // read() would wait there for more.
    m_readEnd = ends[0];
    ::fcntl(m_readEnd, F_SETFL, ::fcntl(m_readEnd, F_GETFL) | O_NONBLOCK);
    m_savedOutput = ::dup(STDOUT_FILENO);
    ::dup2(ends[1], STDOUT_FILENO);
    ::close(ends[1]);
    // Read as it comes, so that the pipe never fills and blocks the writer.
    m_notifier = new QSocketNotifier(m_readEnd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &StandardOutputCapture::drain);
}

StandardOutputCapture::~StandardOutputCapture()
{
    std::fflush(stdout);
    ::dup2(m_savedOutput, STDOUT_FILENO);
    // Descriptor 1 is restored by now, but the pipe can still hold the text just flushed, so it is
    // emptied before the descriptors close.
    drain();
    ::close(m_savedOutput);
    ::close(m_readEnd);
}

namespace {

void writeAll(int fd, const char *data, ssize_t size)
{
    while (size > 0) {
        // write() may take fewer bytes than asked, so the loop goes on from where it stopped.
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written <= 0)
            return;
        data += written;
        size -= written;
    }
}

} // namespace

void StandardOutputCapture::drain()
{
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(m_readEnd, buffer, sizeof buffer)) > 0) {
        m_captured.append(buffer, qsizetype(n));
        writeAll(m_savedOutput, buffer, n);
    }
}

QStringList StandardOutputCapture::lines()
{
    std::fflush(stdout);
    drain();
    // With nothing captured, split() still gives one empty element, so removeLast() has something
    // to remove.
    QStringList lines = QString::fromUtf8(m_captured).split(QLatin1Char('\n'));
    lines.removeLast(); // what follows the last line end is not a whole line yet
    return lines;
}

QStringList StandardOutputCapture::linesStartingWith(const QString &prefix)
{
    QStringList matching;
    for (const QString &line : lines()) {
        if (line.startsWith(prefix))
            matching.append(line);
    }
    return matching;
}
