// The text-entry field of a text area as the player shows it over the movie:
// the toolkit's own line edit in the application's style and palette. The
// window places real ones; the headless renderer draws the same widget into
// its frames, so both are made and styled here, once.
#pragma once

#include <QFont>
#include <QLineEdit>
#include <QString>

// A new field: a tutorial dropped on it opens as anywhere on the window, its
// name never becomes typed text; and it takes the height the application's
// font gives it now (a later font of the view's size leaves it as it is, as
// a shown widget keeps the size it was first shown at).
inline void SetUpTextField(QLineEdit& rEdit) {
  rEdit.setAcceptDrops(false);
  rEdit.adjustSize();
}

// The field's text in the nearest sans font to Tahoma, which movies are laid
// out for, nPixels high.
inline void SetTextFieldFontPixelSize(QLineEdit& rEdit, int nPixels) {
  QFont font;
  font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")});
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(nPixels);
  rEdit.setFont(font);
}
