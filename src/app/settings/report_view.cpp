/*
 * Applies the theme to widgets that other code owns, resolving its colours into each widget's
 * palette at the time of the call.
 */
#include "app/settings/report_view.h"

#include <QPlainTextEdit>

#include "app/kit/theme.h"

namespace tarnix {

void paintReportView(QPlainTextEdit& view) {
    view.setReadOnly(true);
    view.setFont(Theme::monoFont());
    view.setFrameShape(QFrame::NoFrame);
    view.setLineWrapMode(QPlainTextEdit::WidgetWidth);
    view.document()->setDocumentMargin(8);
    QPalette palette = view.palette();
    palette.setColor(QPalette::Text, Theme::text().resolve());
    palette.setColor(QPalette::Base, Theme::black().resolve());
    view.setPalette(palette);
}

void paintBackground(QWidget& content) {
    QPalette palette = content.palette();
    palette.setColor(QPalette::Window, Theme::background().resolve());
    content.setPalette(palette);
    // A child widget does not paint its palette's Window colour by default, so without this the
    // colour would show only on a top-level window.
    content.setAutoFillBackground(true);
}

} // namespace tarnix
