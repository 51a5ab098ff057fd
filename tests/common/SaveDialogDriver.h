#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

class QFileDialog;
class QMessageBox;

// Answers the application's modal file dialogs in turn, as a user would: types a path
// into the file name box and presses Save (and "Yes" when asked to overwrite), or
// presses Cancel. What each dialog showed when it opened is kept. A dialog that comes
// with no answer queued, or that Save does not close, is cancelled, so that a test
// fails instead of hanging.
class SaveDialogDriver : public QObject
{
    Q_OBJECT

public:
    struct Seen
    {
        QString caption;
        QString fileName; // the text of the file name box
        QStringList nameFilters;
        QString directory; // the folder it opened in, symbolic links resolved
        bool answered = false; // false: came with no answer queued
        bool askedToOverwrite = false;
        bool keptOpen = false; // Save did not close it
    };

    explicit SaveDialogDriver(QObject *parent = nullptr);

    // Type `path` and save.
    void saveAs(const QString &path);
    // Type `directory`, "/" and the pre-filled name, and save: the suggested name kept.
    void saveInto(const QString &directory);
    void cancel();

    QList<Seen> seen() const { return m_seen; }
    qsizetype count() const { return m_seen.size(); }

private:
    struct Answer
    {
        enum Kind { SaveAs, SaveInto, Cancel } kind;
        QString path;
    };

    void look();
    void answer(QFileDialog *dialog);
    void pressSave(QFileDialog *dialog, qsizetype seen);
    void confirmOverwrite(QMessageBox *box);

    QTimer m_timer;
    QList<Answer> m_answers;
    QList<Seen> m_seen;
    QPointer<QFileDialog> m_current;
};
