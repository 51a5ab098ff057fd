/*
 * Text from a running xev gathers in m_pending, is cut into one block per event and turned into a
 * list of mappings. Since xev reports with a delay, catchUp() changes a root property and reads
 * until that change appears, which shows that earlier events have arrived. start() uses this to
 * learn that xev is listening, and readEvents() to be up to date before it parses. start() must
 * have succeeded before mappedWindows() can tell anything.
 */
#include "XMapRecorder.h"

#include <QDeadlineTimer>
#include <QRegularExpression>

#include <optional>

namespace {

QString markerAtom(int number)
{
    return QStringLiteral("_ULVO_XMAPRECORDER_%1").arg(number);
}

// Sets a property on the root window; xev reports the change once it listens.
void touchRootProperty(const QString &atom)
{
    // execute() returns once xprop has ended, so the request is made before catchUp() starts to
    // read.
    QProcess::execute(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("-f"), atom,
                                                QStringLiteral("32c"), QStringLiteral("-set"), atom,
                                                QStringLiteral("1")});
}

quint64 windowOf(const QString &block)
{
    // "parent 0x50d, window 0x600034" (CreateNotify) or "event 0x50d, window 0x600034".
    static const QRegularExpression window(QStringLiteral("(?:event|parent) 0x[0-9a-f]+, window (0x[0-9a-f]+)"));
    return window.match(block).captured(1).toULongLong(nullptr, 16);
}

// "(10,20), width 300, height 200" becomes QRect(10, 20, 300, 200). A block without such text
// gives nullopt, so record() keeps the geometry it knew.
std::optional<QRect> geometryOf(const QString &block)
{
    static const QRegularExpression geometry(QStringLiteral("\\((-?\\d+),(-?\\d+)\\), width (\\d+), height (\\d+)"));
    const QRegularExpressionMatch match = geometry.match(block);
    if (!match.hasMatch())
        return std::nullopt;
    return QRect(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt(),
                 match.captured(4).toInt());
}

} // namespace

XMapRecorder::~XMapRecorder()
{
    // xev runs until it is stopped, so it is killed and waited for before the QProcess goes away.
    if (m_xev.state() != QProcess::NotRunning) {
        m_xev.kill();
        m_xev.waitForFinished(5000);
    }
}

bool XMapRecorder::start()
{
    m_xev.start(QStringLiteral("xev"), {QStringLiteral("-root"), QStringLiteral("-event"),
                                        QStringLiteral("substructure"), QStringLiteral("-event"),
                                        QStringLiteral("property")});
    if (!m_xev.waitForStarted(10000))
        return false;
    // xev needs a moment before it listens: until then a marker goes unseen.
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        // Each try sets a new marker, as one set before xev listened is not reported later.
        if (catchUp(200)) {
            // What was read while starting up is dropped, so the record begins here.
            m_pending.clear();
            return true;
        }
    }
    return false;
}

bool XMapRecorder::catchUp(int timeoutMs)
{
    // The number makes each marker new, since an old one may still lie in m_pending. The brackets,
    // which xev prints around the atom's name, keep number 1 from matching inside number 12.
    const QByteArray marker = '(' + markerAtom(++m_markers).toLatin1() + ')';
    touchRootProperty(markerAtom(m_markers));
    const QDeadlineTimer deadline(timeoutMs);
    while (!m_pending.contains(marker)) {
        // Gives up at once when xev has died, as no more text can come.
        if (deadline.hasExpired() || m_xev.state() != QProcess::Running)
            return false;
        m_xev.waitForReadyRead(int(qMin<qint64>(50, deadline.remainingTime())));
        m_pending += m_xev.readAllStandardOutput();
    }
    return true;
}

QList<XMapRecorder::MappedWindow> XMapRecorder::mappedWindows()
{
    readEvents();
    return m_mapped;
}

QList<XMapRecorder::MappedWindow> XMapRecorder::mappedWindows(const QSize &size)
{
    QList<MappedWindow> result;
    for (const MappedWindow &window : mappedWindows()) {
        if (!window.overrideRedirect && window.geometry.size() == size)
            result.append(window);
    }
    return result;
}

void XMapRecorder::readEvents()
{
    // xev starts each event with an empty line, so the last one it wrote is known to be
    // whole only once another follows: the marker's.
    catchUp(5000);
    qsizetype end;
    // An incomplete last block stays in m_pending for the next call.
    while ((end = m_pending.indexOf("\n\n")) >= 0) {
        const QString block = QString::fromLatin1(m_pending.left(end)).trimmed();
        m_pending.remove(0, end + 2);
        // Synthetic events were sent by another client, not produced by the server, and would
        // distort the order.
        if (!block.isEmpty() && !block.contains(QLatin1String("synthetic YES")))
            record(block);
    }
}

void XMapRecorder::record(const QString &block)
{
    // Counts every block, the markers' property changes included, so positions give an order but
    // are not consecutive.
    const int index = m_events++;
    const quint64 window = windowOf(block);
    if (block.startsWith(QLatin1String("CreateNotify")) || block.startsWith(QLatin1String("ConfigureNotify"))) {
        if (const std::optional<QRect> geometry = geometryOf(block))
            m_geometry.insert(window, *geometry);
    } else if (block.startsWith(QLatin1String("MapNotify"))) {
        // MapNotify carries no geometry, so the last one seen is used; it is a null rectangle if
        // the window was neither created nor configured since start().
        m_mapped.append({window, m_geometry.value(window), block.contains(QLatin1String("override YES")),
                         index, -1});
    } else if (block.startsWith(QLatin1String("UnmapNotify"))) {
        // Searches from the newest mapping back for one still open. A window mapped at 3 and 8 and
        // unmapped at 5 and 9 gets 5 on the first entry and 9 on the second.
        for (auto it = m_mapped.rbegin(); it != m_mapped.rend(); ++it) {
            if (it->id == window && it->unmappedAt < 0) {
                it->unmappedAt = index;
                break;
            }
        }
    }
}
