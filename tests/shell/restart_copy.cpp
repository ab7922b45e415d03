// The program as the restart test runs it: the program's own start, with two
// additions. Each copy appends "<pid> started <company name>" to the file
// LUMI_RESTART_LOG names, the name read from the settings in its Data folder.
// A copy given an archive on its command line restores it at once, answering
// the file dialog and the closing message as a user would; the restore then
// starts the next copy (without arguments) and ends this one, slowly.
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QThread>
#include <QTimer>

#include "admin/Unit6.h"
#include "shell/ErrorGuard.h"
#include "shell/Forms.h"
#include "shell/ProgramRun.h"
#include "shell/Unit1.h"

namespace {

void Log(const QString& line) {
  QFile f(qEnvironmentVariable("LUMI_RESTART_LOG"));
  if (f.open(QIODevice::Append)) {
    f.write((QString::number(getpid()) + " " + line + "\n").toUtf8());
  }
}

// Answers the dialogs of the restore: the archive is chosen in the file
// dialog, the message that follows is closed with its only button.
void AnswerDialogs(const QString& archive) {
  auto* timer = new QTimer(qApp);
  QObject::connect(timer, &QTimer::timeout, [archive] {
    QWidget* m = QApplication::activeModalWidget();
    if (!m || !m->isVisible()) return;
    if (auto* edit = m->findChild<QLineEdit*>("fileNameEdit")) {
      edit->setText(archive);
      QMetaObject::invokeMethod(m, "accept");
    } else if (auto* ok = m->findChild<QAbstractButton*>("Bo"); ok && ok->isVisible()) {
      Log("message " + m->windowTitle());
      ok->click();
    }
  });
  timer->start(50);
}

}  // namespace

int main(int argc, char** argv) {
  TAplicatie app(argc, argv);
  const QStringList args = QCoreApplication::arguments();
  return RuleazaProgramul(app, [&args] {
    Log("started " + Form1()->CitesteStr_din_Ini("SETARI", "DENUMIRE"));
    if (args.size() < 2) return;
    const QString archive = args[1];
    QTimer::singleShot(200, [archive] {
      AnswerDialogs(archive);
      Form21()->ConvexBtn2Click();
      // This copy is slow to end: the next one starts while it is still
      // there, and must not take it for a copy already running.
      QThread::msleep(1500);
    });
  });
}
