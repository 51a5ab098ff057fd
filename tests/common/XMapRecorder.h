#pragma once

#include <QHash>
#include <QList>
#include <QProcess>
#include <QRect>

// Records, through xev, what happens to the root window's children on the test's X
// display: each top-level window created, moved or resized, mapped and unmapped, in
// the order the server did it. Unlike looking at the display now and then, it also
// sees a window that was mapped only for a moment.
class XMapRecorder
{
public:
    struct MappedWindow
    {
        quint64 id = 0;
        QRect geometry; // when it was mapped
        bool overrideRedirect = false; // popups: menus, tooltips, balloons
        int mappedAt = -1; // position in the server's sequence of events
        int unmappedAt = -1; // the first unmapping after that; -1 while still mapped
    };

    XMapRecorder() = default;
    ~XMapRecorder();
    XMapRecorder(const XMapRecorder &) = delete;
    XMapRecorder &operator=(const XMapRecorder &) = delete;

    // Starts xev and returns once it reports events.
    bool start();

    // Each mapping of a window since start(), in order, up to the moment of the call.
    QList<MappedWindow> mappedWindows();
    // Those of mappedWindows() that are no popups, of the given size.
    QList<MappedWindow> mappedWindows(const QSize &size);

private:
    // Waits until xev has reported a root property change made now, so that everything
    // before it has been read; false when it did not come in time.
    bool catchUp(int timeoutMs);
    void readEvents();
    void record(const QString &block);

    QProcess m_xev;
    QByteArray m_pending;
    int m_events = 0;
    int m_markers = 0;
    QList<MappedWindow> m_mapped;
    QHash<quint64, QRect> m_geometry;
};
