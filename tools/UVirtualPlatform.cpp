#include "tools/UVirtualPlatform.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPoint>
#include <QStyleOptionFrame>
#include <algorithm>
#include <string>

#include "app/UTextField.h"
#include "media/UFlashPlayerControl.h"

// The window's line edit, drawn without being shown. In the window it is a
// child of the active window, and the field the keys go to has the focus; a
// widget that is never shown is neither, so its picture is told so.
class TVirtualEditWidget : public QLineEdit {
 public:
  bool FbFocused = false;

 protected:
  void initStyleOption(QStyleOptionFrame* pOption) const override {
    QLineEdit::initStyleOption(pOption);
    pOption->state &= ~QStyle::State_Window;
    pOption->state |= QStyle::State_Active;
    if (FbFocused) pOption->state |= QStyle::State_HasFocus;
    else pOption->state &= ~QStyle::State_HasFocus;
  }
};

TVirtualEdit::TVirtualEdit() = default;

void TVirtualEdit::SetFocus() {
  if (FrPlatform) FrPlatform->Focus(this);
}

TVirtualEdit::~TVirtualEdit() {
  if (FrPlatform) FrPlatform->EditGone(this);
}

bool TVirtualEdit::Draw(QPainter& rPainter, const QPoint& ptOrigin, bool bFocused) {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
  if (!FrWidget) {
    FrWidget = std::make_unique<TVirtualEditWidget>();
    SetUpTextField(*FrWidget);
  }
  // What the window's field was told, in the same terms: its width (its
  // height stays), its font when the view gave one, its text.
  TVirtualEditWidget& w = *FrWidget;
  if (w.width() != FnWidth) w.resize(FnWidth, w.height());
  if (FnFontPixelSize > 0 && w.font().pixelSize() != FnFontPixelSize) SetTextFieldFontPixelSize(w, FnFontPixelSize);
  const QString text = QString::fromStdString(FsText);
  if (w.text() != text) w.setText(text);
  w.FbFocused = bFocused;
  // Over the picture, as a child widget over its parent's painting: no
  // background of its own around the frame's rounded corners.
  w.render(&rPainter, ptOrigin + QPoint(FnLeft, FnTop), QRegion(), QWidget::DrawChildren);
  return true;
}

bool TVirtualPlatform::DrawEdits(QPainter& rPainter, const QPoint& ptOrigin) const {
  bool bDrawn = true;
  for (TVirtualEdit* edit : FEdits) bDrawn = edit->Draw(rPainter, ptOrigin, edit == FrFocused) && bDrawn;
  return bDrawn;
}

std::unique_ptr<TEditControl> TVirtualPlatform::CreateEdit() {
  auto edit = std::make_unique<TVirtualEdit>();
  edit->FrPlatform = this;
  edit->FsName = "Ed" + std::to_string(++FnEdits);
  FEdits.push_back(edit.get());
  return edit;
}

std::unique_ptr<TFlashPlayerControl> TVirtualPlatform::CreateFlashPlayer() {
  ++FnFlashPlayers;
  if (FlashPlayerFactory) return FlashPlayerFactory();
  return std::make_unique<TSwfFlashPlayerControl>("FPC" + std::to_string(FnFlashPlayers));
}
