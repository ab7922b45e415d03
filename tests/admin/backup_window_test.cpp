// The backup window driven through the toolbar: saving (also over an older
// archive), restoring with the restart asked for, and the archives it refuses.
#include <signal.h>
#include <sys/resource.h>

#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>

#include "admin/Unit6.h"
#include "shell/Unit7.h"
#include "tests/admin/window_fixture.h"

namespace lumi::testing {
namespace {

using drive::child;

// The exact success texts; tests compare the final dialog against them whole.
constexpr const char* kSaved = "Salvare incheiata cu succes !";
constexpr const char* kRestored =
    "Restaurare incheiata cu succes !\r\nVa rog sa porniti programul din nou !";

// Each test starts from a shop whose Data holds a 90000-byte table, an empty memo file and a
// settings file, with the toolbar's unlocking switched on.
class Backup : public ShopWindows {
 protected:
  void SetUp() override {
    ShopWindows::SetUp();
    WriteFile(Data() / "Magazie.dbf", RandomBytes(90000, 11));
    WriteFile(Data() / "Gol.dbt", "");
    WriteFile(Data() / "Lumicraft.ini", "[SETARI]\r\nDENUMIRE=SC ACTUAL SRL\r\n");
    Form3()->SeteazaDeblocare(true);
  }

  // The "Salvare" button, with the dialogs it opens answered in order.
  std::unique_ptr<Dialogs> Open(std::vector<Act> steps) {
    // The answers are made ready before the click, so they are waiting when the first window
    // opens; the returned object records what each dialog showed.
    auto seen = std::make_unique<Dialogs>(std::move(steps));
    drive::clickOn(Form3(), "ToolButton4");
    return seen;
  }

  // In the backup window: press a button, with the dialogs it opens answered by `then`.
  static Act Click(const char* button) {
    // Only the pointer is captured, so the button name must outlive the act, as string literals
    // do.
    return [button](QWidget* d) { drive::clickOn(d, button); };
  }

  QString Path(const fs::path& p) { return QString::fromStdString(p.string()); }
  // A message without its line breaks and blanks, which the dialog places
  // where a long line wraps.
  static std::string Unwrapped(QString text) {
    // The blanks go too, so texts compare equal however the dialog broke them.
    return text.remove('\r').remove('\n').remove(' ').toStdString();
  }
};

TEST_F(Backup, SaveWritesEveryFileOfDataAndArhiva) {
  WriteFile(Root() / "Arhiva" / "2023.txt", "anul trecut");
  bool counterShown = false;
  // The answers are for the backup window, then the file chooser, then the closing message.
  const auto seen = Open({Click("ConvexBtn1"),
                          [&](QWidget* d) {
                            EXPECT_EQ(d->windowTitle(), "Unde salvam arhiva ?");
                            auto* fd = qobject_cast<QFileDialog*>(d);
                            ASSERT_NE(fd, nullptr);
                            EXPECT_EQ(fd->nameFilters(), QStringList{"Arhiva Lumicraft (*.rsv)"});
                            EXPECT_EQ(fd->defaultSuffix(), "rsv");
                            ChooseFile("copie")(d);  // the extension comes by itself
                          },
                          [&](QWidget* d) {
                            counterShown = !Contor()->isVisible();  // hidden again by now
                            Press("Bo")(d);
                          }});
  // Entry 0 is the backup window, entry 1 the file chooser and entry 2 the message.
  EXPECT_EQ((*seen)[0].objectName, "Form21");
  EXPECT_EQ((*seen)[2].title, "INFORMARE");
  EXPECT_EQ((*seen)[2].text, kSaved);
  EXPECT_TRUE(counterShown);
  EXPECT_FALSE(Form21()->isVisible());
  EXPECT_TRUE(Form21()->isEnabled());
  // After hiding, the counter keeps its last caption and ContorMax its step count: Data's three
  // files plus the Arhiva one.
  EXPECT_EQ(Contor()->Label1->text(), "Salvez starea actuala...");
  EXPECT_EQ(ContorMax, 4);

  // The relative name "copie" lands in the program's folder as copie.rsv.
  const auto members = archive::VerifyArchive(Root() / "copie.rsv");
  ASSERT_EQ(members.size(), 4u);
  // Data's files are listed first, so the Arhiva file is the last member, index 3.
  EXPECT_EQ(members[3].storedName, "Arhiva\\2023.txt");
  TempFolder out;
  archive::ExtractArchive(Root() / "copie.rsv", out.path());
  EXPECT_EQ(Snapshot(out.path() / "Data"), Snapshot(Data()));
  // The window keeps the list of the files it saved.
  EXPECT_EQ(Form21()->NumeFisiere.size(), 4);
  // The chooser may browse elsewhere, but the program's folder must be current again afterwards.
  EXPECT_EQ(QDir::currentPath(), CaleProgram);
}

// A link in Data is not followed into the archive, and the user is told.
TEST_F(Backup, SaveLeavesLinksOutAndSaysSo) {
  WriteFile(Root() / "secret.txt", "not the shop's");
  // The link points outside the shop's folders; the save must neither follow it nor store it.
  fs::create_symlink(Root() / "secret.txt", Data() / "legatura.txt");
  const auto seen = Open({Click("ConvexBtn1"), ChooseFile("copie"), Press("Bo")});
  EXPECT_EQ((*seen)[2].title, "INFORMARE");
  // The skipped path follows the success text, in native separators.
  EXPECT_EQ(Unwrapped((*seen)[2].text),
            Unwrapped(QString(kSaved) + "\r\nNu au fost salvate (nu sunt fisiere obisnuite): " +
                      QDir::toNativeSeparators(Path(Data() / "legatura.txt"))));
  for (const auto& m : archive::VerifyArchive(Root() / "copie.rsv")) {
    EXPECT_NE(m.storedName, "Data\\legatura.txt");
  }
}

TEST_F(Backup, SavingOverAnOlderArchiveAsksFirst) {
  // The old archive is also one of the files the save lists, since Arhiva is saved too.
  const fs::path old = Root() / "Arhiva" / "vechi.rsv";  // kept in the folder that is saved too
  WriteFile(old, "older backup");
  const QString name = QDir::toNativeSeparators(Path(old));

  bool stillOpen = false;
  // First round: answering Nu goes back to the backup window, which the test then closes with
  // Escape.
  auto seen = Open({Click("ConvexBtn1"), ChooseFile(Path(old)), Then(Press("Nu"), [&] {
                      stillOpen = Form21()->isVisible();
                      EscapeLater(Form21())();
                    })});
  // Entry 2 is now the overwrite question, naming the file in native separators.
  EXPECT_EQ((*seen)[2].title, "ATENTIONARE !");
  EXPECT_EQ((*seen)[2].text, "Vreti sa inlocuiti salvarea " + name + "?");
  EXPECT_TRUE(stillOpen);  // NU: nothing saved, the window stays
  EXPECT_EQ(ReadFile(old), "older backup");

  // Second round: with Da, the success message moves to entry 3.
  seen = Open({Click("ConvexBtn1"), ChooseFile(Path(old)), Press("Da"), Press("Bo")});
  EXPECT_EQ((*seen)[3].text, kSaved);
  const auto members = archive::VerifyArchive(old);
  // The replaced archive is not carried inside the new one.
  ASSERT_EQ(members.size(), 3u);
  // Every member comes from Data: the Arhiva folder held only the archive being replaced.
  for (const auto& m : members) EXPECT_TRUE(m.storedName.starts_with("Data\\")) << m.storedName;
}

TEST_F(Backup, RestoreReplacesDataAndAsksForTheRestart) {
  // An archive made in another installation, with an Arhiva member although
  // this one has no Arhiva folder.
  TempFolder other;
  WriteFile(other / "Data" / "Magazie.dbf", RandomBytes(70000, 12));
  WriteFile(other / "Data" / "Gol.dbt", "");
  WriteFile(other / "Arhiva" / "nota.txt", "din alta parte");
  archive::WriteArchive(other / "alta.rsv", archive::ListSourceFiles(other.path()));
  // This table is not in the archive, so the restore must delete it for the Snapshot comparison to
  // hold.
  WriteFile(Data() / "Plati.dbf", "a table the archive lacks");
  QDir::setCurrent(QString::fromStdString(other.path().string()));  // as if the dialogs browsed

  const auto seen = Open({Click("ConvexBtn2"),
                          [&](QWidget* d) {
                            EXPECT_EQ(d->windowTitle(), "Indicati salvarea precedenta");
                            EXPECT_EQ(qobject_cast<QFileDialog*>(d)->nameFilters(),
                                      QStringList{"Salvari Lumicraft (*.rsv)"});
                            ChooseFile(Path(other / "alta.rsv"))(d);
                          },
                          Press("Bo")});
  EXPECT_EQ((*seen)[2].title, "INFORMARE");
  EXPECT_EQ((*seen)[2].text, Lines(kRestored));
  EXPECT_EQ(Snapshot(Data()), Snapshot(other / "Data"));
  EXPECT_EQ(ReadFile(Root() / "Arhiva" / "nota.txt"), "din alta parte");
  EXPECT_EQ(Contor()->Label1->text(), "Restaurez baza de date...");
  // Exactly one restart is asked for, titled Restart, in the program's folder.
  EXPECT_EQ(reporniri_, 1);
  EXPECT_EQ(titluLaRepornire_, "Restart");
  EXPECT_EQ(folderLaRepornire_, CaleProgram);
}

// Here the archive sits inside the very folder it replaces, and it must survive next to the
// restored tables.
TEST_F(Backup, ArchiveKeptInsideDataRestoresAndStays) {
  TempFolder other;
  WriteFile(other / "Data" / "CapCom.dbf", RandomBytes(20000, 16));
  archive::WriteArchive(Data() / "aici.rsv", archive::ListSourceFiles(other.path()));
  const std::string archiveBytes = ReadFile(Data() / "aici.rsv");
  const auto seen = Open({Click("ConvexBtn2"), ChooseFile(Path(Data() / "aici.rsv")), Press("Bo")});
  EXPECT_EQ((*seen)[2].text, Lines(kRestored));
  auto expected = Snapshot(other / "Data");
  // Data must end up as the archive's tables plus the untouched archive itself.
  expected["aici.rsv"] = archiveBytes;
  EXPECT_EQ(Snapshot(Data()), expected);
}

TEST_F(Backup, DamagedArchivesLeaveDataExactlyAsItWas) {
  const std::string good = ArchiveBytes(
      {{"Data\\Magazie.dbf", RandomBytes(5000, 13)}, {"Data\\Plati.dbf", std::string(3000, 'p')}});
  std::string corrupted = good;
  // One byte is flipped inside compressed data, so only the checksum or the inflation can catch
  // it.
  corrupted[good.size() - 1500] = static_cast<char>(corrupted[good.size() - 1500] ^ 0x40);
  struct Case {
    const char* what;
    std::string bytes;
  };
  // Each of these archives must be refused before any file is touched; the last one differs only
  // in the case of the name.
  const std::vector<Case> cases = {
      {"truncated", good.substr(0, good.size() - 10)},
      {"corrupted", corrupted},
      {"wrong size", ArchiveBytes({{"Data\\Magazie.dbf", "abc", 4}})},
      {"climbs out", ArchiveBytes({{"Data\\Magazie.dbf", "ok"}, {"..\\afara.txt", "x"}})},
      {"empty file", ""},
      {"one name twice", ArchiveBytes({{"Data\\Magazie.dbf", "1"}, {"Data\\magazie.DBF", "2"}})},
  };
  // Data's contents before any attempt; after every refused archive they must be byte-for-byte the
  // same.
  const auto before = Snapshot(Data());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path file = Root() / "rea.rsv";
    WriteFile(file, c.bytes);
    bool stillOpen = false;
    const auto seen = Open({Click("ConvexBtn2"), ChooseFile(Path(file)), Then(Press("Bo"), [&] {
                              stillOpen = Form21()->isVisible();
                              EscapeLater(Form21())();
                            })});
    EXPECT_EQ((*seen)[2].title, "DEFECTIUNE !");
    EXPECT_TRUE((*seen)[2].text.contains("este deteriorata")) << (*seen)[2].text.toStdString();
    EXPECT_TRUE((*seen)[2].text.contains("Datele programului au ramas neschimbate."));
    EXPECT_TRUE(stillOpen);  // nothing happened: the window stays
    EXPECT_EQ(Snapshot(Data()), before);
    // The climbing name would land one folder above the root; nothing may appear there.
    EXPECT_FALSE(fs::exists(Root().parent_path() / "afara.txt"));
    EXPECT_EQ(reporniri_, 0);
  }
}

// Restoring an archive without a file of Data would leave the program with
// no tables at all: it is refused and nothing is touched.
TEST_F(Backup, ArchiveWithoutDataFilesIsRefused) {
  const auto before = Snapshot(Data());
  // One archive has no members at all, and the other holds only an Arhiva file; both are refused.
  for (const std::string& bytes : {ArchiveBytes({}), ArchiveBytes({{"Arhiva\\nota.txt", "n"}})}) {
    const fs::path file = Root() / "goala.rsv";
    WriteFile(file, bytes);
    const auto seen = Open(
        {Click("ConvexBtn2"), ChooseFile(Path(file)), Then(Press("Bo"), EscapeLater(Form21()))});
    EXPECT_EQ((*seen)[2].title, "DEFECTIUNE !");
    // The message is long enough to wrap, so it is compared unwrapped.
    EXPECT_EQ(Unwrapped((*seen)[2].text),
              Unwrapped("Salvarea " + QDir::toNativeSeparators(Path(file)) +
                        " nu contine niciun fisier al bazei de date; restaurarea ar sterge toate "
                        "datele programului.\r\nDatele programului au ramas neschimbate."));
    EXPECT_EQ(Snapshot(Data()), before);
    EXPECT_FALSE(fs::exists(Root() / "Arhiva" / "nota.txt"));
    EXPECT_EQ(reporniri_, 0);
  }
}

TEST_F(Backup, MissingArchiveIsReported) {
  const auto before = Snapshot(Data());
  const QString name = QDir::toNativeSeparators(Path(Root() / "nu-e.rsv"));
  const auto seen = Open({Click("ConvexBtn2"), ChooseFile(Path(Root() / "nu-e.rsv")),
                          Then(Press("Bo"), EscapeLater(Form21()))});
  // A missing file gets its own message rather than the damaged-archive one.
  EXPECT_EQ((*seen)[2].text, "Salvarea " + name + " nu exista !");
  EXPECT_EQ(Snapshot(Data()), before);
  EXPECT_EQ(reporniri_, 0);
}

TEST_F(Backup, CancelledDialogsAndEscapeChangeNothing) {
  // The current folder is moved away first, so the test can see whether the window sets it back.
  QDir::setCurrent(QDir::tempPath());
  Open({[](QWidget* d) {
    // Each chooser opened by the two buttons is cancelled with Escape, inside the backup window's
    // own answer.
    Dialogs cancel({Escape()});
    drive::clickOn(d, "ConvexBtn1");
    Dialogs cancelToo({Escape()});
    drive::clickOn(d, "ConvexBtn2");
    EXPECT_EQ(child<QStatusBar>(d, "StatusBar1")->currentMessage(), "ESC - Iesire");
    EXPECT_EQ(child<QPushButton>(d, "ConvexBtn1")->toolTip(), "Salveaza toate datele programului.");
    EXPECT_EQ(child<QPushButton>(d, "ConvexBtn2")->toolTip(),
              "Sterge toate datele programului si le inlocuieste cu o salvare anterioara.");
    Escape()(d);
  }});
  EXPECT_FALSE(Form21()->isVisible());
  EXPECT_EQ(QDir::currentPath(), CaleProgram);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(Root()))
    names.push_back(e.path().filename().string());
  // The root must hold only Data.
  EXPECT_EQ(names, std::vector<std::string>{"Data"});  // no archive, no scratch file
}

// Files may grow only this far while it is alive: the disk seems full past it.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    // Without ignoring SIGXFSZ, passing the limit would kill the whole test process; ignored, the
    // write just fails.
    signal(SIGXFSZ, SIG_IGN);
    // The current limits are kept so the destructor can restore them.
    getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  // Later tests get the old limit back even when an assertion ends the test early.
  ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }

 private:
  rlimit saved_{};
};

TEST_F(Backup, SaveFailingPartWayLeavesNoArchiveAndSaysSo) {
  WriteFile(Data() / "Mare.dbf", RandomBytes(400000, 14));
  std::unique_ptr<Dialogs> seen;
  {
    // The limit holds only while the save runs; the 400000 random bytes barely compress, so the
    // archive passes 200000 bytes.
    const FileSizeLimit limit(200000);
    seen = Open({Click("ConvexBtn1"), ChooseFile("plina"), Press("Bo")});
  }
  EXPECT_EQ((*seen)[2].title, "DEFECTIUNE !");
  EXPECT_TRUE((*seen)[2].text.startsWith("Salvarea nu a fost facuta !"));
  // Neither the archive nor its .part staging file may remain.
  EXPECT_FALSE(fs::exists(Root() / "plina.rsv"));
  EXPECT_FALSE(fs::exists(Root() / "plina.rsv.part"));
  // The window is enabled again after the failure.
  EXPECT_TRUE(Form21()->isEnabled());
}

TEST_F(Backup, RestoreFailingPartWayKeepsWholeFilesAndStillRestarts) {
  TempFolder other;
  WriteFile(other / "Data" / "Clienti.dbf", "mic");
  WriteFile(other / "Data" / "Comenzi.dbf", RandomBytes(400000, 15));
  archive::WriteArchive(other / "mare.rsv", archive::ListSourceFiles(other.path()));
  std::unique_ptr<Dialogs> seen;
  {
    // Comenzi.dbf alone is larger than the limit, so its extraction fails partway.
    const FileSizeLimit limit(200000);
    seen = Open({Click("ConvexBtn2"), ChooseFile(Path(other / "mare.rsv")), Press("Bo")});
  }
  EXPECT_EQ((*seen)[2].title, "DEFECTIUNE !");
  EXPECT_TRUE((*seen)[2].text.startsWith("Restaurarea nu s-a terminat !"));
  // Only what was written whole is there; the old tables are gone, as the restore began.
  const auto now = Snapshot(Data());
  // The table cut short is missing rather than half-written.
  EXPECT_FALSE(now.contains("Comenzi.dbf"));
  // The shop's own table is already gone, since the restore had begun clearing Data.
  EXPECT_FALSE(now.contains("Magazie.dbf"));
  // No staging entry is left under the root after the failure either.
  EXPECT_FALSE(fs::exists(Root() / ".lumi-restore"));
  // Data was already changed, so the restart is still asked for once.
  EXPECT_EQ(reporniri_, 1);
}

}  // namespace
}  // namespace lumi::testing
