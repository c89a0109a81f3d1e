#pragma once

class QPlainTextEdit;
class QWidget;

namespace tarnix {

// The look of a report shown whole (diagnostics, what is sent): read-only
// monospaced text on black, 8 pixels in from its edges.
void paintReportView(QPlainTextEdit& view);

// The theme's background behind a window's content.
void paintBackground(QWidget& content);

} // namespace tarnix
