// The window's own parts driven through Qt's test support on the offscreen
// platform: drops, the open page, the control strip and the slide list, and
// what the learner's settings remember.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUrl>
#include <QtTest>

#include "app/MainUnit.h"
#include "app/UOpenPage.h"
#include "app/UResultsDialog.h"
#include "app/USettings.h"
#include "app/USlideList.h"
#include "model/UMovie.h"
#include "model/UMovieSlide.h"
#include "tools/UMovieWriter.h"
#include "tools/USampleMovies.h"

Q_DECLARE_METATYPE(TSessionAnswer)
Q_DECLARE_METATYPE(TStopResult)

namespace {

// One slide in one colour, w x h.
tvw::TMovieWriter MovieOfSize(uint16_t w, uint16_t h, uint32_t rgb = 0x102030) {
  tvw::WHeader header;
  header.Width = w, header.Height = h;
  tvw::TMovieWriter m(header);
  tvw::WSlide sl;
  sl.CountFrames = 100000;
  sl.Kind = MSK_PackedImage;
  sl.Image = tvw::PackedSolid24(w, h, rgb);
  m.AddSlide(sl);
  return m;
}

void WriteBytes(const QString& file, const tvw::Bytes& bytes) {
  QFile f(file);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
}

TStartOptions MovieNamed(const QString& file) {
  TStartOptions o;
  o.MovieFile = file.toStdString();
  o.Scale = 1;
  return o;
}

// Drags the files onto the window and drops them there; true when the
// window took the drag.
bool Drop(TMainForm& form, const QList<QUrl>& urls) {
  QMimeData data;
  data.setUrls(urls);
  const QPoint at(10, 10);
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&form, &enter);
  if (!enter.isAccepted()) return false;
  QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&form, &drop);
  return drop.isAccepted();
}

int32_t MovieWidth(TMainForm& form) {
  TPlayer& p = form.Host().Player();
  return p.Initialized() ? p.WidthTotal() : 0;
}

// Counts the mouse events the window itself receives.
class TMouseCounter : public QObject {
 public:
  explicit TMouseCounter(QObject* target) : FrTarget(target) { target->installEventFilter(this); }
  int Count = 0;

 protected:
  bool eventFilter(QObject* obj, QEvent* e) override {
    if (obj == FrTarget && (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonRelease ||
                            e->type() == QEvent::MouseButtonDblClick || e->type() == QEvent::MouseMove))
      ++Count;
    return false;
  }

 private:
  QObject* FrTarget;
};

TResultsDialog* ShownResults() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String("Results") && w->isVisible()) return static_cast<TResultsDialog*>(w);
  return nullptr;
}

QRgb Centre(const QImage& image) { return image.pixel(image.width() / 2, image.height() / 2) & 0xFFFFFF; }

}  // namespace

class TWindowParts : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    UserSettings()->clear();
    // The tests below start from a window of the movie alone; the strip a
    // first run shows is tested on its own.
    SetControlStripOn(false);
    // A folder of its own for each test: a movie.udm left there would play.
    FrDir = std::make_unique<QTemporaryDir>();
    QVERIFY(FrDir->isValid());
    QDir::setCurrent(FrDir->path());
    tvw::KeysMovie().WriteFile(Path("keys.udm").toStdString());
    WriteBytes(Path("small.udm"), MovieOfSize(64, 48).Finish());
    tvw::SampleMovie().WriteFile(Path("skin.udm").toStdString());
  }

  // Each stop point once, in the order of the slides: right when answered
  // right at last, with the answers it took until then.
  void stopResultsFollowTheAnswers_data() {
    using A = TSessionAnswer;
    using S = TStopResult;
    QTest::addColumn<std::vector<A>>("answers");
    QTest::addColumn<std::vector<S>>("stops");
    QTest::newRow("none") << std::vector<A>{} << std::vector<S>{};
    QTest::newRow("right at once") << std::vector<A>{{5, true, 10, 1, 0}} << std::vector<S>{{0, 5, true, 1}};
    QTest::newRow("wrong twice, then right") << std::vector<A>{{5, false, 10, 0, 2}, {5, false, 20, 0, 2}, {5, true, 30, 1, 2}}
                                               << std::vector<S>{{2, 5, true, 3}};
    QTest::newRow("answers after the right one") << std::vector<A>{{5, true, 10, 1, 0}, {5, false, 20, 0, 0}}
                                                   << std::vector<S>{{0, 5, true, 1}};
    QTest::newRow("never right") << std::vector<A>{{5, false, 10, 0, 0}, {5, false, 20, 0, 0}}
                                   << std::vector<S>{{0, 5, false, 2}};
    // Handles are numbered per slide: the same handle on two slides is two stops.
    QTest::newRow("one handle, two slides") << std::vector<A>{{5, false, 10, 0, 0}, {5, true, 20, 1, 1}}
                                              << std::vector<S>{{0, 5, false, 1}, {1, 5, true, 1}};
    // Gone back to an earlier slide: it is listed first.
    QTest::newRow("slide order") << std::vector<A>{{7, true, 10, 1, 3}, {4, false, 20, 0, 1}, {9, true, 30, 1, 1}}
                                   << std::vector<S>{{1, 4, false, 1}, {1, 9, true, 1}, {3, 7, true, 1}};
  }
  void stopResultsFollowTheAnswers() {
    QFETCH(std::vector<TSessionAnswer>, answers);
    QFETCH(std::vector<TStopResult>, stops);
    QVERIFY(StopResults(answers) == stops);
  }

  // However many stop points, the results window stays within the screen's
  // free area with its frame, and its buttons are inside it.
  void resultsAreNeverCut_data() {
    QTest::addColumn<int>("count");
    QTest::newRow("a few") << 3;
    QTest::newRow("hundreds") << 400;
  }
  void resultsAreNeverCut() {
    QFETCH(int, count);
    WriteBytes(Path("big.udm"), MovieOfSize(600, 400).Finish());
    TMainForm form(MovieNamed(Path("big.udm")), QString());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    std::vector<TStopResult> stops;
    for (int i = 0; i < count; ++i) stops.push_back({i, uint32_t(i), i % 2 == 0, 1 + i % 3});
    TResultsText text;
    text.Title = "Results", text.Heading = "Test result", text.Score = "Score: 1", text.TimeSpent = "0:10";
    text.Button = "Close";
    TResultsDialog dialog(&form);
    dialog.SetResults(text, 5, stops);
    dialog.ShowBeside(form);
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QRect area = form.screen()->availableGeometry();
    QVERIFY2(area.contains(dialog.frameGeometry()),
             qPrintable(QStringLiteral("%1,%2 %3x%4").arg(dialog.x()).arg(dialog.y()).arg(dialog.width()).arg(dialog.height())));
    for (const char* name : {"TryAgain", "Close"}) {
      auto* button = dialog.findChild<QPushButton*>(QLatin1String(name));
      QVERIFY(button && button->isVisible());
      QVERIFY(dialog.rect().contains(QRect(button->mapTo(&dialog, QPoint(0, 0)), button->size())));
    }
    auto* table = dialog.findChild<QTableWidget*>(QStringLiteral("ResultsStops"));
    QCOMPARE(table->rowCount(), count);
    QCOMPARE(table->item(0, 0)->text(), QStringLiteral("1"));
    QCOMPARE(table->item(1, 1)->text(), QStringLiteral("Wrong"));
    QCOMPARE(table->item(2, 2)->text(), QStringLiteral("3"));
    QVERIFY(dialog.findChild<QLabel*>(QStringLiteral("ResultsBody"))->text().contains(QStringLiteral("Pass mark: 5")));
  }

  // Try again plays the movie from its first slide with a fresh session;
  // the results file then holds that session and the number of tries.
  void tryAgainStartsAfresh() {
    tvw::ScoredEndMovie().WriteFile(Path("scored.udm").toStdString());
    TStartOptions options = MovieNamed(Path("scored.udm"));
    options.ResultsFile = Path("results.json").toStdString();
    auto form = std::make_unique<TMainForm>(options, QString());
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QTRY_VERIFY_WITH_TIMEOUT(ShownResults() != nullptr, 30000);
    QVERIFY(form->Host().Session().Ended());
    const QRect place = form->geometry();
    auto* again = ShownResults()->findChild<QPushButton*>(QStringLiteral("TryAgain"));
    QVERIFY(again);
    again->click();
    QTRY_VERIFY(!form->Host().Session().Ended());
    QVERIFY(ShownResults() == nullptr);
    QTRY_COMPARE(form->Host().Player().IndexOfVisibleSlide(), 0);
    QCOMPARE(form->geometry(), place);
    QVERIFY(!QFile::exists(Path("results.json")));
    form->close();
    QFile f(Path("results.json"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QJsonObject r = QJsonDocument::fromJson(f.readAll()).object();
    QCOMPARE(r["tries"].toInt(), 2);
    QCOMPARE(r["finished"].toBool(), false);
    QCOMPARE(r["slide"].toInt(), 0);
  }

  void dropOpens_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<int>("width");  // of the movie that plays after the drop
    QTest::newRow("a movie") << "small.udm" << true << 64;
    QTest::newRow("a packed tutorial") << "lesson" << true << 90;
    QTest::newRow("a movie by its signature, any name") << "small.movie" << true << 64;
    QTest::newRow("a text") << "notes.txt" << false << 200;
    QTest::newRow("a folder") << "folder" << false << 200;
    QTest::newRow("a file that is gone") << "gone.udm" << false << 200;
  }
  void dropOpens() {
    QFETCH(QString, file);
    QFETCH(bool, taken);
    QFETCH(int, width);
    tvw::Bytes exe(1002, 0x90);
    WriteBytes(Path("lesson"), tvw::AppendToExecutable(exe, MovieOfSize(90, 30)));
    WriteBytes(Path("small.movie"), MovieOfSize(64, 48).Finish());
    WriteBytes(Path("notes.txt"), tvw::Bytes(300, 'x'));
    QDir(FrDir->path()).mkdir("folder");
    // While a movie plays: the one dropped replaces it.
    TMainForm form(MovieNamed(Path("keys.udm")), QString());
    form.show();
    QCOMPARE(MovieWidth(form), 200);
    QCOMPARE(Drop(form, {QUrl::fromLocalFile(Path(file))}), taken);
    QTRY_COMPARE(MovieWidth(form), width);
    QVERIFY(form.Host().Player().Playing());
    if (taken) QCOMPARE(RecentFiles().value(0), Path(file));
  }

  // A movie dragged over the window puts a frame round it until the drag
  // leaves; anything else puts none.
  void dragShowsWhereItWillDrop_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("marked");
    QTest::newRow("a movie") << "small.udm" << true;
    QTest::newRow("a text") << "notes.txt" << false;
  }
  void dragShowsWhereItWillDrop() {
    QFETCH(QString, file);
    QFETCH(bool, marked);
    WriteBytes(Path("notes.txt"), tvw::Bytes(300, 'x'));
    TMainForm form(MovieNamed(Path("keys.udm")), QString());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QRgb highlight = form.palette().color(QPalette::Highlight).rgb() & 0xFFFFFF;
    const QPoint edge(1, form.height() / 2);
    const auto edgeColour = [&] { return form.grab().toImage().pixel(edge) & 0xFFFFFF; };
    QVERIFY(edgeColour() != highlight);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(Path(file))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &enter);
    QCOMPARE(form.DropMarked(), marked);
    QCOMPARE(edgeColour() == highlight, marked);
    QDragLeaveEvent leave;
    QApplication::sendEvent(&form, &leave);
    QVERIFY(!form.DropMarked());
    QVERIFY(edgeColour() != highlight);
  }

  void dropOfSeveralFilesIsRefused() {
    TMainForm form(MovieNamed(Path("keys.udm")), QString());
    QVERIFY(!Drop(form, {QUrl::fromLocalFile(Path("small.udm")), QUrl::fromLocalFile(Path("skin.udm"))}));
    QVERIFY(!Drop(form, {QUrl(QStringLiteral("https://example.com/small.udm"))}));
    QCOMPARE(MovieWidth(form), 200);
  }

  // A named movie that cannot be played: the open page says which and why,
  // and the movie.udm beside it is never played.
  void openPageSaysWhy() {
    WriteBytes(Path("movie.udm"), MovieOfSize(77, 55).Finish());
    TMainForm form(MovieNamed(Path("typo.udm")), QString());
    form.show();
    QVERIFY(!form.Host().Player().Initialized());
    QVERIFY(form.OpenPage()->isVisible());
    QCOMPARE(form.OpenPage()->Problem(), "cannot open " + Path("typo.udm") + ": No such file or directory");
    QVERIFY(!form.ControlStrip()->isVisible());
    // A drop on the page plays the movie and the page goes.
    QVERIFY(Drop(form, {QUrl::fromLocalFile(Path("small.udm"))}));
    QTRY_COMPARE(MovieWidth(form), 64);
    QVERIFY(!form.OpenPage()->isVisible());
    QCOMPARE(form.size(), QSize(64, 48));
  }

  // A movie that cannot play to its end says so above the movie, outside
  // it: the window grows by the bar, and Dismiss takes it away.
  void damagedMovieSaysSoAboveIt() {
    tvw::WHeader header;
    header.Width = 64, header.Height = 48;
    header.SlidesTotal = 4;
    tvw::TMovieWriter m(header);
    for (int i = 0; i < 2; ++i) {
      tvw::WSlide sl;
      sl.CountFrames = 100;
      sl.Event.Action = MEA_GoToSlide, sl.Event.SlideIndex = i + 1;
      m.AddSlide(sl);
    }
    WriteBytes(Path("short.udm"), m.Finish());
    TStartOptions options = MovieNamed(Path("short.udm"));
    options.IndexSlideStart = 8;
    TMainForm form(options, QString());
    form.show();
    auto* bar = form.findChild<QFrame*>(QStringLiteral("NotesBar"));
    QVERIFY(bar);
    QVERIFY(bar->isVisible());
    auto* label = bar->findChild<QLabel*>();
    QVERIFY(label);
    QCOMPARE(label->text(), QStringLiteral("This movie is damaged: it ends after slide 2 of 4.\n"
                                           "There is no slide 9: the movie has 4 slides."));
    QVERIFY(!bar->findChild<QPushButton*>(QStringLiteral("ResumeAccept"))->isVisible());
    QCOMPARE(form.Host().View().OffsetY, bar->height());
    QCOMPARE(form.height(), bar->height() + 48);
    QTest::mouseClick(bar->findChild<QPushButton*>(QStringLiteral("ResumeDecline")), Qt::LeftButton);
    QTRY_VERIFY(!form.findChild<QFrame*>(QStringLiteral("NotesBar")));
    QCOMPARE(form.height(), 48);
  }

  // A slide picture that does not decode is said above the movie as the
  // slide plays: the bar comes with the first, each later one adds a line,
  // and a slide played again is not said again.
  void damagedPicturesSaySoAboveIt() {
    tvw::WHeader header;
    header.Width = 64, header.Height = 48;
    tvw::TMovieWriter m(header);
    for (int i = 0; i < 3; ++i) {
      tvw::WSlide sl;
      sl.CountFrames = 3;
      sl.Kind = MSK_PackedImage;
      sl.Image = tvw::PackedSolid24(64, 48, 0x336699);
      if (i != 1) sl.Image.back() ^= 0x01;  // a bit of the checksum flipped
      sl.Event.Action = MEA_GoToSlide, sl.Event.SlideIndex = (i + 1) % 3;
      m.AddSlide(sl);
    }
    WriteBytes(Path("pictures.udm"), m.Finish());
    TMainForm form(MovieNamed(Path("pictures.udm")), QString());
    form.show();
    QTRY_VERIFY(form.findChild<QFrame*>(QStringLiteral("NotesBar")));
    auto* bar = form.findChild<QFrame*>(QStringLiteral("NotesBar"));
    auto* label = bar->findChild<QLabel*>();
    QVERIFY(label);
    const QString both = QStringLiteral("Slide 1's picture is damaged.\nSlide 3's picture is damaged.");
    QTRY_COMPARE(label->text(), both);
    // Round the loop once more: slide 1 again, then past slide 3 again.
    TPlayer& player = form.Host().Player();
    QTRY_COMPARE(player.IndexSlideActive(), 0);
    QTRY_COMPARE(player.IndexSlideActive(), 1);
    QTRY_COMPARE(player.IndexSlideActive(), 0);
    QCOMPARE(label->text(), both);
    QCOMPARE(form.findChildren<QFrame*>(QStringLiteral("NotesBar")).size(), 1);
    QTRY_COMPARE(form.height(), bar->height() + 48);
    QCOMPARE(form.Host().View().OffsetY, bar->height());
  }

  // With nothing named and nothing here the page asks for a movie and
  // complains of none; it lists what was opened before, still there.
  void openPageWithoutMovie() {
    AddRecentFile(Path("gone.udm"));
    AddRecentFile(Path("small.udm"));
    AddRecentFile(Path("keys.udm"));
    TMainForm form(TStartOptions{}, QString());
    form.show();
    QVERIFY(form.OpenPage()->isVisible());
    QCOMPARE(form.OpenPage()->Problem(), QString());
    QCOMPARE(form.OpenPage()->RecentFiles(), QStringList({Path("keys.udm"), Path("small.udm")}));
    QVERIFY(form.width() >= TPlayerHost::kDefaultClientWidth && form.height() >= TPlayerHost::kDefaultClientHeight);
    // Choosing one opens it.
    auto* list = form.OpenPage()->findChild<QListWidget*>(QStringLiteral("Recent"));
    QVERIFY(list);
    emit list->itemActivated(list->item(1));
    QTRY_COMPARE(MovieWidth(form), 64);
    QCOMPARE(RecentFiles().value(0), Path("small.udm"));
  }

  // A recent file opens at a single click, or at Enter on it.
  void recentFileOpensAtOneClickOrEnter_data() {
    QTest::addColumn<bool>("click");
    QTest::newRow("a single click") << true;
    QTest::newRow("Enter") << false;
  }
  void recentFileOpensAtOneClickOrEnter() {
    QFETCH(bool, click);
    AddRecentFile(Path("small.udm"));
    AddRecentFile(Path("keys.udm"));
    TMainForm form(TStartOptions{}, QString());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto* list = form.OpenPage()->findChild<QListWidget*>(QStringLiteral("Recent"));
    QVERIFY(list && list->count() == 2);
    if (click) {
      QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                        list->visualItemRect(list->item(1)).center());
    } else {
      list->setFocus();
      list->setCurrentRow(1);
      QTest::keyClick(list, Qt::Key_Return);
    }
    QTRY_COMPARE(MovieWidth(form), 64);
    // Opened once: the list holds it once, first.
    QCOMPARE(RecentFiles(), QStringList({Path("small.udm"), Path("keys.udm")}));
  }

  // Ctrl+O looks in the folder of the tutorial playing first.
  void openLooksInTheTutorialsFolder() {
    QDir().mkpath(Path("lessons"));
    WriteBytes(Path("lessons/one.udm"), MovieOfSize(64, 48).Finish());
    TMainForm form(MovieNamed(Path("lessons/one.udm")), QString());
    QCOMPARE(QDir(form.OpenFolder()), QDir(Path("lessons")));
    TMainForm none(TStartOptions{}, QString());
    QCOMPARE(none.OpenFolder(), QString());
  }

  // The window's keys reach it from the page's controls too.
  void openPageKeepsTheWindowsKeys() {
    TMainForm form(TStartOptions{}, QString());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto* strip = form.OpenPage()->findChild<QCheckBox*>(QStringLiteral("StripSetting"));
    QVERIFY(strip);
    // The setting on the page is the one C gives.
    QTest::mouseClick(strip, Qt::LeftButton, Qt::NoModifier, QPoint(5, strip->height() / 2));
    QVERIFY(form.ControlStripOn());
    QVERIFY(ControlStripOn());
    auto* open = form.OpenPage()->findChild<QPushButton*>(QStringLiteral("Open"));
    QVERIFY(open);
    open->setFocus();
    QTest::keyClick(open, Qt::Key_C);
    QVERIFY(!form.ControlStripOn());
    QVERIFY(!strip->isChecked());
    QTest::keyClick(open, Qt::Key_Q, Qt::ControlModifier);
    QTRY_VERIFY(!form.isVisible());
  }

  void recentFilesKeepTheLatestFew() {
    for (int i = 0; i < kRecentFilesMax + 3; ++i) AddRecentFile(Path(QStringLiteral("m%1.udm").arg(i)));
    AddRecentFile(Path("m5.udm"));
    const QStringList recent = RecentFiles();
    QCOMPARE(recent.size(), kRecentFilesMax);
    QCOMPARE(recent.value(0), Path("m5.udm"));
    QCOMPARE(recent.value(1), Path(QStringLiteral("m%1.udm").arg(kRecentFilesMax + 2)));
    QCOMPARE(recent.count(Path("m5.udm")), 1);
  }

  // On by default, under the movie; off, the client area is the movie, and
  // either choice is remembered; a movie with a skin shows only its skin.
  void stripIsOnUntilTurnedOffAndRemembered() {
    UserSettings()->clear();
    {
      TMainForm form(MovieNamed(Path("keys.udm")), QString());
      form.show();
      QVERIFY(form.ControlStrip()->isVisible());
      QCOMPARE(form.ControlStrip()->geometry().top(), 120);
      form.SetControlStripOn(false);
      QCOMPARE(form.size(), QSize(200, 120));
    }
    QVERIFY(!ControlStripOn());
    {
      TMainForm form(MovieNamed(Path("keys.udm")), QString());
      form.show();
      QCOMPARE(form.size(), QSize(200, 120));
      QVERIFY(!form.ControlStrip()->isVisible());
      form.SetControlStripOn(true);
      QVERIFY(form.ControlStrip()->isVisible());
      const QRect strip = form.ControlStrip()->geometry();
      QCOMPARE(strip.top(), 120);
      QCOMPARE(strip.height(), TControlStrip::kHeight);
      QCOMPARE(form.height(), 120 + TControlStrip::kHeight);
      QCOMPARE(strip.width(), form.width());
      QCOMPARE(form.width(), std::max(200, form.ControlStrip()->MinimumWidth()));
      // The movie is centred over the strip and keeps its size.
      QCOMPARE(form.Host().View().OffsetX, (form.width() - 200) / 2);
      QCOMPARE(form.Host().ClientWidth(), 200);
      // Zoomed, the strip keeps its own size under the larger picture.
      form.SetScale(2);
      QCOMPARE(form.ControlStrip()->geometry(), QRect(0, 240, 400, TControlStrip::kHeight));
      QCOMPARE(form.size(), QSize(400, 240 + TControlStrip::kHeight));
    }
    QVERIFY(ControlStripOn());
    {
      TMainForm form(MovieNamed(Path("skin.udm")), QString());
      form.show();
      QVERIFY(form.Host().Player().PSPanel());
      QVERIFY(!form.ControlStrip()->isVisible());
      QCOMPARE(form.size(), QSize(form.Host().Player().WidthTotal(), form.Host().Player().HeightTotal()));
      form.ShowSlideList();
      QVERIFY(!form.SlideList());
      // Its keys are the movie's: the setting stays as it is.
      QTest::keyClick(&form, Qt::Key_C);
      QTest::keyClick(&form, Qt::Key_L);
      QVERIFY(form.ControlStripOn());
      QVERIFY(!form.SlideList());
    }
    TMainForm form(MovieNamed(Path("keys.udm")), QString());
    form.show();
    QVERIFY(form.ControlStrip()->isVisible());
    form.SetControlStripOn(false);
    QCOMPARE(form.size(), QSize(200, 120));
    QVERIFY(!ControlStripOn());
  }

  // The zoom, the sound and the window's place chosen with one movie hold
  // for the next run, whatever it plays; a zoom at which the next movie no
  // longer fits the screen gives way to the largest step that does.
  void viewIsRememberedAcrossRuns_data() {
    QTest::addColumn<double>("chosen");  // 0: no zoom chosen
    QTest::addColumn<double>("started");
    QTest::newRow("none chosen: the movie as it is") << 0.0 << 1.0;
    QTest::newRow("smaller") << 0.5 << 0.5;
    QTest::newRow("larger, fits") << 2.0 << 2.0;
    QTest::newRow("too large: the largest step that fits") << 4.0 << 2.0;
  }
  void viewIsRememberedAcrossRuns() {
    QFETCH(double, chosen);
    QFETCH(double, started);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // Three times its size is wider than the screen with a frame; twice fits.
    const uint16_t w = uint16_t(area.width() / 3), h = uint16_t(area.height() / 4);
    WriteBytes(Path("third.udm"), MovieOfSize(w, h).Finish());
    QPoint place;  // of the client area
    {
      TMainForm form(MovieNamed(Path("keys.udm")), QString());
      form.show();
      QVERIFY(QTest::qWaitForWindowExposed(&form));
      if (chosen > 0) form.SetScale(chosen);
      form.SetVolume(0.3);
      form.SetMuted(true);
      form.move(area.topLeft() + QPoint(7, 5));
      QTRY_COMPARE(form.pos(), area.topLeft() + QPoint(7, 5));
      place = form.geometry().topLeft();
      form.close();
    }
    TStartOptions fit = MovieNamed(Path("third.udm"));
    fit.Scale = 0;
    TMainForm form(fit, QString());
    QCOMPARE(form.Scale(), started);
    QCOMPARE(form.Volume(), 0.3);
    QVERIFY(form.Muted());
    QCOMPARE(form.geometry().topLeft(), place);
  }

  // A right click on the strip or beside the picture opens the window's
  // menu; one on the picture is the movie's. The menu's commands act.
  void contextMenuAroundTheMovie_data() {
    QTest::addColumn<int>("where");  // 0 the picture, 1 beside it, 2 the strip
    QTest::addColumn<bool>("menu");
    QTest::newRow("on the movie") << 0 << false;
    QTest::newRow("beside the movie") << 1 << true;
    QTest::newRow("on the strip") << 2 << true;
  }
  void contextMenuAroundTheMovie() {
    QFETCH(int, where);
    QFETCH(bool, menu);
    TMainForm form(MovieNamed(Path("small.udm")), QString());
    form.SetControlStripOn(true);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The strip is wider than the 64 x 48 picture: there is room beside it.
    QVERIFY(form.width() > 64 + 10);
    const int x0 = form.Host().View().OffsetX;
    QWidget* target = where == 2 ? static_cast<QWidget*>(form.ControlStrip()) : &form;
    const QPoint at = where == 0 ? QPoint(x0 + 30, 20) : where == 1 ? QPoint(x0 + 64 + 3, 20) : QPoint(2, 2);
    QCOMPARE(form.OffersMenuAt(target->mapTo(&form, at)), menu);
    QContextMenuEvent e(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
    QApplication::sendEvent(target, &e);
    QCOMPARE(form.ContextMenu() != nullptr, menu);
    if (!menu) return;
    QTRY_VERIFY(form.ContextMenu()->isVisible());
    for (const char* name : {"Open", "ZoomIn", "ZoomOut", "ActualSize", "FullScreen", "Keys"})
      QVERIFY2(form.ContextMenu()->findChild<QAction*>(QString::fromLatin1(name)), name);
    form.ContextMenu()->findChild<QAction*>(QStringLiteral("ZoomIn"))->trigger();
    form.ContextMenu()->close();
    QTRY_COMPARE(form.Scale(), 1.25);
    QTRY_VERIFY(!form.ContextMenu());
  }

  // Fitting the screen leaves room for the strip: a movie that just fits
  // alone is shown smaller with the strip, at start and when it is turned on.
  void fitLeavesRoomForTheStrip() {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // What the window's frame takes, as the window reckons it.
    const int room = area.height() - 48;
    const uint16_t h = uint16_t(room - TControlStrip::kHeight / 2);
    WriteBytes(Path("tall.udm"), MovieOfSize(300, h).Finish());
    TStartOptions fit = MovieNamed(Path("tall.udm"));
    fit.Scale = 0;
    {
      TMainForm form(fit, QString());
      QCOMPARE(form.Host().View().Scale, 1.0);
      QCOMPARE(form.height(), int(h));
      form.SetControlStripOn(true);
      QVERIFY(form.Host().View().Scale < 1.0);
      QVERIFY(form.height() <= room);
      QCOMPARE(form.ControlStrip()->geometry().top(), form.Host().ClientHeight());
    }
    TMainForm form(fit, QString());
    QVERIFY(form.Host().View().Scale < 1.0);
    QVERIFY(form.height() <= room);
  }

  // The strip's controls give the skin's commands; the mouse on the strip
  // never reaches the movie.
  void stripGivesTheSkinsCommands() {
    TMainForm form(MovieNamed(Path("keys.udm")), QString());
    form.SetControlStripOn(true);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    TControlStrip* strip = form.ControlStrip();
    const auto button = [&](const char* name) {
      auto* b = strip->findChild<QToolButton*>(QString::fromLatin1(name));
      return b;
    };
    QVERIFY(button("Play") && button("Next") && button("Previous") && button("Mute") && button("Slides"));
    TMouseCounter counter(&form);
    TPlayer& player = form.Host().Player();
    QTRY_COMPARE(player.IndexOfVisibleSlide(), 0);
    // Pause freezes the movie where it is; next and previous go while it stays so.
    QTest::mouseClick(button("Play"), Qt::LeftButton);
    QVERIFY(form.Frozen());
    QVERIFY(strip->State().Paused);
    QTest::mouseClick(button("Next"), Qt::LeftButton);
    QCOMPARE(player.IndexSlideToPlay(), 1);
    QTest::mouseClick(button("Next"), Qt::LeftButton);
    QTest::mouseClick(button("Previous"), Qt::LeftButton);
    QCOMPARE(player.IndexSlideToPlay(), 1);
    QVERIFY(form.Frozen());
    QTest::mouseClick(button("Play"), Qt::LeftButton);
    QVERIFY(!form.Frozen() && !player.Paused());
    QTRY_COMPARE(player.IndexSlideActive(), 1);
    // The bar: a press at its right end goes to the last slide and plays on.
    QWidget* bar = strip->findChild<QWidget*>(QStringLiteral("Progress"));
    QVERIFY(bar);
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(bar->width() - 3, bar->height() / 2));
    QVERIFY(!player.Paused());
    QCOMPARE(player.IndexSlideToPlay(), 3);
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(3, bar->height() / 2));
    QCOMPARE(player.IndexSlideToPlay(), 0);
    QTRY_COMPARE(strip->State().Slide, 0);
    QCOMPARE(strip->State().Slides, 4);
    // The sound.
    QTest::mouseClick(button("Mute"), Qt::LeftButton);
    QVERIFY(form.Muted());
    QTest::mouseClick(button("Mute"), Qt::LeftButton);
    QVERIFY(!form.Muted());
    auto* volume = strip->findChild<QSlider*>(QStringLiteral("Volume"));
    QVERIFY(volume);
    volume->triggerAction(QAbstractSlider::SliderToMinimum);
    QCOMPARE(form.Volume(), 0.0);
    volume->triggerAction(QAbstractSlider::SliderPageStepAdd);
    QVERIFY(form.Volume() > 0.0 && form.Volume() < 1.0);
    // The strip itself, between its controls, takes the mouse too.
    QTest::mouseClick(strip, Qt::RightButton, Qt::NoModifier, QPoint(1, 1));
    QTest::mouseDClick(strip, Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
    QCOMPARE(counter.Count, 0);
    // Nothing of the strip took the keys from the window.
    for (QWidget* w : strip->findChildren<QWidget*>()) QCOMPARE(w->focusPolicy(), Qt::NoFocus);
  }

  // The list and the strip's bar mark the slides that wait for an answer
  // (a key, a typed text) and no other.
  void slidesThatWaitAreMarked() {
    TMainForm form(MovieNamed(Path("keys.udm")), QString());
    form.SetControlStripOn(true);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.ShowSlideList();
    QVERIFY(form.SlideList());
    QCOMPARE(form.SlideList()->Count(), 4);
    auto* bar = form.ControlStrip()->findChild<TSlideBar*>(QStringLiteral("Progress"));
    QVERIFY(bar);
    QCOMPARE(bar->Waiting(), std::vector<bool>({false, true, true, false}));
    const QImage picture = bar->grab().toImage();
    const QRgb unmarked = picture.pixel(bar->MarkRect(0).center());
    for (int i = 0; i < 4; ++i) {
      const bool waits = i == 1 || i == 2;
      const QString name = QStringLiteral("slide %1").arg(i + 1);
      QVERIFY2(form.SlideList()->Waiting(i) == waits, qPrintable(name));
      QVERIFY2((picture.pixel(bar->MarkRect(i).center()) != unmarked) == waits, qPrintable(name));
    }
  }

  // A large movie leaves large slide pictures in its file; the list reads
  // them from there.
  void slideListDrawsPicturesLeftInTheFile() {
    const int w = 300, h = 200;
    tvw::Bytes pixels(size_t(w) * h * 3);
    uint32_t noise = 12345;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint8_t* p = &pixels[(size_t(y) * w + x) * 3];
        const bool centre = std::abs(x - w / 2) < 50 && std::abs(y - h / 2) < 50;
        for (int c = 0; c < 3; ++c) {
          noise = noise * 1103515245u + 12345u;
          // Blue, green, red: the centre in 0x30A050.
          p[c] = centre ? uint8_t(0x30A050 >> (8 * c)) : uint8_t(noise >> 16);
        }
      }
    tvw::WHeader header;
    header.Width = w, header.Height = h;
    header.DataSize = 0x3000000;  // beyond what is held in memory
    tvw::TMovieWriter m(header);
    tvw::WSlide sl;
    sl.CountFrames = 100000;
    sl.Kind = MSK_PackedImage;
    sl.Image = tvw::Pack(pixels);
    m.AddSlide(sl);
    WriteBytes(Path("large.udm"), m.Finish());
    TMainForm form(MovieNamed(Path("large.udm")), QString());
    QVERIFY(form.Host().Player().Initialized());
    QVERIFY(form.Host().Player().Movie()->GetSlide(0)->PosDataPacked() >= 0);
    form.ShowSlideList();
    QVERIFY(form.SlideList());
    form.SlideList()->DrawAllThumbnails();
    QCOMPARE(Centre(form.SlideList()->Thumbnail(0)), QRgb(0x30A050));
  }

  // The window's keys, the new ones too, act while the movie waits for no
  // key; at a key stop every key is the movie's.
  void keysRestWhileAKeyStopWaits() {
    TMainForm form(MovieNamed(Path("keys.udm")), QString());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    TPlayer& player = form.Host().Player();
    QTRY_COMPARE(player.IndexSlideActive(), 0);
    QTest::keyClick(&form, Qt::Key_M);
    QVERIFY(form.Muted());
    QTest::keyClick(&form, Qt::Key_M);
    QTest::keyClick(&form, Qt::Key_Down);
    QCOMPARE(form.Volume(), 0.9);
    QTest::keyClick(&form, Qt::Key_C);
    QVERIFY(form.ControlStrip()->isVisible());
    QTest::keyClick(&form, Qt::Key_Right);
    QTest::keyClick(&form, Qt::Key_Right);
    QTest::keyClick(&form, Qt::Key_Left);
    QCOMPARE(player.IndexSlideToPlay(), 1);
    // It plays on there: the key stop comes.
    QTRY_VERIFY(form.Host().KeysAnswerMovie());
    for (Qt::Key key : {Qt::Key_M, Qt::Key_Up, Qt::Key_C, Qt::Key_L, Qt::Key_Home}) {
      QTest::keyClick(&form, key);
      QVERIFY(!form.Muted());
      QCOMPARE(form.Volume(), 0.9);
      QVERIFY(form.ControlStripOn());
      QVERIFY(!form.SlideList());
      QCOMPARE(player.IndexSlideActive(), 1);
    }
    QTest::keyClick(&form, Qt::Key_Space);  // the answer
    QTRY_VERIFY(!form.Host().KeysAnswerMovie());
    QTest::keyClick(&form, Qt::Key_L);
    QVERIFY(form.SlideList());
  }

  // The window is named after the tutorial: its file's name without the
  // extension (a packed tutorial's program by its own name); the player's
  // name alone while nothing plays.
  void titleNamesTheTutorial_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("title");
    QTest::newRow("a movie") << "small.udm" << "small - Tutorvane Player";
    QTest::newRow("dots in the name") << "week.2.udm" << "week.2 - Tutorvane Player";
    QTest::newRow("a packed tutorial") << "lesson" << "lesson - Tutorvane Player";
    QTest::newRow("nothing plays") << "gone.udm" << "Tutorvane Player";
  }
  void titleNamesTheTutorial() {
    QFETCH(QString, file);
    QFETCH(QString, title);
    WriteBytes(Path("week.2.udm"), MovieOfSize(64, 48).Finish());
    tvw::Bytes exe(1002, 0x90);
    WriteBytes(Path("lesson"), tvw::AppendToExecutable(exe, MovieOfSize(90, 30)));
    TMainForm form(MovieNamed(Path(file)), QString());
    QCOMPARE(form.windowTitle(), title);
  }

  // A slide whose text field opens later in it: letters and Space typed
  // before the field opens are never the player's keys, for the field of a
  // text area and for a quiz's; keys that are no typing still act, and on a
  // slide without a field to come the letters are the player's again.
  void earlyTypingNeverReachesPlayerKeys_data() {
    QTest::addColumn<bool>("quiz");
    QTest::newRow("a text area") << false;
    QTest::newRow("a quiz's text field") << true;
  }
  void earlyTypingNeverReachesPlayerKeys() {
    QFETCH(bool, quiz);
    tvw::WHeader header;
    header.Width = 200, header.Height = 120;
    tvw::TMovieWriter m(header);
    tvw::WSlide first;
    first.CountFrames = 100000;
    // The field opens after 30 s of the slide.
    tvw::WObject field;
    field.Code = quiz ? MOT_QuizTextArea : MOT_TextArea;
    field.Handle = 1, field.ZPos = 1;
    field.Left = 20, field.Top = 50, field.Width = 100, field.Height = 14;
    field.FrameFirst = 1000, field.CountFrames = 10;
    field.Text = "abc";
    field.Texts = {"abc"};
    field.MaxAttempts = 9;
    if (quiz) {
      field.HandleMasterObject = 2;
      tvw::WObject button;
      button.Code = MOT_QuizButton;
      button.Handle = 2, button.ZPos = 2;
      button.Left = 130, button.Top = 90, button.Width = 60, button.Height = 20;
      button.FrameFirst = 1000, button.CountFrames = 10;
      button.Image = tvw::PackedSolid32(60, 20, 0xFFC0C0C0);
      button.HandlesConnectionPartners = {1};
      first.Objects.push_back(button);
    }
    first.Objects.push_back(field);
    m.AddSlide(first);
    tvw::WSlide second;
    second.CountFrames = 100000;
    m.AddSlide(second);
    WriteBytes(Path("early.udm"), m.Finish());
    TMainForm form(MovieNamed(Path("early.udm")), QString());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    TPlayer& player = form.Host().Player();
    QTRY_COMPARE(player.IndexSlideActive(), 0);
    QVERIFY(player.Playing() && !player.Paused());
    const bool stripOn = form.ControlStripOn();
    for (Qt::Key key : {Qt::Key_L, Qt::Key_Space, Qt::Key_M, Qt::Key_C, Qt::Key_A}) {
      const QByteArray name = QKeySequence(key).toString().toUtf8();
      QTest::keyClick(&form, key);
      QVERIFY2(!form.SlideList() && !player.Paused() && !form.Muted() && form.ControlStripOn() == stripOn, name);
    }
    QTest::keyClick(&form, Qt::Key_Right);
    QCOMPARE(player.IndexSlideToPlay(), 1);
    QTRY_COMPARE(player.IndexOfVisibleSlide(), 1);
    QTest::keyClick(&form, Qt::Key_L);
    QVERIFY(form.SlideList());
  }

  // The player's own pause keeps the picture: no tick reaches the movie,
  // its clock stands still (the session does not count the time) and the
  // title says so. Space, any key or a click on the movie ends it; the
  // click is not an answer.
  void freezeKeepsThePicture_data() {
    QTest::addColumn<QString>("end");
    QTest::newRow("Space") << "Space";
    QTest::newRow("a key") << "a key";
    QTest::newRow("a click on the movie") << "click";
  }
  void freezeKeepsThePicture() {
    QFETCH(QString, end);
    tvw::ClickAnswerMovie().WriteFile(Path("click.udm").toStdString());
    TMainForm form(MovieNamed(Path("click.udm")), QString());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    TPlayer& player = form.Host().Player();
    // Waiting at the click stop: the click area is the movie's.
    QTRY_VERIFY(player.IndexFrameActive() >= 9);
    QTest::keyClick(&form, Qt::Key_Space);
    QVERIFY(form.Frozen());
    QVERIFY(!player.Paused());
    QVERIFY(form.windowTitle().endsWith(QStringLiteral("Paused")));
    QVERIFY(form.ControlStrip()->State().Paused);
    const int32_t frame = player.IndexFrameActive();
    const int64_t ticks = form.TickCount(), now = form.NowMs(), session = form.Host().SessionNowMs();
    const QImage picture = form.Host().RenderView();
    // Time for a few ticks of the frame clock to have come, had it run.
    QElapsedTimer waited;
    waited.start();
    QTRY_VERIFY(waited.elapsed() >= 10 * kFramePeriodMs);
    QCOMPARE(form.TickCount(), ticks);
    QCOMPARE(player.IndexFrameActive(), frame);
    QCOMPARE(form.NowMs(), now);
    QCOMPARE(form.Host().SessionNowMs(), session);
    QCOMPARE(form.Host().RenderView(), picture);
    // The pointer over the movie is not the movie's either.
    QTest::mouseMove(&form, QPoint(30, 30));
    QCOMPARE(form.Host().RenderView(), picture);
    if (end == "Space") QTest::keyClick(&form, Qt::Key_Space);
    else if (end == "a key") QTest::keyClick(&form, Qt::Key_A);
    else QTest::mouseClick(&form, Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
    QVERIFY(!form.Frozen());
    QVERIFY(!form.windowTitle().contains(QStringLiteral("Paused")));
    QVERIFY(form.Host().Session().Answers().empty());
    QTRY_VERIFY(form.TickCount() > ticks);
    QVERIFY(form.NowMs() - now < waited.elapsed());
    // Unfrozen, the click is an answer again.
    QTest::mouseClick(&form, Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
    QTRY_COMPARE(form.Host().Session().Answers().size(), size_t(1));
  }

  // Left, Right and Home go as the skin's commands do and play on there;
  // frozen, they go and stay frozen on the slide's picture.
  void slideKeysPlayOnOrStayFrozen_data() {
    QTest::addColumn<bool>("frozen");
    QTest::newRow("playing") << false;
    QTest::newRow("frozen") << true;
  }
  void slideKeysPlayOnOrStayFrozen() {
    QFETCH(bool, frozen);
    TMainForm form(MovieNamed(Path("keys.udm")), QString());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    TPlayer& player = form.Host().Player();
    QTRY_COMPARE(player.IndexSlideActive(), 0);
    if (frozen) QTest::keyClick(&form, Qt::Key_Space);
    QCOMPARE(form.Frozen(), frozen);
    const int64_t ticks = form.TickCount();
    QTest::keyClick(&form, Qt::Key_Right);
    QCOMPARE(player.IndexSlideToPlay(), 1);
    QVERIFY(!player.Paused());
    QCOMPARE(form.Frozen(), frozen);
    if (frozen) {
      QCOMPARE(form.TickCount(), ticks);
      QCOMPARE(Centre(form.Host().RenderView()), QRgb(0x404040));
      QTest::keyClick(&form, Qt::Key_Home);
      QCOMPARE(Centre(form.Host().RenderView()), QRgb(0x2040C0));
      QTest::keyClick(&form, Qt::Key_Right);
      QVERIFY(form.Frozen());
      QTest::keyClick(&form, Qt::Key_Space);
      QVERIFY(!form.Frozen());
    }
    QTRY_COMPARE(player.IndexSlideActive(), 1);
    QVERIFY(!player.Paused());
  }

  // Where the movie itself has paused (at its end), Space is the skin's
  // play command, not a freeze.
  void spaceAtTheEndPlays() {
    tvw::WHeader header;
    header.Width = 64, header.Height = 48;
    tvw::TMovieWriter m(header);
    tvw::WSlide sl;
    sl.CountFrames = 3;
    sl.Event.Action = MEA_GoToSlide, sl.Event.SlideIndex = 1;  // past the last slide: the end
    m.AddSlide(sl);
    WriteBytes(Path("ends.udm"), m.Finish());
    TMainForm form(MovieNamed(Path("ends.udm")), QString());
    form.show();
    QTRY_VERIFY(form.Host().AtMovieEnd());
    QTest::keyClick(&form, Qt::Key_Space);
    QVERIFY(!form.Frozen());
    QVERIFY(!form.Host().Player().Paused());
  }

  // Zoomed past the screen, the window stays within the screen's free area
  // and the picture scrolls in it: the scroll bars move the view, and what
  // the pointer touches is the picture's point under it. Zoomed back, the
  // window fits the picture again.
  // A click stop that starts waiting beyond the part of the picture in the
  // window is scrolled into it, across and down.
  void waitingStopIsScrolledIntoView() {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const uint16_t w = uint16_t(area.width() * 2), h = uint16_t(area.height() * 2);
    tvw::WHeader header;
    header.Width = w, header.Height = h;
    tvw::TMovieWriter m(header);
    tvw::WSlide sl;
    sl.CountFrames = 100000;
    sl.Kind = MSK_PackedImage;
    sl.Image = tvw::PackedSolid24(w, h, 0x203040);
    tvw::WObject stop;
    stop.Code = MOT_ClickArea;
    stop.Handle = 1;
    stop.ZPos = 1;
    stop.Left = int16_t(w - 150), stop.Top = int16_t(h - 100);
    stop.Width = 60, stop.Height = 40;
    stop.FrameFirst = 30;  // about a second in: the window shows first
    stop.CountFrames = 10;
    stop.MaxAttempts = 9;
    sl.Objects.push_back(stop);
    m.AddSlide(sl);
    WriteBytes(Path("far.udm"), m.Finish());
    TMainForm form(MovieNamed(Path("far.udm")), QString());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    TPlayer& player = form.Host().Player();
    auto* across = form.findChild<QScrollBar*>(QStringLiteral("ScrollX"));
    auto* down = form.findChild<QScrollBar*>(QStringLiteral("ScrollY"));
    QVERIFY(across && down && across->isVisible() && down->isVisible());
    QCOMPARE(form.ScrollPosition(), QPoint(0, 0));
    QTRY_VERIFY(!player.ListActiveObjDecorSlide().empty());
    const QRect stopRect(w - 150, h - 100, 60, 40);
    const auto inView = [&] {
      return QRect(form.ScrollPosition(), QSize(across->pageStep(), down->pageStep())).contains(stopRect);
    };
    QTRY_VERIFY(inView());
  }

  void zoomPastTheScreenScrolls() {
    WriteBytes(Path("wide.udm"), MovieOfSize(600, 500).Finish());
    TMainForm form(MovieNamed(Path("wide.udm")), QString());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    form.SetScale(2);
    QVERIFY(form.width() <= area.width() && form.height() <= area.height());
    QVERIFY(form.frameGeometry().right() <= area.right() && form.frameGeometry().bottom() <= area.bottom());
    auto* across = form.findChild<QScrollBar*>(QStringLiteral("ScrollX"));
    auto* down = form.findChild<QScrollBar*>(QStringLiteral("ScrollY"));
    QVERIFY(across && down);
    QVERIFY(across->isVisible() && down->isVisible());
    // The scroll bars lie inside the window, beside and under the picture.
    QCOMPARE(down->geometry().right(), form.width() - 1);
    QCOMPARE(across->geometry().bottom(), form.height() - 1);
    form.ScrollTo(QPoint(100, 80));
    QCOMPARE(form.ScrollPosition(), QPoint(100, 80));
    QCOMPARE(form.Host().View().OffsetX, -100);
    QCOMPARE(form.Host().View().OffsetY, -80);
    const TPt corner = form.Host().ToPicture(TPt{0, 0});
    QCOMPARE(corner.X, 50);
    QCOMPARE(corner.Y, 40);
    // At the far end the picture's last column shows at the viewport's edge.
    form.ScrollTo(QPoint(1000000, 1000000));
    QCOMPARE(form.ScrollPosition().x(), 1200 - down->geometry().left());
    QCOMPARE(form.ScrollPosition().y(), 1000 - across->geometry().top());
    form.SetScale(0.5);
    QVERIFY(!across->isVisible() && !down->isVisible());
    QCOMPARE(form.size(), QSize(300, 250));
    QCOMPARE(form.Host().View(), (TViewTransform{0.5, 0, 0}));
  }

  // The list of slides: each slide's number and picture; choosing one goes
  // there as the skin's slider does, and the movie plays on there.
  void slideListGoesToTheSlide() {
    TMainForm form(MovieNamed(Path("keys.udm")), QString());
    form.show();
    form.ShowSlideList();
    TSlideList* list = form.SlideList();
    QVERIFY(list);
    QCOMPARE(list->Count(), 4);
    list->DrawAllThumbnails();
    const QRgb colours[] = {0x2040C0, 0x404040, 0x204020, 0xC02020};
    for (int i = 0; i < 4; ++i) {
      const QImage thumb = list->Thumbnail(i);
      QCOMPARE(thumb.width(), TSlideList::kThumbnailWidth);
      QCOMPARE(thumb.height(), TSlideList::kThumbnailWidth * 120 / 200);
      QCOMPARE(Centre(thumb), colours[i]);
    }
    auto* items = list->findChild<QListWidget*>(QStringLiteral("Slides"));
    QVERIFY(items);
    QCOMPARE(items->item(2)->text(), QStringLiteral("3"));
    QTest::mouseClick(items->viewport(), Qt::LeftButton, Qt::NoModifier, items->visualItemRect(items->item(2)).center());
    TPlayer& player = form.Host().Player();
    QVERIFY(!player.Paused());
    QTRY_COMPARE(player.IndexOfVisibleSlide(), 2);
    QTRY_VERIFY(!form.SlideList());
    // A movie opened in its place takes the list with it.
    form.ShowSlideList();
    QVERIFY(form.SlideList());
    form.OpenMovie(Path("small.udm"));
    QVERIFY(!form.SlideList());
  }

 private:
  QString Path(const QString& name) const { return FrDir->filePath(name); }
  std::unique_ptr<QTemporaryDir> FrDir;
};

int main(int argc, char** argv) {
  // The learner's settings of this run only, in a folder of its own.
  QTemporaryDir config;
  qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("SDL_AUDIODRIVER", "dummy");
  QApplication app(argc, argv);
  TWindowParts parts;
  return QTest::qExec(&parts, argc, argv);
}

#include "window_parts_test.moc"
