#include "demo/UDemoScreens.h"


#include <QFont>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <algorithm>
#include <cmath>

namespace tvdemo {

namespace {

// Window geometry.
constexpr int kTitleHeight = 30;
constexpr int kMenuTop = 30, kMenuHeight = 24;
constexpr int kToolTop = 54, kToolHeight = 36;
constexpr int kDocTop = 90;
constexpr int kStatusTop = 576;
constexpr int kScrollBarWidth = 17;
constexpr QRect kDialogRect{150, 100, 500, 340};

// Colours.
const QColor kInk(0x1F, 0x23, 0x28);
const QColor kGrayText(0x6B, 0x72, 0x80);
const QColor kTitleActive1(0x1F, 0x4E, 0x8C), kTitleActive2(0x2F, 0x6D, 0xB5);
const QColor kTitleInactive1(0x7A, 0x8C, 0xA3), kTitleInactive2(0x93, 0xA5, 0xBB);
const QColor kBlue(0x2F, 0x6D, 0xB5), kDarkBlue(0x1F, 0x4E, 0x8C);
const QColor kFocus(0x00, 0x78, 0xD7);
const QColor kControlBorder(0xA0, 0xA7, 0xB0);
const QColor kDialogFace(0xF0, 0xF0, 0xF0);

QFont UiFont(int pixelSize, QFont::Weight weight = QFont::Normal, bool italic = false) {
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPixelSize(pixelSize);
  f.setWeight(weight);
  f.setItalic(italic);
  f.setStyleStrategy(QFont::PreferAntialias);
  return f;
}

QFont NameFont() { return UiFont(13); }

struct TMenuItem {
  QString Text, Shortcut;
  int Icon = -1;  // index into the icon painters below, -1: none
  bool Separator = false;
};

enum TIcon { icNew, icOpen, icSave, icPrint, icCut, icCopy, icPaste, icUndo, icRedo, icAlignLeft, icAlignCenter,
             icAlignRight, icTextFile, icFolder, icUpFolder, icNewFolder };

constexpr int kMenuItemHeight = 26, kMenuSeparatorHeight = 9, kMenuPadding = 4, kMenuWidth = 260;

const std::vector<TMenuItem>& FileMenuItems() {
  static const std::vector<TMenuItem> items = {
      {"New", "Ctrl+N", icNew},
      {"Open…", "Ctrl+O", icOpen},
      {"", "", -1, true},
      {"Save", "Ctrl+S", icSave},
      {"Save As…", "Ctrl+Shift+S", -1},
      {"", "", -1, true},
      {"Export as PDF…", "", -1},
      {"Print…", "Ctrl+P", icPrint},
      {"", "", -1, true},
      {"Close", "Ctrl+W", -1},
      {"Exit", "Ctrl+Q", -1},
  };
  return items;
}

const QStringList& MenuBarItems() {
  static const QStringList items = {"File", "Edit", "View", "Insert", "Format", "Tools", "Help"};
  return items;
}

TScreenLayout ComputeLayout() {
  TScreenLayout l;
  const QFontMetrics caption(UiFont(13));
  const QString title = "Quarterly report.txt - Inkwell Writer";
  l.TitleCaption = QRect(34, 0, caption.horizontalAdvance(title), kTitleHeight);
  const QFontMetrics menu(UiFont(13));
  l.MenuFile = QRect(4, kMenuTop, menu.horizontalAdvance("File") + 20, kMenuHeight);
  l.ToolSave = QRect(68, kToolTop + 4, 28, 28);
  int height = 2 * kMenuPadding;
  int y = kToolTop + kMenuPadding;
  for (const TMenuItem& it : FileMenuItems()) {
    const int h = it.Separator ? kMenuSeparatorHeight : kMenuItemHeight;
    if (it.Text.startsWith("Save As")) l.ItemSaveAs = QRect(l.MenuFile.left() + 2, y, kMenuWidth - 4, h);
    y += h;
    height += h;
  }
  l.FileMenu = QRect(l.MenuFile.left(), kToolTop, kMenuWidth, height);
  l.Dialog = kDialogRect;
  l.NameField = QRect(kDialogRect.left() + 110, kDialogRect.top() + 250, 272, 24);
  l.NameText = l.NameField.adjusted(6, 3, -4, -3);
  l.ButtonSave = QRect(kDialogRect.left() + 394, kDialogRect.top() + 249, 90, 26);
  l.StatusBar = QRect(0, kStatusTop, kScreenWidth, kScreenHeight - kStatusTop);
  l.Page = QRect(130, kDocTop + 16, 540, kStatusTop - kDocTop);
  return l;
}

// ---------------------------------------------------------------------------
// Icons, drawn on a 24 x 24 grid and scaled into the rectangle given.

void DrawPage(QPainter& p, QRectF r, const QColor& fill) {
  QPolygonF page;
  page << QPointF(r.left(), r.top()) << QPointF(r.right() - 5, r.top()) << QPointF(r.right(), r.top() + 5)
       << QPointF(r.right(), r.bottom()) << QPointF(r.left(), r.bottom());
  p.setPen(QPen(QColor(0x6B, 0x72, 0x80), 1.2));
  p.setBrush(fill);
  p.drawPolygon(page);
  QPolygonF fold;
  fold << QPointF(r.right() - 5, r.top()) << QPointF(r.right() - 5, r.top() + 5) << QPointF(r.right(), r.top() + 5);
  p.setBrush(QColor(0xE5, 0xE7, 0xEB));
  p.drawPolygon(fold);
}

void DrawFolder(QPainter& p, bool open) {
  p.setPen(QPen(QColor(0xB0, 0x80, 0x20), 1.2));
  p.setBrush(QColor(0xE8, 0xB3, 0x3A));
  QPolygonF back;
  back << QPointF(2, 5) << QPointF(9, 5) << QPointF(11, 7.5) << QPointF(21, 7.5) << QPointF(21, 20)
       << QPointF(2, 20);
  p.drawPolygon(back);
  p.setBrush(QColor(0xF8, 0xCD, 0x55));
  QPolygonF front;
  if (open)
    front << QPointF(5, 11) << QPointF(23, 11) << QPointF(20, 20) << QPointF(2, 20);
  else
    front << QPointF(2, 10) << QPointF(21, 10) << QPointF(21, 20) << QPointF(2, 20);
  p.drawPolygon(front);
}

void DrawArrowHead(QPainter& p, QPointF tip, QPointF from, double size) {
  const double dx = tip.x() - from.x(), dy = tip.y() - from.y();
  const double len = std::hypot(dx, dy);
  const double ux = dx / len, uy = dy / len;
  QPolygonF head;
  head << tip << QPointF(tip.x() - size * ux + size * 0.6 * uy, tip.y() - size * uy - size * 0.6 * ux)
       << QPointF(tip.x() - size * ux - size * 0.6 * uy, tip.y() - size * uy + size * 0.6 * ux);
  p.drawPolygon(head);
}

void DrawIcon(QPainter& p, int icon, QRect r) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  p.translate(r.topLeft());
  p.scale(r.width() / 24.0, r.height() / 24.0);
  const QColor dark(0x4B, 0x55, 0x63);
  switch (icon) {
    case icNew: DrawPage(p, QRectF(5, 2, 15, 20), Qt::white); break;
    case icOpen: DrawFolder(p, true); break;
    case icFolder: DrawFolder(p, false); break;
    case icSave: {
      p.setPen(QPen(kDarkBlue, 1.2));
      p.setBrush(kBlue);
      QPolygonF disk;
      disk << QPointF(3, 3) << QPointF(18, 3) << QPointF(21, 6) << QPointF(21, 21) << QPointF(3, 21);
      p.drawPolygon(disk);
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(0xD0, 0xD5, 0xDD));
      p.drawRect(QRectF(7, 3.6, 10, 6));
      p.setBrush(kDarkBlue);
      p.drawRect(QRectF(13, 4.6, 2.5, 4));
      p.setBrush(Qt::white);
      p.drawRect(QRectF(6, 13, 12, 8));
      p.setPen(QPen(QColor(0xA0, 0xA7, 0xB0), 1));
      p.drawLine(QPointF(8, 16), QPointF(16, 16));
      p.drawLine(QPointF(8, 18.5), QPointF(16, 18.5));
      break;
    }
    case icPrint:
      p.setPen(QPen(dark, 1.2));
      p.setBrush(Qt::white);
      p.drawRect(QRectF(7, 3, 10, 7));
      p.setBrush(QColor(0x9A, 0xA0, 0xA6));
      p.drawRoundedRect(QRectF(3, 9, 18, 9), 2, 2);
      p.setBrush(Qt::white);
      p.drawRect(QRectF(7, 14, 10, 7));
      p.setPen(QPen(QColor(0xA0, 0xA7, 0xB0), 1));
      p.drawLine(QPointF(9, 17), QPointF(15, 17));
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(0x3C, 0xB3, 0x71));
      p.drawEllipse(QPointF(18, 11.5), 1, 1);
      break;
    case icCut:
      p.setPen(QPen(dark, 1.6));
      p.setBrush(Qt::NoBrush);
      p.drawLine(QPointF(9, 15), QPointF(16, 3));
      p.drawLine(QPointF(15, 15), QPointF(8, 3));
      p.setPen(QPen(QColor(0xC0, 0x39, 0x2B), 1.8));
      p.drawEllipse(QPointF(7.5, 18), 3, 3);
      p.drawEllipse(QPointF(16.5, 18), 3, 3);
      break;
    case icCopy:
      DrawPage(p, QRectF(3, 2, 12, 15), Qt::white);
      DrawPage(p, QRectF(9, 7, 12, 15), Qt::white);
      break;
    case icPaste:
      p.setPen(QPen(QColor(0x7A, 0x52, 0x25), 1.2));
      p.setBrush(QColor(0xB0, 0x7A, 0x3C));
      p.drawRoundedRect(QRectF(4, 4, 14, 18), 2, 2);
      p.setBrush(QColor(0xC0, 0xC4, 0xCA));
      p.drawRoundedRect(QRectF(8, 2, 6, 4), 1, 1);
      DrawPage(p, QRectF(11, 9, 10, 13), Qt::white);
      break;
    case icUndo:
    case icRedo: {
      if (icon == icRedo) {
        p.translate(24, 0);
        p.scale(-1, 1);
      }
      p.setPen(QPen(dark, 2.2, Qt::SolidLine, Qt::RoundCap));
      p.setBrush(Qt::NoBrush);
      QPainterPath arc;
      arc.moveTo(7, 10);
      arc.cubicTo(12, 5, 21, 7, 20, 14);
      arc.cubicTo(19.5, 18, 16, 20, 12, 20);
      p.drawPath(arc);
      p.setPen(Qt::NoPen);
      p.setBrush(dark);
      QPolygonF head;
      head << QPointF(3, 7) << QPointF(10, 4.5) << QPointF(9.5, 13);
      p.drawPolygon(head);
      break;
    }
    case icAlignLeft:
    case icAlignCenter:
    case icAlignRight: {
      p.setPen(QPen(dark, 1.8));
      const int widths[4] = {16, 11, 16, 9};
      for (int i = 0; i < 4; ++i) {
        const double w = widths[i];
        const double x = icon == icAlignLeft ? 4 : icon == icAlignCenter ? 12 - w / 2 : 20 - w;
        p.drawLine(QPointF(x, 6 + 4 * i), QPointF(x + w, 6 + 4 * i));
      }
      break;
    }
    case icTextFile:
      DrawPage(p, QRectF(5, 2, 14, 20), Qt::white);
      p.setPen(QPen(QColor(0x8A, 0x94, 0xA3), 1.2));
      for (int i = 0; i < 4; ++i) p.drawLine(QPointF(8, 9 + 3 * i), QPointF(i == 3 ? 13 : 16, 9 + 3 * i));
      break;
    case icUpFolder:
      DrawFolder(p, false);
      p.setPen(QPen(kDarkBlue, 2));
      p.drawLine(QPointF(11.5, 19), QPointF(11.5, 13));
      p.setBrush(kDarkBlue);
      p.setPen(Qt::NoPen);
      DrawArrowHead(p, QPointF(11.5, 11), QPointF(11.5, 19), 4);
      break;
    case icNewFolder:
      DrawFolder(p, false);
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(0x3C, 0xB3, 0x71));
      p.drawEllipse(QPointF(17, 7), 5, 5);
      p.setPen(QPen(Qt::white, 1.8));
      p.drawLine(QPointF(17, 4.5), QPointF(17, 9.5));
      p.drawLine(QPointF(14.5, 7), QPointF(19.5, 7));
      break;
    default: break;
  }
  p.restore();
}

void DrawDropDownArrow(QPainter& p, QRect box, const QColor& color) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(Qt::NoPen);
  p.setBrush(color);
  const QPointF c = QRectF(box).center();
  QPolygonF tri;
  tri << QPointF(c.x() - 4, c.y() - 2) << QPointF(c.x() + 4, c.y() - 2) << QPointF(c.x(), c.y() + 2.5);
  p.drawPolygon(tri);
  p.restore();
}

// A combo box: white field with a drop-down button.
void DrawCombo(QPainter& p, QRect r, const QString& text, int icon = -1) {
  p.setPen(kControlBorder);
  p.setBrush(Qt::white);
  p.drawRect(r.adjusted(0, 0, -1, -1));
  const QRect button(r.right() - 18, r.top() + 1, 18, r.height() - 2);
  p.fillRect(button, QColor(0xF3, 0xF4, 0xF6));
  p.setPen(QColor(0xD0, 0xD5, 0xDD));
  p.drawLine(button.topLeft(), button.bottomLeft());
  DrawDropDownArrow(p, button, kInk);
  int x = r.left() + 6;
  if (icon >= 0) {
    DrawIcon(p, icon, QRect(x, r.top() + (r.height() - 16) / 2, 16, 16));
    x += 22;
  }
  p.setPen(kInk);
  p.setFont(UiFont(12));
  p.drawText(QRect(x, r.top(), button.left() - x - 4, r.height()), Qt::AlignLeft | Qt::AlignVCenter, text);
}

void DrawButton(QPainter& p, QRect r, const QString& text, bool isDefault) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  const QRectF box = QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(QPen(isDefault ? kFocus : QColor(0xAD, 0xAD, 0xAD), isDefault ? 2 : 1));
  p.setBrush(isDefault ? QColor(0xE5, 0xF1, 0xFB) : QColor(0xE1, 0xE1, 0xE1));
  p.drawRoundedRect(isDefault ? box.adjusted(0.5, 0.5, -0.5, -0.5) : box, 3, 3);
  p.restore();
  p.setPen(kInk);
  p.setFont(UiFont(12));
  p.drawText(r, Qt::AlignCenter, text);
}

void DrawShadow(QPainter& p, QRect r, int depth, int strength) {
  p.save();
  p.setPen(Qt::NoPen);
  for (int i = depth; i >= 1; --i) {
    p.setBrush(QColor(0, 0, 0, strength / i));
    p.drawRect(r.translated(i, i));
  }
  p.restore();
}

// ---------------------------------------------------------------------------
// The parts of the window.

void DrawTitleBar(QPainter& p, const TEditorState& s) {
  const bool active = !s.SaveDialog;
  QLinearGradient g(0, 0, 0, kTitleHeight);
  g.setColorAt(0, active ? kTitleActive1 : kTitleInactive1);
  g.setColorAt(1, active ? kTitleActive2 : kTitleInactive2);
  p.fillRect(0, 0, kScreenWidth, kTitleHeight, g);

  // The application's icon: a quill on a white tile.
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawRoundedRect(QRectF(8, 7, 17, 17), 3, 3);
  QPainterPath quill;
  quill.moveTo(11, 21);
  quill.cubicTo(13, 15, 17, 10, 22.5, 9);
  quill.cubicTo(21, 14, 17, 18, 12.5, 20.5);
  quill.closeSubpath();
  p.setBrush(kBlue);
  p.drawPath(quill);
  p.setPen(QPen(kDarkBlue, 1.2));
  p.drawLine(QPointF(10.5, 22), QPointF(15, 16));
  p.restore();

  p.setFont(UiFont(13));
  p.setPen(active ? Qt::white : QColor(0xE8, 0xEC, 0xF2));
  const QString caption = (s.Modified ? "*" : "") + s.DocumentName + " - Inkwell Writer";
  p.drawText(QRect(34, 0, 500, kTitleHeight), Qt::AlignLeft | Qt::AlignVCenter, caption);

  // Minimise, maximise and close.
  const int w = 46;
  const int x0 = kScreenWidth - 3 * w;
  p.setPen(QPen(Qt::white, 1));
  p.drawLine(x0 + 18, 15, x0 + 28, 15);
  p.drawRect(x0 + w + 18, 10, 10, 10);
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(QPen(Qt::white, 1.3));
  p.drawLine(QPointF(x0 + 2 * w + 18, 10), QPointF(x0 + 2 * w + 28, 20));
  p.drawLine(QPointF(x0 + 2 * w + 28, 10), QPointF(x0 + 2 * w + 18, 20));
  p.restore();
}

void DrawMenuBar(QPainter& p, const TEditorState& s) {
  p.fillRect(0, kMenuTop, kScreenWidth, kMenuHeight, QColor(0xF5, 0xF6, 0xF7));
  p.setFont(UiFont(13));
  const QFontMetrics fm(p.font());
  int x = 4;
  for (const QString& item : MenuBarItems()) {
    const QRect r(x, kMenuTop, fm.horizontalAdvance(item) + 20, kMenuHeight);
    if (item == "File" && s.FileMenuOpen) {
      p.setPen(QColor(0x99, 0xC9, 0xEF));
      p.setBrush(QColor(0xCC, 0xE4, 0xF7));
      p.drawRect(r.adjusted(0, 1, -1, -1));
    }
    p.setPen(kInk);
    p.drawText(r, Qt::AlignCenter, item);
    x = r.right() + 1;
  }
}

void DrawToolbar(QPainter& p) {
  QLinearGradient g(0, kToolTop, 0, kToolTop + kToolHeight);
  g.setColorAt(0, QColor(0xFB, 0xFB, 0xFC));
  g.setColorAt(1, QColor(0xEC, 0xEE, 0xF1));
  p.fillRect(0, kToolTop, kScreenWidth, kToolHeight, g);
  p.setPen(QColor(0xDA, 0xDC, 0xE0));
  p.drawLine(0, kToolTop, kScreenWidth, kToolTop);
  p.setPen(QColor(0xC5, 0xCA, 0xD0));
  p.drawLine(0, kToolTop + kToolHeight - 1, kScreenWidth, kToolTop + kToolHeight - 1);

  const int top = kToolTop + 4;
  auto button = [&](int x, int icon) { DrawIcon(p, icon, QRect(x + 2, top + 2, 24, 24)); };
  auto separator = [&](int x) {
    p.setPen(QColor(0xC5, 0xCA, 0xD0));
    p.drawLine(x, top + 3, x, top + 25);
  };
  button(8, icNew);
  button(38, icOpen);
  button(68, icSave);
  button(98, icPrint);
  separator(132);
  button(140, icCut);
  button(170, icCopy);
  button(200, icPaste);
  separator(234);
  button(242, icUndo);
  button(272, icRedo);
  separator(306);
  DrawCombo(p, QRect(316, top + 3, 150, 22), "DejaVu Sans");
  DrawCombo(p, QRect(472, top + 3, 46, 22), "11");
  separator(526);
  const char* styles[3] = {"B", "I", "U"};
  for (int i = 0; i < 3; ++i) {
    QFont f = UiFont(16, i == 0 ? QFont::Bold : QFont::Normal, i == 1);
    f.setFamily(QStringLiteral("DejaVu Serif"));
    f.setUnderline(i == 2);
    p.setFont(f);
    p.setPen(QColor(0x37, 0x41, 0x51));
    p.drawText(QRect(534 + 30 * i, top, 28, 28), Qt::AlignCenter, styles[i]);
  }
  separator(628);
  // The paragraph is left-aligned: that button is pressed.
  p.setPen(QColor(0x99, 0xC9, 0xEF));
  p.setBrush(QColor(0xCC, 0xE4, 0xF7));
  p.drawRect(QRect(636, top, 27, 27));
  button(636, icAlignLeft);
  button(666, icAlignCenter);
  button(696, icAlignRight);
}

void DrawDocument(QPainter& p, const TEditorState& s) {
  const TScreenLayout& l = Layout();
  p.fillRect(0, kDocTop, kScreenWidth, kStatusTop - kDocTop, QColor(0xD9, 0xDC, 0xE1));
  DrawShadow(p, l.Page, 4, 60);
  p.fillRect(l.Page, Qt::white);

  const int left = l.Page.left() + 56, width = l.Page.width() - 112;
  int y = l.Page.top() + 46;
  auto block = [&](const QString& text, const QFont& font, const QColor& color, int after) {
    p.setFont(font);
    p.setPen(color);
    QRect used;
    p.drawText(QRect(left, y, width, 400), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text, &used);
    y += used.height() + after;
  };
  block("Quarterly Report – Q3 2024", UiFont(21, QFont::Bold), QColor(0x1F, 0x3A, 0x5F), 4);
  block("Prepared by the Sales Team, October 2024", UiFont(12, QFont::Normal, true), kGrayText, 16);
  p.setPen(QColor(0xC5, 0xCA, 0xD0));
  p.drawLine(left, y - 8, left + width, y - 8);
  block("Summary", UiFont(15, QFont::Bold), QColor(0x1F, 0x3A, 0x5F), 6);
  block("Revenue for the third quarter reached $4.2 million, an increase of 12% over the second quarter. "
        "Growth came mainly from the new online store, which now takes a third of all orders.",
        UiFont(13), kInk, 14);
  block("Highlights", UiFont(15, QFont::Bold), QColor(0x1F, 0x3A, 0x5F), 6);
  QStringList bullets = {"Online orders grew by 35% compared with the spring.",
                         "Two new regional partners signed contracts in August.",
                         "Support answered customers in under four hours on average."};
  if (s.ExtraHighlight) bullets << "Returns fell to 2% of all orders.";
  for (const QString& b : bullets) {
    p.setFont(UiFont(13));
    p.setPen(kInk);
    p.drawText(QRect(left + 4, y, 14, 20), Qt::AlignLeft | Qt::AlignTop, "•");
    QRect used;
    p.drawText(QRect(left + 20, y, width - 20, 200), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, b, &used);
    y += used.height() + 4;
  }
  y += 10;
  block("Next steps", UiFont(15, QFont::Bold), QColor(0x1F, 0x3A, 0x5F), 6);
  block("In the fourth quarter we will extend the online catalogue, hire two more support staff and prepare "
        "the holiday campaign. Detailed figures follow in the appendix.",
        UiFont(13), kInk, 14);

  // The vertical scroll bar.
  const QRect bar(kScreenWidth - kScrollBarWidth, kDocTop, kScrollBarWidth, kStatusTop - kDocTop);
  p.fillRect(bar, QColor(0xF0, 0xF1, 0xF3));
  p.setPen(QColor(0xDA, 0xDC, 0xE0));
  p.drawLine(bar.topLeft(), bar.bottomLeft());
  DrawDropDownArrow(p, QRect(bar.left(), bar.bottom() - 16, bar.width(), 16), QColor(0x8A, 0x94, 0xA3));
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  p.translate(QRectF(bar).center().x(), bar.top() + 8);
  p.rotate(180);
  p.translate(-QRectF(bar).center().x(), -(bar.top() + 8));
  DrawDropDownArrow(p, QRect(bar.left(), bar.top(), bar.width(), 16), QColor(0x8A, 0x94, 0xA3));
  p.restore();
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xC2, 0xC6, 0xCC));
  p.drawRoundedRect(QRectF(bar.left() + 3.5, bar.top() + 20, bar.width() - 6, 300), 4, 4);
  p.restore();
}

void DrawStatusBar(QPainter& p, const TEditorState& s) {
  const QRect r = Layout().StatusBar;
  p.fillRect(r, kBlue);
  p.setFont(UiFont(12));
  p.setPen(Qt::white);
  p.drawText(r.adjusted(10, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, s.StatusText);
  p.drawText(r.adjusted(0, 0, -14, 0), Qt::AlignRight | Qt::AlignVCenter, "English (US)      Ln 18, Col 42      100%");
}

void DrawFileMenu(QPainter& p) {
  const TScreenLayout& l = Layout();
  const QRect m = l.FileMenu;
  DrawShadow(p, m, 5, 70);
  p.setPen(QColor(0xB8, 0xBD, 0xC4));
  p.setBrush(Qt::white);
  p.drawRect(m.adjusted(0, 0, -1, -1));
  p.fillRect(QRect(m.left() + 1, m.top() + 1, 30, m.height() - 2), QColor(0xF3, 0xF4, 0xF6));
  int y = m.top() + kMenuPadding;
  for (const TMenuItem& it : FileMenuItems()) {
    if (it.Separator) {
      p.setPen(QColor(0xD5, 0xD9, 0xDE));
      p.drawLine(m.left() + 36, y + kMenuSeparatorHeight / 2, m.right() - 8, y + kMenuSeparatorHeight / 2);
      y += kMenuSeparatorHeight;
      continue;
    }
    const QRect row(m.left() + 2, y, m.width() - 4, kMenuItemHeight);
    if (it.Icon >= 0) DrawIcon(p, it.Icon, QRect(m.left() + 7, y + 5, 16, 16));
    p.setFont(UiFont(13));
    p.setPen(kInk);
    p.drawText(row.adjusted(36, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, it.Text);
    p.setFont(UiFont(12));
    p.setPen(kGrayText);
    p.drawText(row.adjusted(0, 0, -12, 0), Qt::AlignRight | Qt::AlignVCenter, it.Shortcut);
    y += kMenuItemHeight;
  }
}

void DrawSaveDialog(QPainter& p, const TEditorState& s) {
  const TScreenLayout& l = Layout();
  const QRect d = l.Dialog;
  DrawShadow(p, d, 8, 90);
  p.fillRect(d, kDialogFace);
  // Title bar.
  QLinearGradient g(0, d.top(), 0, d.top() + kTitleHeight);
  g.setColorAt(0, kTitleActive1);
  g.setColorAt(1, kTitleActive2);
  p.fillRect(QRect(d.left(), d.top(), d.width(), kTitleHeight), g);
  p.setFont(UiFont(13));
  p.setPen(Qt::white);
  p.drawText(QRect(d.left() + 12, d.top(), 200, kTitleHeight), Qt::AlignLeft | Qt::AlignVCenter, "Save As");
  const QRect close(d.right() - 45, d.top(), 46, kTitleHeight);
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(QPen(Qt::white, 1.3));
  const QPointF c = QRectF(close).center();
  p.drawLine(c + QPointF(-5, -5), c + QPointF(5, 5));
  p.drawLine(c + QPointF(5, -5), c + QPointF(-5, 5));
  p.restore();
  p.setPen(QColor(0x5A, 0x6B, 0x80));
  p.setBrush(Qt::NoBrush);
  p.drawRect(d.adjusted(0, 0, -1, -1));

  // Folder row.
  p.setFont(UiFont(12));
  p.setPen(kInk);
  p.drawText(QRect(d.left() + 16, d.top() + 42, 64, 24), Qt::AlignLeft | Qt::AlignVCenter, "Save in:");
  DrawCombo(p, QRect(d.left() + 80, d.top() + 42, 280, 24), "Documents", icFolder);
  DrawIcon(p, icUpFolder, QRect(d.left() + 370, d.top() + 44, 20, 20));
  DrawIcon(p, icNewFolder, QRect(d.left() + 400, d.top() + 44, 20, 20));

  // File list.
  const QRect list(d.left() + 16, d.top() + 76, d.width() - 32, 160);
  p.setPen(kControlBorder);
  p.setBrush(Qt::white);
  p.drawRect(list.adjusted(0, 0, -1, -1));
  const QRect header(list.left() + 1, list.top() + 1, list.width() - 2, 22);
  p.fillRect(header, QColor(0xF3, 0xF4, 0xF6));
  p.setPen(QColor(0xD5, 0xD9, 0xDE));
  p.drawLine(header.bottomLeft(), header.bottomRight());
  p.drawLine(list.left() + 240, header.top() + 3, list.left() + 240, header.bottom() - 3);
  p.drawLine(list.left() + 390, header.top() + 3, list.left() + 390, header.bottom() - 3);
  p.setPen(kGrayText);
  p.drawText(QRect(list.left() + 28, header.top(), 200, 22), Qt::AlignLeft | Qt::AlignVCenter, "Name");
  p.drawText(QRect(list.left() + 248, header.top(), 140, 22), Qt::AlignLeft | Qt::AlignVCenter, "Date modified");
  p.drawText(QRect(list.left() + 398, header.top(), 60, 22), Qt::AlignLeft | Qt::AlignVCenter, "Size");
  struct TRow {
    const char *Name, *Date, *Size;
    bool Folder;
  };
  const TRow rows[] = {{"Archive", "2024-06-30 17:05", "", true},
                       {"Budget 2024.txt", "2024-09-12 09:41", "6 KB", false},
                       {"Meeting notes.txt", "2024-10-02 15:20", "3 KB", false},
                       {"Q2 report.txt", "2024-07-08 11:02", "9 KB", false},
                       {"Supplier contacts.txt", "2024-05-21 08:37", "2 KB", false}};
  int y = header.bottom() + 3;
  for (const TRow& r : rows) {
    DrawIcon(p, r.Folder ? icFolder : icTextFile, QRect(list.left() + 6, y + 3, 16, 16));
    p.setPen(kInk);
    p.drawText(QRect(list.left() + 28, y, 210, 22), Qt::AlignLeft | Qt::AlignVCenter, r.Name);
    p.setPen(kGrayText);
    p.drawText(QRect(list.left() + 248, y, 140, 22), Qt::AlignLeft | Qt::AlignVCenter, r.Date);
    p.drawText(QRect(list.left() + 398, y, 60, 22), Qt::AlignLeft | Qt::AlignVCenter, r.Size);
    y += 22;
  }

  // File name and type.
  p.setPen(kInk);
  p.setFont(UiFont(12));
  p.drawText(QRect(d.left() + 16, l.NameField.top(), 90, 24), Qt::AlignLeft | Qt::AlignVCenter, "File name:");
  p.drawText(QRect(d.left() + 16, d.top() + 284, 90, 24), Qt::AlignLeft | Qt::AlignVCenter, "Save as type:");
  p.setPen(QPen(kFocus, 1));
  p.setBrush(Qt::white);
  p.drawRect(l.NameField.adjusted(0, 0, -1, -1));
  p.drawRect(l.NameField.adjusted(1, 1, -2, -2));
  p.setFont(NameFont());
  p.setPen(kInk);
  p.drawText(l.NameText, Qt::AlignLeft | Qt::AlignVCenter, s.TypedName);
  if (s.NameCaret) {
    const int x = l.NameText.left() + QFontMetrics(NameFont()).horizontalAdvance(s.TypedName) + 1;
    p.setPen(kInk);
    p.drawLine(x, l.NameText.top() + 1, x, l.NameText.bottom() - 1);
  }
  DrawCombo(p, QRect(l.NameField.left(), d.top() + 284, l.NameField.width(), 24), "Text Document (*.txt)");
  DrawButton(p, l.ButtonSave, "Save", true);
  DrawButton(p, l.ButtonSave.translated(0, 34), "Cancel", false);
}

QImage NewTransparent(int w, int h) {
  QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  return img;
}

QImage Straight(const QImage& premultiplied) { return premultiplied.convertToFormat(QImage::Format_ARGB32); }

}  // namespace

const TScreenLayout& Layout() {
  static const TScreenLayout layout = ComputeLayout();
  return layout;
}

QImage DrawScreen(const TEditorState& state) {
  QImage img(kScreenWidth, kScreenHeight, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  p.setRenderHint(QPainter::TextAntialiasing, true);
  DrawDocument(p, state);
  DrawToolbar(p);
  DrawMenuBar(p, state);
  DrawTitleBar(p, state);
  DrawStatusBar(p, state);
  if (state.FileMenuOpen) DrawFileMenu(p);
  if (state.SaveDialog) DrawSaveDialog(p, state);
  if (state.Dimmed) p.fillRect(img.rect(), QColor(0x10, 0x18, 0x24, 150));
  p.end();
  return img;
}

TCallout DrawNote(const QString& text, int textWidth, TNoteTone tone) {
  struct TColors {
    QColor Face, Rim, Fold, Text;
  };
  const TColors colors = tone == TNoteTone::Right   ? TColors{QColor(0xD3, 0xF5, 0xD8), QColor(0x3F, 0xA3, 0x52),
                                                            QColor(0xA9, 0xE2, 0xB3), QColor(0x0F, 0x3D, 0x1A)}
                         : tone == TNoteTone::Wrong ? TColors{QColor(0xFF, 0xDD, 0xD8), QColor(0xD9, 0x4F, 0x3D),
                                                            QColor(0xF5, 0xB4, 0xAA), QColor(0x5C, 0x14, 0x0C)}
                                                    : TColors{QColor(0xFF, 0xF1, 0x9E), QColor(0xD9, 0xB8, 0x3E),
                                                            QColor(0xF0, 0xD8, 0x6A), QColor(0x3D, 0x32, 0x0C)};
  const QFont font = UiFont(13);
  const QFontMetrics fm(font);
  const QRect textRect = fm.boundingRect(QRect(0, 0, textWidth, 1000), Qt::TextWordWrap, text);
  const int padX = 14, padY = 11, shadow = 4, fold = 14;
  const int w = textRect.width() + 2 * padX, h = textRect.height() + 2 * padY;
  QImage img = NewTransparent(w + shadow, h + shadow);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, true);
  QPolygonF body;
  body << QPointF(0.5, 0.5) << QPointF(w - 0.5, 0.5) << QPointF(w - 0.5, h - fold) << QPointF(w - fold, h - 0.5)
       << QPointF(0.5, h - 0.5);
  p.setPen(Qt::NoPen);
  for (int i = shadow; i >= 1; --i) {
    p.setBrush(QColor(0, 0, 0, 36 / i));
    p.drawPolygon(body.translated(i, i));
  }
  p.setBrush(colors.Face);
  p.setPen(QPen(colors.Rim, 1));
  p.drawPolygon(body);
  QPolygonF corner;
  corner << QPointF(w - 0.5, h - fold) << QPointF(w - fold, h - fold) << QPointF(w - fold, h - 0.5);
  p.setBrush(colors.Fold);
  p.drawPolygon(corner);
  p.setFont(font);
  p.setPen(colors.Text);
  p.drawText(QRect(padX, padY, textRect.width(), textRect.height()), Qt::TextWordWrap, text);
  p.end();
  return TCallout{Straight(img), QPoint(0, 0)};
}

TCallout DrawBalloon(const QString& text, int textWidth, QPoint tipOffset) {
  const QFont font = UiFont(13);
  const QFontMetrics fm(font);
  const QRect textRect = fm.boundingRect(QRect(0, 0, textWidth, 1000), Qt::TextWordWrap, text);
  const int padX = 16, padY = 12, margin = 4;
  const int bw = textRect.width() + 2 * padX, bh = textRect.height() + 2 * padY;
  const QRect body(0, 0, bw, bh);
  const QRect bounds = body.united(QRect(tipOffset, QSize(1, 1))).adjusted(-margin, -margin, margin + 3, margin + 3);
  QImage img = NewTransparent(bounds.width(), bounds.height());
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.translate(-bounds.left(), -bounds.top());

  // The tail's base lies on the side of the body that faces the tip.
  const int base = 11;
  QPolygonF tail;
  const QPointF tip(tipOffset.x() + 0.5, tipOffset.y() + 0.5);
  if (tipOffset.y() < 0 || tipOffset.y() >= bh) {
    const double y = tipOffset.y() < 0 ? 1.0 : bh - 1.0;
    const double x = std::clamp(tipOffset.x(), 14 + base, bw - 14 - base) + 0.5;
    tail << QPointF(x - base, y) << tip << QPointF(x + base, y);
  } else {
    const double x = tipOffset.x() < 0 ? 1.0 : bw - 1.0;
    const double y = std::clamp(tipOffset.y(), 10 + base, bh - 10 - base) + 0.5;
    tail << QPointF(x, y - base) << tip << QPointF(x, y + base);
  }
  QPainterPath shape;
  shape.addRoundedRect(QRectF(body).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
  QPainterPath tailPath;
  tailPath.addPolygon(tail);
  tailPath.closeSubpath();
  shape = shape.united(tailPath).simplified();

  p.setPen(Qt::NoPen);
  for (int i = 3; i >= 1; --i) {
    p.setBrush(QColor(0, 0, 0, 40 / i));
    p.drawPath(shape.translated(i, i));
  }
  QLinearGradient g(0, 0, 0, bh);
  g.setColorAt(0, QColor(0xFF, 0xFF, 0xFF));
  g.setColorAt(1, QColor(0xE6, 0xF0, 0xFB));
  p.setBrush(g);
  p.setPen(QPen(kBlue, 1.6));
  p.drawPath(shape);
  p.setFont(font);
  p.setPen(kInk);
  p.drawText(QRect(padX, padY, textRect.width(), textRect.height()), Qt::TextWordWrap, text);
  p.end();
  return TCallout{Straight(img), QPoint(tipOffset.x() - bounds.left(), tipOffset.y() - bounds.top())};
}

QImage DrawTooltip(const QString& text) {
  const QFont font = UiFont(12);
  const QFontMetrics fm(font);
  const int w = fm.horizontalAdvance(text) + 14, h = fm.height() + 8;
  QImage img = NewTransparent(w + 2, h + 2);
  QPainter p(&img);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 40));
  p.drawRect(2, 2, w, h);
  p.setPen(QColor(0x76, 0x76, 0x76));
  p.setBrush(QColor(0xFF, 0xFF, 0xF0));
  p.drawRect(0, 0, w - 1, h - 1);
  p.setFont(font);
  p.setPen(kInk);
  p.drawText(QRect(0, 0, w, h), Qt::AlignCenter, text);
  p.end();
  return Straight(img);
}

QImage DrawTutorialButton(const QString& text, QSize size) {
  QImage img = NewTransparent(size.width(), size.height());
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, true);
  const QRectF body = QRectF(0, 0, size.width() - 3, size.height() - 3);
  p.setPen(Qt::NoPen);
  for (int i = 3; i >= 1; --i) {
    p.setBrush(QColor(0, 0, 0, 45 / i));
    p.drawRoundedRect(body.translated(i, i), 8, 8);
  }
  QLinearGradient g(0, 0, 0, body.height());
  g.setColorAt(0, QColor(0xF9, 0xB2, 0x3C));
  g.setColorAt(1, QColor(0xE0, 0x84, 0x0B));
  p.setBrush(g);
  p.setPen(QPen(QColor(0xB4, 0x62, 0x05), 1.2));
  p.drawRoundedRect(body.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  p.setFont(UiFont(14, QFont::Bold));
  p.setPen(Qt::white);
  p.drawText(body, Qt::AlignCenter, text);
  p.end();
  return Straight(img);
}

QImage DrawQuizScreen(const TEditorState& state, QRect card, const QString& title) {
  TEditorState dimmed = state;
  dimmed.Dimmed = true;
  QImage img = DrawScreen(dimmed);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(Qt::NoPen);
  for (int i = 8; i >= 1; --i) {
    p.setBrush(QColor(0, 0, 0, 90 / i));
    p.drawRoundedRect(QRectF(card).translated(i / 2.0, i), 12, 12);
  }
  p.setBrush(Qt::white);
  p.drawRoundedRect(QRectF(card), 12, 12);
  // The title band.
  QPainterPath rounded, lower;
  rounded.addRoundedRect(QRectF(card.left(), card.top(), card.width(), 44), 12, 12);
  lower.addRect(QRectF(card.left(), card.top() + 22, card.width(), 22));
  p.setBrush(kBlue);
  p.drawPath(rounded.united(lower));
  p.setRenderHint(QPainter::TextAntialiasing, true);
  p.setFont(UiFont(16, QFont::Bold));
  p.setPen(Qt::white);
  p.drawText(QRect(card.left() + 20, card.top(), card.width() - 40, 44), Qt::AlignLeft | Qt::AlignVCenter, title);
  p.end();
  return img;
}

QImage DrawQuizQuestion(const QString& text, int width) {
  const QFont font = UiFont(15, QFont::Bold);
  const QFontMetrics fm(font);
  const QRect textRect = fm.boundingRect(QRect(0, 0, width, 1000), Qt::TextWordWrap, text);
  QImage img = NewTransparent(width, textRect.height() + 4);
  QPainter p(&img);
  p.setRenderHint(QPainter::TextAntialiasing, true);
  p.setFont(font);
  p.setPen(kInk);
  p.drawText(QRect(0, 0, width, textRect.height() + 4), Qt::TextWordWrap, text);
  p.end();
  return Straight(img);
}

QImage DrawQuizAnswer(const QString& text, int width) {
  const int height = kQuizBoxSize + 2 * kQuizBoxAt.y();
  QImage img = NewTransparent(width, height);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(QPen(QColor(0xD5, 0xD9, 0xDE), 1));
  p.setBrush(QColor(0xF7, 0xF8, 0xFA));
  p.drawRoundedRect(QRectF(0.5, 0.5, width - 1, height - 1), 6, 6);
  p.setFont(UiFont(14));
  p.setPen(kInk);
  const int textLeft = kQuizBoxAt.x() + kQuizBoxSize + 12;
  p.drawText(QRect(textLeft, 0, width - textLeft - 8, height), Qt::AlignLeft | Qt::AlignVCenter, text);
  p.end();
  return Straight(img);
}

QImage DrawChkRadStrip() {
  const int c = kQuizBoxSize;
  QImage img = NewTransparent(8 * c, c);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, true);
  for (int cell = 0; cell < 8; ++cell) {
    const bool radio = cell >= 4, checked = cell % 4 < 2, hover = cell % 2 == 1;
    const QRectF box = QRectF(cell * c, 0, c, c).adjusted(1.5, 1.5, -1.5, -1.5);
    p.setPen(QPen(hover ? kFocus : QColor(0x6B, 0x72, 0x80), hover ? 2 : 1.4));
    p.setBrush(hover ? QColor(0xE5, 0xF1, 0xFB) : Qt::white);
    if (radio)
      p.drawEllipse(box);
    else
      p.drawRoundedRect(box, 3, 3);
    if (!checked) continue;
    if (radio) {
      p.setPen(Qt::NoPen);
      p.setBrush(kFocus);
      p.drawEllipse(box.center(), c / 4.5, c / 4.5);
    } else {
      p.setPen(QPen(kFocus, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.setBrush(Qt::NoBrush);
      QPolygonF tick;
      tick << QPointF(box.left() + 3.5, box.center().y()) << QPointF(box.left() + 6.5, box.bottom() - 3.5)
           << QPointF(box.right() - 3, box.top() + 3.5);
      p.drawPolyline(tick);
    }
  }
  p.end();
  return Straight(img);
}

QImage DrawLogo() {
  const int w = 104, h = 34;
  QImage img = NewTransparent(w, h);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x1E, 0x29, 0x3B, 215));
  p.drawRoundedRect(QRectF(0, 0, w, h), 7, 7);
  // A weather vane: an arrow on a post.
  p.setBrush(QColor(0xF5, 0x9E, 0x0B));
  QPolygonF vane;
  vane << QPointF(9, 12) << QPointF(22, 12) << QPointF(22, 8) << QPointF(29, 14) << QPointF(22, 20)
       << QPointF(22, 16) << QPointF(9, 16) << QPointF(12, 14);
  p.drawPolygon(vane);
  p.setPen(QPen(QColor(0xCB, 0xD5, 0xE1), 1.6));
  p.drawLine(QPointF(18, 16), QPointF(18, 27));
  p.drawLine(QPointF(13, 27.5), QPointF(23, 27.5));
  p.setPen(Qt::white);
  p.setFont(UiFont(12, QFont::Bold));
  p.drawText(QRect(34, 3, w - 36, 16), Qt::AlignLeft | Qt::AlignVCenter, "Tutorvane");
  p.setPen(QColor(0xCB, 0xD5, 0xE1));
  p.setFont(UiFont(10));
  p.drawText(QRect(34, 17, w - 36, 13), Qt::AlignLeft | Qt::AlignVCenter, "demo tutorial");
  p.end();
  return Straight(img);
}

QImage DrawPointer() {
  QImage img = NewTransparent(32, 32);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, false);
  QPolygon arrow;
  arrow << QPoint(1, 1) << QPoint(1, 21) << QPoint(6, 16) << QPoint(10, 24) << QPoint(13, 23) << QPoint(9, 15)
        << QPoint(16, 15);
  // A soft shadow one pixel down and right, then the white arrow with a black rim.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 60));
  p.drawPolygon(arrow.translated(2, 2));
  p.setBrush(Qt::white);
  p.setPen(QPen(Qt::black, 1));
  p.drawPolygon(arrow);
  p.end();
  return Straight(img);
}

}  // namespace tvdemo
