// One running copy: real program processes started against a private socket
// folder (TMPDIR), so neither parallel tests nor a copy in real use can meet
// them.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>

#include "admin/backup_archive.h"
#include "shell/Forms.h"
#include "shell/Globals.h"
#include "shell/SingleCopy.h"
#include "shell/Unit3.h"

namespace {

class CopieUnicaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sockets_.isValid() && bin_.isValid());
    vechiTmp_ = qgetenv("TMPDIR");
    qputenv("TMPDIR", sockets_.path().toUtf8());
    // A copy of the program in a folder of its own, so its Data folder is too.
    program_ = bin_.path() + "/lumicraft";
    ASSERT_TRUE(QFile::copy(LUMICRAFT_EXE, program_));
  }
  void TearDown() override {
    for (QProcess* p : pornite_) {
      if (p->state() != QProcess::NotRunning) {
        p->kill();
        p->waitForFinished(3000);
      }
      delete p;
    }
    qputenv("TMPDIR", vechiTmp_);
  }

  // The program in its folder, with `args`; `log`, when given, goes to it
  // as LUMI_RESTART_LOG.
  QProcess* Porneste(const QStringList& args = {}, const QString& log = {}) {
    auto* p = new QProcess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TMPDIR", sockets_.path());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    if (!log.isEmpty()) env.insert("LUMI_RESTART_LOG", log);
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(program_, args);
    EXPECT_TRUE(p->waitForStarted(5000));
    pornite_ << p;
    return p;
  }

  QString Socket(const QString& titlu) const {
    return sockets_.path() + "/" + CopieUnica::NumeSocket(titlu);
  }

  QTemporaryDir sockets_, bin_;
  QByteArray vechiTmp_;
  QString program_;
  QList<QProcess*> pornite_;
};

TEST_F(CopieUnicaTest, SecondStartEndsAndTheFirstRunsOn) {
  QProcess* prima = Porneste();
  ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(Socket(TitluProgram)); }, 10000));
  QProcess* adoua = Porneste();
  EXPECT_TRUE(adoua->waitForFinished(5000));
  EXPECT_EQ(adoua->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(adoua->exitCode(), 0);
  EXPECT_EQ(prima->state(), QProcess::Running);
  // The first copy goes on with its start-up.
  EXPECT_TRUE(QTest::qWaitFor([&] { return QDir(bin_.path() + "/Data").exists(); }, 5000));
}

TEST_F(CopieUnicaTest, SecondStartBringsTheRunningCopyForward) {
  CreeazaFerestrele();
  CopieUnica copie(TitluProgram);
  ASSERT_TRUE(copie.Asculta());
  QSignalSpy trezit(&copie, &CopieUnica::Trezita);
  Form3()->showMinimized();
  ASSERT_TRUE(Form3()->isMinimized());

  QProcess* adoua = Porneste();
  EXPECT_TRUE(QTest::qWaitFor([&] { return adoua->state() == QProcess::NotRunning; }, 5000));
  EXPECT_EQ(adoua->exitCode(), 0);
  EXPECT_TRUE(QTest::qWaitFor([&] { return trezit.count() == 1; }, 2000));
  EXPECT_FALSE(Form3()->isMinimized());
  EXPECT_TRUE(Form3()->isVisible());
  Form3()->hide();
  DistrugeFerestrele();
}

TEST_F(CopieUnicaTest, ADifferentTitleOrALeftoverSocketLetsACopyStart) {
  // A copy under another title (as after a restore renamed it) does not count.
  CopieUnica altul(TitluProgram + " vechi");
  ASSERT_TRUE(altul.Asculta());
  QProcess* p = Porneste();
  EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(Socket(TitluProgram)); }, 10000));
  EXPECT_EQ(p->state(), QProcess::Running);
  p->kill();
  p->waitForFinished(3000);

  // The killed copy left its socket file; the next start replaces it.
  ASSERT_TRUE(QFile::exists(Socket(TitluProgram)));
  QProcess* q = Porneste();
  QTest::qWait(1500);
  EXPECT_EQ(q->state(), QProcess::Running);
  CopieUnica sonda(TitluProgram);
  EXPECT_TRUE(sonda.TrezesteCopiaPornita());
}

// After a restore the program starts again: the new copy starts on the
// restored Data (it reads the restored settings), the old one ends, and the
// new one is not turned away as a second copy of the old.
TEST_F(CopieUnicaTest, RestoreRestartsTheProgramOnTheRestoredData) {
  QFile::remove(program_);
  ASSERT_TRUE(QFile::copy(RESTART_COPY_EXE, program_));
  const std::filesystem::path bin = bin_.path().toStdString();
  auto write = [](const std::filesystem::path& p, const std::string& bytes) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
  };
  write(bin / "Data" / "Lumicraft.ini", "[SETARI]\r\nDENUMIRE=SC VECHI SRL\r\n");
  write(bin / "Data" / "Vechi.dbf", "a table the archive lacks");
  QTemporaryDir other;
  const std::filesystem::path from = other.path().toStdString();
  write(from / "Data" / "Lumicraft.ini", "[SETARI]\r\nDENUMIRE=SC RESTAURAT SRL\r\n");
  write(from / "Data" / "Magazie.dbf", "the restored stock");
  lumi::archive::WriteArchive(from / "copie.rsv", lumi::archive::ListSourceFiles(from));

  const QString log = bin_.path() + "/restart.log";
  auto lines = [&] {
    QFile f(log);
    if (!f.open(QIODevice::ReadOnly)) return QStringList();
    return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
  };
  // The new copy is started by the old one, not by the test: it is ended
  // here however the test ends.
  struct EndTheNewCopy {
    std::function<QStringList()> lines;
    qint64 old = 0;
    ~EndTheNewCopy() {
      for (const QString& l : lines()) {
        const qint64 pid = l.section(' ', 0, 0).toLongLong();
        if (pid > 0 && pid != old && l.contains(" started "))
          ::kill(static_cast<pid_t>(pid), SIGKILL);
      }
    }
  } end{lines};
  QProcess* old = Porneste({QString::fromStdString((from / "copie.rsv").string())}, log);
  const qint64 oldPid = old->processId();
  end.old = oldPid;
  EXPECT_TRUE(old->waitForFinished(20000)) << "the old copy did not end";
  EXPECT_EQ(old->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(old->exitCode(), 0);

  ASSERT_TRUE(QTest::qWaitFor([&] { return lines().size() >= 3; }, 15000))
      << lines().join('|').toStdString();
  const QStringList seen = lines();
  ASSERT_EQ(seen.size(), 3) << seen.join('|').toStdString();
  const QString first = seen[0].section(' ', 0, 0), second = seen[2].section(' ', 0, 0);
  EXPECT_EQ(seen[0], first + " started SC VECHI SRL");
  EXPECT_EQ(seen[1], first + " message INFORMARE");
  EXPECT_EQ(seen[2], second + " started SC RESTAURAT SRL");
  EXPECT_NE(first, second);
  EXPECT_EQ(first.toLongLong(), oldPid);

  // The new copy runs on and answers a later start, on the restored files.
  const pid_t nou = static_cast<pid_t>(second.toLongLong());
  EXPECT_EQ(::kill(nou, 0), 0) << "the new copy is not running";
  EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(Socket(TitluProgram)); }, 5000));
  CopieUnica sonda(TitluProgram);
  EXPECT_TRUE(sonda.TrezesteCopiaPornita());
  EXPECT_TRUE(QFile::exists(bin_.path() + "/Data/Magazie.dbf"));
  EXPECT_FALSE(QFile::exists(bin_.path() + "/Data/Vechi.dbf"));
}

}  // namespace
