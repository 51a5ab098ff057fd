#include "SaveDialogDriver.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

SaveDialogDriver::SaveDialogDriver(QObject *parent)
    : QObject(parent)
{
    // The dialogs run their own event loops inside the code under test: look from a timer.
    connect(&m_timer, &QTimer::timeout, this, &SaveDialogDriver::look);
    m_timer.start(20);
}

void SaveDialogDriver::saveAs(const QString &path)
{
    m_answers.append({Answer::SaveAs, path});
}

void SaveDialogDriver::saveInto(const QString &directory)
{
    m_answers.append({Answer::SaveInto, directory});
}

void SaveDialogDriver::cancel()
{
    m_answers.append({Answer::Cancel, QString()});
}

void SaveDialogDriver::look()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (auto *box = qobject_cast<QMessageBox *>(modal)) {
        confirmOverwrite(box);
    } else if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
        if (dialog != m_current && dialog->isVisible())
            answer(dialog);
    }
}

void SaveDialogDriver::answer(QFileDialog *dialog)
{
    m_current = dialog;
    auto *fileNameEdit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    Seen seen{dialog->windowTitle(), fileNameEdit ? fileNameEdit->text() : QString(),
              dialog->nameFilters(), dialog->directory().canonicalPath()};
    seen.answered = !m_answers.isEmpty();
    m_seen.append(seen);

    auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    const Answer answer = m_answers.isEmpty() ? Answer{Answer::Cancel, QString()} : m_answers.takeFirst();
    if (answer.kind == Answer::Cancel || !fileNameEdit || !buttons) {
        dialog->reject();
        return;
    }
    fileNameEdit->setText(answer.kind == Answer::SaveAs ? answer.path
                                                        : answer.path + QLatin1Char('/') + seen.fileName);
    // Pressed from a timer of its own: a question it raises runs a modal loop of its own,
    // in which this one's timer has to fire again.
    QTimer::singleShot(0, dialog, [this, dialog, seen = m_seen.size() - 1] { pressSave(dialog, seen); });
}

void SaveDialogDriver::pressSave(QFileDialog *dialog, qsizetype seen)
{
    auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    QPushButton *save = buttons->button(QDialogButtonBox::Save);
    if (save && save->isEnabled())
        save->click();
    // Still open: the dialog took the path for a folder to go to, or the answer was No.
    if (dialog->isVisible()) {
        m_seen[seen].keptOpen = true;
        dialog->reject();
    }
}

void SaveDialogDriver::confirmOverwrite(QMessageBox *box)
{
    if (!m_seen.isEmpty())
        m_seen.last().askedToOverwrite = true;
    if (QAbstractButton *yes = box->button(QMessageBox::Yes))
        yes->click();
    else
        box->reject();
}
