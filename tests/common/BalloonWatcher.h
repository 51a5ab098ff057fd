#pragma once

#include <QList>
#include <QObject>
#include <QString>

// Records every tray balloon as it is shown, in order. On an XEmbed tray Qt draws a
// balloon itself, as a top-level widget of class QBalloonTip, and a new balloon takes
// the place of the one before: watching the show events sees them all.
class BalloonWatcher : public QObject
{
    Q_OBJECT

public:
    struct Balloon
    {
        QString title;
        QString text;
        bool hasIcon = false;

        // Equal when they say the same: title and text.
        bool operator==(const Balloon &other) const
        {
            return title == other.title && text == other.text;
        }
    };

    explicit BalloonWatcher(QObject *parent = nullptr);

    QList<Balloon> balloons() const { return m_balloons; }
    qsizetype count() const { return m_balloons.size(); }
    void clear() { m_balloons.clear(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QList<Balloon> m_balloons;
};

// "title: text", for QCOMPARE's messages.
char *toString(const BalloonWatcher::Balloon &balloon);
